# The Windows build of lumivex against the engine in the same build: the
# system codecs read the sample photos as the reference decoder does.
lumivex_add_wine_test(cli_windows_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli/cli_windows_test.cpp
  LIBS lumivex_cli
  TIMEOUT 600)
add_dependencies(cli_windows_test lumivex tulips_pam tulips-alpha_pam room-16bit_pam)
target_compile_definitions(cli_windows_test PRIVATE LUMIVEX_CLI="$<TARGET_FILE:lumivex>")
