# The Windows build of lumivex (PAM only) against the engine in the same build.
lumivex_add_wine_test(cli_windows_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli/cli_windows_test.cpp
  LIBS lumivex_cli
  TIMEOUT 600)
add_dependencies(cli_windows_test lumivex)
target_compile_definitions(cli_windows_test PRIVATE LUMIVEX_CLI="$<TARGET_FILE:lumivex>")
