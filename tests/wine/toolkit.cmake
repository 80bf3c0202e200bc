# The toolkit on real windows, GDI and registry; skins read back from built modules.
lumivex_add_wine_test(toolkit_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolkit/canvas_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/toolkit/skin_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/toolkit/gallery_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/toolkit/toolkit_fixture.cpp
  LIBS lumivex_gallery lumivex_toolkit advapi32
  TIMEOUT 300)
lumivex_add_skin_resources(toolkit_tests)

# The setup program's skins, compiled into a program of their own.
lumivex_add_wine_test(setup_skins_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolkit/skin_table_test.cpp
  TIMEOUT 120)
target_compile_definitions(setup_skins_test PRIVATE LUMIVEX_SETUP_SKINS LUMIVEX_SKIN_MODULE="")
lumivex_add_setup_skin_resources(setup_skins_test)

if(TARGET lumivex_filter)
  lumivex_add_wine_test(filter_skins_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolkit/skin_table_test.cpp
    TIMEOUT 120)
  target_compile_definitions(filter_skins_test PRIVATE LUMIVEX_SKIN_MODULE="$<TARGET_FILE:lumivex_filter>")
  add_dependencies(filter_skins_test lumivex_filter)
endif()
