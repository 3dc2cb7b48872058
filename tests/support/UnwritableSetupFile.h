#pragma once

#include <juce_core/juce_core.h>

/** A folder where a setup file is to be written: every write of the file fails, for any user (a
    read-only folder does not stop root). What the folder holds tells whether anything was
    written over it. */
class UnwritableSetupFile
{
public:
    explicit UnwritableSetupFile (const juce::File& setupFile) : file (setupFile)
    {
        file.deleteRecursively();
        file.createDirectory();
        file.getChildFile ("kept.txt").replaceWithText ("kept");
    }

    /** Still the folder with nothing but what it held. */
    bool isAsItWas() const
    {
        return file.isDirectory() && file.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 1 &&
               file.getChildFile ("kept.txt").loadFileAsString() == "kept";
    }

    juce::String path() const { return file.getFullPathName(); }

private:
    juce::File file;
};
