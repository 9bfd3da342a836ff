# The record of an install, which the uninstall reads: run at the start
# (PGMC_RECORD_STEP begin) and at the end (end) of `cmake --install`, not
# for cpack's installs into its staging folders. The record,
# PGMC_RECORD_DIR/installed_files.txt, holds one entry a line:
#   destdir DIR      the DESTDIR of the install (empty without one)
#   file PATH        a file or link installed, as staged (DESTDIR in front)
#   folder PATH      a folder the install made, deepest first
# A folder counts as made when it was not there at the start: the start
# notes which of PGMC_RECORD_FOLDERS (the install's folders, relative to
# the prefix or absolute) and the folders above them up to the prefix
# (with DESTDIR: up to DESTDIR) were missing; a folder below a missing one
# was missing too. The folders that the same build's install with the same
# DESTDIR made before, and that are still there, stay in the record when
# the install is made again.
if("$ENV{PGMC_PACKAGING}")
  return()
endif()
set(pgmc_destdir "$ENV{DESTDIR}")
# (a DESTDIR that ends in / gives no // in the paths)
string(REGEX REPLACE "/+$" "" pgmc_stage "${pgmc_destdir}")
set(pgmc_root "${pgmc_stage}${CMAKE_INSTALL_PREFIX}")
set(pgmc_record "${PGMC_RECORD_DIR}/installed_files.txt")
set(pgmc_missing "${PGMC_RECORD_DIR}/install_missing_folders.txt")
# the folders looked at go up to the prefix, and under DESTDIR up to the
# folders below it
if(pgmc_destdir STREQUAL "")
  get_filename_component(pgmc_stop "${pgmc_root}" DIRECTORY)
else()
  set(pgmc_stop "${pgmc_stage}")
endif()

if(PGMC_RECORD_STEP STREQUAL "begin")
  set(missing "")
  foreach(folder IN LISTS PGMC_RECORD_FOLDERS)
    if(IS_ABSOLUTE "${folder}")
      set(folder "${pgmc_stage}${folder}")
    else()
      set(folder "${pgmc_root}/${folder}")
    endif()
    while(NOT IS_DIRECTORY "${folder}" AND NOT folder STREQUAL pgmc_stop)
      list(APPEND missing "${folder}")
      get_filename_component(up "${folder}" DIRECTORY)
      if(up STREQUAL folder)
        break()
      endif()
      set(folder "${up}")
    endwhile()
  endforeach()
  # the folders an earlier install of this build made there
  if(EXISTS "${pgmc_record}")
    file(STRINGS "${pgmc_record}" old)
    list(FIND old "destdir ${pgmc_destdir}" same)
    if(same GREATER_EQUAL 0)
      foreach(line IN LISTS old)
        if(line MATCHES "^folder (.*)$" AND IS_DIRECTORY "${CMAKE_MATCH_1}")
          list(APPEND missing "${CMAKE_MATCH_1}")
        endif()
      endforeach()
    endif()
  endif()
  list(REMOVE_DUPLICATES missing)
  string(REPLACE ";" "\n" missing "${missing}")
  file(WRITE "${pgmc_missing}" "${missing}\n")
  return()
endif()

# the end: the files, and the folders above them that were missing
set(missing "")
if(EXISTS "${pgmc_missing}")
  file(STRINGS "${pgmc_missing}" missing)
  file(REMOVE "${pgmc_missing}")
endif()
set(lines "destdir ${pgmc_destdir}")
set(made "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  list(APPEND lines "file ${pgmc_stage}${file}")
  # the folders from the file's up to the prefix; those below the
  # highest missing one were made
  set(chain "")
  get_filename_component(dir "${pgmc_stage}${file}" DIRECTORY)
  while(NOT dir STREQUAL "" AND NOT dir STREQUAL "/" AND NOT dir STREQUAL pgmc_stop)
    list(APPEND chain "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  list(REVERSE chain)
  set(below_missing OFF)
  foreach(dir IN LISTS chain)
    list(FIND missing "${dir}" at)
    if(at GREATER_EQUAL 0)
      set(below_missing ON)
    endif()
    if(below_missing)
      list(APPEND made "${dir}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES made)
# deepest first: a folder sorts after the folders above it
list(SORT made)
list(REVERSE made)
foreach(dir IN LISTS made)
  list(APPEND lines "folder ${dir}")
endforeach()
string(REPLACE ";" "\n" lines "${lines}")
file(WRITE "${pgmc_record}" "${lines}\n")
