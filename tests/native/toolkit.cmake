# The toolkit's coordinate and text rules, checked natively inside native_tests.
add_library(lumivex_toolkit_math STATIC
  ${CMAKE_SOURCE_DIR}/toolkit/skin_math.cpp
  ${CMAKE_SOURCE_DIR}/toolkit/text_math.cpp)
target_include_directories(lumivex_toolkit_math PUBLIC ${CMAKE_SOURCE_DIR})
if(TARGET native_tests)
  target_link_libraries(native_tests PRIVATE lumivex_toolkit_math)
endif()
