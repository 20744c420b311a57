# The hardening flags of a Debian package build, for the release builds on Linux: checked
# buffer functions, a stack protector, and a read-only relocation table bound at start.
# Not with the sanitizers, whose own checks the fortified functions would bypass.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT TASTRA_SANITIZE AND NOT TASTRA_FUZZ)
  set(release "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  # -U first: some compilers define it already, and a redefinition is a warning.
  add_compile_options("$<${release}:-U_FORTIFY_SOURCE>" "$<${release}:-D_FORTIFY_SOURCE=2>"
                      "$<${release}:-fstack-protector-strong>")
  add_link_options("$<${release}:LINKER:-z,relro,-z,now>")
  unset(release)
endif()
