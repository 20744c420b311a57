# Keys through the desktop portal's remote control (GNOME, KDE), built where sd-bus is
# installed; without it a Wayland session without a virtual keyboard runs on XWayland alone.
pkg_check_modules(SDBUS QUIET IMPORTED_TARGET libsystemd)
if(NOT SDBUS_FOUND)
  message(STATUS "libsystemd (sd-bus) missing: no keys through the desktop portal")
  return()
endif()
set(portal_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_portal STATIC
            ${portal_dir}/keymap_keys.cpp
            ${portal_dir}/portal_key_output.cpp
            ${portal_dir}/portal_session.cpp
            ${portal_dir}/sd_bus_lazy.cpp
            ${portal_dir}/wl_keymap_source.cpp)
# sd-bus's headers only: the library is opened when the sender first needs it (sd_bus_lazy.cpp).
target_include_directories(platform_portal PUBLIC ${SDBUS_INCLUDE_DIRS})
target_compile_options(platform_portal PUBLIC ${SDBUS_CFLAGS_OTHER})
target_link_libraries(platform_portal PUBLIC platform_unix PkgConfig::WAYLAND ${CMAKE_DL_LIBS})
target_link_libraries(platform_system PUBLIC platform_portal)
target_compile_definitions(platform_system PRIVATE TASTRA_HAVE_PORTAL)

if(TASTRA_TESTS)
  # Drives the sender against a portal (tests/e2e/portal_*.sh, with tests/tools/fake_portal.py).
  add_executable(portal_drive ${CMAKE_SOURCE_DIR}/tests/tools/portal_drive.cpp)
  target_link_libraries(portal_drive PRIVATE platform_portal)
endif()
