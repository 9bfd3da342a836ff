# Run by cpack after the install into its staging folder: the files only
# the .deb holds. The lintian overrides give the reason for the static
# linking, so they go in only when the commands are fully static, and only
# the paragraph of the way they are linked (lintian names a static
# executable and a static position-independent one by different tags; an
# override that matches nothing is a fault of its own).
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_PGMC_STATIC_LINK MATCHES "^-static(-pie)?$")
  file(READ ${CPACK_PGMC_SOURCE_DIR}/packaging/lintian-overrides overrides)
  if(CPACK_PGMC_STATIC_LINK STREQUAL "-static-pie")
    string(REGEX REPLACE "# Linked as static executables .*(# Linked as static position)" "\\1" overrides "${overrides}")
  else()
    string(REGEX REPLACE "# Linked as static position-independent.*$" "" overrides "${overrides}")
  endif()
  set(dir ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides)
  file(MAKE_DIRECTORY ${dir})
  # (file(WRITE), not file(INSTALL), which would put DESTDIR in front)
  file(WRITE ${dir}/pgmc "${overrides}")
endif()
