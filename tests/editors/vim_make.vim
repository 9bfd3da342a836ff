" :make on a program in another directory, with errors in the main file and
" in an include file beside it, fills the quickfix list with each report at
" its file, line and column, under a name vim can open; an include file
" gets the file type and compiles its program.
" Undeclared Y (line 4), Z (line 1 of SUB.INC) and W (line 6) stand at
" column 8, after the two blanks and "X := ".
set nomore
call mkdir('sub dir')
call writefile(['PROGRAM P;', 'VAR X: INTEGER;', 'BEGIN', '  X := Y;',
      \ '{$I SUB.INC}', '  X := W', 'END.'], 'sub dir/T.src')
call writefile(['  X := Z;'], 'sub dir/SUB.INC')
let s:dir = fnamemodify('sub dir', ':p')
filetype plugin on

" the valid entries of the quickfix list: full file name, line, column,
" type, number, text; and whether vim can read each file
function! s:Errors() abort
  let got = []
  for e in getqflist()
    if e.valid
      let name = bufname(e.bufnr)
      call assert_true(filereadable(name) || isdirectory(name), 'readable: ' . name)
      let name = substitute(fnamemodify(name, ':p'), '/$', '', '')
      call add(got, [name, e.lnum, e.col, e.type, e.nr, e.text])
    endif
  endfor
  return got
endfunction
let s:three = [
      \ [s:dir . 'T.src', 4, 8, 'e', 33, 'Undeclared identifier'],
      \ [s:dir . 'SUB.INC', 1, 8, 'e', 33, 'Undeclared identifier'],
      \ [s:dir . 'T.src', 6, 8, 'e', 33, 'Undeclared identifier']]

" an include file that no program names, made a pgmc buffer by hand, has
" none to compile before any program was made
call writefile(['  X := 1;'], 'LONE.inc')
edit LONE.inc
call assert_notequal('pgmc', &filetype)
set filetype=pgmc
silent make!
call assert_equal([[0, 'pgmc: no program for LONE.inc: make the program first, or set b:pgmc_program']],
      \ map(getqflist(), {_, e -> [e.valid, e.text]}))
bwipeout!

" by a relative path and by an absolute one, from the directory above
for s:path in ['sub dir/T.src', s:dir . 'T.src']
  execute 'edit' fnameescape(s:path)
  call assert_equal('pgmc', &filetype)
  silent make!
  call assert_equal(s:three, s:Errors(), s:path)
  call assert_equal([], filter(getqflist(), {_, e -> !e.valid}), 'only reports in the list')
  bwipeout!
endfor
call assert_equal(getcwd() . '/', fnamemodify('.', ':p'))
call assert_false(filereadable('T.pgm') || filereadable('sub dir/T.pgm'))

" the include file from the quickfix list: its file type, and :make there
" compiles the program
edit sub\ dir/T.src
silent make!
silent cc 2
call assert_equal(s:dir . 'SUB.INC', expand('%:p'))
call assert_equal('pgmc', &filetype)
silent make!
call assert_equal(s:three, s:Errors())

" an include file whose name says nothing (parts.txt) gets the file type
" when it is opened from the quickfix list
call writefile(['PROGRAM U;', 'VAR X: INTEGER;', 'BEGIN', '{$I parts.txt}', 'END.'], 'sub dir/U.src')
call writefile(['  X := V'], 'sub dir/parts.txt')
edit sub\ dir/U.src
silent make!
silent cfirst
call assert_equal(s:dir . 'parts.txt', expand('%:p'))
call assert_equal('pgmc', &filetype)
silent make!
call assert_equal([[s:dir . 'parts.txt', 1, 8, 'e', 33, 'Undeclared identifier']], s:Errors())

" :make LIST: a listing that cannot be written is a warning at its file
edit sub\ dir/T.src
call mkdir('sub dir/T.lst')
silent make! LIST
call assert_equal([[s:dir . 'T.lst', 0, 'w', 'could not open list file: Is a directory']] + s:three,
      \ map(s:Errors(), {_, e -> e[0:0] + (e[3] ==# 'w' ? [0, 'w', e[5]] : e[1:])}))
call delete('sub dir/T.lst', 'd')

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

" an include file that no program names, a pgmc buffer by hand: the program
" last made; another, by its name: the program beside it that names it;
" then the one of g:pgmc_program, then the one of b:pgmc_program
call writefile(['PROGRAM Q;', 'VAR X: INTEGER;', 'BEGIN', '{$I OTHER.INC}', 'END.'], 'Q.src')
call writefile(['  X := V'], 'OTHER.INC')
call writefile(['  X := V'], 'LOOSE.INC')
call writefile(['PROGRAM R;', 'VAR X: INTEGER;', 'BEGIN', '  X := U', 'END.'], 'R.src')
edit LOOSE.INC
call assert_notequal('pgmc', &filetype)
set filetype=pgmc
silent make!
call assert_equal(s:three, s:Errors())
edit OTHER.INC
call assert_equal('pgmc', &filetype)
silent make!
call assert_equal([[fnamemodify('OTHER.INC', ':p'), 1, 8, 'e', 33, 'Undeclared identifier']],
      \ s:Errors())
let g:pgmc_program = 'R.src'
compiler pgmc
silent make!
call assert_equal([[fnamemodify('R.src', ':p'), 4, 8, 'e', 33, 'Undeclared identifier']],
      \ s:Errors())
let g:pgmc_program = 'Q.src'
compiler pgmc
let b:pgmc_program = fnamemodify('R.src', ':p')
compiler pgmc
silent make!
call assert_equal([[fnamemodify('R.src', ':p'), 4, 8, 'e', 33, 'Undeclared identifier']],
      \ s:Errors())
unlet g:pgmc_program

" the compiler of g:pgmc_command
let g:pgmc_command = 'false'
edit sub\ dir/T.src
silent make!
call assert_equal([], s:Errors())
unlet g:pgmc_command
compiler pgmc

" a program without errors leaves an empty list and its object file in its
" own directory
call writefile(['PROGRAM P;', 'BEGIN', 'END.'], 'sub dir/T.src')
edit! sub\ dir/T.src
silent make!
call assert_equal([], getqflist())
call assert_true(filereadable('sub dir/T.pgm'))
call assert_false(filereadable('T.pgm'))

if !empty(v:errors)
  call writefile(v:errors, '/dev/stderr')
  cquit!
endif
qall!
