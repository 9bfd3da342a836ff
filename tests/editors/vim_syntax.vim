" The syntax file loads without errors and marks each kind of token; the
" file type is detected by the first word PROGRAM, not by the name alone.
set nomore
let s:dir = $PGMC_SOURCE_DIR . '/tests/editors/'
call writefile(readfile(s:dir . 'tokens.src'), 'DEMO.src')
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
let s:cases = []
for s:row in readfile(s:dir . 'tokens.txt')
  if s:row !~ '^#'
    let [s:lnum, s:text, s:class] = split(s:row, "\t")
    call add(s:cases, [str2nr(s:lnum), s:text, s:class == '-' ? '' : 'pgmc' . s:class])
  endif
endfor
call assert_true(len(s:cases) > 20, 'tokens.txt read')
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
