# Precompiled headers for clang builds: JUCE's module headers are most of what each of our sources
# compiles (clang takes 1.5 s for a file that includes juce_core.h, 0.3 s with the headers
# precompiled), and CI compiles every source again in each of its clang builds. Each library and
# the tests get the JUCE headers their sources may use: the core and the simulator only the non-GUI
# modules, so a core file still cannot reach a GUI header unseen (scripts/check-core-includes.sh
# checks the includes themselves). The single-file programs (benchmarks, fuzz targets, tools) are
# left without: for one source a header costs as much to precompile as to compile.
#
# GCC builds go without: its precompiled JUCE headers with debug information are about 150 MB,
# which every source then loads, and that costs as much time as it saves.
option(ORV_PRECOMPILE_HEADERS "Precompile JUCE's headers for the libraries and the tests (clang builds)" ON)

if(ORV_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(ORV_PCH_CORE <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_data_structures/juce_data_structures.h>)
    set(ORV_PCH_GUI ${ORV_PCH_CORE} <juce_graphics/juce_graphics.h> <juce_gui_basics/juce_gui_basics.h>
                    <juce_gui_extra/juce_gui_extra.h> <juce_audio_devices/juce_audio_devices.h>)

    target_precompile_headers(orv_core PRIVATE ${ORV_PCH_CORE})
    target_precompile_headers(orv_sim PRIVATE ${ORV_PCH_CORE})
    target_precompile_headers(orv_optimisers PRIVATE ${ORV_PCH_CORE})
    target_precompile_headers(orv_ui PRIVATE ${ORV_PCH_GUI})

    if(TARGET orv_tests)
        target_precompile_headers(orv_tests PRIVATE ${ORV_PCH_GUI} <gtest/gtest.h> <gmock/gmock.h>)
    endif()

    # The sources that include X's own headers with JUCE's (the pump of the window system's event
    # queue, the look for a manager's screen selection) include them themselves: the precompiled
    # GUI headers come without them.
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/ui/XEventPump.cpp
                                ${CMAKE_SOURCE_DIR}/src/ui/ScreenSelection.cpp
                                ${CMAKE_SOURCE_DIR}/tests/app/ui/SystemTrayHostTest.cpp
                                ${CMAKE_SOURCE_DIR}/tests/app/ui/XEventPumpTest.cpp
                                ${CMAKE_SOURCE_DIR}/tests/ui/DesktopTransparencyTest.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

    # clang stamps a precompiled header with the time it was made, which ccache cannot cache.
    foreach(target orv_core orv_sim orv_optimisers orv_ui orv_tests)
        if(TARGET ${target})
            target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
        endif()
    endforeach()
endif()
