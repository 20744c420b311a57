# GoogleTest: the system's build where there is one, else built from Debian's sources
# (the cross build for Windows needs its own).
if(CMAKE_CROSSCOMPILING OR NOT EXISTS /usr/lib/x86_64-linux-gnu/libgtest.a)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(GTEST_LIBS gtest gmock)
else()
  find_package(GTest REQUIRED)
  set(GTEST_LIBS GTest::gtest)
endif()
include(GoogleTest)

file(GLOB TEST_SUPPORT CONFIGURE_DEPENDS tests/support/*.cpp)
# Program-free tests must not pull in the program's fixture.
file(GLOB TEST_SUPPORT_PLATFORM CONFIGURE_DEPENDS tests/support/platform_*.cpp)
file(GLOB TEST_MAIN CONFIGURE_DEPENDS tests/main.cpp)

function(tastra_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(name STREQUAL "tests_platform")
    add_executable(${name} ${T_SOURCES} ${TEST_SUPPORT_PLATFORM} ${TEST_MAIN})
  else()
    add_executable(${name} ${T_SOURCES} ${TEST_SUPPORT} ${TEST_MAIN})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} platform_sim ${GTEST_LIBS})
  if(MINGW)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # One emulator start per test program, not one per test case.
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# The runtime and the headless backend alone.
file(GLOB PLATFORM_TESTS CONFIGURE_DEPENDS tests/platform/*.cpp)
tastra_test(tests_platform SOURCES ${PLATFORM_TESTS})
# The keystroke core.
file(GLOB CORE_TESTS CONFIGURE_DEPENDS tests/core/*.cpp)
tastra_test(tests_core SOURCES ${CORE_TESTS}
            $<TARGET_OBJECTS:tastra_program> $<TARGET_OBJECTS:keypad_full>)
# The whole tastra3 program on the headless backend.
file(GLOB FULL_TESTS CONFIGURE_DEPENDS tests/touch/*.cpp tests/pads/*.cpp)
tastra_test(tests_tastra3 SOURCES ${FULL_TESTS}
            $<TARGET_OBJECTS:tastra_program> $<TARGET_OBJECTS:keypad_full>)
# The whole tastra program (compact Key Pad) on the headless backend.
file(GLOB COMPACT_TESTS CONFIGURE_DEPENDS tests/pads/compact/*.cpp)
if(TARGET keypad_compact AND COMPACT_TESTS)
  tastra_test(tests_tastra SOURCES ${COMPACT_TESTS}
              $<TARGET_OBJECTS:tastra_program> $<TARGET_OBJECTS:keypad_compact>)
endif()

# The Win32 backend against the real window system. Under Wine it needs a display, so the
# cross build runs it from tests/e2e/wine_backend.sh.
if(TASTRA_BACKEND STREQUAL "win32")
  file(GLOB WIN32_TESTS CONFIGURE_DEPENDS tests/platform/win32/*.cpp)
  add_executable(tests_win32 ${WIN32_TESTS} ${TEST_MAIN})
  target_include_directories(tests_win32 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(tests_win32 PRIVATE platform_system ${GTEST_LIBS})
  if(MINGW)
    target_link_options(tests_win32 PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(tests_win32 DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
  endif()
endif()

# End-to-end tests on a real X display (Xvfb); they skip themselves without one.
# wine_*.sh drive the Windows programs and belong to the cross build, the others to the native.
file(GLOB E2E_SCRIPTS CONFIGURE_DEPENDS tests/e2e/*.sh)
if(CMAKE_CROSSCOMPILING)
  # The application they type into.
  add_executable(wine_target WIN32 tests/e2e/wine_target/wine_target.cpp)
  target_link_libraries(wine_target PRIVATE user32)
  list(FILTER E2E_SCRIPTS INCLUDE REGEX "/wine_[^/]*\\.sh$")
else()
  list(FILTER E2E_SCRIPTS EXCLUDE REGEX "/wine_[^/]*\\.sh$")
endif()
foreach(script ${E2E_SCRIPTS})
  get_filename_component(stem ${script} NAME_WE)
  add_test(NAME e2e_${stem} COMMAND bash ${script} ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e_${stem} PROPERTIES TIMEOUT 300 LABELS e2e SKIP_RETURN_CODE 77)
endforeach()
