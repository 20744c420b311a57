# What makes a Windows .exe look like one: the keyboard icon (every size of data/icons in one
# .ico, packed at build time), the version information and the application manifest.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TASTRA_ICON_SIZES 16 20 24 32 40 48 64 128 256)
set(TASTRA_ICON_PNGS)
foreach(size ${TASTRA_ICON_SIZES})
  list(APPEND TASTRA_ICON_PNGS ${CMAKE_CURRENT_SOURCE_DIR}/data/icons/${size}/tastra.png)
endforeach()
set(TASTRA_ICO ${CMAKE_BINARY_DIR}/windows/tastra.ico)
add_custom_command(OUTPUT ${TASTRA_ICO}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
                   COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/data/windows/make_ico.py
                           ${TASTRA_ICO} ${TASTRA_ICON_PNGS}
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/windows/make_ico.py ${TASTRA_ICON_PNGS}
                   VERBATIM)
add_custom_target(tastra_ico DEPENDS ${TASTRA_ICO})

# The four numbers of a Windows version, from the project's three.
set(TASTRA_RC_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(TASTRA_RC_VERSION_DOTS
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")

# tastra_windows_resources(TARGET DESCRIPTION): the resources, built into TARGET.exe.
function(tastra_windows_resources target description)
  set(TASTRA_RC_APP ${target})
  set(TASTRA_RC_DESCRIPTION ${description})
  set(TASTRA_RC_ICON ${TASTRA_ICO})
  set(dir ${CMAKE_BINARY_DIR}/windows/${target})
  set(TASTRA_RC_MANIFEST ${dir}/${target}.manifest)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/data/windows/app.manifest.in ${TASTRA_RC_MANIFEST}
                 @ONLY)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/data/windows/app.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
                              OBJECT_DEPENDS "${TASTRA_ICO};${TASTRA_RC_MANIFEST}")
  add_dependencies(${target} tastra_ico)
  if(MSVC)
    # The manifest is the resource's; the linker's own would be a second one.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
