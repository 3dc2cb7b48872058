find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB_RECURSE ORV_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
add_executable(orv_tests ${ORV_TEST_SOURCES})
target_include_directories(orv_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(orv_tests PRIVATE orv_core orv_sim GTest::gtest GTest::gmock orv_warnings)
target_compile_definitions(orv_tests PRIVATE ORV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
gtest_discover_tests(orv_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
