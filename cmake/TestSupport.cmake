# The tests' support libraries: every test program links them, and so do the benchmarks that drive
# the program as the journeys do (bench/idle). Defined once, by whichever of tests/ and bench/ comes
# first, so that a build without the tests still has them.
include_guard(GLOBAL)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)

# Helpers shared by every test program (temporary folders, loopback servers).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
add_library(zorva_test_support STATIC ${PROJECT_SOURCE_DIR}/tests/support/TempDir.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/LoopbackHttpServer.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/Compression.cpp)
# The tests' entry point stays an object of its own in the archive, so that a program with its own
# main (the benchmarks) links the helpers without it.
set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_include_directories(zorva_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zorva_test_support PUBLIC zorva_platform GTest::gtest PkgConfig::HTTPLIB Threads::Threads ZLIB::ZLIB zorva_sanitizers
  PRIVATE zorva_warnings)

# The headless driver of the screen tests and the journeys: touches, drags and keys through the
# toolkit's own input path (test programs that show screens link it).
add_library(zorva_ui_driver STATIC ${PROJECT_SOURCE_DIR}/tests/support/ui/UiDriver.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/ui/UiDriverInput.cpp)
target_link_libraries(zorva_ui_driver PUBLIC zorva_platform_ui zorva_test_support zorva_sanitizers PRIVATE zorva_warnings)
