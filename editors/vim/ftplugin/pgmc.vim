" Vim filetype plugin for pgmc programs and their include files: `:make`
" runs pgmc in batch mode on the program (see :help pgmc-make).
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

compiler pgmc
setlocal commentstring={%s}
setlocal comments=s:{,e:}
let b:undo_ftplugin = 'setlocal commentstring< comments< makeprg< errorformat< | unlet! b:pgmc_makeprg b:current_compiler'
