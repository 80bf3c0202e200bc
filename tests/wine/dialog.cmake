# The filter dialog driven by dialog scripts through the test host, against
# the built module of this tree's architecture.
if(TARGET lumivex_filter AND TARGET lumivex_testhost_lib)
  lumivex_add_wine_test(dialog_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/dialog/dialog_run_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/dialog/dialog_input_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/dialog/dialog_view_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/dialog/dialog_photo_test.cpp
      ${CMAKE_SOURCE_DIR}/tests/support/preview_reference.cpp
    LIBS lumivex_testhost_lib lumivex_dialog advapi32 gdi32
    TIMEOUT 1500)
  target_compile_definitions(dialog_test PRIVATE LUMIVEX_MODULE_PATH="$<TARGET_FILE:lumivex_filter>")
  add_dependencies(dialog_test lumivex_filter tulips_pam room-16bit_pam)
  # The layouts open the largest images: in a process of their own. An
  # emulated 32-bit process that ran every other dialog test first failed to
  # allocate a few megabytes there.
  set_tests_properties(dialog_test PROPERTIES ENVIRONMENT GTEST_FILTER=-DialogLayoutTest.*)
  add_test(NAME dialog_layout_test COMMAND dialog_test --gtest_filter=DialogLayoutTest.*)
  set_tests_properties(dialog_layout_test PROPERTIES TIMEOUT 600)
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

# A screen below 1000 x 740 (a virtual desktop of 800 x 600): the warning box,
# then the dialog opens at the screen's top-left corner, renders and applies.
if(TARGET testhost AND TARGET lumivex_filter)
  set(small_screen_script ${CMAKE_CURRENT_BINARY_DIR}/testhost_small_screen.txt)
  file(WRITE ${small_screen_script} "wait-ready\ninfo\ncommand 196\nwait-ready\napply\n")
  add_test(NAME testhost_dialog_small_screen
    COMMAND testhost $<TARGET_FILE:lumivex_filter> --in ${CMAKE_CURRENT_BINARY_DIR}/testhost_8x4.pam
            --dialog-script ${small_screen_script} --dialog-timeout 120000)
  set_tests_properties(testhost_dialog_small_screen PROPERTIES TIMEOUT 300
    ENVIRONMENT LUMIVEX_WINE_DESKTOP=lumivex-small-screen,800x600
    PASS_REGULAR_EXPRESSION "client=900,639 window=0,0,[0-9]+,[0-9]+ screen=800,600 renders=[0-9]+\n.*messagebox text=\"You are using 800 x 600 screen resolution\\.\\\\n It is not enough for this filter\\.\" caption=\"Warning!\"\nresult=0 ")
endif()

# The preview, the progress strip and the navigator on a real window.
if(TARGET lumivex_dialog)
  lumivex_add_wine_test(preview_widgets_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog/preview_widgets_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/toolkit/toolkit_fixture.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/preview_reference.cpp
    LIBS lumivex_dialog advapi32
    TIMEOUT 300)
  target_include_directories(preview_widgets_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/toolkit)
  lumivex_add_skin_resources(preview_widgets_test)
endif()
