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

constexpr const char* success = "Success"; // open and copy: the setup is in the setups folder
constexpr const char* downloadFailed = "DownloadFailed";
constexpr const char* unzipFailed = "UnzipFailed";
constexpr const char* uploaded = "success"; // save and replace: the service took the upload
constexpr const char* fileUploaded = "FileUploaded";
constexpr const char* setupDeleted = "SetupDeleted";

/** Downloads the cloud setup and puts its setup file and data folder into the setups folder:
    "Success", "DownloadFailed" or "UnzipFailed" (each failure logged as "In CloudOpenThread.run(), "
    + word). The download archive never remains. */
juce::String open (const CloudStorageAccess& access, const juce::String& cloudName, const Status& status);

/** Uploads the open setup under its local name: "success" when the service took it, else "". */
juce::String save (const CloudStorageAccess& access, const juce::String& localSetupName, const MakeArchive& makeArchive,
                   const Status& status);

/** Replaces the listed cloud setup by the open one: the copy into the setups folder first when
    asked (a failed copy deletes nothing), then the archive is made (a failed archive deletes
    nothing), then the delete (any reply but "SetupDeleted" uploads nothing), then the upload.
    "success", or the copy's failure word, or "". "setup.zip" never remains. */
juce::String replace (const CloudStorageAccess& access, const juce::String& listedName, bool copyToLocal,
                      const juce::String& localSetupName, const MakeArchive& makeArchive, const Status& status);

/** Takes "<name>.tyr" and the folder "_<name>" out of the archive into the setups folder, in place
    of any setup file and data folder of that name there, only when the whole archive was
    readable and safe; other entries (the log) are skipped. False, with the reason, leaving the
    setups folder as it was, otherwise. */
bool extractSetup (const juce::File& archive, const juce::File& setupsFolder, const juce::String& name,
                   juce::String& error);
} // namespace CloudSetupJobs
