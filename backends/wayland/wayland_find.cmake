# Whether the Wayland backend can be built: the Wayland client library, xkbcommon,
# wayland-scanner and wayland-protocols installed. Sets TASTRA_HAVE_WAYLAND.
set(TASTRA_HAVE_WAYLAND OFF)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(WAYLAND QUIET IMPORTED_TARGET wayland-client xkbcommon)
  pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
endif()
find_program(WAYLAND_SCANNER wayland-scanner)
if(WAYLAND_FOUND AND WAYLAND_SCANNER AND WAYLAND_PROTOCOLS_DIR)
  set(TASTRA_HAVE_WAYLAND ON)
endif()
