# GoogleTest as CMakeLists.txt found it: installed, else built from its sources in
# GOOGLETEST_SOURCE_DIR.
if(GTest_FOUND)
  set(GTEST_LIBS GTest::gtest)
else()
  if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest not found: install it, or set GOOGLETEST_SOURCE_DIR to its "
                        "sources, or configure with -DTASTRA_TESTS=OFF")
  endif()
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(GTEST_LIBS gtest gmock)
endif()
include(GoogleTest)

# The fixture that drives a whole program on the headless backend.
set(TEST_SUPPORT_SOURCES
  tests/support/sim_fixture.cpp
  tests/support/soak.cpp
)

# A test program: its sources, the GoogleTest main and the headless backend; with KEYPAD, the
# program with that Key Pad and the fixture as well.
function(tastra_test name)
  cmake_parse_arguments(T "" "KEYPAD" "SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES} tests/main.cpp)
  if(T_KEYPAD)
    target_sources(${name} PRIVATE ${TEST_SUPPORT_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_KEYPAD})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE platform_sim ${GTEST_LIBS})
  if(CMAKE_CROSSCOMPILING)
    # One emulator start per test program, not one per test case.
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
    if(T_KEYPAD)
      # Once more on a headless backend that reports every change, where the strip's tick
      # sleeps through the ticks that would change nothing: everything must come out the
      # same. One test sets the foreground behind the backend's back, which it would report.
      add_test(NAME ${name}_sleeping COMMAND ${name} --gtest_brief=1
               --gtest_filter=-TargetTracking.FollowsTheForegroundUnlessItIsAPad)
      set_tests_properties(${name}_sleeping PROPERTIES TIMEOUT 300
                           ENVIRONMENT TASTRA_SIM_REPORTS_CHANGES=1)
    endif()
  endif()
endfunction()

# The runtime and the headless backend alone.
tastra_test(tests_platform SOURCES
  tests/backends/utf8_test.cpp
  tests/runtime/convert_test.cpp
  tests/runtime/runtime_test.cpp
  tests/runtime/textfile_test.cpp
)
# The keystroke core.
tastra_test(tests_core KEYPAD keypad_full SOURCES
  tests/core/key_sender_test.cpp
  tests/core/settings_file_test.cpp
  tests/core/settings_location_test.cpp
  tests/support/largest_block.cpp
)
# The whole tastra3 program on the headless backend.
tastra_test(tests_tastra3 KEYPAD keypad_full SOURCES
  tests/pads/auto_show_test.cpp
  tests/pads/click_sound_test.cpp
  tests/pads/dwell_test.cpp
  tests/pads/ghost_test.cpp
  tests/pads/hardening_test.cpp
  tests/pads/idle_test.cpp
  tests/pads/idle_sleep_test.cpp
  tests/pads/layout_test.cpp
  tests/pads/program_end_test.cpp
  tests/pads/monitor_test.cpp
  tests/pads/places_test.cpp
  tests/pads/remote_commands_test.cpp
  tests/pads/scale_test.cpp
  tests/pads/scanning_test.cpp
  tests/pads/legend_colour_test.cpp
  tests/pads/soak_test.cpp
  tests/pads/startup_test.cpp
  tests/pads/switching_test.cpp
  tests/pads/work_area_test.cpp
  tests/pads/zones_test.cpp
  tests/touch/dispatcher_test.cpp
  tests/touch/latches_test.cpp
  tests/touch/shifted_legends_test.cpp
)
# The whole tastra program (compact Key Pad) on the headless backend.
tastra_test(tests_tastra KEYPAD keypad_compact SOURCES
  tests/pads/keypad/compact/compact_keypad_test.cpp
  tests/pads/keypad/compact/hands_free_test.cpp
  tests/pads/keypad/compact/soak_test.cpp
)

# What the X11 and Wayland backends share, without a display.
if(TARGET platform_unix)
  tastra_test(tests_unix SOURCES tests/backends/unix/frame_test.cpp
              tests/backends/unix/keysyms_test.cpp tests/backends/unix/tray_icon_test.cpp)
  target_link_libraries(tests_unix PRIVATE platform_unix)
endif()
# The portal sender's keymap, from the layouts' own keymaps.
if(TARGET platform_portal)
  tastra_test(tests_portal SOURCES tests/backends/portal/keymap_keys_test.cpp)
  target_link_libraries(tests_portal PRIVATE platform_portal)
endif()

# The includes of core/, touch/ and pads/ go one way, down (scripts/check_layers.sh); the
# cross build checks the same sources.
if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
  add_test(NAME layering COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_layers.sh
           ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# What ./test makes of the tests CTest did not run.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_FOUND)
    add_test(NAME skipped_tests COMMAND ${Python3_EXECUTABLE}
             ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/skipped_tests_test.py)
  endif()
endif()

# The Win32 backend against the real window system. Under Wine it needs a display, so the
# cross build runs it from tests/e2e/wine_backend.sh.
if(tastra_system STREQUAL "win32")
  add_executable(tests_win32 tests/backends/win32/win32_backend_test.cpp tests/main.cpp)
  target_include_directories(tests_win32 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(tests_win32 PRIVATE platform_system ${GTEST_LIBS})
  # The programs' manifest too: the same DPI awareness as theirs.
  tastra_windows_resources(tests_win32 "Tastra Win32 backend tests")
  # The icon, version and manifest, read back from the programs' files.
  add_test(NAME windows_resources
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/check_resources.py
                   ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_VERSION})
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(tests_win32 DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
  endif()
  # The .msi's tables, read back.
  if(TARGET msi)
    add_test(NAME msi_tables
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/check_msi.py
                     ${TASTRA_MSI} ${PROJECT_VERSION})
  endif()
endif()

# The tools the end-to-end tests drive, found by them in the build directory.
# Saves settings as the program's shutdown does (tests/e2e/x11_faults_*.sh, and
# tests/e2e/wine_settings_link.sh for the links only the host can make).
add_executable(settings_saver tests/tools/settings_saver.cpp)
target_link_libraries(settings_saver PRIVATE tastra_settings)
# The keys' rectangles from the layout tables, as the end-to-end tests click them.
add_executable(layout_dump tests/tools/layout_dump.cpp)
target_include_directories(layout_dump PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(layout_dump PRIVATE tastra_layouts)
if(NOT WIN32)
  # Logs every key transition on the X display (tests/e2e/x11_stuck_keys.sh); needs libXi.
  if(X11_FOUND AND X11_Xi_FOUND)
    add_executable(xi2_logger tests/tools/xi2_logger.cpp)
    target_link_libraries(xi2_logger PRIVATE X11::Xi X11::X11)
  endif()
  # Window-manager requests and selection owners for the X11 tests.
  if(X11_FOUND)
    add_executable(x11_probe tests/tools/x11_probe.cpp)
    target_link_libraries(x11_probe PRIVATE X11::X11)
    # A system tray of the X11 panels' kind (tests/e2e/x11_desktop_bus.sh).
    add_executable(xembed_tray tests/tools/xembed_tray.cpp)
    target_link_libraries(xembed_tray PRIVATE X11::X11)
  endif()
  # What the end-to-end tests read the screenshots with.
  add_executable(ppm_probe tests/tools/ppm_probe.cpp)
endif()
if(TASTRA_HAVE_WAYLAND)
  # The end-to-end tests' pointer device on sway.
  tastra_wayland_protocols(pointer_protocol
    ${CMAKE_CURRENT_SOURCE_DIR}/backends/wayland/protocol/wlr-virtual-pointer-unstable-v1.xml)
  add_executable(wl_pointer_device tests/tools/wl_pointer_device.cpp ${pointer_protocol})
  target_include_directories(wl_pointer_device PRIVATE ${TASTRA_WAYLAND_GENERATED})
  target_link_libraries(wl_pointer_device PRIVATE PkgConfig::WAYLAND_CLIENT)
  # Drives the backend's key sequences and message box (tests/e2e/wayland_*.sh).
  add_executable(wl_drive tests/tools/wl_drive.cpp)
  target_link_libraries(wl_drive PRIVATE platform_wayland)
endif()
if(TASTRA_HAVE_PORTAL)
  # Drives the sender against a portal (tests/e2e/portal_*.sh, with tests/tools/fake_portal.py).
  add_executable(portal_drive tests/tools/portal_drive.cpp)
  target_link_libraries(portal_drive PRIVATE platform_portal)
  # "Dsktop" and "Explo" on the session bus (tests/e2e/portal_actions.sh, portal_kde.sh).
  add_executable(desktop_action tests/tools/desktop_action.cpp)
  target_link_libraries(desktop_action PRIVATE platform_portal)
endif()
if(TASTRA_HAVE_WAYLAND AND TASTRA_HAVE_PORTAL)
  # KWin's end-to-end test (tests/e2e/portal_kde.sh): a native window that logs its keys, and
  # the test's mouse through KWin's fake input.
  add_executable(wl_key_logger tests/tools/wl_key_logger.cpp
                 ${TASTRA_WAYLAND_GENERATED}/xdg-shell-client-protocol.h
                 ${TASTRA_WAYLAND_GENERATED}/xdg-shell-protocol.c)
  target_include_directories(wl_key_logger PRIVATE ${TASTRA_WAYLAND_GENERATED})
  target_link_libraries(wl_key_logger PRIVATE PkgConfig::WAYLAND_CLIENT PkgConfig::XKBCOMMON)
  pkg_get_variable(PLASMA_PROTOCOLS_DIR plasma-wayland-protocols pkgdatadir)
  if(NOT PLASMA_PROTOCOLS_DIR)
    set(PLASMA_PROTOCOLS_DIR /usr/share/plasma-wayland-protocols)
  endif()
  if(EXISTS ${PLASMA_PROTOCOLS_DIR}/fake-input.xml)
    tastra_wayland_protocols(fake_input ${PLASMA_PROTOCOLS_DIR}/fake-input.xml)
    add_executable(kwin_pointer tests/tools/kwin_pointer.cpp ${fake_input})
    target_include_directories(kwin_pointer PRIVATE ${TASTRA_WAYLAND_GENERATED})
    target_link_libraries(kwin_pointer PRIVATE PkgConfig::WAYLAND_CLIENT)
  endif()
endif()
if(WIN32)
  # The application the Windows programs type into under Wine.
  add_executable(wine_target WIN32 tests/e2e/wine_target/wine_target.cpp)
  target_link_libraries(wine_target PRIVATE user32)
endif()

# End-to-end tests on a real display; they skip themselves without one. Each window system
# has its own scripts: wine_*.sh drive the Windows programs, the others the native ones.
function(tastra_e2e_tests)
  foreach(pattern ${ARGN})
    file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    foreach(script ${scripts})
      get_filename_component(stem ${script} NAME_WE)
      add_test(NAME e2e_${stem} COMMAND bash ${script} ${CMAKE_BINARY_DIR})
      set_tests_properties(e2e_${stem} PROPERTIES TIMEOUT 300 LABELS e2e SKIP_RETURN_CODE 77)
    endforeach()
  endforeach()
endfunction()
if(CMAKE_CROSSCOMPILING)
  tastra_e2e_tests(tests/e2e/wine_*.sh)
  # The same sessions at 1.5 times the DPI: every pad 1.5 times the pixels.
  foreach(stem wine_backend wine_tastra3 wine_tastra)
    add_test(NAME e2e_${stem}_144dpi COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/${stem}.sh
             ${CMAKE_BINARY_DIR})
    set_tests_properties(e2e_${stem}_144dpi PROPERTIES TIMEOUT 300 LABELS e2e SKIP_RETURN_CODE 77
                         ENVIRONMENT TASTRA_WINE_DPI=144)
  endforeach()
else()
  tastra_e2e_tests(tests/e2e/x11_*.sh tests/e2e/wayland_*.sh tests/e2e/portal_*.sh)
endif()
