# Hardening builds: the libFuzzer targets (a build directory of their own, configured with
# CMAKE_CXX_COMPILER=clang++ and TASTRA_FUZZ=ON) and the test-only tools of the e2e tests.
option(TASTRA_FUZZ "Build the libFuzzer targets (clang++ only)" OFF)

set(TASTRA_SETTINGS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../core/settings_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../core/common.cpp ${CMAKE_CURRENT_LIST_DIR}/../core/pad_state.cpp)

if(TASTRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TASTRA_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Everything in this build is instrumented, so coverage reaches into the runtime.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  foreach(target settings keys)
    add_executable(fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/../fuzz/${target}_fuzz.cpp)
    target_link_libraries(fuzz_${target} PRIVATE platform_runtime)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  endforeach()
  target_sources(fuzz_settings PRIVATE ${TASTRA_SETTINGS_SOURCES})
endif()

if(TASTRA_TESTS AND NOT WIN32)
  # Saves settings in a loop, to be killed at random moments (tests/e2e/x11_faults_*.sh).
  add_executable(settings_saver ${CMAKE_CURRENT_LIST_DIR}/../tests/tools/settings_saver.cpp
                 ${TASTRA_SETTINGS_SOURCES})
  target_link_libraries(settings_saver PRIVATE platform_runtime)
endif()

if(TASTRA_TESTS AND NOT WIN32)
  # Logs every key transition on the X display (tests/e2e/x11_stuck_keys.sh); needs libXi.
  find_package(X11)
  if(X11_FOUND AND X11_Xi_FOUND)
    add_executable(xi2_logger ${CMAKE_CURRENT_LIST_DIR}/../tests/tools/xi2_logger.cpp)
    target_include_directories(xi2_logger PRIVATE ${X11_INCLUDE_DIR})
    target_link_libraries(xi2_logger PRIVATE ${X11_Xi_LIB} ${X11_LIBRARIES})
  endif()
endif()
