# Read by cpack before it makes each package: the installs it runs into its
# staging folders are marked as such.
set(ENV{PGMC_PACKAGING} 1)
