# What `cmake --install` adds around the programs, and the packages CPack makes of them:
# a .deb for Debian 12 on Linux, a .zip of the .exe files for Windows (also when cross
# compiling with mingw-w64).
#
#   cpack --config build/<dir>/CPackConfig.cmake -B build/<dir>/packages
include(GNUInstallDirs)

set(TASTRA_APPS)
foreach(app tastra3 tastra)
  if(TARGET ${app})
    list(APPEND TASTRA_APPS ${app})
  endif()
endforeach()

if(NOT WIN32)
  # Menu entries, man pages and the icon in every size a desktop asks for.
  find_program(TASTRA_GZIP gzip)
  foreach(app ${TASTRA_APPS})
    install(FILES data/${app}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    set(page ${CMAKE_CURRENT_SOURCE_DIR}/man/${app}.1)
    if(TASTRA_GZIP)
      # -n: no name or time in the header, so the package is the same from build to build.
      set(packed ${CMAKE_BINARY_DIR}/man/${app}.1.gz)
      add_custom_command(OUTPUT ${packed}
                         COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                         COMMAND sh -c "${TASTRA_GZIP} -9n -c '${page}' > '${packed}'"
                         DEPENDS ${page} VERBATIM)
      add_custom_target(${app}_man ALL DEPENDS ${packed})
      install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endforeach()
  if(TASTRA_APPS)
    foreach(size 16 32 48 64 128 256)
      install(FILES data/icons/${size}/tastra.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    install(FILES data/icons/tastra.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()

  # What a Debian package carries beside the programs: the copyright, and the changelog,
  # whose newest entry must be this version.
  file(STRINGS data/debian/changelog newest LIMIT_COUNT 1)
  if(NOT newest MATCHES "^tastra \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "data/debian/changelog has no entry for ${PROJECT_VERSION} on top")
  endif()
  install(FILES data/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  if(TASTRA_GZIP)
    # A package of our own making is a native one: its changelog is changelog.gz.
    set(packed ${CMAKE_BINARY_DIR}/doc/changelog.gz)
    set(changelog ${CMAKE_CURRENT_SOURCE_DIR}/data/debian/changelog)
    add_custom_command(OUTPUT ${packed}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
                       COMMAND sh -c "${TASTRA_GZIP} -9n -c '${changelog}' > '${packed}'"
                       DEPENDS ${changelog} VERBATIM)
    add_custom_target(changelog_gz ALL DEPENDS ${packed})
    install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endif()

set(CPACK_PACKAGE_NAME tastra)
set(CPACK_PACKAGE_VENDOR "Tastra developers")
set(CPACK_PACKAGE_CONTACT "Tastra developers <maintainers@tastra.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Translucent on-screen keyboard for touch screens and the mouse")
# Lines of less than 80 columns, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Small, always-on-top, translucent pads at the edges of the desktop turn\n\
taps into keystrokes for the application in front, without ever taking the\n\
focus: a number strip, a Symbol Pad and a Key Pad, with auto-repeat,\n\
latching Shift, Ctrl and Alt, a click-through ghost mode and idle auto-hide.\n\
Two programs: tastra3, whose Key Pad has a grid of touch zones, and tastra,\n\
with a compact Key Pad.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

if(WIN32)
  # The readme and the copyright where an unpacked .zip opens, beside bin\.
  install(FILES README.md DESTINATION . RENAME README.txt)
  install(FILES data/debian/copyright DESTINATION . RENAME COPYRIGHT.txt)
  # Unpacked anywhere, the programs keep settings.ini beside themselves where they may.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tastra-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The X libraries come from what the programs link; the legend font is looked up by
  # name at run time, and fontconfig's configuration must be there to find it.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-dejavu-core")
  # Opened with dlopen, so the shared-library scan misses them: the portal's and the tray's
  # sd-bus, and the sound server's library of clicksound=True.
  set(recommends)
  if(TASTRA_HAVE_PORTAL)
    list(APPEND recommends libsystemd0)
  endif()
  include(CheckIncludeFileCXX)
  check_include_file_cxx(pulse/simple.h TASTRA_PULSE_HEADERS)
  if(TASTRA_PULSE_HEADERS)
    list(APPEND recommends libpulse0)
  endif()
  list(JOIN recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
endif()

include(CPack)
