" A .src file is a pgmc program when its first word, after comments and
" blank lines, is PROGRAM (in any letter case); other .src files are left to
" the other rules.
function! s:DetectPgmc() abort
  let text = join(getline(1, 200), "\n")
  let text = substitute(text, '{\_[^}]*}', ' ', 'g')
  if text =~? '^\_s*program\>'
    set filetype=pgmc
  endif
endfunction

autocmd BufNewFile,BufRead *.src\c call s:DetectPgmc()
