# The setup program's text rules, checked natively inside native_tests.
if(TARGET native_tests)
  target_link_libraries(native_tests PRIVATE lumivex_setup_rules)
endif()
