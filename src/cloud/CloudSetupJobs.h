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

/** True when the setup file reads as a complete setup (the program's setup reader); called on the
    worker with the downloaded copy where it is staged. */
using ReadsAsSetup = std::function<bool (const juce::File& setupFile)>;

/** True once the job was asked to end (a quit): looked at between the files an extraction writes
    and deletes. */
using Stopped = std::function<bool()>;

/** Writes the archive of the open setup; gives it up, leaving none, once the stop is set (looked at
    between two files). */
using MakeArchive = std::function<bool (const Stopped& stopped)>;

constexpr const char* success = "Success"; // open and copy: the setup is in the setups folder
constexpr const char* downloadFailed = "DownloadFailed";
constexpr const char* unzipFailed = "UnzipFailed";
constexpr const char* readFailed = "ReadFailed";     // the downloaded setup does not read: nothing replaced
constexpr const char* jobStopped = "Stopped";        // the job's stop came before the setup was put in place
constexpr const char* localDiffers = "LocalDiffers"; // open: a local setup of the name differs; nothing changed
constexpr const char* tooSlow = "TooSlow";           // a transfer moved slower than the access's floor and was ended
constexpr const char* uploaded = "success";          // save and replace: the service took the upload
constexpr const char* fileUploaded = "FileUploaded";
constexpr const char* setupDeleted = "SetupDeleted";

/** What becomes of a local setup of the name that the setup from the Cloud would take the place of. */
enum class LocalSetup
{
    replace,         // it goes (a copy of a replace; the same bytes in any case)
    refuseDiffering, // a setup file that differs from the downloaded one ends the extraction: "LocalDiffers"
    keepDiffering    // a setup file that differs is kept, with its data folder, under keptNameFor's name
};

/** Downloads the cloud setup and puts its setup file and data folder into the setups folder once
    the setup file reads: "Success", "DownloadFailed", "TooSlow", "UnzipFailed", "ReadFailed" or
    "LocalDiffers" (each logged as "In CloudOpenThread.run(), " + word, the local setup of that
    name left as it was). A local setup file of the name with other bytes than the downloaded one is
    never replaced: `local` refuses it ("LocalDiffers") or keeps it under another name, which
    keptAs tells (empty when nothing was kept). The same bytes are replaced without a word.
    The job's stop (the access's cancel) ends the download, and the extraction between two files:
    "Stopped", or "Success" when the setup was in place already. The download archive never
    remains, except after "LocalDiffers": then the whole download is kept (marked
    ".cloud-<name>.downloaded"), and the open with keepDiffering that the user's answer starts
    extracts it instead of downloading again (dropKeptDownload when the answer is no). One that a
    killed open left is removed the next time (removeLeftovers). */
juce::String open (const CloudStorageAccess& access, const juce::String& cloudName, const ReadsAsSetup& readsAsSetup,
                   const Status& status, LocalSetup local, juce::String& keptAs);

/** Uploads the open setup under its local name: "success" when the service took it, "Stopped"
    when the job's stop ended it, "TooSlow" when the line fell below the floor, else "". */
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
    copyNameFor's name, which the report's copiedAs tells (the cloud name otherwise, empty without
    a copy). "success", or the copy's failure word, or "Stopped" / "TooSlow" / "" for the rest;
    the report's deleted tells whether the listed setup was deleted from the Cloud (a stop or a
    failure of the upload after it leaves the space without it). "setup.zip" never remains. */
struct ReplaceReport
{
    juce::String copiedAs;
    bool deleted = false;
};

juce::String replace (const CloudStorageAccess& access, const juce::String& listedName, bool copyToLocal,
                      const OpenSetup& openSetup, const Status& status, ReplaceReport& report);

/** The first of "<name> (<label>)", "<name> (<label> 2)", ... up to 99, whose setup file and data
    folder in the folder are both free and which is not `notThis`; empty when none is. */
juce::String freeNameFor (const juce::File& setupsFolder, const juce::String& name, const juce::String& label,
                          const juce::File& notThis = {});

/** The name a copy of the cloud setup gets in the setups folder: its cloud name, unless the setup
    of that name there is the open setup (its file and data folder); then freeNameFor's with the
    label "Cloud copy" (translated). Empty when none is free. */
juce::String copyNameFor (const juce::File& setupsFolder, const juce::String& cloudName,
                          const juce::File& openSetupFile);

/** The name a differing local setup is kept under when the one from the Cloud takes its place:
    freeNameFor's with the label "Local copy" (translated). */
juce::String keptNameFor (const juce::File& setupsFolder, const juce::String& name);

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
    stop comes: then the rest of it waits, under its leftover name, for the next removeLeftovers.

    A local setup file "<asName>.tyr" whose bytes differ from the staged one is dealt with as
    `local` says: replaced, refused ("LocalDiffers", nothing changed) or renamed with its data
    folder to keptNameFor's name (in keptAs, when given) before the put in place. */
juce::String extractSetup (const juce::File& archive, const juce::File& setupsFolder, const juce::String& name,
                           const juce::String& asName, const ReadsAsSetup& readsAsSetup, juce::String& error,
                           const Stopped& stopped = {}, LocalSetup local = LocalSetup::replace,
                           juce::String* keptAs = nullptr);

/** Removes what opens from the Cloud killed or stopped before their end left in the setups folder,
    each logged: the staging folders (".cloud-<name>.unpacked" and the hidden unpacking folders
    beside them), the downloaded archive "<name>.zip" of a download that was under way (marked by
    ".cloud-<name>.download" beside it), and the setup file and data folder a put in place had moved
    aside (".<name>.tyr.previous", "._<name>.previous"): deleted when the new one is in place, moved
    back when the kill came before it. No open runs beside this (the jobs run one at a time), so
    every entry of that naming is a leftover; a symbolic link of that name leads elsewhere and
    stays. A stop leaves the rest for the next time. */
void removeLeftovers (const juce::File& setupsFolder, const Stopped& stopped = {});

/** Removes the download an open that met a differing local setup kept for the user's answer
    ("<name>.zip" with its mark), when there is one. */
void dropKeptDownload (const juce::File& setupsFolder, const juce::String& cloudName);
} // namespace CloudSetupJobs
