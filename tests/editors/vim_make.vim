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

" The fatal stops of batch mode are entries at the files they concern, for
" the compiler file and for vim's default 'errorformat' alike: a source that
" does not exist, one that is a directory (line 1: the file as a whole), a
" full table and a full code buffer (where reading stood). The 101st array
" range fills its table on line 103, reading behind its "]" in column 20;
" of BIG, 8 bytes come before the statements and each takes 7, so the
" 60001st byte belongs to the 8571st statement, on line 8574.
call writefile(['PROGRAM P;', 'TYPE']
      \ + map(range(101), {i -> 'A' .. i .. ' = ARRAY [1..2] OF INTEGER;'}) + ['BEGIN END.'], 'FULL.src')
call writefile(['PROGRAM P;', 'VAR X: INTEGER;', 'BEGIN'] + repeat(['X := 1000;'], 8600) + ['END.'],
      \ 'BIG.src')
call mkdir('DIR.src')
let s:fatal = []
for s:name in ['NONE', 'DIR', 'FULL', 'BIG']
  let s:fatal += systemlist('pgmc --batch ' .. s:name)
  call assert_equal(1, v:shell_error)
endfor
" (:cgetexpr reads the global value of the option)
let &g:errorformat = &l:errorformat
cgetexpr s:fatal
call assert_equal([
      \ ['NONE.src', 1, 0, 'e', 'file not found', 1],
      \ ['DIR.src', 1, 0, 'e', 'could not open: Is a directory', 1],
      \ ['FULL.src', 103, 20, 'e', 'Arrays table is too small', 1],
      \ ['BIG.src', 8574, 0, 'e', 'Buffer full', 1]],
      \ map(getqflist(), {_, e -> [bufname(e.bufnr), e.lnum, e.lnum == 8574 ? 0 : e.col, e.type, e.text, e.valid]}))
set errorformat&
cgetexpr s:fatal
call assert_equal([['NONE.src', 1], ['DIR.src', 1], ['FULL.src', 103], ['BIG.src', 8574]],
      \ map(filter(getqflist(), {_, e -> e.valid}), {_, e -> [bufname(e.bufnr), e.lnum]}))
call assert_equal([], filter(getqflist(), {_, e -> !e.valid && e.text !~# '^Compiling '}))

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
