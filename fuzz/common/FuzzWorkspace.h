#pragma once

#include "fuzz/common/FuzzChecks.h"
#include "fuzz/common/FuzzStateFolder.h"
#include "platform/TemporaryNames.h"

#include <juce_core/juce_core.h>

/** A fresh folder for one input in the target's state folder, deleted when the input is done. Nothing carries over from
   one input to the next, and a file the input left that cannot be deleted (one a folder listing does not show) stops
   the run on the input that wrote it. The folder has the same name for every input (the prefix), never anything
   random, so that two runs of a target work in the same paths: a path's length and letters change what the code
   under test does, and the coverage of a run must not depend on them. What a run that stopped on a failing input
   left there is removed first. For the same reason the temporary names the code under test makes in it are counted
   from 0 for each input, not random. */
class FuzzWorkspace
{
public:
    explicit FuzzWorkspace (const char* prefix)
    {
        FuzzChecks::silenceLog();
        root = FuzzStateFolder::get().getChildFile (prefix);
        root.deleteRecursively();
        FuzzChecks::check (root.createDirectory().wasOk());
        TemporaryNames::countFrom (0);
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
