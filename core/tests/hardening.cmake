# Hardening tests of the core: descriptors and threads after a thousand failing and a thousand
# cancelled file calculations, a read error mid-file, and an export whose disk fills up.
# Included from core/CMakeLists.txt when the tests are built.
add_executable(tarnvell_hardening_tests
  hardening_resources_test.cc
  hardening_export_test.cc)
target_link_libraries(tarnvell_hardening_tests
  PRIVATE tarnvell_fakes tarnvell_commands GTest::gtest GTest::gtest_main)
add_test(NAME tarnvell_hardening_tests COMMAND tarnvell_hardening_tests)
set_tests_properties(tarnvell_hardening_tests PROPERTIES LABELS core TIMEOUT 600)
