;;; pgmc-mode in a batch Emacs: comments, `compile' from another directory
;;; with next-error at each report's line and column (tab-indented lines
;;; too: pgmc counts a tab as one column), an include file compiling its
;;; program, and eglot receiving pgmc-lsp's diagnostics.
;;; usage: emacs --batch -Q -L EDITORS_EMACS -l emacs_test.el (in a fresh
;;; directory, pgmc and pgmc-lsp on the PATH; PGMC_LSP empty when there is
;;; no pgmc-lsp)
(require 'pgmc-mode)
(require 'ert)

(defvar pgmc-test-dir (expand-file-name "sub dir/" default-directory))
(make-directory pgmc-test-dir t)
(with-temp-file (expand-file-name "T.src" pgmc-test-dir)
  (insert "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n\tX := Y;\n{$I SUB.INC}\n\t\tX := W\nEND.\n"))
(with-temp-file (expand-file-name "SUB.INC" pgmc-test-dir)
  (insert "  X := Z;\n"))

(defun pgmc-test-compile ()
  "Runs `compile' with the buffer's command and waits for its end."
  (let ((buf (compile (eval compile-command))))
    (with-current-buffer buf
      (while (get-buffer-process buf) (accept-process-output nil 0.1)))
    buf))

(defun pgmc-test-reports (buf)
  "Each report of BUF as next-error visits it: the file, its line, and
the column counted as pgmc counts it (a tab is one)."
  (let (got)
    (with-current-buffer buf (goto-char (point-min)))
    (setq next-error-last-buffer buf)
    (condition-case nil
        (while t
          (next-error)
          ;; the buffer and place the report is shown at
          (with-current-buffer (window-buffer (selected-window))
            (goto-char (window-point (selected-window)))
            (push (list (file-name-nondirectory buffer-file-name) (line-number-at-pos)
                        (1+ (- (point) (line-beginning-position))))
                  got)))
      (user-error nil))
    (nreverse got)))

;; Undeclared Y (line 4 after one tab: column 7), Z (SUB.INC line 1 after
;; two blanks: column 8), W (line 6 after two tabs: column 8)
(defconst pgmc-test-three '(("T.src" 4 7) ("SUB.INC" 1 8) ("T.src" 6 8)))

(ert-deftest pgmc-comments ()
  (with-temp-buffer
    (pgmc-mode)
    (insert "X := 1")
    (comment-region (point-min) (point-max))
    (should (equal (buffer-string) "{ X := 1 }"))
    (uncomment-region (point-min) (point-max))
    (should (equal (buffer-string) "X := 1"))))

(ert-deftest pgmc-compile-from-another-directory ()
  (find-file (expand-file-name "T.src" pgmc-test-dir))
  (let ((default-directory (expand-file-name "..")))   ; wherever Emacs stands
    (should (eq major-mode 'pgmc-mode))
    (let ((buf (pgmc-test-compile)))
      (should (equal (pgmc-test-reports buf) pgmc-test-three))))
  ;; the include file compiles the program last compiled
  (find-file (expand-file-name "SUB.INC" pgmc-test-dir))
  (should (eq major-mode 'pgmc-mode))
  (should (equal (pgmc-test-reports (pgmc-test-compile)) pgmc-test-three))
  ;; or the one of pgmc-program
  (with-temp-file (expand-file-name "R.src" pgmc-test-dir)
    (insert "PROGRAM R;\nVAR X: INTEGER;\nBEGIN\n  X := U\nEND.\n"))
  (setq-local pgmc-program "R.src")
  (should (equal (pgmc-test-reports (pgmc-test-compile)) '(("R.src" 4 8)))))

(ert-deftest pgmc-include-from-a-report ()
  ;; an include file whose name says nothing: the report takes it to
  ;; pgmc-mode, and compiling there compiles the program
  (with-temp-file (expand-file-name "U.src" pgmc-test-dir)
    (insert "PROGRAM U;\nVAR X: INTEGER;\nBEGIN\n{$I parts.txt}\nEND.\n"))
  (with-temp-file (expand-file-name "parts.txt" pgmc-test-dir)
    (insert "  X := V\n"))
  (find-file (expand-file-name "U.src" pgmc-test-dir))
  (let ((buf (pgmc-test-compile)))
    (with-current-buffer buf (goto-char (point-min)))
    (setq next-error-last-buffer buf)
    (next-error))
  (with-current-buffer (window-buffer (selected-window))
    (should (equal (file-name-nondirectory buffer-file-name) "parts.txt"))
    (should (eq major-mode 'pgmc-mode))
    (should (equal (pgmc-test-reports (pgmc-test-compile)) '(("parts.txt" 1 8))))))

(ert-deftest pgmc-include-files-only ()
  ;; a *.inc file is a pgmc file when a program beside it names it, or a
  ;; pgmc-program in its -*- line or in a .dir-locals.el says so; a PHP
  ;; include, or one that only a file that is no program names, gets the
  ;; mode Emacs gives it without pgmc-mode
  (let* ((dir (expand-file-name "inc/" default-directory))
         (web (expand-file-name "web/" dir))
         (said (expand-file-name "said/" dir)))
    (make-directory web t)
    (make-directory said t)
    (with-temp-file (expand-file-name "GAME.src" dir)
      (insert "{ the game }\n\nPROGRAM GAME;\nBEGIN\n{$I SHAPES.INC}\n{$I part s.inc}\nEND.\n"))
    (with-temp-file (expand-file-name "SHAPES.INC" dir) (insert "  X := 1;\n"))
    (with-temp-file (expand-file-name "parts.inc" dir) (insert "  X := 2;\n"))
    (with-temp-file (expand-file-name "other.inc" dir) (insert "  X := 3;\n"))
    (with-temp-file (expand-file-name "page.inc" web) (insert "<?php echo 'page'; ?>\n"))
    (with-temp-file (expand-file-name "notes.src" web) (insert "{$I page.inc} is no program\n"))
    (with-temp-file (expand-file-name "line.inc" web)
      (insert "{ -*- pgmc-program: \"../GAME.src\" -*- }\n"))
    (with-temp-file (expand-file-name "lone.inc" said) (insert "  X := 4;\n"))
    (with-temp-file (expand-file-name ".dir-locals.el" said)
      (insert "((nil . ((pgmc-program . \"../GAME.src\"))))\n"))
    (let ((others (let ((magic-mode-alist (remove '(pgmc-include-file-p . pgmc-mode) magic-mode-alist)))
                    (with-current-buffer (find-file-noselect (expand-file-name "page.inc" web))
                      (prog1 major-mode (kill-buffer))))))
      (should-not (eq others 'pgmc-mode))
      (dolist (case `(("SHAPES.INC" . pgmc-mode) ("parts.inc" . pgmc-mode) ("other.inc" . ,others)
                      ("web/page.inc" . ,others) ("web/line.inc" . pgmc-mode) ("said/lone.inc" . pgmc-mode)))
        (with-current-buffer (find-file-noselect (expand-file-name (car case) dir))
          (should (equal (cons (car case) major-mode) case))
          (kill-buffer))))
    ;; compile in an include file that a program names compiles that program
    (with-current-buffer (find-file-noselect (expand-file-name "parts.inc" dir))
      (should (equal (pgmc--program) (expand-file-name "GAME" dir)))
      (kill-buffer))))

(ert-deftest pgmc-eglot-diagnostics ()
  (skip-unless (not (equal (getenv "PGMC_LSP") "")))
  (package-initialize)
  (skip-unless (require 'eglot nil t))
  (find-file (expand-file-name "T.src" pgmc-test-dir))
  (should (equal (funcall (cdr (assoc 'pgmc-mode eglot-server-programs))) '("pgmc-lsp")))
  (eglot-ensure)
  ;; eglot connects when the command loop would next be idle; flymake asks
  ;; its backends after a command: both by hand here
  (let ((deadline (+ (float-time) 30)))
    (while (and (< (float-time) deadline) (not (flymake-diagnostics)))
      (unless (eglot-current-server) (eglot-ensure) (run-hooks 'post-command-hook))
      (when (bound-and-true-p flymake-mode) (flymake-start nil t))
      (accept-process-output nil 0.2)))
  (should (eglot-current-server))
  (let ((found (mapcar (lambda (d)
                         (let ((beg (flymake-diagnostic-beg d)))
                           (list (line-number-at-pos beg)
                                 (1+ (- beg (save-excursion (goto-char beg) (line-beginning-position))))
                                 (flymake-diagnostic-text d))))
                       (flymake-diagnostics))))
    ;; the two errors of T.src itself (SUB.INC's belongs to that file),
    ;; each with its number and the compiler's message
    (should (equal (mapcar (lambda (f) (list (nth 0 f) (nth 1 f)
                                             (and (string-match-p "\\_<33\\_>" (nth 2 f))
                                                  (string-match-p "Undeclared identifier\\'" (nth 2 f))
                                                  t)))
                           (sort found (lambda (a b) (< (car a) (car b)))))
                   '((4 7 t) (6 8 t)))))
  ;; how the server answers eglot's shutdown (null params) is the language
  ;; server's tests' business; it ends with its input all the same
  (ignore-errors (eglot-shutdown (eglot-current-server))))

(ert-run-tests-batch-and-exit)
