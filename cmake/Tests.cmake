find_package(GTest REQUIRED)

file(GLOB_RECURSE ORV_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
# The screenshot tool's rendered-bounds check is tested with the rest.
add_executable(orv_tests ${ORV_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tools/screenshots/RenderedBounds.cpp)
target_include_directories(orv_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
target_link_libraries(orv_tests PRIVATE orv_ui orv_sim GTest::gtest GTest::gmock orv_warnings)
# The https stand-in of the HTTP client's tests: cpp-httplib's TLS server with a certificate the
# test makes.
find_package(OpenSSL REQUIRED)
target_link_libraries(orv_tests PRIVATE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
target_compile_definitions(orv_tests PRIVATE ORV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    ORV_MANUAL_BUILT=$<BOOL:${ORV_MANUAL_BUILT}>)
# A program that prints where it finds itself (ProgramData), started by the tests by its bare name.
add_executable(programplace ${CMAKE_SOURCE_DIR}/tools/programplace/ProgramPlace.cpp)
target_link_libraries(programplace PRIVATE orv_core orv_warnings)
add_dependencies(orv_tests programplace)
target_compile_definitions(orv_tests PRIVATE ORV_PROGRAM_PLACE="$<TARGET_FILE:programplace>")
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
# The tests that need the display's keyboard focus run alone: the shards share one X display, and
# a window another shard shows takes the focus, which closes a menu at once (JUCE closes the
# menus of a program that has lost it, and the main view's keyboard grab finds it taken).
set(ORV_FOCUS_TESTS
    "ControlLog.AMenuIsLoggedWithItsItemsOnceItTakesClicksAndNotWhenItHasGone:MainViewTest.TheDelayedFocusGrabLeavesTheKeyboardToABoxInFront"
)
foreach(shard RANGE ${lastShard})
    add_test(NAME unit_tests_${shard} COMMAND orv_tests --gtest_print_time=1 --gtest_filter=-${ORV_FOCUS_TESTS})
    set_tests_properties(unit_tests_${shard} PROPERTIES
        TIMEOUT 600
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${ORV_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
endforeach()
add_test(NAME unit_tests_focus COMMAND orv_tests --gtest_print_time=1 --gtest_filter=${ORV_FOCUS_TESTS})
set_tests_properties(unit_tests_focus PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)

# The window program as a process: single instance, hand-over to the first, SIGINT shutdown.
add_test(NAME app_single_instance COMMAND ${CMAKE_SOURCE_DIR}/tests/app/single_instance.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_single_instance PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# A scenario the simulator refuses: the reason on stderr and exit status 2.
add_test(NAME app_refused_scenario COMMAND ${CMAKE_SOURCE_DIR}/tests/app/refused_scenario.sh $<TARGET_FILE:orv4>)
set_tests_properties(app_refused_scenario PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# A window run: tests/app/<name>.sh drives the program with xdotool on an Xvfb display of its own,
# one at a time (they share the machine's input timing), within the time given (120 s by default).
function(orv_window_run name)
    cmake_parse_arguments(RUN "" "TIMEOUT" "" ${ARGN})
    if(NOT RUN_TIMEOUT)
        set(RUN_TIMEOUT 120)
    endif()
    # The program built with ThreadSanitizer runs several times slower; the run's own waits are
    # on the program's logged states, this is only the bound of the whole run.
    if(ORV_TSAN)
        math(EXPR RUN_TIMEOUT "${RUN_TIMEOUT} * 3")
    endif()
    add_test(NAME app_${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/app/${name}.sh $<TARGET_FILE:orv4>)
    set_tests_properties(app_${name} PROPERTIES TIMEOUT ${RUN_TIMEOUT} RUN_SERIAL TRUE)
endfunction()

# The window runs' helpers themselves, on large logs and a failing step, without running the
# program: it is named only so that their screenshots go where every run's go, into the build folder.
add_test(NAME window_run_helpers COMMAND ${CMAKE_SOURCE_DIR}/tests/app/window_run_helpers.sh $<TARGET_FILE:orv4>)
set_tests_properties(window_run_helpers PROPERTIES TIMEOUT 120)

# The splash: shown before the main window, closed a few seconds after it.
orv_window_run(splash_e2e)
# The main view: a typed level, a tooltip, Mute All, File > Save As, reopened at the next start.
orv_window_run(main_view_e2e)
# The layout wizard: a template, three devices dragged, Confirm Layout, the group page named and
# confirmed, the new setup saved through the save dialog.
orv_window_run(layout_wizard_e2e)
# The group settings page from a laid-out setup: a name, a crossover, Confirm Group, the setup
# written back at shutdown.
orv_window_run(group_page_e2e)
# The second-generation subwoofer's settings dialog opened from its cell on the group page, "LFE in B".
orv_window_run(subwoofer_dialog_e2e)
# The Tonecraft dialog: a preset chosen, sent to the devices and confirmed.
orv_window_run(tonecraft_e2e)
# The acoustic editor: cell menu, the level lowered, close button, Yes.
orv_window_run(acoustic_editor_e2e)
# The adapter's firmware update: panel, question, progress, completion, restart.
orv_window_run(firmware_e2e)
# The cloud setups against the loopback stand-in: login, save, open back.
orv_window_run(cloud_e2e)
# The store page: Group Preset > Store to Loudspeakers, Store, Yes.
orv_window_run(store_settings_e2e)
# The device information panel: click mode Info, a cell, the panel's M.
orv_window_run(device_info_e2e)
# The support request: login, Get Support, Send; then German and File > Save.
orv_window_run(support_e2e)
# The room calibration: Calibrate, Local Roomfit, Measure, Save, SyncTune, BassWeld, on to the main view.
orv_window_run(calibration_e2e TIMEOUT 400)
# A quit right after the start with a last used setup (SIGINT, SIGTERM, File > Exit): the file keeps
# every device and group.
orv_window_run(quit_at_start_e2e)
# The window manager's close (WM_DELETE_WINDOW) during a room measurement: cancelled, a clean end.
orv_window_run(close_during_measurement_e2e TIMEOUT 200)
# The main view in use for a minute while devices come and go: mute, dim, solo, group keys, the
# acoustic editor, then SIGINT; scripts/test.sh runs it under ThreadSanitizer too.
orv_window_run(main_view_in_use_e2e TIMEOUT 200)
# The window manager's close with File > Save As... or File > Open... open: the chooser cancelled,
# the shutdown save made, status 0.
orv_window_run(close_at_chooser_e2e)
# A start and a quit with no input, twice, for every setup of the test data: what was read is
# written back, and the second save is the first byte for byte.
orv_window_run(round_trip_e2e)
# The endings without a word from the program, SIGHUP and a display that goes: the typed level saved.
orv_window_run(endings_e2e)
# The demonstration refuses what it does not understand: usage and status 2.
add_test(NAME demo_command_line COMMAND sh -c
    "$<TARGET_FILE:orv4_demo> --bogus; test $? -eq 2 && $<TARGET_FILE:orv4_demo> --sim a.json extra; test $? -eq 2")

# The tests' own sources are compiled with -O1 in an optimised build: they are most of what the
# build compiles, and -O2 nearly doubles their compile time for code that only drives the code
# under test, which keeps the build's own flags (the last -O given is the one that counts).
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_compile_options(orv_tests PRIVATE -O1)
endif()
