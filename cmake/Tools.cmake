# Helper programs of the build: the screenshot tool renders the windows of the program into PNG files.
add_executable(orv4_screenshots ${CMAKE_SOURCE_DIR}/tools/screenshots/Screenshots.cpp
    ${CMAKE_SOURCE_DIR}/tools/screenshots/RenderedBounds.cpp ${CMAKE_SOURCE_DIR}/tools/screenshots/Shots.cpp)
target_link_libraries(orv4_screenshots PRIVATE orv_ui orv_sim orv_warnings)

# The firmware image maker: writes the simulator's own firmware images under the tables' names.
add_executable(fwimage ${CMAKE_SOURCE_DIR}/tools/fwimage/FwImage.cpp)
target_link_libraries(fwimage PRIVATE orv_core orv_sim orv_warnings)
