# Filter runs driven through the test host against the built module of this
# tree's architecture, and a check of the module's exports and imports.
if(TARGET lumivex_filter AND TARGET lumivex_testhost_lib)
  lumivex_add_wine_test(filter_run_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/filter_run/selector_run_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/filter_run/settings_store_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/filter_run/host_quirks_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/filter_run/module_output_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/filter_run/host_delivery_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/filter_run/big_document_test.cpp
    LIBS lumivex_testhost_lib lumivex_cli advapi32
    TIMEOUT 1200)
  target_compile_definitions(filter_run_test PRIVATE LUMIVEX_MODULE_PATH="$<TARGET_FILE:lumivex_filter>")
  add_dependencies(filter_run_test lumivex_filter tulips_pam room-16bit_pam)

  # A 1000 x 700 photo in every texture mode against the engine's checked-in bytes.
  lumivex_add_wine_test(texture_photo_module_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_run/texture_photo_module_test.cpp
    LIBS lumivex_testhost_lib lumivex_cli advapi32
    TIMEOUT 1500)
  target_compile_definitions(texture_photo_module_test PRIVATE LUMIVEX_MODULE_PATH="$<TARGET_FILE:lumivex_filter>")
  add_dependencies(texture_photo_module_test lumivex_filter tulips_pam)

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

# The test host's own command line: a tiny PAM written at configure time
# (every sample the byte 'A'), one run that succeeds and one refused image.
if(TARGET testhost AND TARGET lumivex_filter)
  set(testhost_pam ${CMAKE_CURRENT_BINARY_DIR}/testhost_8x4.pam)
  string(REPEAT "A" 96 testhost_samples)
  file(WRITE ${testhost_pam}
    "P7\nWIDTH 8\nHEIGHT 4\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n${testhost_samples}")
  add_test(NAME testhost_run
    COMMAND testhost $<TARGET_FILE:lumivex_filter> --in ${testhost_pam}
            --out ${CMAKE_CURRENT_BINARY_DIR}/testhost_8x4_out.pam)
  set_tests_properties(testhost_run PROPERTIES TIMEOUT 300
    PASS_REGULAR_EXPRESSION "entry=ENTRYPOINT[\r\n]+result=0 progress_calls=0 abort_calls=0 continue_calls=1 descriptor=(-?[0-9]+,)+16777216")
  add_test(NAME testhost_refused_mode
    COMMAND testhost $<TARGET_FILE:lumivex_filter> --in ${testhost_pam} --mode 1)
  set_tests_properties(testhost_refused_mode PROPERTIES TIMEOUT 300
    PASS_REGULAR_EXPRESSION "messagebox text=\"Please use images in RGB 8/16 mode\" caption=\"Warning!\"[\r\n]+result=-30101 ")
endif()
