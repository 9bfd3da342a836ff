" :PgmcFormat and gq (through 'formatprg') lay a pgmc buffer out with the
" real pgmfmt; a text pgmfmt leaves as it is stays, with its message, and
" one u undoes the change.
set nomore
filetype plugin on
call writefile(['program p;var x:integer;', 'begin x:=1;if x>0 then x:=2 end.'], 'F.src')
let s:formatted = ['PROGRAM p;', 'VAR', '  x: integer;', 'BEGIN', '  x := 1;', '  IF x > 0 THEN',
      \ '    x := 2', 'END.']
edit F.src
call assert_equal('pgmc', &filetype)
PgmcFormat
call assert_equal(s:formatted, getline(1, '$'))
undo
call assert_equal(['program p;var x:integer;', 'begin x:=1;if x>0 then x:=2 end.'], getline(1, '$'))
normal! gggqG
call assert_equal(s:formatted, getline(1, '$'))

" a string run past its line: the buffer stays as it was, and the message
" says where and why
let s:open = ['program p;', "begin write('a", "') end."]
call setline(1, s:open)
silent! 4,$delete _
redir => s:said
PgmcFormat
redir END
call assert_equal(s:open, getline(1, '$'))
call assert_match('<standard input>:2:13: a string runs past its line; left as it is', s:said)
normal! gggqG
call assert_equal(s:open, getline(1, '$'))

if !empty(v:errors)
  call writefile(v:errors, '/dev/stderr')
  cquit!
endif
qall!
