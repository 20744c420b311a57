# tastra_wayland_libs: what the Wayland backend and the portal sender link for
# libwayland-client and libxkbcommon. On x86-64 the libraries are opened when first used
# (backends/unix/wayland_lazy.cpp), so that an X11 session loads neither; elsewhere they are
# linked.
if(TARGET tastra_wayland_libs)
  return()
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  enable_language(C)
  pkg_get_variable(WAYLAND_XML_DIR wayland-scanner pkgdatadir)
  set(core ${CMAKE_BINARY_DIR}/wayland-core/wayland-protocol.c)
  add_custom_command(OUTPUT ${core}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/wayland-core
                     COMMAND ${WAYLAND_SCANNER} private-code ${WAYLAND_XML_DIR}/wayland.xml ${core}
                     DEPENDS ${WAYLAND_XML_DIR}/wayland.xml VERBATIM)
  add_library(tastra_wayland_libs STATIC backends/unix/wayland_lazy.cpp ${core})
  target_include_directories(tastra_wayland_libs PUBLIC ${WAYLAND_CLIENT_INCLUDE_DIRS}
                             ${XKBCOMMON_INCLUDE_DIRS})
  target_link_libraries(tastra_wayland_libs PRIVATE ${CMAKE_DL_LIBS})
  # The jump in assembly is a symbol link-time optimisation would not see.
  set_source_files_properties(backends/unix/wayland_lazy.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)
  unset(core)
else()
  add_library(tastra_wayland_libs INTERFACE)
  target_link_libraries(tastra_wayland_libs INTERFACE PkgConfig::WAYLAND_CLIENT PkgConfig::XKBCOMMON)
endif()
