#pragma once

#include <juce_graphics/juce_graphics.h>

/** Font collection files (.ttc, .otc: several faces in one file, such as the CJK faces of
    fonts-noto-cjk) made known to JUCE. On Linux JUCE lists only .ttf, .otf, .pfb and .pcf files of
    the font folders, although it reads every face of a collection it is given: each collection is
    linked under an .otf name into a folder of links, and that folder is scanned. Message thread. */
namespace FontCollections
{
/** The collections in the folders (searched with their subfolders), in file-name order. */
juce::Array<juce::File> find (const juce::StringArray& folders);

/** Links each collection into linkFolder (made when missing) as "<name>.otf", replacing a link of
    that name that points elsewhere; returns the links that point at the collections, none when
    the folder cannot be made. */
juce::Array<juce::File> link (const juce::Array<juce::File>& collections, const juce::File& linkFolder);

/** The first of the families that JUCE knows, making the collections of the system's font folders
    known first (once in a process) when the first family is not: "" when none is known. */
juce::String firstKnownFamily (const juce::StringArray& families);
} // namespace FontCollections
