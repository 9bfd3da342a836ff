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
;; program in its directory that names it in an include directive, else
;; the program compiled last.  pgmc counts a tab as one column, and so do
;; the compilation buffers of pgmc's runs (`compilation-error-screen-columns'
;; nil there); it counts the bytes of a line, and the mode turns its column
;; into the character column of the line as Emacs reads it.  Every line of
;; the batch mode is a report `next-error' goes to, the fatal stops too.
;;
;; A *.inc file is put in this mode only when it belongs to a program: a
;; program in its directory names it in an include directive, or a
;; `pgmc-program' in its -*- line or a .dir-locals.el says so.  Other
;; *.inc files get the mode Emacs chooses for them.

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
                    ((and buffer-file-name (file-exists-p buffer-file-name)
                          (pgmc-including-program buffer-file-name)))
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
Its reports alone, and a tab is one column."
  (when (assoc (car compilation-arguments) pgmc--commands)
    (setq pgmc--compiled (cdr (assoc (car compilation-arguments) pgmc--commands)))
    (setq-local compilation-error-regexp-alist '(pgmc))
    (setq-local compilation-error-screen-columns nil)))

(defun pgmc--report-file ()
  "The file of the report matched at hand, as a full file name.
Relative to the directory the compilation was in at the report."
  (let ((file (match-string-no-properties 1))
        (dir (or (and (fboundp 'compilation--previous-directory)
                      (let ((pos (compilation--previous-directory (match-beginning 0))))
                        (when pos
                          (car (or (get-text-property (max (point-min) (1- pos)) 'compilation-directory)
                                   (get-text-property pos 'compilation-directory))))))
                 (and pgmc--compiled (file-name-directory pgmc--compiled))
                 default-directory)))
    (expand-file-name file dir)))

(defun pgmc--character-column ()
  "The column of the report matched at hand, counted in characters.
pgmc counts the bytes of the line (it reads bytes), Emacs characters:
the line of the file is read (from its buffer when it is visited) and
the characters whose bytes come before the column are counted.  Nil
without a column; the byte column when the file cannot be read."
  (when (match-beginning 3)
    (let ((bytes (1- (string-to-number (match-string-no-properties 3))))
          (line (string-to-number (match-string-no-properties 2)))
          (file (save-match-data (pgmc--report-file))))
      (save-match-data
        (or (ignore-errors (pgmc--bytes-to-characters file line bytes))
            (1+ bytes))))))

(defun pgmc--bytes-to-characters (file line bytes)
  "The 1-based character column of BYTES bytes into LINE of FILE."
  (let ((buffer (find-buffer-visiting file)))
    (with-temp-buffer
      (let ((coding
             (if buffer
                 (progn (insert-buffer-substring buffer)
                        (buffer-local-value 'buffer-file-coding-system buffer))
               (insert-file-contents file)
               last-coding-system-used)))
        (when (memq (coding-system-base coding) '(undecided nil))
          (setq coding 'utf-8))
        (goto-char (point-min))
        (when (zerop (forward-line (1- line)))
          (let ((count 0))
            (while (and (> bytes 0) (not (eolp)))
              (setq bytes (- bytes (length (encode-coding-string
                                            (char-to-string (char-after)) coding t))))
              (setq count (1+ count))
              (forward-char))
            (1+ count)))))))

;; Every line of pgmc's batch mode: FILE:LINE:COL: error N: MESSAGE (an
;; error), FILE:LINE:COL: error: MESSAGE (a fatal stop where reading
;; stood), FILE:LINE: error: MESSAGE (a fatal stop about a file as a whole,
;; a reason after it), FILE:LINE: warning: MESSAGE and FILE: warning:
;; MESSAGE (a listing that cannot be written).
(add-to-list 'compilation-error-regexp-alist-alist
             '(pgmc "^\\(.+?\\)\\(?::\\([0-9]+\\)\\(?::\\([0-9]+\\)\\)?\\)?: \\(?:error\\|\\(warning\\)\\)\\(?: [0-9]+\\)?: "
               1 2 pgmc--character-column (4 . nil)))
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
(add-to-list 'auto-mode-alist '("\\.[sS][rR][cC]\\'" . pgmc-mode))

;;; Include files

(defun pgmc--source-program-p (file)
  "Non-nil when FILE is a program: PROGRAM is its first word.
After comments and blank lines, in any letter case."
  (with-temp-buffer
    (insert-file-contents file nil 0 200000)
    (goto-char (point-min))
    (let ((case-fold-search t))
      (while (looking-at "[ \t\r\n]*{[^}]*}") (goto-char (match-end 0)))
      (looking-at "[ \t\r\n]*program\\_>"))))

(defun pgmc-including-program (file)
  "The program in FILE's directory that names FILE in an include directive.
The directive {$I NAME}, the blanks of NAME dropped as the compiler drops
them.  Its .src file, or nil; of the directory's .src files (at most
200) the first 200000 characters are read."
  (let* ((file (expand-file-name file))
         (dir (file-name-directory file))
         (sources (seq-take (directory-files dir t "\\.[sS][rR][cC]\\'" t) 200)))
    (seq-find
     (lambda (source)
       (and (file-regular-p source) (file-readable-p source)
            (with-temp-buffer
              (insert-file-contents source nil 0 200000)
              (goto-char (point-min))
              (let ((case-fold-search nil) found)
                (while (and (not found) (re-search-forward "{\\$I\\([^}]*\\)}" nil t))
                  (let ((name (replace-regexp-in-string " " "" (match-string 1))))
                    (setq found (and (not (equal name ""))
                                     (equal (expand-file-name name dir) file)))))
                found))
            (pgmc--source-program-p source)))
     sources)))

(defun pgmc--said-program-p ()
  "Non-nil when the user said which program the buffer's file belongs to.
A `pgmc-program' in the file's -*- line or in a .dir-locals.el of its
directories."
  (or (assq 'pgmc-program (ignore-errors (hack-local-variables-prop-line)))
      (ignore-errors
        (let* ((found (dir-locals-find-file buffer-file-name))
               (class (cond ((stringp found)
                             (dir-locals-read-from-dir (file-name-directory found)))
                            ((consp found) (nth 1 found)))))
          (seq-some (lambda (entry) (and (listp (cdr entry)) (assq 'pgmc-program (cdr entry))))
                    (and class (dir-locals-get-class-variables class)))))))

;;;###autoload
(defun pgmc-include-file-p ()
  "Non-nil when the buffer's *.inc file is an include file of a pgmc program.
A program in its directory names it in an include directive, or a
`pgmc-program' says which program it belongs to.  Other *.inc files are
left to the modes Emacs chooses for them."
  (and buffer-file-name
       (string-match-p "\\.[iI][nN][cC]\\'" buffer-file-name)
       (or (pgmc--said-program-p)
           (and (file-exists-p buffer-file-name)
                (pgmc-including-program buffer-file-name)))
       t))

;;;###autoload
(add-to-list 'magic-mode-alist '(pgmc-include-file-p . pgmc-mode))

(defun pgmc--lsp-contact (&optional _interactive)
  "The command line of the language server, for eglot."
  (list pgmc-lsp-command))

(with-eval-after-load 'eglot
  (defvar eglot-server-programs)
  (add-to-list 'eglot-server-programs '(pgmc-mode . pgmc--lsp-contact)))

(provide 'pgmc-mode)

;;; pgmc-mode.el ends here
