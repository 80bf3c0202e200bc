# Widgets on a dialog under Wine, driven by posted mouse messages. They need
# the filter skins, which the toolkit's build draws.
if(COMMAND lumivex_add_skin_resources)
  lumivex_add_wine_test(widget_input_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets/widget_input_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/widgets/widget_dialog.cpp
    LIBS lumivex_toolkit
    TIMEOUT 300)
  target_include_directories(widget_input_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/widgets)
  lumivex_add_skin_resources(widget_input_tests)
endif()
