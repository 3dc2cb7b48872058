#pragma once

#include <juce_core/juce_core.h>

/** The stages of the start, timed: with ORV4_START_TRACE set in the environment, each mark writes
    "start trace: <ms since the program was loaded> <stage>" to stderr; without it a mark costs one
    test of a flag read once. */
namespace StartTrace
{
/** True when the environment asks for the trace. */
bool isOn();

/** Writes the stage and the time since the program was loaded, when the trace is on. */
void mark (const char* stage);
} // namespace StartTrace
