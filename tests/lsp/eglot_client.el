;;; eglot_client.el --- run by the editor test in `emacs --batch'  -*- lexical-binding: t -*-

;; Starts pgmc-lsp through eglot (set up here, with a major mode of the
;; test's own), visits a program and its include file, and writes what the
;; editor got, a line each: the diagnostics of both files, signature help
;; at a place, the completion of a name typed in the program, a rename
;; applied across the include, and the server's exit status.

(require 'cl-lib)
(setq debug-on-error nil)

(defun pgmc-env (name) (getenv name))
(defun pgmc-position (name)
  "The line and character of the environment variable NAME, \"L:C\"."
  (mapcar #'string-to-number (split-string (pgmc-env name) ":")))
(defvar pgmc-lines nil)
(defun pgmc-put (s) (push (replace-regexp-in-string "\n" " | " s) pgmc-lines))
(defun pgmc-finish ()
  (with-temp-file (pgmc-env "PGMC_OUT")
    (insert (mapconcat #'identity (reverse pgmc-lines) "\n") "\n"))
  (kill-emacs 0))
(defun pgmc-wait (predicate &optional seconds)
  "Let the server's messages in until PREDICATE holds or SECONDS pass."
  (let ((end (+ (float-time) (or seconds 20))))
    (while (and (not (funcall predicate)) (< (float-time) end))
      (accept-process-output nil 0.05))
    (funcall predicate)))
(defun pgmc-goto (line character)
  (goto-char (point-min))
  (forward-line line)
  (forward-char character))

(unless (require 'eglot nil t)
  (pgmc-put "no eglot")
  (pgmc-finish))

(define-derived-mode pgmc-test-mode prog-mode "pgmc-test")
(add-to-list 'auto-mode-alist '("\\.\\(src\\|INC\\)\\'" . pgmc-test-mode))
(setq eglot-server-programs `((pgmc-test-mode ,(pgmc-env "PGMC_LSP")))
      eglot-sync-connect t
      eglot-autoshutdown nil
      completion-ignore-case nil
      enable-local-variables nil)

(defun pgmc-diagnostics ()
  "The diagnostics eglot gave the current buffer, as flymake holds them."
  (or (flymake-diagnostics) eglot--diagnostics))

(condition-case err
    (let* ((file (pgmc-env "PGMC_FILE"))
           (dir (file-name-directory file))
           (main (find-file-noselect file))
           server)
      (with-current-buffer main
        (setq server (eglot '(pgmc-test-mode) `(transient . ,dir) 'eglot-lsp-server
                            (list (pgmc-env "PGMC_LSP")) "pgmc")))
      (let ((include (find-file-noselect (expand-file-name "SHAPES.INC" dir)))
            (found nil))
        (pgmc-put (format "diagnostics %s"
                          (if (pgmc-wait (lambda ()
                                           (dolist (b (list main include))
                                             (with-current-buffer b (flymake-start)))
                                           (and (with-current-buffer main (pgmc-diagnostics))
                                                (with-current-buffer include (pgmc-diagnostics)))))
                              "true" "false")))
        (dolist (b (list main include))
          (with-current-buffer b
            (dolist (d (pgmc-diagnostics))
              (save-excursion
                (goto-char (flymake-diagnostic-beg d))
                (push (format "diagnostic %s %d:%d %s" (file-name-nondirectory buffer-file-name)
                              (1- (line-number-at-pos)) (current-column) (flymake-diagnostic-text d))
                      found)))))
        (mapc #'pgmc-put (sort found #'string<))

        (with-current-buffer main
          (apply #'pgmc-goto (pgmc-position "PGMC_SIGNATURE"))
          (let ((help (jsonrpc-request server :textDocument/signatureHelp (eglot--TextDocumentPositionParams))))
            (pgmc-put (format "signature %s active %s"
                              (plist-get (aref (plist-get help :signatures) 0) :label)
                              (plist-get help :activeParameter))))

          ;; a line typed in the program, completed as a user would
          (let ((typed (pgmc-env "PGMC_TYPED")))
            (pgmc-goto (car (pgmc-position "PGMC_TYPE_AT")) 0)
            (insert "  " typed "\n")
            (backward-char)
            (completion-at-point)
            (pgmc-put (format "completion %s -> %s" typed
                              (string-trim (buffer-substring (line-beginning-position) (line-end-position)))))
            (delete-region (line-beginning-position) (1+ (line-end-position)))
            ;; what eglot sends when the user pauses; a request of its own
            ;; does not send the changes before it
            (eglot--signal-textDocument/didChange))

          (apply #'pgmc-goto (pgmc-position "PGMC_RENAME"))
          (eglot-rename (pgmc-env "PGMC_NEW_NAME"))
          (dolist (b (list main include))
            (with-current-buffer b
              (pgmc-put (format "renamed %s %s" (file-name-nondirectory buffer-file-name)
                                (mapconcat #'identity
                                           (split-string (buffer-substring-no-properties (point-min) (point-max))
                                                         "\n" t)
                                           " / "))))))

        (let ((process (jsonrpc--process server)))
          ;; eglot-shutdown sends shutdown and exit and then has jsonrpc
          ;; delete the process at once, before the server could end by
          ;; itself: give it the moment it needs, so that the status is
          ;; the server's own
          (advice-add 'jsonrpc-shutdown :before
                      (lambda (conn &rest _)
                        (pgmc-wait (lambda () (not (process-live-p (jsonrpc--process conn)))) 10)))
          (eglot-shutdown server nil 10)
          (pgmc-wait (lambda () (not (process-live-p process))) 10)
          (pgmc-put (format "exit %s" (process-exit-status process))))))
  (error (pgmc-put (format "error %S" err))))
(pgmc-finish)
