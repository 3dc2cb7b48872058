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

# The simulator's data (the device catalogue and the scenarios) is copied beside the programs of the
# build, into "sim": a program finds it in its data folder, which is its own folder in the build
# tree and share/orv4 where it is installed (src/platform/ProgramData.h). No path of the source or
# build tree is built into a program, so a moved build folder or an installed copy finds its own.
file(GLOB_RECURSE ORV_SIM_DATA_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/sim/data
     ${CMAKE_SOURCE_DIR}/sim/data/*)
set(ORV_SIM_DATA_COPIES)
foreach(file ${ORV_SIM_DATA_FILES})
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sim/${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/sim/data/${file} ${CMAKE_BINARY_DIR}/sim/${file}
        DEPENDS ${CMAKE_SOURCE_DIR}/sim/data/${file}
        VERBATIM)
    list(APPEND ORV_SIM_DATA_COPIES ${CMAKE_BINARY_DIR}/sim/${file})
endforeach()
add_custom_target(orv_sim_data DEPENDS ${ORV_SIM_DATA_COPIES})
add_dependencies(orv_sim orv_sim_data)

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

