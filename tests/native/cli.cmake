# Tests that run the built lumivex program as a user would.
file(GLOB cli_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/cli/*.cpp)
add_executable(cli_tests ${cli_test_sources})
target_link_libraries(cli_tests PRIVATE lumivex_cli GTest::gtest_main)
add_dependencies(cli_tests lumivex tulips_pam)
target_compile_definitions(cli_tests PRIVATE
  LUMIVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" LUMIVEX_BINARY_DIR="${CMAKE_BINARY_DIR}"
  LUMIVEX_CLI="$<TARGET_FILE:lumivex>")
gtest_discover_tests(cli_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
