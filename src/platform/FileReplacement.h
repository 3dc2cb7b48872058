#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Replacing a file so that a failure never costs the version it replaces: the new contents go
    into a temporary file beside the target, which is flushed and synced to the disk, then renamed
    over the target, and the folder is synced so that the rename itself survives a power cut.

    Used for every file the program saves (setup files, the recent-file list, "version.txt",
    deployed tools). A target that is a symbolic link is replaced where the link points. */
namespace FileReplacement
{
/** Whether a replacement syncs its folder at once, or leaves that to one syncFolder() call after
    a batch of replacements in the same folder. */
enum class FolderSync
{
    now,
    later
};

/** Writes the target through `writer`, which gets a stream on the temporary file and returns
    false when what it wrote is incomplete. Returns false, leaving the target exactly as it was
    and removing the temporary file, when the target's folder does not exist, the target is a
    folder, the temporary file cannot be made, the writer returns false, a write or the sync
    fails, or the rename fails; `error` (when given) then says which. */
bool write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer,
            juce::String* error = nullptr, FolderSync folderSync = FolderSync::now);

/** Copies the source file over the target the same way; false (target unchanged) also when the
    source cannot be read completely. */
bool copyFile (const juce::File& source, const juce::File& target, juce::String* error = nullptr,
               FolderSync folderSync = FolderSync::now);

/** Syncs the folder, so that the renames of a batch of replacements in it survive a power cut.
    False when the folder cannot be opened or synced. */
bool syncFolder (const juce::File& folder);

/** The same with fixed bytes. */
bool writeBytes (const juce::File& target, const void* data, size_t numBytes, juce::String* error = nullptr);
} // namespace FileReplacement
