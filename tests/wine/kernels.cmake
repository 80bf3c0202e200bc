# The ray kernel and pixel operation tests built for Windows: the pinned
# tables and images must come out of the x64 and the x86 build unchanged.
# The 32-bit tree runs emulated, so it leaves out the slow sweeps.
set(kernel_test_dir ${CMAKE_SOURCE_DIR}/tests/native)
lumivex_add_wine_test(kernel_tests
  SOURCES
    ${kernel_test_dir}/ray_kernel_test.cpp
    ${kernel_test_dir}/smooth_pixel_test.cpp
    ${kernel_test_dir}/fractal_pixel_test.cpp
    ${kernel_test_dir}/fractal_tile_blend_test.cpp
  LIBS lumivex_engine
  TIMEOUT 900)
target_include_directories(kernel_tests PRIVATE ${kernel_test_dir})
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set_tests_properties(kernel_tests PROPERTIES ENVIRONMENT "GTEST_FILTER=-BadInput*:*BitExact*")
endif()
