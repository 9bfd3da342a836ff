# Removes what `cmake --install` put in place, as the build's record of the
# last install lists it:
#   cmake -DMANIFEST=build/installed_files.txt -P packaging/uninstall.cmake
# (the uninstall target of the build runs it so). Only the listed files and
# links go, then the folders of pgmc's own left empty (those below a folder
# named pgmc, and that folder): bin/ and share/man/man1 stay.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "no ${MANIFEST}: nothing was installed from this build")
endif()
file(STRINGS "${MANIFEST}" files)
set(removed 0)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR (EXISTS "${file}" AND NOT IS_DIRECTORY "${file}"))
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "could not remove ${file}")
    endif()
    math(EXPR removed "${removed} + 1")
  elseif(NOT file STREQUAL "")
    message(STATUS "Not there: ${file}")
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  while(dir MATCHES "/pgmc(/|$)" AND IS_DIRECTORY "${dir}")
    file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
    if(left)
      break()
    endif()
    file(REMOVE_RECURSE "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
message(STATUS "${removed} files removed")
