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
            ${portal_dir}/portal_holder.cpp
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

if(TASTRA_TESTS)
  # KWin's end-to-end test (tests/e2e/portal_kde.sh): a native window that logs its keys, and
  # the test's mouse through KWin's fake input.
  add_executable(wl_key_logger ${CMAKE_SOURCE_DIR}/tests/tools/wl_key_logger.cpp
                 ${wayland_generated}/xdg-shell-client-protocol.h
                 ${wayland_generated}/xdg-shell-protocol.c)
  target_include_directories(wl_key_logger PRIVATE ${wayland_generated})
  target_link_libraries(wl_key_logger PRIVATE PkgConfig::WAYLAND)
  pkg_get_variable(PLASMA_PROTOCOLS_DIR plasma-wayland-protocols pkgdatadir)
  if(NOT PLASMA_PROTOCOLS_DIR)
    set(PLASMA_PROTOCOLS_DIR /usr/share/plasma-wayland-protocols)
  endif()
  set(fake_input_xml ${PLASMA_PROTOCOLS_DIR}/fake-input.xml)
  if(EXISTS ${fake_input_xml})
    set(fake_input ${wayland_generated}/fake-input)
    add_custom_command(OUTPUT ${fake_input}-client-protocol.h ${fake_input}-protocol.c
                       COMMAND ${WAYLAND_SCANNER} client-header ${fake_input_xml}
                               ${fake_input}-client-protocol.h
                       COMMAND ${WAYLAND_SCANNER} private-code ${fake_input_xml}
                               ${fake_input}-protocol.c
                       DEPENDS ${fake_input_xml} VERBATIM)
    add_executable(kwin_pointer ${CMAKE_SOURCE_DIR}/tests/tools/kwin_pointer.cpp
                   ${fake_input}-client-protocol.h ${fake_input}-protocol.c)
    target_include_directories(kwin_pointer PRIVATE ${wayland_generated})
    target_link_libraries(kwin_pointer PRIVATE PkgConfig::WAYLAND)
  endif()
endif()
