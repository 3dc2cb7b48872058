#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

/** A fresh folder in the system's temporary folder, deleted with everything in it at the end.
    The test shards run as parallel processes: mkdtemp makes the folder and picks its name in one
    step, so two processes never share one. */
class TempFolder
{
public:
    TempFolder() : folder (makeUniqueFolder()) {}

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
    juce::File operator[] (const juce::String& path) const { return child (path); }

private:
    static juce::File makeUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("orv-test-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        const char* made = ::mkdtemp (pattern.data());
        jassert (made != nullptr);
        return juce::File (juce::String (made != nullptr ? made : pattern.c_str()));
    }

    juce::File folder;
};
