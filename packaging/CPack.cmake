# Packages from the install rules: a .deb and a .tar.gz, from the build
# folder with `cpack -G "DEB;TGZ"` (or plain `cpack`; of several -G options
# only the last counts). The version is the one pgmc --version shows; the
# .deb's dependencies are those dpkg-shlibdeps finds in the binaries: none
# when they are fully static.
file(STRINGS ${PROJECT_SOURCE_DIR}/driver/compiler.cpp pgmc_version_line
     REGEX "pgmcVersion = \"pgmc [0-9]+\\.[0-9]+\\.[0-9]+\"")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" PGMC_VERSION "${pgmc_version_line}")
if(NOT PGMC_VERSION)
  message(FATAL_ERROR "no version found in driver/compiler.cpp")
endif()

set(CPACK_PACKAGE_NAME pgmc)
set(CPACK_PACKAGE_VERSION ${PGMC_VERSION})
set(CPACK_PACKAGE_VENDOR "pgmc developers")
set(CPACK_PACKAGE_CONTACT "pgmc developers <pgmc@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "compiler of a Pascal dialect with a multimedia run time, to byte code")
set(CPACK_PACKAGE_DESCRIPTION "pgmc is a one-pass compiler that reads NAME.src and writes stack-machine
byte code to NAME.pgm, with an optional listing; pgmdis prints an object
file as instructions and data; pgmfmt lays programs out in one layout,
checked by the compiler; pgmc-lsp is a language server that shows an
editor the compiler's errors, declarations and names. With their manual
pages, an example program, bash completion, and files for Vim and for
editors that read TextMate grammars.")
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
# read by cpack before each package: its installs are not the user's, and
# leave the record of the last install (installed_files.txt) alone
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_project.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_files.cmake)
include(CPack)
