# The filter dialog driven by dialog scripts through the test host, against
# the built module of this tree's architecture.
if(TARGET lumivex_filter AND TARGET lumivex_testhost_lib)
  lumivex_add_wine_test(dialog_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/dialog/dialog_run_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/dialog/dialog_input_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/dialog/dialog_view_test.cpp
      ${CMAKE_SOURCE_DIR}/dialog/random_settings.cpp
    LIBS lumivex_testhost_lib lumivex_toolkit advapi32 gdi32
    TIMEOUT 1500)
  target_compile_definitions(dialog_test PRIVATE LUMIVEX_MODULE_PATH="$<TARGET_FILE:lumivex_filter>")
  add_dependencies(dialog_test lumivex_filter)
endif()

# The test host's own --dialog-script option: a script file written at
# configure time opens, inspects and applies the dialog.
if(TARGET testhost AND TARGET lumivex_filter)
  set(dialog_script ${CMAKE_CURRENT_BINARY_DIR}/testhost_dialog_script.txt)
  file(WRITE ${dialog_script} "# opens, shows itself and applies\nwait-ready\ninfo\nlist\napply\n")
  add_test(NAME testhost_dialog_script
    COMMAND testhost $<TARGET_FILE:lumivex_filter> --in ${CMAKE_CURRENT_BINARY_DIR}/testhost_8x4.pam
            --dialog-script ${dialog_script} --dialog-timeout 120000 --guard-pages)
  set_tests_properties(testhost_dialog_script PROPERTIES TIMEOUT 300
    PASS_REGULAR_EXPRESSION "dialog title=\"[^\"]*      RGB/8\" client=900,639 .*list count=[0-9]+ selection=[0-9]+.*result=0 ")
endif()
