# Resources read back from the built filter module of this tree's architecture.
lumivex_add_wine_test(module_resources_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources/module_resources_test.cpp
  LIBS lumivex_engine version
  TIMEOUT 120)
target_compile_definitions(module_resources_test PRIVATE
  LUMIVEX_MODULE_PATH="$<TARGET_FILE:lumivex_filter>")
add_dependencies(module_resources_test lumivex_filter)
