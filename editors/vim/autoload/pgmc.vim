" The program that `:make` compiles from a pgmc buffer, and what a make
" tells about the include files it read.

let s:cpo_save = &cpo
set cpo&vim

" Whether TEXT is a program: its first word, after comments and blank
" lines, is PROGRAM (in any letter case).
function! pgmc#IsProgram(text) abort
  return substitute(a:text, '{\_[^}]*}', ' ', 'g') =~? '^\_s*program\>'
endfunction

" The program in the directory of the file PATH that names it in an
" include directive ({$I NAME}, the blanks of NAME dropped as the compiler
" drops them), as a full path to its .src file, or ''. Of the directory's
" .src files (at most 200) the first 5000 lines are read.
function! pgmc#IncludingProgram(path) abort
  let path = fnamemodify(a:path, ':p')
  let dir = fnamemodify(path, ':h')
  let sources = globpath(dir, '*', 0, 1)
  call filter(sources, {_, f -> fnamemodify(f, ':e') =~? '^src$' && filereadable(f)})
  for source in sources[:199]
    let text = join(readfile(source, '', 5000), "\n")
    if !pgmc#IsProgram(text)
      continue
    endif
    let at = 0
    while 1
      let found = matchstrpos(text, '{\$I\zs[^}]*\ze}', at)
      if found[1] < 0
        break
      endif
      let at = found[2]
      let name = substitute(found[0], ' ', '', 'g')
      if name !=# '' && simplify(fnamemodify(name[0] ==# '/' ? name : dir . '/' . name, ':p')) ==# path
        return source
      endif
    endwhile
  endfor
  return ''
endfunction

" The program of the current buffer, as a full path without .src, or ''
" when an include file has none: b:pgmc_program, the buffer itself when it
" is a .src file, g:pgmc_program, the program whose make listed this
" include file, the program in its directory that includes it, the program
" last made.
function! pgmc#Program() abort
  let name = get(b:, 'pgmc_program', '')
  if name ==# '' && expand('%:e') ==? 'src'
    let name = expand('%:p')
  endif
  if name ==# ''
    let name = get(g:, 'pgmc_program', '')
  endif
  if name ==# ''
    let name = get(get(g:, 'pgmc_includes', {}), expand('%:p'), '')
  endif
  if name ==# '' && expand('%') !=# ''
    let name = pgmc#IncludingProgram(expand('%:p'))
  endif
  if name ==# ''
    let name = get(g:, 'pgmc_last_program', '')
  endif
  if name ==# ''
    return ''
  endif
  let name = fnamemodify(name, ':p')
  return fnamemodify(name, ':e') ==? 'src' ? fnamemodify(name, ':r') : name
endfunction

" A word for the shell, with the characters that :make would expand kept
function! s:Quote(text) abort
  return escape(shellescape(a:text), '%#')
endfunction

" Sets 'makeprg' to compile the buffer's program in the program's
" directory (:make reads the option before any autocommand runs, so it is
" set when the buffer is entered and after each make); the directory's
" line lets the quickfix list name each file from where vim stands.
function! pgmc#SetMakeprg() abort
  let program = pgmc#Program()
  if program ==# ''
    let &l:makeprg = '(echo ' . s:Quote('pgmc: no program for ' . expand('%')
          \ . ': make the program first, or set b:pgmc_program') . ' 1>&2; false)'
  else
    let dir = fnamemodify(program, ':h')
    " in parentheses, so that the output of all of it goes to the quickfix
    " list; the arguments of :make ($*) after the program's name
    let &l:makeprg = '(cd ' . s:Quote(dir) . ' && echo ' . s:Quote('pgmc: directory ' . dir . '/')
          \ . ' && ' . s:Quote(get(g:, 'pgmc_command', 'pgmc'))
          \ . ' --batch ' . s:Quote(fnamemodify(program, ':t')) . ' $*)'
  endif
  let b:pgmc_makeprg = [&l:makeprg, program]
endfunction

" Before a make: the program it compiles, when 'makeprg' is still ours.
function! pgmc#BeforeMake() abort
  let [prg, program] = get(b:, 'pgmc_makeprg', ['', ''])
  let s:made = prg ==# &l:makeprg ? program : ''
endfunction

" Notes the program made, and gives each include file that has a report
" the file type and its program.
function! pgmc#AfterMake(location) abort
  if get(s:, 'made', '') ==# ''
    return
  endif
  let g:pgmc_last_program = s:made
  if !exists('g:pgmc_includes')
    let g:pgmc_includes = {}
  endif
  let program = s:made . '.src'
  " the directory's line has done its work
  let items = a:location ? getloclist(0) : getqflist()
  let kept = filter(copy(items), {_, e -> e.valid || e.text !~# '^pgmc: directory '})
  if len(kept) != len(items)
    if a:location
      call setloclist(0, kept, 'r')
    else
      call setqflist(kept, 'r')
    endif
  endif
  for e in kept
    if !e.valid || e.bufnr == 0
      continue
    endif
    let path = fnamemodify(bufname(e.bufnr), ':p')
    if path !=# program
      let g:pgmc_includes[path] = s:made
      if bufloaded(e.bufnr) && getbufvar(e.bufnr, '&filetype') ==# ''
        call setbufvar(e.bufnr, '&filetype', 'pgmc')
      endif
    endif
  endfor
  let s:made = ''
  if exists('b:pgmc_makeprg')
    call pgmc#SetMakeprg()
  endif
endfunction

" :PgmcFormat: the whole buffer through pgmfmt (g:pgmc_format_command),
" as one change that u undoes; a text pgmfmt leaves as it is stays, and its
" message is shown.
function! pgmc#Format() abort
  let errors = tempname()
  let command = get(g:, 'pgmc_format_command', 'pgmfmt')
  let lines = getline(1, '$')
  let out = systemlist(shellescape(command) . ' 2>' . shellescape(errors), lines)
  let status = v:shell_error
  let message = filereadable(errors) ? join(readfile(errors), ' ') : ''
  call delete(errors)
  if status != 0
    echohl ErrorMsg
    echomsg message !=# '' ? message : command . ' failed'
    echohl None
    return
  endif
  if out ==# lines
    return
  endif
  let view = winsaveview()
  call setline(1, out)
  if line('$') > len(out)
    silent execute (len(out) + 1) . ',$delete _'
  endif
  call winrestview(view)
endfunction

let &cpo = s:cpo_save
unlet s:cpo_save
