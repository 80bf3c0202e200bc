# The exactness tests once more with each form of the vectorised kernel loops
# forced (LUMIVEX_KERNELS): every form must give the checked-in bytes and the
# reference's. A form the processor lacks falls back to the best one below it.
foreach(form portable sse2 avx2 avx512vnni)
  add_test(NAME kernel_form_${form}
    COMMAND native_tests --gtest_filter=EngineGolden*:*BitExact*:*Golden*:PassPipeline*:BadInput*)
  set_tests_properties(kernel_form_${form} PROPERTIES ENVIRONMENT "LUMIVEX_KERNELS=${form}" TIMEOUT 600)
endforeach()
