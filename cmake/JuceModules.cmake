# JUCE is compiled twice over, into two static libraries, and never into a target directly (linking
# JUCE's module targets into several targets would compile, and define, JUCE more than once):
#   orv_juce      the non-GUI modules: what the core library, the simulator and the tools use;
#   orv_juce_gui  only the GUI and MIDI modules, on top of orv_juce: what the windows and the
#                 MIDI ports use.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's JUCE carries no bundled zlib: use the system's.
pkg_check_modules(ZLIB_PC REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(CURL_PC REQUIRED IMPORTED_TARGET libcurl)

set(ORV_JUCE_MODULES juce_core juce_events juce_data_structures)
set(ORV_JUCE_GUI_MODULES juce_graphics juce_gui_basics juce_gui_extra juce_audio_basics juce_audio_devices)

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

# The GUI modules: only their own translation units, compiled against orv_juce's settings.
pkg_check_modules(FREETYPE_PC REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG_PC REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(ALSA_PC REQUIRED IMPORTED_TARGET alsa)
# Debian's JUCE decodes images with the system's libpng and libjpeg.
pkg_check_modules(IMAGE_PC REQUIRED IMPORTED_TARGET libpng libjpeg)
add_library(orv_juce_gui STATIC)
foreach(module ${ORV_JUCE_GUI_MODULES})
    target_sources(orv_juce_gui PRIVATE ${JUCE_MODULES_DIR}/${module}/${module}.cpp)
    target_compile_definitions(orv_juce_gui PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_definitions(orv_juce_gui PUBLIC JUCE_ALSA=1 JUCE_JACK=0 JUCE_USE_CURL=1)
target_link_libraries(orv_juce_gui PUBLIC orv_juce PkgConfig::FREETYPE_PC PkgConfig::FONTCONFIG_PC
    PkgConfig::ALSA_PC PkgConfig::IMAGE_PC)
