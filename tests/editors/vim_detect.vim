" Which files Vim takes for pgmc files, with its own detection on: a .src
" file whose first word is PROGRAM; an include file that a .src file in its
" directory names ({$I NAME}, also with blanks in the name), or whose
" b:pgmc_program says so; every other *.inc keeps the type Vim's own rules
" give it (a PHP include stays PHP, one with a Pascal comment Pascal). Then
" the compiler file's 'errorformat' on every form of batch line
" (batch_forms.txt): each is one valid entry at its file, line, column and
" type, with its number and message.
set nomore
filetype plugin on
call mkdir('game')
call mkdir('web')
call writefile(['{ the game }', '', 'PROGRAM GAME;', 'BEGIN', '{$I SHAPES.INC}', '{$I part s.inc }', 'END.'],
      \ 'game/GAME.src')
call writefile(['  X := 1;'], 'game/SHAPES.INC')
call writefile(['  X := 2;'], 'game/parts.inc')
call writefile(['{ not named by GAME.src }'], 'game/other.inc')
call writefile(['<?php echo "page"; ?>'], 'web/page.inc')
call writefile(['<?php echo "named"; ?>'], 'web/named.inc')
call writefile(['{$I named.inc} is no program'], 'web/notes.src')
call writefile(['program LOWER;', 'BEGIN END.'], 'web/lower.src')
call writefile(['<?php echo "lone"; ?>'], 'lone.inc')

function! s:TypeOf(file) abort
  execute 'edit' fnameescape(a:file)
  let type = &filetype
  bwipeout!
  return type
endfunction

for [s:file, s:type] in [['game/GAME.src', 'pgmc'], ['game/SHAPES.INC', 'pgmc'], ['game/parts.inc', 'pgmc'],
      \ ['web/page.inc', 'php'], ['game/other.inc', 'pascal'], ['web/lower.src', 'pgmc']]
  call assert_equal(s:type, s:TypeOf(s:file), s:file)
endfor
" a .src file whose first word is not PROGRAM is no program, and does not
" make its include files pgmc files
call assert_notequal('pgmc', s:TypeOf('web/notes.src'))
call assert_equal('php', s:TypeOf('web/named.inc'))
" from another directory, by an absolute path
cd web
call assert_equal('pgmc', s:TypeOf(fnamemodify('../game/SHAPES.INC', ':p')))
cd ..
" the user's word: b:pgmc_program, set before the file is read
call assert_equal('php', s:TypeOf('lone.inc'))
augroup pgmc_test
  autocmd BufReadPre lone.inc let b:pgmc_program = 'game/GAME.src'
augroup END
call assert_equal('pgmc', s:TypeOf('lone.inc'))
autocmd! pgmc_test
" :make in an include file named by a program compiles that program
edit game/parts.inc
call assert_equal(fnamemodify('game/GAME', ':p'), pgmc#Program())
bwipeout!

" every batch line form
let s:forms = filter(readfile($PGMC_SOURCE_DIR . '/tests/editors/batch_forms.txt'), {_, l -> l !~# '^#'})
edit game/GAME.src
let &g:errorformat = &l:errorformat
for s:row in s:forms
  let [s:line, s:file, s:lnum, s:col, s:type, s:nr, s:text] = split(s:row, "\t", 1)
  cgetexpr [s:line]
  let s:got = map(getqflist(), {_, e -> [e.valid, bufname(e.bufnr), e.lnum, e.col, e.type, e.nr, e.text]})
  call assert_equal([[1, s:file, str2nr(s:lnum), str2nr(s:col), s:type[0], str2nr(s:nr) ? str2nr(s:nr) : -1, s:text]],
        \ map(s:got, {_, g -> g[0:4] + [g[5] ? g[5] : -1, g[6]]}), s:line)
endfor
bwipeout!

if !empty(v:errors)
  call writefile(v:errors, '/dev/stderr')
  cquit!
endif
qall!
