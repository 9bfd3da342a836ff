# The README as installed in share/doc/pgmc: its links lead to the files
# installed beside it (the plot of the speed figures, the HTML pages of the
# language reference and the error index), and a note says that the other
# files it names are those of the source tree.
#   cmake -DSOURCE=README.md -DOUTPUT=build/doc/README.md -P packaging/readme.cmake
file(READ "${SOURCE}" text)
foreach(pair "docs/speed.svg|speed.svg" "docs/language.md|language.html" "docs/errors.md|errors.html"
             "`docs/DEVELOPING.md`|`docs/DEVELOPING.md` in the source tree")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(REPLACE "${from}" "${to}" text "${text}")
endforeach()
set(note "This copy of the README is installed with pgmc, beside the language
reference (`language.html`, `man 7 pgmc-language`), the error index
(`errors.html`, `man 7 pgmc-errors`), the licence (`copyright`), the
changelog and the example program (`examples/DEMO.src`). The other files
and folders it names (`docs/`, `bench/`, `playground/`, `tests/`, `build/`)
are those of pgmc's source tree.
")
string(FIND "${text}" "\n## " at)
if(at LESS 0)
  message(FATAL_ERROR "${SOURCE}: no section")
endif()
string(SUBSTRING "${text}" 0 ${at} head)
string(SUBSTRING "${text}" ${at} -1 tail)
string(STRIP "${head}" head)
file(WRITE "${OUTPUT}" "${head}\n\n${note}${tail}")
