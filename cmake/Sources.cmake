# Sources are collected by folder, so that adding a file never means editing this list.
#   src/<area>/*.cpp        the core library orv_core: every piece of the system's logic, no GUI
#   src/ui/*.cpp, src/<area>/ui/*.cpp  the UI library orv_ui: components, windows and whatever uses JUCE's GUI
#                           or MIDI modules (scripts/check-core-includes.sh keeps the core free of them)
#   src/app/main/*.cpp      the program's thin main
pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
# The cloud stand-in's HTTP server (Debian builds cpp-httplib as a shared library).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# The version, from project(VERSION), in one generated header.
configure_file(${CMAKE_SOURCE_DIR}/cmake/OrvVersion.h.in ${CMAKE_BINARY_DIR}/generated/OrvVersion.h @ONLY)

file(GLOB_RECURSE ORV_ALL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
set(ORV_CORE_SOURCES ${ORV_ALL_SOURCES})
list(FILTER ORV_CORE_SOURCES EXCLUDE REGEX "/src/app/main/|/ui/")
set(ORV_UI_SOURCES ${ORV_ALL_SOURCES})
list(FILTER ORV_UI_SOURCES INCLUDE REGEX "/src/([^/]+/)?ui/")

add_library(orv_core STATIC ${ORV_CORE_SOURCES})
target_include_directories(orv_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
# The HTTP client speaks libcurl directly (CurlHttpClient).
target_link_libraries(orv_core PUBLIC orv_juce PkgConfig::HIDAPI PkgConfig::CURL_PC PRIVATE orv_warnings)

# Stand-ins for the hardware and services that cannot be had here: the simulated KNet network.
file(GLOB_RECURSE ORV_SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/*.cpp)
list(FILTER ORV_SIM_SOURCES EXCLUDE REGEX "/sim/tools/|/sim/optimisers/")
add_library(orv_sim STATIC ${ORV_SIM_SOURCES})
target_include_directories(orv_sim PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orv_sim PUBLIC orv_core PRIVATE orv_warnings PkgConfig::HTTPLIB)
target_compile_definitions(orv_sim PUBLIC ORV_SIM_DATA_DIR="${CMAKE_SOURCE_DIR}/sim/data")

# The UI library: every component file, on top of the core, with the embedded resources.
# Lines of text end where their language lets them: ICU's line and word boundaries (TextLines).
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
add_library(orv_ui STATIC ${ORV_UI_SOURCES})
target_link_libraries(orv_ui PUBLIC orv_core orv_juce_gui PRIVATE orv_warnings PkgConfig::ICU_UC)

# The command-line demonstration of the device core (no window).
add_executable(orv4_demo ${CMAKE_SOURCE_DIR}/src/app/main/DemoMain.cpp)
target_link_libraries(orv4_demo PRIVATE orv_core orv_sim orv_warnings)

# The program.
add_executable(orv4 ${CMAKE_SOURCE_DIR}/src/app/main/Main.cpp)
target_link_libraries(orv4 PRIVATE orv_ui orv_sim orv_warnings)

