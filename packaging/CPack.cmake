# Packages from the install rules: a .deb and a .tar.gz, from the build
# folder with `cpack -G "DEB;TGZ"` (or plain `cpack`; of several -G options
# only the last counts). The version is project()'s, which pgmc --version shows; the
# .deb's dependencies are those dpkg-shlibdeps finds in the binaries: none
# when they are fully static.

set(CPACK_PACKAGE_NAME pgmc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "pgmc developers")
set(CPACK_PACKAGE_CONTACT "pgmc developers <pgmc@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "compiler of a Pascal dialect with a multimedia run time, to byte code")
set(CPACK_PACKAGE_DESCRIPTION "pgmc is a one-pass compiler that reads NAME.src and writes stack-machine
byte code to NAME.pgm, with an optional listing; pgmdis prints an object
file as instructions and data; pgmfmt lays programs out in one layout,
checked by the compiler; pgmc-lsp is a language server that shows an
editor the compiler's errors, declarations and names. With their manual
pages, an example program, bash completion, files for Vim and neovim, an
Emacs mode, and a grammar for editors that read TextMate grammars.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The dependencies are derived with dpkg-shlibdeps, which cpack runs on the
# files `file` calls executables; without either of them (a machine with
# only CMake and a compiler) cpack would stop, so the .deb is made without
# derived dependencies, which the fully static commands do not need.
find_program(PGMC_FILE_COMMAND file)
find_program(PGMC_SHLIBDEPS dpkg-shlibdeps)
if(PGMC_FILE_COMMAND AND PGMC_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(PGMC_FULLY_STATIC)
  message(STATUS "file or dpkg-shlibdeps not found: the .deb's dependencies are not derived "
                 "(the static commands have none)")
else()
  message(STATUS "file or dpkg-shlibdeps not found: the .deb of these shared-linked commands "
                 "names no dependencies (Debian: file dpkg-dev)")
endif()
# Only the .deb carries the lintian overrides (the reason for the static
# linking); the same install rules make the .tar.gz.
set(CPACK_PGMC_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PGMC_STATIC_LINK "${PGMC_STATIC_LINK}")
# the time of the packages' files: the date of the changelog's newest entry
# (its " -- NAME <MAIL>  DATE" line) in seconds since 1970
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog pgmc_changelog_date REGEX "^ -- .*>  " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" pgmc_changelog_date "${pgmc_changelog_date}")
execute_process(COMMAND date -u -d "${pgmc_changelog_date}" +%s
                OUTPUT_VARIABLE CPACK_PGMC_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE pgmc_date_status ERROR_QUIET)
if(NOT pgmc_date_status EQUAL 0 OR NOT CPACK_PGMC_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "packaging/changelog: no date in its newest entry's last line")
endif()
# read by cpack before each package: its installs are not the user's, and
# leave the record of the last install (installed_files.txt) alone
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_project.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_files.cmake)
include(CPack)
