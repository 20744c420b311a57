# An installed copy keeps its settings in each user's folder, a portable one beside itself.
# The install leaves <datadir>/<program>/installed, which the program looks for from its own
# folder; a build tree has none, and the .zip, a portable copy, loses it before packing.
include(GNUInstallDirs)
file(RELATIVE_PATH TASTRA_SHARE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR})
target_compile_definitions(platform_runtime PRIVATE TASTRA_SHARE_FROM_BIN="${TASTRA_SHARE_FROM_BIN}")
foreach(app tastra3 tastra)
  if(TARGET ${app})
    install(FILES data/installed DESTINATION ${CMAKE_INSTALL_DATADIR}/${app})
  endif()
endforeach()
if(WIN32)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/portable_zip.cmake)
endif()
