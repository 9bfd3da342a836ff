;;; pgmc-mode.el --- Major mode for programs compiled by pgmc  -*- lexical-binding: t -*-

;; SPDX-License-Identifier: MIT
;; Keywords: languages
;; Version: 1.0.0
;; Package-Requires: ((emacs "26.1"))

;;; Commentary:

;; pgmc compiles NAME.src, a program of a Pascal dialect with a multimedia
;; run time, to the byte code NAME.pgm.  This mode colours the programs and
;; their include files as the compiler reads them, comments them with
;; { }, sets `compile' to pgmc's batch mode in the program's directory,
;; lays the buffer out with pgmfmt (C-c C-f, `pgmc-format-buffer') and
;; registers the language server pgmc-lsp for eglot.
;;
;;   (require 'pgmc-mode)
;;
;; The colours follow the compiler's scanner: a comment runs from { to
;; the next }, but the character after the { is read before the search
;; begins, so {} opens a comment; only {$I (a capital I) is a directive,
;; and the rest of its line, which the include file replaces, a comment;
;; keywords and standard names are read with underscores dropped and nine
;; characters significant (BE_GIN is BEGIN, PROCEDURES is PROCEDURE,
;; FUNCTIONAL a name); "1." is a REAL, "1..9" a range; a string left open
;; goes on over the following lines.
;;
;; M-x compile runs "pgmc --batch NAME" in the program's directory, where
;; pgmc looks for its include files.  In an include file that is the
;; program of `pgmc-program' (a file or directory local variable; a report
;; that leads to an include file sets it there, and the mode), else the
;; program compiled last.  pgmc counts a tab as one column, and so do the
;; compilation buffers of pgmc's runs (`compilation-error-screen-columns'
;; nil there).

;;; Code:

(require 'compile)
(require 'seq)

(defgroup pgmc nil
  "Programs compiled by pgmc."
  :group 'languages
  :prefix "pgmc-")

(defcustom pgmc-command "pgmc"
  "The compiler, a file name or a command on the PATH."
  :type 'string)

(defcustom pgmc-lsp-command "pgmc-lsp"
  "The language server that eglot starts for pgmc buffers."
  :type 'string)

(defvar-local pgmc-program nil
  "The program an include file belongs to: its NAME.src, or NAME.
Relative to the buffer's directory.  Nil in a .src file means the file
itself, in another file the program compiled last.")
;;;###autoload
(put 'pgmc-program 'safe-local-variable #'stringp)

(defface pgmc-number-face '((t :inherit font-lock-constant-face))
  "Face for numbers in pgmc programs.")

(defface pgmc-procedure-face '((t :inherit font-lock-builtin-face))
  "Face for the standard procedures of pgmc programs.")

;;; Words

(defconst pgmc-keywords
  '("AND" "ARRAY" "BEGIN" "CASE" "CONST" "DIV" "DO" "DOWNTO" "ELSE" "END" "EXTERN" "FOR"
    "FUNCTION" "IF" "MOD" "NOT" "OF" "OR" "PROCEDURE" "PROGRAM" "RECORD" "REPEAT"
    "STRING" "THEN" "TO" "TYPE" "UNTIL" "VAR" "WHILE")
  "The compiler's keywords.")

(defconst pgmc-types '("FILE" "REAL" "CHAR" "BOOLEAN" "INTEGER" "LONG")
  "The standard types.")

(defconst pgmc-constants '("FALSE" "TRUE")
  "The standard constants.")

(defconst pgmc-functions
  '("ABS" "SQR" "ODD" "CHR" "ORD" "SUCC" "PRED" "ROUND" "TRUNC" "SIN" "COS" "ATAN" "EXP"
    "LN" "SQRT" "RANDOM" "EOF" "PKIMG" "UPIMG")
  "The standard functions.")

(defconst pgmc-procedures
  '("READ" "WRITE" "READLN" "WRITELN" "OPEN" "CLOSE" "CLEAR" "FILL" "CIRCLE"
    "SETCLR" "SETFNT" "WAIT" "CURSOR" "PLAY" "FIND" "VIDEO" "VCMND" "MOVGABS"
    "MOVGREL" "MOVTABS" "MOVTREL" "LNABS" "LNREL" "SETPAL" "SETSP" "NOTE" "AUDIO"
    "BOX" "SETTXT" "SHAPE" "PUTIMAGE" "BAR" "GETIMAGE" "ELLIPSE" "ARC" "DATE" "TIME"
    "GETFRM" "TOUCH" "CONCAT" "INSERT" "DELETE" "PORTIO" "FORK" "SYSTEM" "SEEK"
    "PEEK" "POKE" "ALLOC" "FREE" "XYDEV" "UNLINK" "ADDRESS" "LOADIMAGE"
    "SAVEIMAGE" "INT86" "TELL" "PUTIMAGEX" "DSPKLIP" "PUSHSCR" "POPSCR"
    "DISSOLVE" "SHAPEX" "FILLRGB" "SWITCHSCR" "SETMODE" "UDATA" "SETRGB"
    "FILLPAT" "SETADPTR" "VEXTRA" "INT86X" "DEFMCURS" "MCURSOR" "POSMCURS"
    "GETPIX" "PUTPIX" "INQGCUR" "CHGFLT")
  "The standard procedures.")

(defun pgmc--words-regexp (words)
  "Return a regexp for a name that the compiler takes for one of WORDS.
Underscores may stand between the letters; a word of nine characters
takes the rest of the name with it, as only nine count."
  (let ((spell (lambda (w) (mapconcat (lambda (c) (regexp-quote (string c))) w "_*")))
        (short (seq-filter (lambda (w) (< (length w) 9)) words))
        (long (seq-filter (lambda (w) (>= (length w) 9)) words)))
    (concat "\\_<\\(?:"
            (if short (concat "\\(?:" (mapconcat spell short "\\|") "\\)_*\\_>") "")
            (if (and short long) "\\|" "")
            (if long (concat "\\(?:" (mapconcat spell long "\\|") "\\)\\(?:\\sw\\|\\s_\\)*") "")
            "\\)")))

(defun pgmc--match-number (limit)
  "Find the next number before LIMIT, as the compiler's scanner takes one.
Hexadecimal 0x... (a single 0 before the x), else digits, a period not
followed by another (\"1.\" is a REAL, \"1..9\" a range) with digits,
an exponent with its sign and digits, each of them possibly empty."
  (let (found)
    (while (and (not found) (re-search-forward "\\_<[0-9]" limit t))
      (let ((start (1- (point))))
        (goto-char start)
        (if (looking-at "0[xX][0-9A-Fa-f]*")
            (goto-char (match-end 0))
          (skip-chars-forward "0-9")
          (when (and (eq (char-after) ?.) (not (eq (char-after (1+ (point))) ?.)))
            (forward-char)
            (skip-chars-forward "0-9"))
          (when (memq (char-after) '(?e ?E))
            (forward-char)
            (when (memq (char-after) '(?+ ?-)) (forward-char))
            (skip-chars-forward "0-9")))
        (set-match-data (list start (point)))
        (setq found t)))
    found))

(defconst pgmc-font-lock-keywords
  `((,(pgmc--words-regexp pgmc-keywords) . font-lock-keyword-face)
    (,(pgmc--words-regexp pgmc-types) . font-lock-type-face)
    (,(pgmc--words-regexp pgmc-constants) . font-lock-constant-face)
    (,(pgmc--words-regexp pgmc-functions) . font-lock-builtin-face)
    (,(pgmc--words-regexp pgmc-procedures) . 'pgmc-procedure-face)
    (pgmc--match-number . 'pgmc-number-face))
  "The words and numbers of pgmc programs.
Comments and strings come from the syntax properties.")

;;; Comments and strings

(defvar pgmc-mode-syntax-table
  (let ((st (make-syntax-table)))
    (modify-syntax-entry ?_ "_" st)
    (dolist (c '(?{ ?} ?' ?\" ?+ ?- ?* ?/ ?= ?< ?> ?: ?\; ?, ?. ?% ?$ ?\\))
      (modify-syntax-entry c "." st))
    (modify-syntax-entry ?\( "()" st)
    (modify-syntax-entry ?\) ")(" st)
    (modify-syntax-entry ?\[ "(]" st)
    (modify-syntax-entry ?\] ")[" st)
    st)
  "Comments and strings are marked by `pgmc--syntax-propertize'.")

(defun pgmc--close-comment (open end)
  "Mark the } that closes the comment or directive opened at OPEN.
The character after the { (after {$ also the one after the $) is read
before the search begins.  Search no further than END; t when found."
  (goto-char (max (point) (min end (+ open (if (eq (char-after (1+ open)) ?$) 3 2)))))
  (when (search-forward "}" end 'move)
    (put-text-property (1- (point)) (point) 'syntax-table (string-to-syntax "!"))
    t))

(defun pgmc--after-include (end)
  "Mark the rest of the line after an include directive as a comment.
The compiler reads the include file in its place.  Point is after the },
and the line must end before END."
  (let ((eol (line-end-position)))
    (when (and (< (point) eol) (< eol (point-max)) (<= eol end))
      (put-text-property (point) (1+ (point)) 'syntax-table (string-to-syntax "< b"))
      (put-text-property eol (1+ eol) 'syntax-table (string-to-syntax "> b"))
      (goto-char (1+ eol)))))

(defun pgmc--close-string (open end)
  "Mark the quote that closes the string opened at OPEN.
Two quotes are a quote inside it.  Search no further than END."
  (goto-char (max (point) (1+ open)))
  (let (closed)
    (while (and (not closed) (search-forward "'" end 'move))
      (if (eq (char-after) ?')
          (forward-char)
        (put-text-property (1- (point)) (point) 'syntax-table (string-to-syntax "|"))
        (setq closed t)))))

(defun pgmc--syntax-propertize (start end)
  "Mark the comments and strings between START and END.
They are marked as the scanner takes them, as generic fences, since
neither { } nor quotes follow the usual rules."
  (goto-char start)
  (let ((state (syntax-ppss)))
    (when (nth 8 state)
      (if (nth 3 state)
          (pgmc--close-string (nth 8 state) end)
        (pgmc--close-comment (nth 8 state) end))))
  (while (re-search-forward "[{']" end t)
    (let ((open (match-beginning 0)))
      (if (eq (char-after open) ?{)
          (progn
            (put-text-property open (1+ open) 'syntax-table (string-to-syntax "!"))
            (when (and (pgmc--close-comment open end)
                       (save-excursion
                         (goto-char open)
                         (let ((case-fold-search nil)) (looking-at "{\\$I"))))
              (pgmc--after-include end)))
        (put-text-property open (1+ open) 'syntax-table (string-to-syntax "|"))
        (pgmc--close-string open end)))))

(defun pgmc--syntactic-face (state)
  "The face of the string or comment of STATE: {$I opens a directive."
  (cond ((nth 3 state) font-lock-string-face)
        ((save-excursion
           (goto-char (nth 8 state))
           (let ((case-fold-search nil)) (looking-at "{\\$I")))
         font-lock-preprocessor-face)
        (t font-lock-comment-face)))

;;; Compiling

(defvar pgmc--last-program nil
  "The program compiled last, a full file name without .src.")

(defvar pgmc--commands nil
  "The commands `pgmc-compile-command' gave, with their programs.
The compilations of pgmc are known by them.")

(defvar-local pgmc--compiled nil
  "In the compilation buffer of a pgmc run: its program.")

(defun pgmc--program ()
  "The program of the current buffer, a full file name without .src, or nil."
  (let ((name (cond (pgmc-program (expand-file-name pgmc-program))
                    ((and buffer-file-name
                          (string-match-p "\\.[sS][rR][cC]\\'" buffer-file-name))
                     buffer-file-name)
                    (t pgmc--last-program))))
    (when name
      (if (string-match-p "\\.[sS][rR][cC]\\'" name) (file-name-sans-extension name) name))))

(defun pgmc-compile-command ()
  "Return the command of `compile' for the current buffer's program.
It runs pgmc in batch mode in the program's directory, which it names
first for the compilation buffer (as make does), so that every report's
file is found."
  (let ((program (pgmc--program)))
    (if (not program)
        "echo 'pgmc: no program for this file: compile the program first, or set pgmc-program' >&2; false"
      (setq pgmc--last-program program)
      (let* ((dir (directory-file-name (file-name-directory program)))
             (command (format "cd %s && echo %s && %s --batch %s"
                              (shell-quote-argument dir)
                              (shell-quote-argument (format "pgmc: Entering directory '%s/'" dir))
                              pgmc-command
                              (shell-quote-argument (file-name-nondirectory program)))))
        (unless (assoc command pgmc--commands) (push (cons command program) pgmc--commands))
        command))))

(defun pgmc--compilation-start (_process)
  "Read pgmc's reports in the compilation buffer of a pgmc run.
Its two forms of report alone (each once), and a tab is one column."
  (when (assoc (car compilation-arguments) pgmc--commands)
    (setq pgmc--compiled (cdr (assoc (car compilation-arguments) pgmc--commands)))
    (setq-local compilation-error-regexp-alist '(pgmc pgmc-file))
    (setq-local compilation-error-screen-columns nil)))

(add-to-list 'compilation-error-regexp-alist-alist
             '(pgmc "^\\(.+?\\):\\([0-9]+\\):\\([0-9]+\\): error [0-9]+: " 1 2 3 2))
(add-to-list 'compilation-error-regexp-alist-alist
             '(pgmc-file "^\\(.+?\\):\\([0-9]+\\): warning: " 1 2 nil 1))
(add-hook 'compilation-start-hook #'pgmc--compilation-start)

(defun pgmc--visited-report ()
  "Put an include file that a pgmc report led to in `pgmc-mode'.
Whatever its name, it is a part of the program compiled, which its own
\[compile] compiles then."
  (let ((program (and (buffer-live-p next-error-last-buffer)
                      (buffer-local-value 'pgmc--compiled next-error-last-buffer))))
    (when program
      (with-current-buffer (window-buffer (selected-window))
        (when (and buffer-file-name
                   (not (equal (file-name-sans-extension buffer-file-name) program)))
          (unless (derived-mode-p 'pgmc-mode) (pgmc-mode))
          (unless pgmc-program (setq pgmc-program (concat program ".src"))))))))

(add-hook 'next-error-hook #'pgmc--visited-report)

;;; Formatting

(defcustom pgmc-format-command "pgmfmt"
  "The formatter of `pgmc-format-buffer', a file name or a command on the PATH."
  :type 'string)

(defun pgmc-format-buffer ()
  "Lay the buffer out with pgmfmt, as one change that undo takes back.
A text that pgmfmt cannot lay out exactly stays as it is, and its
message is shown."
  (interactive)
  (let ((out (generate-new-buffer " *pgmfmt*"))
        (errors (make-temp-file "pgmfmt"))
        (coding-system-for-read 'utf-8-unix)
        (coding-system-for-write 'utf-8-unix))
    (unwind-protect
        (if (eq 0 (call-process-region (point-min) (point-max) pgmc-format-command
                                       nil (list out errors) nil))
            (unless (= 0 (compare-buffer-substrings nil nil nil out nil nil))
              (replace-buffer-contents out))
          (message "%s" (with-temp-buffer
                          (insert-file-contents errors)
                          (replace-regexp-in-string "\n+\\'" "" (buffer-string)))))
      (kill-buffer out)
      (delete-file errors))))

;;; The mode

;;;###autoload
(define-derived-mode pgmc-mode prog-mode "pgmc"
  "Major mode for programs compiled by pgmc and their include files.
\\[compile] runs pgmc in batch mode on the program; \\[comment-dwim]
comments with { }; \\[pgmc-format-buffer] lays the buffer out with pgmfmt."
  :syntax-table pgmc-mode-syntax-table
  (setq-local syntax-propertize-function #'pgmc--syntax-propertize)
  (setq-local font-lock-defaults
              '(pgmc-font-lock-keywords nil t nil nil
                (font-lock-syntactic-face-function . pgmc--syntactic-face)))
  (setq-local comment-start "{ ")
  (setq-local comment-end " }")
  (setq-local comment-start-skip "{[ \t]*")
  (setq-local comment-end-skip "[ \t]*}")
  (setq-local comment-use-syntax nil)
  (setq-local compile-command '(pgmc-compile-command))
  (setq-local compilation-error-screen-columns nil))

(define-key pgmc-mode-map (kbd "C-c C-f") #'pgmc-format-buffer)

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.\\(?:[sS][rR][cC]\\|[iI][nN][cC]\\)\\'" . pgmc-mode))

(defun pgmc--lsp-contact (&optional _interactive)
  "The command line of the language server, for eglot."
  (list pgmc-lsp-command))

(with-eval-after-load 'eglot
  (defvar eglot-server-programs)
  (add-to-list 'eglot-server-programs '(pgmc-mode . pgmc--lsp-contact)))

(provide 'pgmc-mode)

;;; pgmc-mode.el ends here
