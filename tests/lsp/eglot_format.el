;;; eglot_format.el --- run by the formatting test in `emacs --batch'  -*- lexical-binding: t -*-

;; Starts pgmc-lsp through eglot, formats the program with eglot's own
;; command and writes the buffer's text after it (or "no eglot").

(require 'cl-lib)
(defun pgmc-out (s)
  (with-temp-file (getenv "PGMC_OUT") (insert s))
  (kill-emacs 0))
(unless (require 'eglot nil t) (pgmc-out "no eglot\n"))
(define-derived-mode pgmc-test-mode prog-mode "pgmc-test")
(add-to-list 'auto-mode-alist '("\\.src\\'" . pgmc-test-mode))
(setq eglot-sync-connect t eglot-autoshutdown nil enable-local-variables nil)
(condition-case err
    (let* ((file (getenv "PGMC_FILE"))
           (buffer (find-file-noselect file)))
      (with-current-buffer buffer
        (eglot '(pgmc-test-mode) `(transient . ,(file-name-directory file)) 'eglot-lsp-server
               (list (getenv "PGMC_LSP")) "pgmc")
        (eglot-format-buffer)
        (pgmc-out (buffer-string))))
  (error (pgmc-out (format "error %S\n" err))))
