;;; eglot_action.el --- run by the editor test in `emacs --batch'  -*- lexical-binding: t -*-

;; Visits the program PGMC_FILE through eglot, puts point at PGMC_POINT
;; ("L:C", from 0) on a line whose report is elsewhere on the line, calls
;; `eglot-code-actions' as M-x does (no region: the sexp at point), writes
;; the titles offered, takes the default as RET does and saves the buffer.

(require 'cl-lib)
(setq debug-on-error nil)
(prefer-coding-system 'utf-8)

(defvar pgmc-lines nil)
(defun pgmc-put (s) (push (replace-regexp-in-string "\n" " | " s) pgmc-lines))
(defun pgmc-finish ()
  (with-temp-file (getenv "PGMC_OUT")
    (insert (mapconcat #'identity (reverse pgmc-lines) "\n") "\n"))
  (kill-emacs 0))
(defun pgmc-wait (predicate)
  "Let the server's messages in until PREDICATE holds or 20 seconds pass."
  (let ((end (+ (float-time) 20)))
    (while (and (not (funcall predicate)) (< (float-time) end))
      (accept-process-output nil 0.05))
    (funcall predicate)))

(unless (require 'eglot nil t)
  (pgmc-put "no eglot")
  (pgmc-finish))

(define-derived-mode pgmc-test-mode prog-mode "pgmc-test")
(add-to-list 'auto-mode-alist '("\\.src\\'" . pgmc-test-mode))
(setq eglot-server-programs `((pgmc-test-mode ,(getenv "PGMC_LSP")))
      eglot-sync-connect t
      eglot-autoshutdown nil
      enable-local-variables nil)

(condition-case err
    (let* ((file (getenv "PGMC_FILE"))
           (place (mapcar #'string-to-number (split-string (getenv "PGMC_POINT") ":"))))
      (with-current-buffer (find-file-noselect file)
        (eglot '(pgmc-test-mode) `(transient . ,(file-name-directory file)) 'eglot-lsp-server
               (list (getenv "PGMC_LSP")) "pgmc")
        (pgmc-wait (lambda () (flymake-start) (flymake-diagnostics)))
        (dolist (d (flymake-diagnostics))
          (pgmc-put (format "diagnostic %d %s" (1- (line-number-at-pos (flymake-diagnostic-beg d)))
                            (flymake-diagnostic-text d))))
        (goto-char (point-min))
        (forward-line (car place))
        (forward-char (cadr place))
        (let ((last-nonmenu-event ?\r))
          (cl-letf (((symbol-function 'completing-read)
                     (lambda (_prompt items &rest args)
                       (pgmc-put (format "offered %s" (mapconcat #'car items ", ")))
                       (nth 4 args))))
            (call-interactively #'eglot-code-actions)))
        (save-buffer)))
  (error (pgmc-put (format "error %S" err))))
(pgmc-finish)
