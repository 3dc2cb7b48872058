#pragma once

#include <juce_core/juce_core.h>

/** A new empty folder under the system's temporary folder, deleted with everything in it when
    the object goes. */
class TempFolder
{
public:
    TempFolder()
        : folder (
              juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("orv-test-" + juce::String::toHexString (juce::Random().nextInt64()), ""))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const juce::File& get() const { return folder; }
    juce::File operator[] (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
