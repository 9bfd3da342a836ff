" A .src file is a pgmc program when its first word, after comments and
" blank lines, is PROGRAM (in any letter case); other .src files are left to
" the other rules. Include files are pgmc files too: those named *.inc or
" *.INC, and those a make of a program reported on.
function! s:DetectPgmc() abort
  let text = join(getline(1, 200), "\n")
  let text = substitute(text, '{\_[^}]*}', ' ', 'g')
  if text =~? '^\_s*program\>'
    set filetype=pgmc
  endif
endfunction

autocmd BufNewFile,BufRead *.src\c call s:DetectPgmc()
autocmd BufNewFile,BufRead *.inc,*.INC set filetype=pgmc
autocmd BufNewFile,BufRead * if has_key(get(g:, 'pgmc_includes', {}), expand('<afile>:p')) | set filetype=pgmc | endif
