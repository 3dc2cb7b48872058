#pragma once

#include <juce_core/juce_core.h>

/** A benchmark's folder of its own in the temporary folder (deleted with it) while nothing is
    logged. */
struct BenchWorkspace
{
    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    explicit BenchWorkspace (const juce::String& prefix)
        : folder (
              juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (prefix, "", false))
    {
        juce::Logger::setCurrentLogger (&logger);
        folder.createDirectory();
    }

    ~BenchWorkspace()
    {
        folder.deleteRecursively();
        juce::Logger::setCurrentLogger (nullptr);
    }

    QuietLogger logger;
    juce::File folder;
};
