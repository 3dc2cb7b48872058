#pragma once

#include "fuzz/common/FuzzChecks.h"
#include "fuzz/common/FuzzStateFolder.h"

#include <juce_core/juce_core.h>

#include <string>
#include <unistd.h>

/** A fresh folder for one input in the target's state folder, deleted when the input is done. Nothing carries over from
   one input to the next, and a file the input left that cannot be deleted (one a folder listing does not show) stops
   the run on the input that wrote it. */
class FuzzWorkspace
{
public:
    explicit FuzzWorkspace (const char* prefix)
    {
        FuzzChecks::silenceLog();
        auto pattern =
            FuzzStateFolder::get().getChildFile (juce::String (prefix) + "-XXXXXX").getFullPathName().toStdString();
        const char* made = ::mkdtemp (pattern.data());
        FuzzChecks::check (made != nullptr);
        root = juce::File (juce::String (made));
    }

    ~FuzzWorkspace()
    {
        root.deleteRecursively();
        FuzzChecks::check (!root.exists());
    }

    FuzzWorkspace (const FuzzWorkspace&) = delete;
    FuzzWorkspace& operator= (const FuzzWorkspace&) = delete;

    juce::File child (const char* name) const { return root.getChildFile (name); }

    juce::File root;
};
