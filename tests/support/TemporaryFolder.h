#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

/** A folder of its own in the temporary directory, removed with all it holds at the end. It is not
    created: getFile() names it, and tests make it (or leave it missing) as they need. */
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("orv-test-" + juce::String (static_cast<int> (::getpid())) + "-", "",
                                                false))
    {
        // The process id in the name keeps parallel test shards from picking the same folder.
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    const juce::File& getFile() const { return folder; }

private:
    juce::File folder;
};
