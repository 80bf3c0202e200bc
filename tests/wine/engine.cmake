# The portable engine tests built for Windows: the same checked-in outputs
# must come out of the x64 and the x86 build. The 32-bit tree runs emulated,
# so it runs the cheap ones: the correctly rounded functions, the tone curve,
# the per-pixel steps over rows and the checked-in outputs (and
# nothing that starts more than one extra thread, which the emulator cannot host).
set(engine_test_dir ${CMAKE_SOURCE_DIR}/tests/native)
set(engine_test_sources
  ${engine_test_dir}/exact_math_test.cpp
  ${engine_test_dir}/tone_curve_test.cpp
  ${engine_test_dir}/tone_row_test.cpp
  ${engine_test_dir}/finish_row_test.cpp
  ${engine_test_dir}/sharpen_row_test.cpp
  ${engine_test_dir}/source_row_test.cpp
  ${engine_test_dir}/engine_golden_test.cpp)
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  list(APPEND engine_test_sources
    ${engine_test_dir}/pass_pipeline_test.cpp
    ${engine_test_dir}/bad_input_pipeline_test.cpp
    ${engine_test_dir}/worker_pool_test.cpp)
endif()
lumivex_add_wine_test(engine_tests
  SOURCES ${engine_test_sources}
  LIBS lumivex_engine lumivex_imageio
  TIMEOUT 900)
target_include_directories(engine_tests PRIVATE ${engine_test_dir})

# The checked-in outputs with each kernel form forced: x64 runs every form,
# the 32-bit build has the portable and the SSE2 forms.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(engine_forms portable)
else()
  set(engine_forms portable sse2 avx2)
endif()
foreach(form ${engine_forms})
  add_test(NAME engine_tests_${form} COMMAND engine_tests --gtest_filter=EngineGolden*
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(engine_tests_${form} PROPERTIES ENVIRONMENT "LUMIVEX_KERNELS=${form}" TIMEOUT 900)
endforeach()
