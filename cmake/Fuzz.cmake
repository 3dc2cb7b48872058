# One libFuzzer program per file in fuzz/; each has a seed corpus in fuzz/corpus/<name>/ and keeps
# what it writes in <build>/fuzz-state/<name>/.
file(GLOB ORV_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
foreach(src ${ORV_FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(fuzz_${name} ${src})
    target_link_libraries(fuzz_${name} PRIVATE orv_core orv_sim orv_warnings)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    # Whatever a target writes stays in a folder of its own in the build folder (FuzzStateFolder.h).
    target_compile_definitions(fuzz_${name} PRIVATE ORV_FUZZ_STATE_FOLDER="${CMAKE_BINARY_DIR}/fuzz-state/${name}")
    list(APPEND ORV_FUZZ_TARGETS fuzz_${name})
endforeach()
add_custom_target(fuzzers DEPENDS ${ORV_FUZZ_TARGETS})
