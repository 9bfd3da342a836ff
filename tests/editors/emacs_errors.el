;;; Every form of line of `pgmc --batch' in the compilation buffer of
;;; pgmc-mode's `compile', as the mode's own list of patterns reads it: the
;;; table batch_forms.txt line by line (each an error or warning at its
;;; file, line and column), then the real pgmc's fatal stops, each visited
;;; by `next-error': a source that does not exist, an object file that is a
;;; directory, an include file whose 101st array range fills the table (on
;;; its line 101, reading behind its "]" in column 20), and an error after
;;; UTF-8 text, whose byte column 25 is character column 23 (the two
;;; blanks, "{ café naïve }" of 14 characters in 16 bytes, " X := ").
;;; usage: emacs --batch -Q -L EDITORS_EMACS -l emacs_errors.el (in a fresh
;;; directory, pgmc on the PATH, PGMC_SOURCE_DIR set)
(require 'pgmc-mode)
(defvar pgmc-test-failed nil)
(defun pgmc-test-check (ok what &rest args)
  (unless ok
    (setq pgmc-test-failed t)
    (message "FAIL: %s" (apply #'format what args))))

(defun pgmc-test-messages ()
  "The messages of the current compilation buffer: file, line, column, type."
  (compilation--ensure-parse (point-max))
  (let (found)
    (goto-char (point-min))
    (while (not (eobp))
      (let ((msg (get-text-property (point) 'compilation-message)))
        (when msg
          (let ((loc (compilation--message->loc msg)))
            (push (list (caar (compilation--loc->file-struct loc))
                        (compilation--loc->line loc)
                        (compilation--loc->col loc)
                        (compilation--message->type msg))
                  found))))
      (forward-line 1))
    (nreverse found)))

;; the table, in a compilation buffer with the mode's list
(let ((rows (with-temp-buffer
              (insert-file-contents (expand-file-name "tests/editors/batch_forms.txt"
                                                      (getenv "PGMC_SOURCE_DIR")))
              (seq-remove (lambda (l) (or (string-prefix-p "#" l) (equal l "")))
                          (split-string (buffer-string) "\n")))))
  (dolist (row rows)
    (let* ((fields (split-string row "\t"))
           (line (nth 2 fields)) (col (nth 3 fields))
           (expected (list (list (nth 1 fields)
                                 (and (not (equal line "0")) (string-to-number line))
                                 (and (not (equal col "0")) (string-to-number col))
                                 (if (equal (nth 4 fields) "warning") 1 2)))))
      (with-temp-buffer
        (insert (car fields) "\n")
        (compilation-mode)
        (setq-local compilation-error-regexp-alist '(pgmc))
        (let ((got (pgmc-test-messages)))
          (pgmc-test-check (equal got expected) "%S: %S, expected %S" (car fields) got expected))))))

;; the real pgmc through the mode's compile
(with-temp-file "FATINC.src" (insert "PROGRAM P;\nTYPE\n{$I FATINC.INC}\nBEGIN END.\n"))
(with-temp-file "FATINC.INC"
  (dotimes (i 101) (insert (format "A%d = ARRAY [1..2] OF INTEGER;\n" i))))
(with-temp-file "DIRP.src" (insert "PROGRAM P;\nBEGIN END.\n"))
(make-directory "DIRP.pgm")
(let ((coding-system-for-write 'utf-8))
  (with-temp-file "UTF.src"
    (insert "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n  { café naïve } X := Y;\nEND.\n")))

(defun pgmc-test-compile (file)
  "Compile FILE's program with the mode's command; the compilation buffer."
  (with-current-buffer (find-file-noselect file)
    (let ((buf (compile (eval compile-command))))
      (with-current-buffer buf
        (while (get-buffer-process buf) (accept-process-output nil 0.1)))
      buf)))

(defun pgmc-test-visit (buf)
  "Where `next-error' from the start of BUF goes: file, line, character column."
  (with-current-buffer buf (goto-char (point-min)))
  (setq next-error-last-buffer buf)
  (next-error)
  (with-current-buffer (window-buffer (selected-window))
    (goto-char (window-point (selected-window)))
    (list (file-name-nondirectory buffer-file-name) (line-number-at-pos)
          (1+ (- (point) (line-beginning-position))))))

(dolist (case '(("NONE.src" (("NONE.src" 1 nil 2)) nil)
                ("DIRP.src" (("DIRP.pgm" 1 nil 2)) nil)
                ("FATINC.src" (("FATINC.INC" 101 20 2)) ("FATINC.INC" 101 20))
                ("UTF.src" (("UTF.src" 4 23 2)) ("UTF.src" 4 23))))
  (let* ((buf (pgmc-test-compile (car case)))
         (got (with-current-buffer buf (pgmc-test-messages))))
    (pgmc-test-check (equal got (nth 1 case)) "%s: %S, expected %S\n%s" (car case) got (nth 1 case)
                     (with-current-buffer buf (buffer-string)))
    (when (nth 2 case)
      (let ((visited (pgmc-test-visit buf)))
        (pgmc-test-check (equal visited (nth 2 case)) "%s: next-error went to %S, expected %S"
                         (car case) visited (nth 2 case))))
    (kill-buffer buf)))

(kill-emacs (if pgmc-test-failed 1 0))
