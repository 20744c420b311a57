# What CMakeLists.txt chooses the backends with; it defines no targets.

# tastra_missing(LIST [FOUND PACKAGE]...): appends to LIST each Debian PACKAGE whose variable
# FOUND is false.
function(tastra_missing list)
  set(missing ${${list}})
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs found package)
    if(NOT ${found})
      list(APPEND missing ${package})
    endif()
  endwhile()
  set(${list} ${missing} PARENT_SCOPE)
endfunction()

# tastra_backend(NAME WHAT [MISSING...]): TASTRA_HAVE_<NAME> from the option TASTRA_<NAME>
# and what it lacks: AUTO builds it where nothing is missing, ON stops the configure naming
# what is, OFF leaves it out.
function(tastra_backend name what)
  string(TOUPPER "${TASTRA_${name}}" wanted)
  list(JOIN ARGN ", " missing)
  if(wanted MATCHES "^(OFF|NO|FALSE|N|0)$")
    set(have OFF)
    message(STATUS "${what}: left out (TASTRA_${name}=${TASTRA_${name}})")
  elseif(NOT wanted MATCHES "^(AUTO|ON|YES|TRUE|Y|1)$")
    message(FATAL_ERROR "TASTRA_${name} is AUTO, ON or OFF, not \"${TASTRA_${name}}\"")
  elseif(missing STREQUAL "")
    set(have ON)
  elseif(wanted STREQUAL "AUTO")
    set(have OFF)
    message(STATUS "${what}: left out, for want of ${missing}")
  else()
    message(FATAL_ERROR "TASTRA_${name}=${TASTRA_${name}}, but ${what} needs ${missing}")
  endif()
  set(TASTRA_HAVE_${name} ${have} PARENT_SCOPE)
endfunction()

# tastra_wayland_protocols(LIST XML...): appends to LIST the client header and code that
# wayland-scanner makes of each protocol, in TASTRA_WAYLAND_GENERATED.
set(TASTRA_WAYLAND_GENERATED ${CMAKE_BINARY_DIR}/wayland-protocols)
function(tastra_wayland_protocols list)
  file(MAKE_DIRECTORY ${TASTRA_WAYLAND_GENERATED})
  set(sources ${${list}})
  foreach(xml ${ARGN})
    get_filename_component(stem ${xml} NAME_WE)
    set(header ${TASTRA_WAYLAND_GENERATED}/${stem}-client-protocol.h)
    set(code ${TASTRA_WAYLAND_GENERATED}/${stem}-protocol.c)
    add_custom_command(OUTPUT ${header} ${code}
                       COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
                       COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
                       # An argument named after a C++ keyword, renamed in the C header only.
                       COMMAND sed -i "s/\\bnamespace\\b\\([,)]\\)/name_space\\1/g" ${header}
                       DEPENDS ${xml} VERBATIM)
    list(APPEND sources ${header} ${code})
  endforeach()
  set(${list} ${sources} PARENT_SCOPE)
endfunction()
