" Vim filetype plugin for pgmc programs: `:make` runs pgmc in batch mode.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

compiler pgmc
setlocal commentstring={%s}
setlocal comments=s:{,e:}
let b:undo_ftplugin = 'setlocal commentstring< comments< makeprg< errorformat<'
