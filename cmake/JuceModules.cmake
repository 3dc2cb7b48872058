# All JUCE modules are compiled once, into one static library that every target links.
# Linking the module targets directly into several targets would compile (and define) JUCE twice.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's JUCE carries no bundled zlib: use the system's.
pkg_check_modules(ZLIB_PC REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(CURL_PC REQUIRED IMPORTED_TARGET libcurl)

set(ORV_JUCE_MODULES juce_core juce_events juce_data_structures)

add_library(orv_juce STATIC)
foreach(module ${ORV_JUCE_MODULES})
    target_link_libraries(orv_juce PRIVATE juce::${module})
    target_compile_definitions(orv_juce PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_link_libraries(orv_juce PUBLIC PkgConfig::ZLIB_PC PkgConfig::CURL_PC pthread dl rt)
# JUCE's headers are system headers to us: their warnings are not ours to fix.
target_include_directories(orv_juce SYSTEM PUBLIC ${JUCE_MODULES_DIR})
target_compile_definitions(orv_juce PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_FLAC=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)
