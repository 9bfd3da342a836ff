" The syntax file loads without errors and marks each kind of token; the
" file type is detected by the first word PROGRAM, not by the name alone.
set nomore
call writefile(['{ a comment', '  over two lines }', '', 'program Demo;',
      \ 'CONST BIG = 100000; MASK = 0x1F; HALF = 2.5E-3;',
      \ 'VAR S: STRING; F: FILE; DONE: Boolean;',
      \ 'BEGIN',
      \ '  {$I SHAPES.INC}',
      \ "  WriteLn('It''s {no} comment', Sqrt(HALF), TRUE)  { TODO more }",
      \ 'END.'], 'DEMO.src')
call writefile(['PROGRAMS: a text file'], 'NOTES.src')
call writefile(['{ PROGRAM in a comment }', 'UNIT U;'], 'UNIT.src')
filetype on
syntax on

" the group at the first column of TEXT in line LNUM
function! s:At(lnum, text) abort
  let col = stridx(getline(a:lnum), a:text) + 1
  call assert_true(col > 0, 'line ' . a:lnum . ' holds ' . a:text)
  return synIDattr(synID(a:lnum, col, 1), 'name')
endfunction

let v:errmsg = ''
edit DEMO.src
call assert_equal('', v:errmsg)
call assert_equal('pgmc', &filetype)
call assert_equal('pgmc', get(b:, 'current_syntax', ''))
let s:cases = [
      \ [1, '{ a comment', 'pgmcComment'],
      \ [2, 'lines', 'pgmcComment'],
      \ [4, 'program', 'pgmcKeyword'],
      \ [4, 'Demo', ''],
      \ [5, 'CONST', 'pgmcKeyword'],
      \ [5, 'BIG', ''],
      \ [5, '100000', 'pgmcNumber'],
      \ [5, '0x1F', 'pgmcNumber'],
      \ [5, 'x1F', 'pgmcNumber'],
      \ [5, '2.5E-3', 'pgmcNumber'],
      \ [5, '-3', 'pgmcNumber'],
      \ [6, 'STRING', 'pgmcKeyword'],
      \ [6, 'FILE', 'pgmcType'],
      \ [6, 'Boolean', 'pgmcType'],
      \ [8, '{$I', 'pgmcDirective'],
      \ [8, 'SHAPES', 'pgmcDirective'],
      \ [9, 'WriteLn', 'pgmcProcedure'],
      \ [9, "'It", 'pgmcString'],
      \ [9, "''s", 'pgmcString'],
      \ [9, '{no}', 'pgmcString'],
      \ [9, "comment'", 'pgmcString'],
      \ [9, 'Sqrt', 'pgmcFunction'],
      \ [9, 'TRUE', 'pgmcConstant'],
      \ [9, '{ TODO', 'pgmcComment'],
      \ [9, 'TODO', 'pgmcTodo'],
      \ [10, 'END', 'pgmcKeyword'],
      \ ]
for [s:lnum, s:text, s:group] in s:cases
  call assert_equal(s:group, s:At(s:lnum, s:text), 'line ' . s:lnum . ': ' . s:text)
endfor
for [s:group, s:standard] in [['pgmcKeyword', 'Statement'], ['pgmcString', 'String'],
      \ ['pgmcComment', 'Comment'], ['pgmcNumber', 'Number'], ['pgmcDirective', 'PreProc']]
  call assert_equal(synIDtrans(hlID(s:standard)), synIDtrans(hlID(s:group)), s:group)
endfor

" .src files that are not programs keep their own type
edit NOTES.src
call assert_notequal('pgmc', &filetype)
edit UNIT.src
call assert_notequal('pgmc', &filetype)

if !empty(v:errors)
  call writefile(v:errors, '/dev/stderr')
  cquit!
endif
qall!
