;;; The fatal stops of `pgmc --batch' in a compilation buffer, with Emacs's
;;; default `compilation-error-regexp-alist': a source that does not exist,
;;; one that is a directory (line 1: the file as a whole) and a full table
;;; (the 101st array range, on line 103, reading behind its "]" in column
;;; 20). Each must be an error (type 2) at its file and line, and no other
;;; line a message.
(require 'compile)
(with-temp-file "FULL.src"
  (insert "PROGRAM P;\nTYPE\n")
  (dotimes (i 101) (insert (format "A%d = ARRAY [1..2] OF INTEGER;\n" i)))
  (insert "BEGIN END.\n"))
(make-directory "DIR.src")
(let ((found '()))
  (with-current-buffer (get-buffer-create "*pgmc*")
    (dolist (name '("NONE" "DIR" "FULL"))
      (unless (eq 1 (call-process "pgmc" nil t nil "--batch" name))
        (message "pgmc --batch %s: not status 1" name)
        (kill-emacs 1)))
    (compilation-mode)
    (compilation--ensure-parse (point-max))
    (goto-char (point-min))
    (while (not (eobp))
      (let ((msg (get-text-property (point) 'compilation-message)))
        (when msg
          (let ((loc (compilation--message->loc msg)))
            (push (list (caar (compilation--loc->file-struct loc))
                        (compilation--loc->line loc)
                        (compilation--message->type msg))
                  found))))
      (forward-line 1)))
  (let ((expected '(("NONE.src" 1 2) ("DIR.src" 1 2) ("FULL.src" 103 2))))
    (unless (equal (nreverse found) expected)
      (message "expected %S, found %S" expected found)
      (kill-emacs 1))))
(kill-emacs 0)
