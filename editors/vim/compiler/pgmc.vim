" Vim compiler file for pgmc: `:make` compiles the program in batch mode in
" its own directory (where pgmc looks for its include files), and the
" quickfix list takes every report of the program and of its include
" files:
"   FILE:LINE:COL: error N: MESSAGE
"   FILE:LINE:COL: error: MESSAGE     (a fatal stop where reading stood)
"   FILE:1: error: MESSAGE[: REASON]  (a fatal stop for a file as a whole)
"   FILE:1: warning: MESSAGE[: REASON] (the listing that cannot be written)
"   FILE: warning: MESSAGE
" In an include file, `:make` compiles the program it belongs to (see
" :help pgmc-include).
if exists('current_compiler')
  finish
endif
let current_compiler = 'pgmc'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

" What :make runs is set for the program of the buffer, with a line that
" names the program's directory (pgmc#SetMakeprg)
CompilerSet errorformat=%-Dpgmc:\ directory\ %f/,
                       \%f:%l:%c:\ %trror\ %n:\ %m,
                       \%f:%l:%c:\ %trror:\ %m,
                       \%f:%l:\ %trror:\ %m,
                       \%f:%l:\ %tarning:\ %m,
                       \%f:\ %tarning:\ %m,
                       \%-GCompiling\ %.%#,
                       \%-G\ (EOF),
                       \%-G

call pgmc#SetMakeprg()
augroup pgmc_make
  autocmd!
  autocmd BufEnter * if exists('b:pgmc_makeprg') | call pgmc#SetMakeprg() | endif
  autocmd QuickFixCmdPre make,lmake call pgmc#BeforeMake()
  autocmd QuickFixCmdPost make,lmake call pgmc#AfterMake(expand('<amatch>') ==# 'lmake')
augroup END

let &cpo = s:cpo_save
unlet s:cpo_save
