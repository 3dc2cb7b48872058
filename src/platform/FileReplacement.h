#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

/** Replacing a file so that a failure never costs the version it replaces: the new contents go
    into a temporary file beside the target, which is synced to the disk, then renamed over the
    target, and the folder is synced so that the rename itself survives a power cut.

    Used for every file the program saves (setup files, the recent-file list, "version.txt",
    deployed tools, copies into a setup's data folder). A target that is a symbolic link is
    replaced where the link points.

    The temporary file is named "." + the target's name + ".tmp-" + a few hex digits, and is locked
    (flock) by its writer until it is renamed or removed. A program killed between the sync and
    the rename leaves one behind; the next replacement of the same target removes every such
    file that no writer holds locked any more. */
namespace FileReplacement
{
/** Whether a replacement syncs its folder at once, or leaves that to one syncFolder() call after
    a batch of replacements in the same folder. */
enum class FolderSync
{
    now,
    later
};

/** Writes the new contents into the stream it is given; false when what it wrote is incomplete. */
using Writer = std::function<bool (juce::OutputStream&)>;

/** Writes the target through `writer`, which gets a stream on the temporary file and returns
    false when what it wrote is incomplete. Returns false, leaving the target exactly as it was
    and removing the temporary file, when the target's folder does not exist, the target is a
    folder, the temporary file cannot be made, the writer returns false, a write or the sync
    fails, or the rename fails; `error` (when given) then says which. */
bool write (const juce::File& target, const Writer& writer, juce::String* error = nullptr,
            FolderSync folderSync = FolderSync::now);

/** Copies the source file over the target the same way; false (target unchanged) also when the
    source cannot be read completely or is no regular file (a FIFO or a device is not read). */
bool copyFile (const juce::File& source, const juce::File& target, juce::String* error = nullptr,
               FolderSync folderSync = FolderSync::now);

/** Syncs the folder, so that the renames of a batch of replacements in it survive a power cut.
    False when the folder cannot be opened or synced. */
bool syncFolder (const juce::File& folder);

/** The same with fixed bytes. */
bool writeBytes (const juce::File& target, const void* data, size_t numBytes, juce::String* error = nullptr);

/** Removes the temporary files that earlier replacements of the target left behind and no
    writer holds any more (each removal logged); the number removed. Every replacement does this
    for its own target first. */
int removeStaleTemporaries (const juce::File& target);

/** Many replacements made together, with the guarantees of write() for each: every file goes
    into its temporary file first; commit() then syncs their data in one pass (the disk writes
    them in parallel instead of one after another), renames each over its target and syncs each
    folder once. A replacement that fails at any step leaves its target as it was and does not
    stop the others. Temporary files not committed are removed when the batch ends. */
class Batch
{
public:
    Batch();
    ~Batch();

    /** The target's new contents, written into its temporary file; false (target untouched,
        `error` set) in the cases write() names. */
    bool write (const juce::File& target, const Writer& writer, juce::String* error = nullptr);

    /** The source's bytes as the target's new contents; false (target untouched) also when the
        source is no regular file (a link to one is followed): a FIFO or a device is not read. */
    bool copyFile (const juce::File& source, const juce::File& target, juce::String* error = nullptr);

    struct Failure
    {
        juce::File target;
        juce::String error;
    };

    /** Replaces every target written since the last commit; the failures, each target of which
        is as it was. With FolderSync::later the folders are left to syncFolder(). */
    std::vector<Failure> commit (FolderSync folderSync = FolderSync::now);

private:
    struct Staged;

    void replaceStaged (std::vector<Failure>& failures);

    std::vector<std::unique_ptr<Staged>> staged;
    std::vector<Failure> earlierFailures; // of replacements made early to bound the open files
    std::vector<juce::File> foldersToSync;
    std::map<juce::String, juce::StringArray> temporariesByFolder; // hidden temporary names, read once a folder

    JUCE_DECLARE_NON_COPYABLE (Batch)
};
} // namespace FileReplacement
