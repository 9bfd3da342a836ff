# Read by cpack before it makes each package: the installs it runs into its
# staging folders are marked as such, and every file of the archives gets
# one time, that of the changelog's newest entry (or SOURCE_DATE_EPOCH when
# it is set), so that the same source gives the same package, byte for
# byte.
set(ENV{PGMC_PACKAGING} 1)
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_PGMC_SOURCE_DATE_EPOCH}")
endif()
