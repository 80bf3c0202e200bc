# The widgets' pure arithmetic is tested natively inside native_tests.
add_library(lumivex_widget_math STATIC
  ${CMAKE_SOURCE_DIR}/toolkit/slider_math.cpp
  ${CMAKE_SOURCE_DIR}/toolkit/selector_math.cpp)
target_include_directories(lumivex_widget_math PUBLIC ${CMAKE_SOURCE_DIR})
if(TARGET native_tests)
  target_link_libraries(native_tests PRIVATE lumivex_widget_math)
endif()
