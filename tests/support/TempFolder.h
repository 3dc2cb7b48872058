#pragma once

#include <juce_core/juce_core.h>

/** A fresh folder in the system's temporary folder, deleted with everything in it at the end. */
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("orv-test-", "", false))
    {
        folder.createDirectory();
    }

    ~TempFolder()
    {
        // Folders a test made read-only are made writable again first.
        for (const auto& child : folder.findChildFiles (juce::File::findDirectories, true))
            child.setReadOnly (false);

        folder.setReadOnly (false);
        folder.deleteRecursively();
    }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const juce::File& get() const { return folder; }
    juce::File child (const juce::String& path) const { return folder.getChildFile (path); }

private:
    juce::File folder;
};
