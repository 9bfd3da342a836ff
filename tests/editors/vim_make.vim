" :make on a program with errors in the main file and in an include file
" fills the quickfix list with each report at its file, line and column.
" Undeclared Y (line 4), Z (line 1 of SUB.INC) and W (line 6) stand at
" column 8, after the two blanks and "X := ".
set nomore
call writefile(['PROGRAM P;', 'VAR X: INTEGER;', 'BEGIN', '  X := Y;',
      \ '{$I SUB.INC}', '  X := W', 'END.'], 'T.src')
call writefile(['  X := Z;'], 'SUB.INC')
filetype plugin on
edit T.src
call assert_equal('pgmc', &filetype)
call assert_equal('pgmc --batch %<', &makeprg)
silent make!
let s:got = map(getqflist(), {_, e -> [bufname(e.bufnr), e.lnum, e.col, e.type, e.nr, e.text, e.valid]})
call assert_equal([
      \ ['T.src', 4, 8, 'e', 33, 'Undeclared identifier', 1],
      \ ['SUB.INC', 1, 8, 'e', 33, 'Undeclared identifier', 1],
      \ ['T.src', 6, 8, 'e', 33, 'Undeclared identifier', 1]], s:got)
call assert_false(filereadable('T.pgm'))

" a listing that cannot be written is a warning at its file, with no line
call mkdir('T.lst')
let &l:makeprg = 'pgmc --batch %< LIST'
silent make!
let s:got = map(getqflist(), {_, e -> [bufname(e.bufnr), e.lnum, e.type, e.text, e.valid]})
call assert_equal([['T.lst', 0, 'w', 'could not open list file', 1],
      \ ['T.src', 4, 'e', 'Undeclared identifier', 1],
      \ ['SUB.INC', 1, 'e', 'Undeclared identifier', 1],
      \ ['T.src', 6, 'e', 'Undeclared identifier', 1]], s:got)
setlocal makeprg<
compiler pgmc

" the message of a fatal stop stays as text (:cgetexpr reads the global
" value of the option)
let &g:errorformat = &l:errorformat
cgetexpr ['File X.src not found']
call assert_equal([[0, 'File X.src not found']], map(getqflist(), {_, e -> [e.valid, e.text]}))

" a program without errors leaves an empty list and its object file
call writefile(['PROGRAM P;', 'BEGIN', 'END.'], 'T.src')
edit!
silent make!
call assert_equal([], getqflist())
call assert_true(filereadable('T.pgm'))

if !empty(v:errors)
  call writefile(v:errors, '/dev/stderr')
  cquit!
endif
qall!
