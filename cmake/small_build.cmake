# The build this project ships (./run, the README's Install, the bench): an on-screen
# keyboard stays resident all session, so it is built for size. MinSizeRel (-Os), and with
# TASTRA_SMALL also optimised across files at link time, each function and object in a
# section of its own so that the linker drops what nothing calls, and only the libraries that
# something uses recorded as needed. A build that names no type gets MinSizeRel; a builder's
# own flags (CMAKE_CXX_FLAGS or CXXFLAGS, as a distribution's package build passes them)
# leave the build type and TASTRA_SMALL to them.
if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  return()
endif()
set(small_default OFF)
if("${CMAKE_CXX_FLAGS}" STREQUAL "")
  set(small_default ON)
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(NOT multi_config AND "${CMAKE_BUILD_TYPE}" STREQUAL "")
    set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "The build type (MinSizeRel: the shipped build)"
        FORCE)
  endif()
  unset(multi_config)
endif()
option(TASTRA_SMALL "In the MinSizeRel build: link-time optimisation and unused code dropped"
       ${small_default})
unset(small_default)
if(TASTRA_SMALL AND NOT TASTRA_SANITIZE AND NOT TASTRA_FUZZ)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT ipo_ok OUTPUT ipo_why LANGUAGES CXX)
  if(ipo_ok)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL ON)
  else()
    message(STATUS "No link-time optimisation: ${ipo_why}")
  endif()
  unset(ipo_ok)
  unset(ipo_why)
  set(small "$<CONFIG:MinSizeRel>")
  add_compile_options("$<${small}:-ffunction-sections>" "$<${small}:-fdata-sections>")
  add_link_options("$<${small}:LINKER:--gc-sections,--as-needed>")
  unset(small)
endif()
