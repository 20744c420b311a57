# The libFuzzer targets: a build directory of their own, configured with
# CMAKE_CXX_COMPILER=clang++ and TASTRA_FUZZ=ON. Included before the libraries are defined,
# so that its instrumentation reaches them all.
option(TASTRA_FUZZ "Build the libFuzzer targets (clang++ only)" OFF)

if(TASTRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TASTRA_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Everything in this build is instrumented, so coverage reaches into the runtime.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  add_executable(fuzz_settings fuzz/settings_fuzz.cpp)
  target_link_libraries(fuzz_settings PRIVATE tastra_settings)
  add_executable(fuzz_keys fuzz/keys_fuzz.cpp)
  target_link_libraries(fuzz_keys PRIVATE platform_runtime)
  foreach(target fuzz_settings fuzz_keys)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
