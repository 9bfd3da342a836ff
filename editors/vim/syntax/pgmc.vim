" Vim syntax file for programs compiled by pgmc: the Pascal dialect with a
" multimedia run time. The word lists are those of the compiler's keyword
" table and of its standard identifiers; letter case does not matter.
if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syntax case ignore
syntax iskeyword @,48-57,_

syntax keyword pgmcKeyword AND ARRAY BEGIN CASE CONST DIV DO DOWNTO ELSE END EXTERN FOR
syntax keyword pgmcKeyword FUNCTION IF MOD NOT OF OR PROCEDURE PROGRAM RECORD REPEAT
syntax keyword pgmcKeyword STRING THEN TO TYPE UNTIL VAR WHILE
syntax keyword pgmcType FILE REAL CHAR BOOLEAN INTEGER LONG
syntax keyword pgmcConstant FALSE TRUE
syntax keyword pgmcFunction ABS SQR ODD CHR ORD SUCC PRED ROUND TRUNC SIN COS ATAN EXP
syntax keyword pgmcFunction LN SQRT RANDOM EOF PKIMG UPIMG
syntax keyword pgmcProcedure READ WRITE READLN WRITELN OPEN CLOSE CLEAR FILL CIRCLE
syntax keyword pgmcProcedure SETCLR SETFNT WAIT CURSOR PLAY FIND VIDEO VCMND MOVGABS
syntax keyword pgmcProcedure MOVGREL MOVTABS MOVTREL LNABS LNREL SETPAL SETSP NOTE AUDIO
syntax keyword pgmcProcedure BOX SETTXT SHAPE PUTIMAGE BAR GETIMAGE ELLIPSE ARC DATE TIME
syntax keyword pgmcProcedure GETFRM TOUCH CONCAT INSERT DELETE PORTIO FORK SYSTEM SEEK
syntax keyword pgmcProcedure PEEK POKE ALLOC FREE XYDEV UNLINK ADDRESS LOADIMAGE
syntax keyword pgmcProcedure SAVEIMAGE INT86 TELL PUTIMAGEX DSPKLIP PUSHSCR POPSCR
syntax keyword pgmcProcedure DISSOLVE SHAPEX FILLRGB SWITCHSCR SETMODE UDATA SETRGB
syntax keyword pgmcProcedure FILLPAT SETADPTR VEXTRA INT86X DEFMCURS MCURSOR POSMCURS
syntax keyword pgmcProcedure GETPIX PUTPIX INQGCUR CHGFLT

" numbers: decimal (above 32767 a LONG constant), hexadecimal 0x..., real
syntax match pgmcNumber '\<\d\+\>'
syntax match pgmcNumber '\<0x\x\+\>'
syntax match pgmcNumber '\<\d\+\.\d\+\%(e[+-]\=\d\+\)\=\>'
syntax match pgmcNumber '\<\d\+e[+-]\=\d\+\>'

" strings: '' stands for one quote; a string ends with its line
syntax region pgmcString start=+'+ skip=+''+ end=+'+ oneline

" comments { ... } over any number of lines; {$I name} is a directive
syntax keyword pgmcTodo contained TODO FIXME XXX
syntax region pgmcComment start='{' end='}' contains=pgmcTodo
syntax region pgmcDirective start='{\$' end='}'

highlight default link pgmcKeyword Statement
highlight default link pgmcType Type
highlight default link pgmcConstant Boolean
highlight default link pgmcFunction Function
highlight default link pgmcProcedure Function
highlight default link pgmcNumber Number
highlight default link pgmcString String
highlight default link pgmcComment Comment
highlight default link pgmcDirective PreProc
highlight default link pgmcTodo Todo

let b:current_syntax = 'pgmc'

let &cpo = s:cpo_save
unlet s:cpo_save
