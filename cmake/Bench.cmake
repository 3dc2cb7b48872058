# One benchmark program per file in bench/ (helpers shared by them live in bench/common/).
find_package(benchmark REQUIRED)
file(GLOB ORV_BENCH_COMMON CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/common/*.cpp)
file(GLOB ORV_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(src ${ORV_BENCH_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_${name} ${src} ${ORV_BENCH_COMMON})
    target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
    target_link_libraries(bench_${name} PRIVATE orv_ui orv_sim benchmark::benchmark orv_warnings)
    list(APPEND ORV_BENCH_TARGETS bench_${name})
endforeach()
add_custom_target(benchmarks DEPENDS ${ORV_BENCH_TARGETS})

# The yardstick of bench/startup.sh, which times the program's start against it: a bare JUCE window.
add_executable(orv4_bare_window ${CMAKE_SOURCE_DIR}/bench/bare_window/BareWindow.cpp)
target_link_libraries(orv4_bare_window PRIVATE orv_ui orv_warnings)
