# The key guardian's waiter (backends/x11/x11_guardian_waiter.cpp): a program without the C
# library, built with flags of its own (none of the build's: no sanitizer, no stack
# protector, no link-time optimisation) and carried as bytes inside the X11 backend, which
# starts it from a memory file. In script mode it writes those bytes as a source file.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${IN}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(([^,]+,){16})" "\\1\n" bytes "${bytes}")
  file(WRITE "${OUT}.tmp" "// Made by the build from x11_guardian_waiter.cpp.\n#include <cstddef>\n\n"
       "namespace platform::x11 {\nextern const unsigned char kGuardianWaiter[] = {\n${bytes}};\n"
       "extern const std::size_t kGuardianWaiterSize = sizeof kGuardianWaiter;\n}\n")
  file(RENAME "${OUT}.tmp" "${OUT}")
  return()
endif()

# tastra_guardian_waiter(TARGET): the waiter in TARGET where this processor has one; else
# the guardian is a fork of the program.
function(tastra_guardian_waiter target)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
     OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/backends/x11/x11_guardian_waiter.cpp)
  set(program ${CMAKE_CURRENT_BINARY_DIR}/guardian_waiter)
  set(image ${CMAKE_CURRENT_BINARY_DIR}/guardian_waiter_image.cpp)
  set(werror)
  if(TASTRA_WERROR)
    set(werror -Werror)
  endif()
  add_custom_command(
    OUTPUT ${program}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -Os -Wall -Wextra ${werror} -ffreestanding
            -fno-builtin -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
            -fno-stack-protector -fcf-protection=none -fno-pie -nostdlib -static
            -Wl,--build-id=none,-n,-z,noexecstack -s -o ${program} ${source}
    DEPENDS ${source} VERBATIM)
  add_custom_command(
    OUTPUT ${image}
    COMMAND ${CMAKE_COMMAND} -DIN=${program} -DOUT=${image} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${program} ${CMAKE_CURRENT_FUNCTION_LIST_FILE} VERBATIM)
  target_sources(${target} PRIVATE ${image})
  target_compile_definitions(${target} PRIVATE TASTRA_GUARDIAN_WAITER)
endfunction()
