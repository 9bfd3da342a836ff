# Run by cpack after the install into its staging folder: the files only
# the .deb holds. The lintian overrides give the reason for the static
# linking, so they go in only when the commands are linked statically.
# (configure_file, not file(INSTALL), which would put DESTDIR in front.)
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_PGMC_STATIC_LINK STREQUAL "-static")
  set(dir ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides)
  file(MAKE_DIRECTORY ${dir})
  configure_file(${CPACK_PGMC_SOURCE_DIR}/packaging/lintian-overrides ${dir}/pgmc COPYONLY)
endif()
