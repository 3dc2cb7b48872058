#pragma once

#include <juce_core/juce_core.h>

/** The log lines of a long job (a measurement, an optimisation, a phase sweep, a level run, a
    firmware update, a store pass, a cloud transfer), written by the one class that runs each kind:
        Job started: <title>
        Job ended: <title> (<outcome>)
    Any thread. */
namespace JobLog
{
inline void started (const juce::String& title)
{
    juce::Logger::writeToLog ("Job started: " + title);
}

inline void ended (const juce::String& title, const juce::String& outcome)
{
    juce::Logger::writeToLog ("Job ended: " + title + " (" + outcome + ")");
}
} // namespace JobLog
