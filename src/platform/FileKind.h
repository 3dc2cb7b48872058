#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What kind of thing stands at a path, asked of the file system directly (juce::File::existsAsFile
    says yes to devices and fifos too). */
namespace FileKind
{
/** A regular file, or a link to one. */
bool isRegularFile (const juce::File& file);

/** A regular file at the path itself: a link is not followed. */
bool isRegularEntry (const juce::File& file);

struct RegularEntry
{
    juce::File file;
    juce::String pathInFolder; // "sub/name", from the folder walked
    juce::int64 size = 0;
};

/** The regular files below the folder (hidden ones too) with their paths in it and their sizes,
    sorted by path: one look at each entry, no symbolic link below the folder followed, neither to a
    file nor to a folder. A folder that cannot be read adds nothing. */
std::vector<RegularEntry> regularEntriesBelow (const juce::File& folder);

/** The same, and every other entry below the folder that is not a folder (a symbolic link of any
    kind, a device, a FIFO, a socket) added to `skipped`, sorted by path: what a copy of the folder
    by this rule leaves out. */
std::vector<RegularEntry> regularEntriesBelow (const juce::File& folder, std::vector<juce::File>& skipped);
} // namespace FileKind
