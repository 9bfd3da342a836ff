" Vim syntax file for programs compiled by pgmc: the Pascal dialect with a
" multimedia run time. The word lists are those of the compiler's keyword
" table and of its standard identifiers. Words are read as the compiler
" reads them: letter case does not matter, underscores are dropped and
" only the first nine characters count, so BE_GIN is BEGIN and PROCEDURES
" is PROCEDURE, while FUNCTIONAL is a name of its own.
if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syntax case ignore
syntax iskeyword @,48-57,_

" One match for the words of a group: each word with underscores allowed
" between its letters, standing alone as a name; a word of nine characters
" takes the rest of the name with it.
function! s:Words(group, words) abort
  let short = []
  let long = []
  for w in split(a:words)
    let p = join(split(w, '\zs'), '_*')
    call add(strlen(w) < 9 ? short : long, p)
  endfor
  let alts = []
  if !empty(short)
    call add(alts, '\%(' . join(short, '\|') . '\)_*\w\@!')
  endif
  if !empty(long)
    call add(alts, '\%(' . join(long, '\|') . '\)\w*')
  endif
  execute 'syntax match pgmc' . a:group . ' /\w\@1<!\%(' . join(alts, '\|') . '\)/'
endfunction

call s:Words('Keyword', 'AND ARRAY BEGIN CASE CONST DIV DO DOWNTO ELSE END EXTERN FOR
      \ FUNCTION IF MOD NOT OF OR PROCEDURE PROGRAM RECORD REPEAT
      \ STRING THEN TO TYPE UNTIL VAR WHILE')
call s:Words('Type', 'FILE REAL CHAR BOOLEAN INTEGER LONG')
call s:Words('Constant', 'FALSE TRUE')
call s:Words('Function', 'ABS SQR ODD CHR ORD SUCC PRED ROUND TRUNC SIN COS ATAN EXP
      \ LN SQRT RANDOM EOF PKIMG UPIMG')
call s:Words('Procedure', 'READ WRITE READLN WRITELN OPEN CLOSE CLEAR FILL CIRCLE
      \ SETCLR SETFNT WAIT CURSOR PLAY FIND VIDEO VCMND MOVGABS
      \ MOVGREL MOVTABS MOVTREL LNABS LNREL SETPAL SETSP NOTE AUDIO
      \ BOX SETTXT SHAPE PUTIMAGE BAR GETIMAGE ELLIPSE ARC DATE TIME
      \ GETFRM TOUCH CONCAT INSERT DELETE PORTIO FORK SYSTEM SEEK
      \ PEEK POKE ALLOC FREE XYDEV UNLINK ADDRESS LOADIMAGE
      \ SAVEIMAGE INT86 TELL PUTIMAGEX DSPKLIP PUSHSCR POPSCR
      \ DISSOLVE SHAPEX FILLRGB SWITCHSCR SETMODE UDATA SETRGB
      \ FILLPAT SETADPTR VEXTRA INT86X DEFMCURS MCURSOR POSMCURS
      \ GETPIX PUTPIX INQGCUR CHGFLT')
delfunction s:Words

" numbers: hexadecimal 0x... (a single 0 before the x, any number of digits
" after it); decimal, a REAL with a period not followed by another ("1." is
" a REAL, "1..9" a range) or with an exponent, whose digits may be missing
syntax match pgmcNumber /\w\@1<!\%(0[xX]\x*\|\d\+\%(\.\.\@!\d*\)\=\%([eE][+-]\=\d*\)\=\)/

" strings: '' stands for one quote; an unclosed string goes on over the
" following lines, as the compiler reads it
syntax region pgmcString start=+'+ skip=+''+ end=+'+

" comments: the character after the { is read before the search for the
" closing brace begins, so {} opens a comment that a later } closes; only
" {$I (a capital I) is a directive, any other {$ opens a comment
syntax keyword pgmcTodo contained TODO FIXME XXX
syntax region pgmcComment start=/{\%(\$.\=\|.\)\=/ end=/}/ contains=pgmcTodo
syntax region pgmcDirective start=/\C{\$I/ end=/}/ nextgroup=pgmcAfterInclude
" the compiler reads the include file in place of the rest of the line
syntax match pgmcAfterInclude /.*/ contained

" comments and strings may run over many lines: the colours of a line
" depend on all the text before it, as the compiler reads it
syntax sync fromstart

highlight default link pgmcKeyword Statement
highlight default link pgmcType Type
highlight default link pgmcConstant Boolean
highlight default link pgmcFunction Function
highlight default link pgmcProcedure Function
highlight default link pgmcNumber Number
highlight default link pgmcString String
highlight default link pgmcComment Comment
highlight default link pgmcDirective PreProc
highlight default link pgmcAfterInclude Comment
highlight default link pgmcTodo Todo

let b:current_syntax = 'pgmc'

let &cpo = s:cpo_save
unlet s:cpo_save
