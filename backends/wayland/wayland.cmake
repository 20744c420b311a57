# The Wayland backend in the Linux executables, beside the X11 one or alone, where
# wayland_find.cmake found what it needs. The protocols Debian does not ship are in protocol/.
enable_language(C)

set(wayland_dir ${CMAKE_CURRENT_LIST_DIR})
set(wayland_generated ${CMAKE_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${wayland_generated})
set(wayland_protocols
    ${wayland_dir}/protocol/wlr-layer-shell-unstable-v1.xml
    ${wayland_dir}/protocol/virtual-keyboard-unstable-v1.xml
    ${wayland_dir}/protocol/wlr-foreign-toplevel-management-unstable-v1.xml
    # The layer shell's popups refer to xdg-shell's.
    ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
    ${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
    ${WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml
    # The end-to-end tests' pointer device.
    ${wayland_dir}/protocol/wlr-virtual-pointer-unstable-v1.xml)
set(wayland_protocol_sources)
foreach(xml ${wayland_protocols})
  get_filename_component(stem ${xml} NAME_WE)
  set(header ${wayland_generated}/${stem}-client-protocol.h)
  set(code ${wayland_generated}/${stem}-protocol.c)
  add_custom_command(OUTPUT ${header} ${code}
                     COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
                     COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
                     # An argument named after a C++ keyword, renamed in the C header only.
                     COMMAND sed -i "s/\\bnamespace\\b\\([,)]\\)/name_space\\1/g" ${header}
                     DEPENDS ${xml} VERBATIM)
  list(APPEND wayland_protocol_sources ${header} ${code})
endforeach()
set(pointer_protocol ${wayland_protocol_sources})
list(FILTER pointer_protocol INCLUDE REGEX "virtual-pointer")
list(FILTER wayland_protocol_sources EXCLUDE REGEX "virtual-pointer")

add_library(platform_wayland STATIC
            ${wayland_protocol_sources}
            ${wayland_dir}/wl_backend.cpp
            ${wayland_dir}/wl_input.cpp
            ${wayland_dir}/wl_instance.cpp
            ${wayland_dir}/wl_keyboard.cpp
            ${wayland_dir}/wl_msgbox.cpp
            ${wayland_dir}/wl_text.cpp
            ${wayland_dir}/wl_toplevel.cpp
            ${wayland_dir}/wl_window.cpp)
target_include_directories(platform_wayland PRIVATE ${wayland_generated} ${FREETYPE_INCLUDE_DIRS})
target_link_libraries(platform_wayland PUBLIC platform_unix PkgConfig::WAYLAND Freetype::Freetype
                      Fontconfig::Fontconfig)
target_link_libraries(platform_system PUBLIC platform_wayland)
target_compile_definitions(platform_system PRIVATE TASTRA_HAVE_WAYLAND)

if(TASTRA_TESTS)
  add_executable(wl_pointer_device ${CMAKE_SOURCE_DIR}/tests/tools/wl_pointer_device.cpp
                 ${pointer_protocol})
  target_include_directories(wl_pointer_device PRIVATE ${wayland_generated})
  target_link_libraries(wl_pointer_device PRIVATE PkgConfig::WAYLAND)
endif()
if(TASTRA_TESTS)
  # What the end-to-end tests read the screenshots with.
  add_executable(ppm_probe ${CMAKE_SOURCE_DIR}/tests/tools/ppm_probe.cpp)
endif()
if(TASTRA_TESTS)
  # Drives the backend's key sequences and message box (tests/e2e/wayland_*.sh).
  add_executable(wl_drive ${CMAKE_SOURCE_DIR}/tests/tools/wl_drive.cpp)
  target_link_libraries(wl_drive PRIVATE platform_wayland)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../portal/portal.cmake)
