# Lumivex2Setup.exe: the 32-bit setup program. It carries both filter module
# builds as resources: the 32-bit one from this tree, the 64-bit one from the
# win64 tree, which must have been built first (./dev builds win64 before
# win32).
set(LUMIVEX_WIN64_BUILD "${CMAKE_BINARY_DIR}/../win64" CACHE PATH
    "built 64-bit tree whose filter module the setup program carries")
get_filename_component(lumivex_win64_build "${LUMIVEX_WIN64_BUILD}" ABSOLUTE)
set(LUMIVEX_MODULE_X64 "${lumivex_win64_build}/filter/Lumivex2(x64).8bf" CACHE INTERNAL "")
if(NOT EXISTS "${LUMIVEX_MODULE_X64}")
  message(FATAL_ERROR
    "Lumivex2Setup.exe carries the 64-bit filter module, but ${LUMIVEX_MODULE_X64} does not exist.\n"
    "Build the win64 tree first (./dev build win64 win32), or set LUMIVEX_WIN64_BUILD to a built win64 tree.")
endif()

# Resource names are upper case: windres upper-cases them anyway.
set(modules_rc ${CMAKE_CURRENT_BINARY_DIR}/modules.rc)
file(GENERATE OUTPUT ${modules_rc} CONTENT
"// Generated: the two filter module builds, byte for byte. The LANGUAGE
// statements keep windres from joining a file name to the next name.
LANGUAGE 9, 1
\"LUMIVEX2(X32).8BF\" 3000 \"$<TARGET_FILE:lumivex_filter>\"
LANGUAGE 9, 1
\"LUMIVEX2(X64).8BF\" 3001 \"${LUMIVEX_MODULE_X64}\"
")

add_executable(lumivex_setup WIN32
  setup_main.cpp
  setup_dialog.cpp
  host_discovery.cpp
  install_trace.cpp
  installation.cpp
  module_install.cpp
  pending_deletions.cpp
  registry_values.cpp
  setup.rc
  ${modules_rc})
set_target_properties(lumivex_setup PROPERTIES OUTPUT_NAME Lumivex2Setup RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(lumivex_setup PRIVATE lumivex_setup_rules lumivex_toolkit shell32 ole32 advapi32 user32 gdi32 version)
target_compile_options(lumivex_setup PRIVATE -ffunction-sections -fdata-sections)
target_link_options(lumivex_setup PRIVATE -s -Wl,--gc-sections)
lumivex_add_setup_skin_resources(lumivex_setup)
add_dependencies(lumivex_setup lumivex_filter)
set_property(SOURCE setup.rc APPEND PROPERTY OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/setup.manifest)
# Plain paths: a changed module of either tree rebuilds the resources.
set_property(SOURCE ${modules_rc} APPEND PROPERTY OBJECT_DEPENDS
  "${CMAKE_BINARY_DIR}/filter/Lumivex2(x32).8bf" "${LUMIVEX_MODULE_X64}")
