# User presets in Wine's registry and the export file, imported back with
# Wine's own registry editor.
if(TARGET lumivex_dialog)
  lumivex_add_wine_test(preset_store_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/presets/preset_store_test.cpp
    LIBS lumivex_dialog advapi32
    TIMEOUT 300)
endif()
