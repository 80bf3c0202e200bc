# User presets in Wine's registry and the export file, imported back with
# Wine's own registry editor.
if(TARGET lumivex_dialog)
  lumivex_add_wine_test(preset_store_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/presets/preset_store_test.cpp
    LIBS lumivex_dialog advapi32
    TIMEOUT 300)
endif()

# The preset list and the save-preset dialog through the test host's dialog
# scripts, against the built module; the command line reads the export.
if(TARGET lumivex_filter AND TARGET lumivex_testhost_lib)
  lumivex_add_wine_test(preset_dialog_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/presets/preset_dialog_test.cpp
    LIBS lumivex_testhost_lib lumivex_engine advapi32 gdi32
    TIMEOUT 300)
  target_compile_definitions(preset_dialog_test PRIVATE
    LUMIVEX_MODULE_PATH="$<TARGET_FILE:lumivex_filter>" LUMIVEX_CLI="$<TARGET_FILE:lumivex>")
  add_dependencies(preset_dialog_test lumivex_filter lumivex)
endif()
