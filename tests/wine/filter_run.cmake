# Filter runs driven through the test host against the built module of this
# tree's architecture, and a check of the module's exports and imports.
if(TARGET lumivex_filter AND TARGET lumivex_testhost_lib)
  lumivex_add_wine_test(filter_run_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/filter_run/selector_run_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/filter_run/settings_store_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/filter_run/host_quirks_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/filter_run/module_output_test.cpp
    LIBS lumivex_testhost_lib lumivex_engine advapi32
    TIMEOUT 1200)
  target_compile_definitions(filter_run_test PRIVATE LUMIVEX_MODULE_PATH="$<TARGET_FILE:lumivex_filter>")
  add_dependencies(filter_run_test lumivex_filter)

  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(module_objdump i686-w64-mingw32-objdump)
  else()
    set(module_objdump x86_64-w64-mingw32-objdump)
  endif()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_test(NAME filter_module_binary
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/filter_run/check_module_binary.py
            ${module_objdump} $<TARGET_FILE:lumivex_filter>)
  set_tests_properties(filter_module_binary PROPERTIES TIMEOUT 60)
endif()
