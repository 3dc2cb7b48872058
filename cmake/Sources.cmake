# Sources are collected by folder, so that adding a file never means editing this list.
pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)

file(GLOB_RECURSE ORV_CORE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER ORV_CORE_SOURCES EXCLUDE REGEX "/src/app/main/")

# The core library: every piece of the system's logic. No GUI.
add_library(orv_core STATIC ${ORV_CORE_SOURCES})
target_include_directories(orv_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(orv_core PUBLIC orv_juce PkgConfig::HIDAPI PRIVATE orv_warnings)

# Stand-ins for the hardware and services that cannot be had here: the simulated KNet network.
file(GLOB_RECURSE ORV_SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/*.cpp)
add_library(orv_sim STATIC ${ORV_SIM_SOURCES})
target_include_directories(orv_sim PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orv_sim PUBLIC orv_core PRIVATE orv_warnings)
target_compile_definitions(orv_sim PUBLIC ORV_SIM_DATA_DIR="${CMAKE_SOURCE_DIR}/sim/data")

# The program.
file(GLOB ORV_APP_MAIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/main/*.cpp)
add_executable(orv4 ${ORV_APP_MAIN_SOURCES})
target_link_libraries(orv4 PRIVATE orv_core orv_sim orv_warnings)
