# Cross build for 64-bit Windows with mingw-w64 (POSIX thread model, for std::thread and
# friends); CMakeLists.txt links every MinGW .exe statically.
# Tests run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -S . -B build/win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TASTRA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TASTRA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TASTRA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TASTRA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TASTRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian installs the 64-bit loader outside PATH; `wine` would work too, but complains
# about a missing 32-bit Wine on every start.
find_program(TASTRA_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
if(TASTRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TASTRA_WINE})
endif()
