# The preview's and the navigator's pixel arithmetic and the reference
# preview, checked natively inside native_tests.
add_library(lumivex_preview_math STATIC
  ${CMAKE_SOURCE_DIR}/dialog/preview/preview_math.cpp
  ${CMAKE_SOURCE_DIR}/dialog/preview/navigator_math.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/preview_reference.cpp)
target_include_directories(lumivex_preview_math PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumivex_preview_math PUBLIC lumivex_engine)
if(TARGET native_tests)
  target_link_libraries(native_tests PRIVATE lumivex_preview_math)
endif()
