" A .src file is a pgmc program when its first word, after comments and
" blank lines, is PROGRAM (in any letter case); other .src files are left to
" the other rules. An include file is a pgmc file when it belongs to a
" program: a .src file in its directory names it in an include directive,
" b:pgmc_program says which program it belongs to, or a make of a program
" reported on it. Other *.inc files keep the type Vim's own rules give them
" (PHP, POV-Ray, BitBake, ...).
function! s:DetectPgmc() abort
  if pgmc#IsProgram(join(getline(1, 200), "\n"))
    set filetype=pgmc
  endif
endfunction

function! s:DetectInclude() abort
  let path = expand('<afile>:p')
  if get(b:, 'pgmc_program', '') !=# '' || has_key(get(g:, 'pgmc_includes', {}), path)
        \ || (expand('<afile>:e') =~? '^inc$' && pgmc#IncludingProgram(path) !=# '')
    set filetype=pgmc
  endif
endfunction

autocmd BufNewFile,BufRead *.src\c call s:DetectPgmc()
autocmd BufNewFile,BufRead * if expand('<afile>:e') !~? '^src$' | call s:DetectInclude() | endif
