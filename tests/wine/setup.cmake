# The built setup program under Wine: discovery through /LIST, silent
# installs, uninstall and the dialog. 32-bit tree only, where it is built.
if(TARGET lumivex_setup)
  lumivex_add_wine_test(setup_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup/setup_support.cpp
            ${CMAKE_CURRENT_LIST_DIR}/setup/setup_discovery_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/setup/setup_install_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/setup/setup_dialog_test.cpp
    LIBS advapi32 user32 gdi32
    TIMEOUT 900)
  target_compile_definitions(setup_tests PRIVATE
    LUMIVEX_MODULE_X32="$<TARGET_FILE:lumivex_filter>" LUMIVEX_MODULE_X64="${LUMIVEX_MODULE_X64}")
  add_dependencies(setup_tests lumivex_setup)
endif()
