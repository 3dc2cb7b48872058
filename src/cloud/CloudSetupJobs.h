#pragma once

#include "cloud/CloudSetupStorage.h"

#include <functional>

/** What the cloud progress windows' workers do, without a window: open a cloud setup into the
    setups folder, save the open setup, replace a stored one. Each step first reports its status
    text (translated); the result word tells the completion what to show. The setup archive to
    upload is made by the caller's makeArchive ("setup.zip" in the setups folder). */
namespace CloudSetupJobs
{
using Status = std::function<void (const juce::String& text)>;
using MakeArchive = std::function<bool()>;

/** True when the setup file reads as a complete setup (the program's setup reader); called on the
    worker with the downloaded copy where it is staged. */
using ReadsAsSetup = std::function<bool (const juce::File& setupFile)>;

/** True once the job was asked to end (a quit): looked at between the files an extraction writes
    and deletes. */
using Stopped = std::function<bool()>;

constexpr const char* success = "Success"; // open and copy: the setup is in the setups folder
constexpr const char* downloadFailed = "DownloadFailed";
constexpr const char* unzipFailed = "UnzipFailed";
constexpr const char* readFailed = "ReadFailed"; // the downloaded setup does not read: nothing replaced
constexpr const char* jobStopped = "Stopped";    // the job's stop came before the setup was put in place
constexpr const char* uploaded = "success";      // save and replace: the service took the upload
constexpr const char* fileUploaded = "FileUploaded";
constexpr const char* setupDeleted = "SetupDeleted";

/** Downloads the cloud setup and puts its setup file and data folder into the setups folder once
    the setup file reads: "Success", "DownloadFailed", "UnzipFailed" or "ReadFailed" (each failure
    logged as "In CloudOpenThread.run(), " + word, the local setup of that name left as it was).
    The job's stop (the access's cancel) ends the download, and the extraction between two files:
    "Stopped", or "Success" when the setup was in place already. The download archive never
    remains: one that a killed open left is removed the next time (removeLeftovers). */
juce::String open (const CloudStorageAccess& access, const juce::String& cloudName, const ReadsAsSetup& readsAsSetup,
                   const Status& status);

/** Uploads the open setup under its local name: "success" when the service took it, else "". */
juce::String save (const CloudStorageAccess& access, const juce::String& localSetupName, const MakeArchive& makeArchive,
                   const Status& status);

/** What a replace needs of the open setup: its file (its name is the upload's), the archive of it
    and the reader that a copy must pass. */
struct OpenSetup
{
    juce::File file;
    MakeArchive makeArchive;
    ReadsAsSetup readsAsSetup;
};

/** Replaces the listed cloud setup by the open one: the archive of the open setup is made first
    (a failed archive deletes nothing), then the copy into the setups folder when asked (a failed
    copy deletes nothing), then the delete (any reply but "SetupDeleted" uploads nothing), then the
    upload. A copy never takes the place of the open setup: one of its name is kept beside it under
    copyNameFor's name, which copiedAs tells (the cloud name otherwise, empty without a copy).
    "success", or the copy's failure word, or "". "setup.zip" never remains. */
juce::String replace (const CloudStorageAccess& access, const juce::String& listedName, bool copyToLocal,
                      const OpenSetup& openSetup, const Status& status, juce::String& copiedAs);

/** The name a copy of the cloud setup gets in the setups folder: its cloud name, unless the setup
    of that name there is the open setup (its file and data folder); then the first of
    "<name> (Cloud copy)", "<name> (Cloud copy 2)", ... (translated) whose file and data folder
    are both free. Empty when none is. */
juce::String copyNameFor (const juce::File& setupsFolder, const juce::String& cloudName,
                          const juce::File& openSetupFile);

/** Takes "<name>.tyr" and the folder "_<name>" out of the archive into a staging folder beside the
    setups folder's files, reads the staged setup file, and only once it reads puts both into the
    setups folder as the setup "<asName>", in place of any setup file and data folder of that name
    there; other entries (the log) are skipped. "Success"; "UnzipFailed" when the archive is not
    readable or safe or holds no such setup file; "ReadFailed" when the setup file does not read;
    a failure with its reason in error, the setups folder as it was. What earlier opens left behind
    is removed first (removeLeftovers).

    A stop is looked at between the files: before the setup is put in place it ends the extraction
    ("Stopped", the local setup of that name as it was, what was unpacked left for the next
    removeLeftovers); the put in place itself (two renames)
    always runs whole, and the old data folder, moved aside by it, is deleted file by file unless a
    stop comes: then the rest of it waits, under its leftover name, for the next removeLeftovers. */
juce::String extractSetup (const juce::File& archive, const juce::File& setupsFolder, const juce::String& name,
                           const juce::String& asName, const ReadsAsSetup& readsAsSetup, juce::String& error,
                           const Stopped& stopped = {});

/** Removes what opens from the Cloud killed or stopped before their end left in the setups folder,
    each logged: the staging folders (".cloud-<name>.unpacked" and the hidden unpacking folders
    beside them), the downloaded archive "<name>.zip" of a download that was under way (marked by
    ".cloud-<name>.download" beside it), and the setup file and data folder a put in place had moved
    aside (".<name>.tyr.previous", "._<name>.previous"): deleted when the new one is in place, moved
    back when the kill came before it. No open runs beside this (the jobs run one at a time), so
    every entry of that naming is a leftover; a symbolic link of that name leads elsewhere and
    stays. A stop leaves the rest for the next time. */
void removeLeftovers (const juce::File& setupsFolder, const Stopped& stopped = {});
} // namespace CloudSetupJobs
