#pragma once

#include "cloud/HttpClient.h"
#include "platform/JobStop.h"

#include <atomic>

/** Who asks the cloud's backup area and where its archives go: the backup service root, the user
    id and login id every request carries, and the setup-files folder. Copied into the workers,
    so that they never reach back into the controller. */
struct CloudStorageAccess
{
    HttpClient* http = nullptr;
    juce::String backupRoot;
    juce::String userId;
    juce::String loginId;
    juce::File setupsFolder;
    JobStop cancel = {}; // set: a transfer under way ends as failed

    int listTimeoutMs = 10000;
    int spaceTimeoutMs = 1000;
    int transferTimeoutMs = 300000;
    int deleteTimeoutMs = 10000;

    /** The slowest an upload or a download of a setup may go: below 1 kB a second over 30 s it is
        ended (HttpEnd::tooSlow) instead of running for hours. */
    HttpSpeedFloor transferFloor{1024, 30000};

    /** The options of a request: the cancel, and for a transfer of a setup the floor. */
    HttpOptions optionsFor (bool transfer) const;
};

/** The list of the user's cloud setups as the service sends it: names ending in ".tyr" separated
    by one or more "*". */
namespace CloudSetupList
{
constexpr int shownEntries = 3; // the service keeps three setups per user
constexpr const char* setupExtension = ".tyr";
constexpr const char* noSetupFound = "NoSetupFound";

/** The reply split at every "*", blank pieces dropped, the pieces holding ".tyr" (lower case)
    kept in order, those whose cloud name is unusable dropped, at most the first three. */
juce::StringArray parse (const juce::String& reply);

/** The listed name with every ".tyr" removed (ignoring case when asked). */
juce::String cloudNameOf (const juce::String& listedName, bool ignoreCase);

/** A cloud name that may become a file name in the setups folder: not empty, no "/", "\", "..",
    ":" or control character, and a valid setup name. */
bool isUsableCloudName (const juce::String& cloudName);
} // namespace CloudSetupList

/** The requests of the cloud's backup area. Each runs on the calling thread (a worker: they take
    up to minutes), logs "Using URL <address> failed!" when the service did not answer and shows
    nothing. Every value travels as a parameter, encoded by the HTTP client. */
namespace Utils
{
static constexpr const char* setupListScript = "setupOpen.php";
static constexpr const char* userSpaceScript = "checkuserspace.php";
static constexpr const char* setupUploadScript = "setupUpload.php";
static constexpr const char* setupDownloadScript = "setupDownload.php";
static constexpr const char* deleteSetupScript = "deletesetup.php";
static constexpr const char* uploadArchiveName = "setup.zip";

/** POST "setupOpen.php" with "user_id" and "login_id": the whole reply, "" without one. */
juce::String ListCloudSetups (const CloudStorageAccess& access);

/** GET "checkuserspace.php" for the local setup name: "Full", "NotFull" or another reply as it
    came, "" without one. */
juce::String CheckUserSpace (const CloudStorageAccess& access, const juce::String& localSetupName);

/** Multipart POST "setupUpload.php" of the setups folder's "setup.zip" (file part "file",
    "setup.zip", "application/zip") under the local setup name: the reply ("FileUploaded" when
    taken), "" without one or without the archive; `end` (when given) says how the exchange ended.
    The access's transfer floor applies. */
juce::String SetupUpload (const CloudStorageAccess& access, const juce::String& localSetupName, HttpEnd* end = nullptr);

/** GET "setupDownload.php" of the cloud name into "<cloud name>.zip" in the setups folder, which
    is deleted first. True only for a whole body at status 200; otherwise no archive remains.
    `end` (when given) says how the exchange ended. The access's transfer floor applies. */
bool SetupDownload (const CloudStorageAccess& access, const juce::String& cloudName, HttpEnd* end = nullptr);

/** The download archive of a cloud name. */
juce::File downloadArchiveOf (const CloudStorageAccess& access, const juce::String& cloudName);

/** GET "deletesetup.php" with the listed name without ".tyr" (case-sensitive): the reply
    ("SetupDeleted" when done), "" without one. */
juce::String DeleteSetup (const CloudStorageAccess& access, const juce::String& listedName);
} // namespace Utils
