" Vim compiler file for pgmc: `:make` compiles the current program in batch
" mode, and the quickfix list takes every report of the program and of its
" include files:
"   FILE:LINE:COL: error N: MESSAGE
"   FILE:LINE:COL: error: MESSAGE     (a fatal stop where reading stood)
"   FILE:1: error: MESSAGE            (a fatal stop for a file as a whole)
"   FILE: warning: MESSAGE
if exists('current_compiler')
  finish
endif
let current_compiler = 'pgmc'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=pgmc\ --batch\ %<
CompilerSet errorformat=%f:%l:%c:\ %trror\ %n:\ %m,
                       \%f:%l:%c:\ %trror:\ %m,
                       \%f:%l:\ %trror:\ %m,
                       \%f:\ %tarning:\ %m,
                       \%-GCompiling\ %.%#,
                       \%-G\ (EOF),
                       \%-G

let &cpo = s:cpo_save
unlet s:cpo_save
