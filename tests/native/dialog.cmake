# The filter dialog's portable rules (random settings), checked natively inside native_tests.
add_library(lumivex_dialog_rules STATIC ${CMAKE_SOURCE_DIR}/dialog/random_settings.cpp)
target_include_directories(lumivex_dialog_rules PUBLIC ${CMAKE_SOURCE_DIR})
if(TARGET native_tests)
  target_link_libraries(native_tests PRIVATE lumivex_dialog_rules)
endif()
