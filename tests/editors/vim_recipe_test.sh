#!/usr/bin/env bash
# Vim as a user sets it up: a vimrc of their own (so no defaults of the
# system's vim; -N as with a ~/.vimrc) with the README's lines for a source install gives the
# colours and :help pgmc; without the runtimepath line, Vim loads the
# start packages of the directory the .deb installs to (its
# pack/pgmc/start/pgmc.vim in /usr/share/vim/vimfiles), as a package laid out
# as the install lays it out shows; and the
# help's tags file is the one :helptags makes of the help.
# usage: vim_recipe_test.sh PGMC_BINARY_DIR SOURCE_DIR
set -eu
command -v vim >/dev/null || { echo "vim not found: skipped"; exit 77; }
bindir=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# the README's recipe, with this tree's files for the installed ones
recipe=$(grep -E '^ +(set runtimepath\+=/usr/local/share/vim/vimfiles/pack/pgmc/start/pgmc.vim|filetype plugin on|syntax on)$' \
  "$src/README.md" | sed 's/^ *//')
[[ $(wc -l <<<"$recipe") == 3 ]] || fail "the README's vimrc lines not found: $recipe"
sed "s|/usr/local/share/vim/vimfiles/pack/pgmc/start/pgmc.vim|$src/editors/vim|" <<<"$recipe" >vimrc
cp "$src/tests/editors/highlight.src" DEMO.src
cat >check.vim <<'VIM'
set nomore
edit DEMO.src
call assert_equal('pgmc', &filetype)
call assert_equal('pgmc', get(b:, 'current_syntax', ''))
call assert_equal('pgmcKeyword', synIDattr(synID(3, 1, 1), 'name'))
help pgmc
call assert_equal('pgmc.txt', expand('%:t'))
help b:pgmc_program
call assert_match('\*b:pgmc_program\*', getline('.'))
if !empty(v:errors)
  call writefile(v:errors, '/dev/stderr')
  cquit!
endif
qall!
VIM
PATH="$bindir:$PATH" vim -es -N -u vimrc -i NONE -S check.vim </dev/null || fail "vim with the README's vimrc"

# the .deb's place: /usr/share/vim/vimfiles is on the packpath, and a start
# package there, laid out as the install lays it out, gives the colours
# and the help with no runtimepath line
grep -v runtimepath vimrc >plain.vimrc
pp=$(vim -es -u plain.vimrc -i NONE -c 'put =&packpath' -c 'w! pp.txt' -c 'qa!' </dev/null; cat pp.txt)
[[ ,$pp, == *,/usr/share/vim/vimfiles,* ]] || fail "/usr/share/vim/vimfiles is not on vim's packpath: $pp"
mkdir -p packs/pack/pgmc/start
cp -r "$src/editors/vim" packs/pack/pgmc/start/pgmc.vim
PATH="$bindir:$PATH" vim -es -N -u plain.vimrc -i NONE --cmd "set packpath^=$work/packs" -S check.vim </dev/null ||
  fail "vim with the files as a start package"

# the tags that come with the help are those :helptags makes
mkdir doc
cp "$src/editors/vim/doc/pgmc.txt" doc/
vim -es -u NONE -i NONE -c 'helptags doc' -c 'qa!' </dev/null
diff doc/tags "$src/editors/vim/doc/tags" || fail "editors/vim/doc/tags is not what :helptags makes"
echo "vim recipe: all checks passed"
