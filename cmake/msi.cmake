# The Windows Installer package, made with wixl (Debian's msitools) from the stripped programs
# and data/windows/tastra.wxs.in, into packages/ beside CPack's .zip:
#
#   ninja -C build/<dir> msi   (also part of the default build where wixl is installed)
#
# The generated build/<dir>/windows/tastra.wxs builds another version, run in its folder:
#   wixl -a x64 -D Version=X.Y.Z -o OUT.msi tastra.wxs
# and then data/windows/finish_msi.sh msibuild OUT.msi X.Y.Z writes what wixl cannot.
find_program(TASTRA_WIXL wixl)
find_program(TASTRA_MSIBUILD msibuild)
if(NOT TASTRA_WIXL OR NOT TASTRA_MSIBUILD)
  message(STATUS "wixl not found (Debian's msitools): no .msi")
  return()
endif()

set(TASTRA_MSI_STAGE ${CMAKE_BINARY_DIR}/windows/msi)
set(TASTRA_MSI_WXS ${CMAKE_BINARY_DIR}/windows/tastra.wxs)
set(TASTRA_MSI
    ${CMAKE_BINARY_DIR}/packages/tastra-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}.msi)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/data/windows/tastra.wxs.in ${TASTRA_MSI_WXS} @ONLY)

# What wixl cannot write (data/windows/finish_msi.sql).
set(TASTRA_MSI_FINISH ${CMAKE_CURRENT_SOURCE_DIR}/data/windows/finish_msi.sh)
set(staged)
foreach(app tastra3 tastra)
  set(out ${TASTRA_MSI_STAGE}/${app}.exe)
  # What the .zip holds as well: the programs without their debugging information.
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${TASTRA_MSI_STAGE}
                     COMMAND ${CMAKE_STRIP} -o ${out} $<TARGET_FILE:${app}>
                     DEPENDS ${app} VERBATIM)
  list(APPEND staged ${out})
endforeach()
add_custom_command(OUTPUT ${TASTRA_MSI_STAGE}/installed
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/data/installed
                           ${TASTRA_MSI_STAGE}/installed
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/installed VERBATIM)
list(APPEND staged ${TASTRA_MSI_STAGE}/installed)
# The readme and the copyright beside the programs, as in the .zip.
foreach(doc README.md:README.txt data/debian/copyright:COPYRIGHT.txt)
  string(REPLACE ":" ";" doc ${doc})
  list(GET doc 0 from)
  list(GET doc 1 to)
  add_custom_command(OUTPUT ${TASTRA_MSI_STAGE}/${to}
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${from}
                             ${TASTRA_MSI_STAGE}/${to}
                     DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${from} VERBATIM)
  list(APPEND staged ${TASTRA_MSI_STAGE}/${to})
endforeach()
add_custom_command(OUTPUT ${TASTRA_MSI}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packages
                   COMMAND ${TASTRA_WIXL} -a x64 -D Version=${PROJECT_VERSION} -o ${TASTRA_MSI}
                           ${TASTRA_MSI_WXS}
                   COMMAND sh ${TASTRA_MSI_FINISH} ${TASTRA_MSIBUILD} ${TASTRA_MSI}
                           ${PROJECT_VERSION}
                   DEPENDS ${staged} ${TASTRA_MSI_WXS} ${TASTRA_ICO} ${TASTRA_MSI_FINISH}
                           ${CMAKE_CURRENT_SOURCE_DIR}/data/windows/finish_msi.sql
                   WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/windows VERBATIM)
add_custom_target(msi ALL DEPENDS ${TASTRA_MSI})
