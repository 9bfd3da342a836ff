" Vim filetype plugin for pgmc programs and their include files: `:make`
" runs pgmc in batch mode on the program (see :help pgmc-make); gq and
" :PgmcFormat lay the text out with pgmfmt (see :help pgmc-format).
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

compiler pgmc
setlocal commentstring={%s}
setlocal comments=s:{,e:}
" pgmfmt prints a text it cannot lay out exactly as it was, and says why
" on standard error, which is kept out of the buffer
let &l:formatprg = 'pgmfmt 2>/dev/null'
command! -buffer -bar PgmcFormat call pgmc#Format()
let b:undo_ftplugin = 'setlocal commentstring< comments< makeprg< errorformat< formatprg<'
      \ . ' | unlet! b:pgmc_makeprg b:current_compiler | silent! delcommand -buffer PgmcFormat'
