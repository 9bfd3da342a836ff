" The syntax group of each character of $PGMC_FIXTURE,
" as LINE<TAB>COLUMN<TAB>GROUP lines in $PGMC_OUT.
set nomore
filetype on
syntax on
edit $PGMC_FIXTURE
let s:out = ['filetype ' . &filetype]
for s:l in range(1, line('$'))
  let s:text = getline(s:l)
  for s:c in range(1, strlen(s:text))
    call add(s:out, s:l . "\t" . s:c . "\t" . synIDattr(synID(s:l, s:c, 1), 'name'))
  endfor
endfor
call writefile(s:out, $PGMC_OUT)
qall!
