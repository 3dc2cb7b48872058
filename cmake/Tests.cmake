find_package(GTest REQUIRED)

file(GLOB_RECURSE ORV_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
# The screenshot tool's rendered-bounds check is tested with the rest.
add_executable(orv_tests ${ORV_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tools/screenshots/RenderedBounds.cpp)
target_include_directories(orv_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
target_link_libraries(orv_tests PRIVATE orv_ui orv_sim GTest::gtest GTest::gmock orv_warnings)
target_compile_definitions(orv_tests PRIVATE ORV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    ORV_MANUAL_BUILT=$<BOOL:${ORV_MANUAL_BUILT}>)
if(ORV_MANUAL_BUILT)
    add_dependencies(orv_tests orv_manual) # the tests look for the manual beside the program
endif()

# The whole suite runs in one process in half a minute; one process per test would spend most of its
# time starting up. One shard per core (at least four) keeps the cores busy, also in the sanitizer
# builds; a failing shard prints its gtest output.
cmake_host_system_information(RESULT ORV_HOST_CORES QUERY NUMBER_OF_LOGICAL_CORES)
set(ORV_TEST_SHARDS 4)
if(ORV_HOST_CORES GREATER ORV_TEST_SHARDS)
    set(ORV_TEST_SHARDS ${ORV_HOST_CORES})
endif()
math(EXPR lastShard "${ORV_TEST_SHARDS} - 1")
foreach(shard RANGE ${lastShard})
    add_test(NAME unit_tests_${shard} COMMAND orv_tests --gtest_print_time=1)
    set_tests_properties(unit_tests_${shard} PROPERTIES
        TIMEOUT 600
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${ORV_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
endforeach()

# The window program as a process: single instance, hand-over to the first, SIGINT shutdown.
add_test(NAME app_single_instance COMMAND ${CMAKE_SOURCE_DIR}/tests/app/single_instance.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_single_instance PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# A scenario the simulator refuses: the reason on stderr and exit status 2.
add_test(NAME app_refused_scenario COMMAND ${CMAKE_SOURCE_DIR}/tests/app/refused_scenario.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_refused_scenario PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The main view driven with xdotool on its own Xvfb, checked against the simulated request log.
add_test(NAME app_main_view_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/main_view_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_main_view_e2e PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The layout wizard driven with xdotool: a template, three devices dragged, Confirm Layout, the group
# page named and confirmed, the new setup saved through the save dialog.
add_test(NAME app_layout_wizard_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/layout_wizard_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_layout_wizard_e2e PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The group settings page driven with xdotool from a laid-out setup: a name, a crossover, Confirm
# Group, the setup written back at shutdown.
add_test(NAME app_group_page_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/group_page_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_group_page_e2e PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The second-generation subwoofer's settings dialog opened from its cell on the group page, "LFE in B".
add_test(NAME app_subwoofer_dialog_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/subwoofer_dialog_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_subwoofer_dialog_e2e PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The Tonecraft dialog driven the same way: a preset chosen, sent to the devices and confirmed.
add_test(NAME app_tonecraft_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/tonecraft_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_tonecraft_e2e PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The acoustic editor driven with xdotool: cell menu, the level lowered, close button, Yes.
add_test(NAME app_acoustic_editor_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/acoustic_editor_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_acoustic_editor_e2e PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The adapter's firmware update driven with xdotool: panel, question, progress, completion, restart.
add_test(NAME app_firmware_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/firmware_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_firmware_e2e PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The cloud setups driven with xdotool against the loopback stand-in: login, save, open back.
add_test(NAME app_cloud_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/cloud_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_cloud_e2e PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The store page driven with xdotool: Group Preset > Store to Loudspeakers, Store, Yes.
add_test(NAME app_store_settings_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/store_settings_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_store_settings_e2e PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The device information panel driven with xdotool: click mode Info, a cell, the panel's M.
add_test(NAME app_device_info_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/device_info_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_device_info_e2e PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The support request driven with xdotool: login, Get Support, Send; then German and File > Save.
add_test(NAME app_support_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/support_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_support_e2e PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The room calibration driven with xdotool: Calibrate, Local Roomfit, Measure, Save, on to the main view.
add_test(NAME app_calibration_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/app/calibration_e2e.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_calibration_e2e PROPERTIES TIMEOUT 400 RUN_SERIAL TRUE)
# The demonstration refuses what it does not understand: usage and status 2.
add_test(NAME demo_command_line COMMAND sh -c
    "$<TARGET_FILE:orv4_demo> --bogus; test $? -eq 2 && $<TARGET_FILE:orv4_demo> --sim a.json extra; test $? -eq 2")
