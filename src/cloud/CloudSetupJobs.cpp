#include "cloud/CloudSetupJobs.h"

#include "setup/SetupArchiveReader.h"
#include "setup/SetupNames.h"

#include <mutex>

namespace CloudSetupJobs
{
namespace
{
constexpr int maxCopyNumber = 99; // copies of one setup kept under numbered names

juce::String t (const char* text)
{
    return juce::translate (text);
}

bool isStopped (const Stopped& stopped)
{
    return stopped != nullptr && stopped();
}

void logRemoved (const juce::File& entry, const char* leftBy)
{
    juce::Logger::writeToLog ("\tRemoved " + entry.getFullPathName() + ", left behind by " + leftBy);
}

/** Deletes a file, or a folder file by file with a look at the stop between two: true once it is
    gone. A stop leaves the rest under its name. Links are deleted, never followed. */
bool deleteUnlessStopped (const juce::File& entry, const Stopped& stopped)
{
    if (!entry.isDirectory() || entry.isSymbolicLink())
        return entry.deleteFile();

    for (const auto& child :
         entry.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
    {
        if (isStopped (stopped) || !deleteUnlessStopped (child, stopped))
            return false;
    }

    return entry.deleteFile();
}

/** Moves `from` to `to`, keeping what was at `to` in `backup` until the caller commits or rolls back. */
struct Swap
{
    juce::File from, to, backup;
    bool movedAside = false, movedIn = false;

    bool run()
    {
        if (to.exists() || to.isSymbolicLink())
        {
            if (!to.moveFileTo (backup))
                return false;
            movedAside = true;
        }

        movedIn = from.moveFileTo (to);
        return movedIn;
    }

    void rollBack()
    {
        if (movedIn)
            to.moveFileTo (from);

        if (movedAside)
            backup.moveFileTo (to);
    }

    /** What was moved aside goes; a stop leaves the rest of it under the backup's name. */
    void commit (const Stopped& stopped) const
    {
        if (movedAside)
            deleteUnlessStopped (backup, stopped);
    }
};

// Where a cloud setup is unpacked before it takes its place: ".cloud-<name>.unpacked" in the setups
// folder, and while the archive is unpacked, the hidden folder SetupArchiveReader makes beside it.
const juce::String stagingPrefix (".cloud-");
const juce::String stagingSuffix (".unpacked");

bool isStagingName (const juce::String& name)
{
    return name.length() > stagingPrefix.length() + stagingSuffix.length() && name.startsWith (stagingPrefix) &&
           name.endsWith (stagingSuffix);
}

// What a put in place moves aside until its commit: ".<name>.tyr.previous", "._<name>.previous".
const juce::String previousSuffix (".previous");

juce::File previousOf (const juce::File& file)
{
    return file.getSiblingFile ("." + file.getFileName() + previousSuffix);
}

/** The setup file or data folder that a leftover of that name was moved aside from ("" when the
    name is no such leftover's). */
juce::String originalOfPrevious (const juce::String& name)
{
    if (!name.startsWithChar ('.') || !name.endsWith (previousSuffix))
        return {};

    const auto original = name.substring (1, name.length() - previousSuffix.length());
    const juce::String extension (SetupFileName::extension);
    const bool setupFile = original.endsWith (extension) && original.length() > extension.length();
    const bool dataFolder = original.startsWithChar ('_') && original.length() > 1; // "_" and the name
    return setupFile || dataFolder ? original : juce::String();
}

// The mark of a download under way: ".cloud-<name>.download" beside "<name>.zip".
const juce::String downloadSuffix (".download");

juce::File downloadMarkOf (const juce::File& archive)
{
    return archive.getSiblingFile (stagingPrefix + archive.getFileNameWithoutExtension() + downloadSuffix);
}

// The mark of a whole download kept for the open that the user's answer may start (a local setup
// of the name differed): ".cloud-<name>.downloaded" beside "<name>.zip".
const juce::String keptDownloadSuffix (".downloaded");

juce::File keptDownloadMarkOf (const juce::File& archive)
{
    return archive.getSiblingFile (stagingPrefix + archive.getFileNameWithoutExtension() + keptDownloadSuffix);
}

/** The download archive a mark of either kind stands for ("" when the name is no mark's). */
juce::String archiveOfMark (const juce::String& name)
{
    if (!name.startsWith (stagingPrefix))
        return {};

    for (const auto& suffix : {downloadSuffix, keptDownloadSuffix})
    {
        if (!name.endsWith (suffix))
            continue;

        const auto cloudName = name.substring (stagingPrefix.length(), name.length() - suffix.length());
        return CloudSetupList::isUsableCloudName (cloudName) ? cloudName + ".zip" : juce::String();
    }

    return {};
}

/** True when a whole download of the setup is kept (keptDownloadMarkOf) with its archive there. */
bool hasKeptDownload (const juce::File& archive)
{
    return keptDownloadMarkOf (archive).existsAsFile() && archive.existsAsFile() && !archive.isSymbolicLink();
}

void removeLeftoverStaging (const juce::File& entry, const Stopped& stopped)
{
    const auto name = entry.getFileName();

    if (!entry.isDirectory() ||
        !(isStagingName (name) || isStagingName (SetupArchiveReader::targetOfStagingName (name))))
        return;

    if (deleteUnlessStopped (entry, stopped))
        logRemoved (entry, "an interrupted extraction");
}

/** A setup file or data folder moved aside by a put in place that did not end: deleted when the
    new one is in place, moved back when the kill came between the two renames of its swap. */
void removeLeftoverPrevious (const juce::File& entry, const Stopped& stopped)
{
    const auto original = originalOfPrevious (entry.getFileName());

    if (original.isEmpty())
        return;

    const auto place = entry.getSiblingFile (original);

    if (!place.exists() && !place.isSymbolicLink())
    {
        if (entry.moveFileTo (place))
            juce::Logger::writeToLog ("\tMoved " + entry.getFullPathName() + " back to " + place.getFullPathName() +
                                      ", left behind by an interrupted extraction");
        return;
    }

    if (deleteUnlessStopped (entry, stopped))
        logRemoved (entry, "an interrupted extraction");
}

/** The archive of a download that was under way when the open ended, with its mark; the archive
    being extracted (`inUse`) stays. */
void removeLeftoverDownload (const juce::File& mark, const juce::File& inUse)
{
    const auto archiveName = archiveOfMark (mark.getFileName());

    if (archiveName.isEmpty() || !mark.existsAsFile())
        return;

    const auto archive = mark.getSiblingFile (archiveName);

    if (archive == inUse)
        return;

    if (archive.existsAsFile() && !archive.isSymbolicLink() && archive.deleteFile())
        logRemoved (archive, "an interrupted open from the Cloud");

    mark.deleteFile();
}

juce::File freshSibling (const juce::File& folder, const juce::String& name)
{
    auto file = folder.getChildFile (name);

    if (file.isDirectory())
        file.deleteRecursively (false);
    else
        file.deleteFile();

    return file;
}

/** Moves the staged setup file and its data folder (an empty one when the archive held none: files
    of an older data folder of that name do not remain) into the place of the target's, both or
    neither. */
bool putInPlace (const juce::File& stagedSetup, const juce::File& target, const Stopped& stopped)
{
    const auto stagedData = SetupFileName::dataFolderOf (stagedSetup);
    const auto targetData = SetupFileName::dataFolderOf (target);
    const auto folder = target.getParentDirectory();

    if (!stagedData.isDirectory() && !stagedData.createDirectory())
        return false;

    Swap setupSwap{stagedSetup, target, freshSibling (folder, previousOf (target).getFileName())};
    Swap dataSwap{stagedData, targetData, freshSibling (folder, previousOf (targetData).getFileName())};

    if (!(setupSwap.run() && dataSwap.run()))
    {
        dataSwap.rollBack();
        setupSwap.rollBack();
        return false;
    }

    setupSwap.commit (stopped);
    dataSwap.commit (stopped);
    return true;
}

void deleteUploadArchive (const CloudStorageAccess& access)
{
    access.setupsFolder.getChildFile (Utils::uploadArchiveName).deleteFile();
}

/** What a failed transfer's end makes of the job: its stop, the floor, or the failure word. */
juce::String failureOf (const Stopped& stopped, HttpEnd end, const char* failure)
{
    if (isStopped (stopped) || end == HttpEnd::cancelled)
        return jobStopped;

    return end == HttpEnd::tooSlow ? tooSlow : failure;
}

Stopped stoppedBy (const CloudStorageAccess& access)
{
    return [cancel = access.cancel] { return cancel.requested(); };
}

/** The copy step of the open and the replace: download (or, for a kept differing local setup, the
    whole download an open refused over it kept), extract as the setup asName once it reads (the
    local setup of that name dealt with as `local` says), archive removed; kept, and marked as
    whole, when the local setup differs, for the open the user's answer may start. */
juce::String fetch (const CloudStorageAccess& access, const juce::String& cloudName, const juce::String& asName,
                    const ReadsAsSetup& readsAsSetup, const Status& status, LocalSetup local = LocalSetup::replace,
                    juce::String* keptAs = nullptr)
{
    const auto archive = Utils::downloadArchiveOf (access, cloudName);
    const auto stopped = stoppedBy (access);
    const auto kept = keptDownloadMarkOf (archive);
    const bool reuse = local == LocalSetup::keepDiffering && hasKeptDownload (archive);
    juce::String result;
    auto end = HttpEnd::noAnswer;

    // Marked while it is there: an open killed before its end leaves the archive to the next one.
    const auto mark = downloadMarkOf (archive);
    mark.create();
    kept.deleteFile();

    if (reuse)
        juce::Logger::writeToLog ("\tThe setup " + cloudName + " downloaded before is opened: not downloaded again");

    if (!reuse && !Utils::SetupDownload (access, cloudName, &end))
    {
        result = failureOf (stopped, end, downloadFailed);
    }
    else
    {
        status (t ("Extracting files..."));
        juce::String error;
        result =
            extractSetup (archive, access.setupsFolder, cloudName, asName, readsAsSetup, error, stopped, local, keptAs);

        if (result != success)
            juce::Logger::writeToLog ("The setup " + cloudName + " from the Cloud is not put in place: " + error);
    }

    // Marked as whole before the mark of the download under way goes: a kill in between leaves a
    // leftover either way.
    if (result == localDiffers && kept.create().wasOk())
    {
        mark.deleteFile();
        return result;
    }

    archive.deleteFile();
    mark.deleteFile();
    return result;
}

juce::String upload (const CloudStorageAccess& access, const juce::String& localSetupName, const Status& status)
{
    status (t ("Uploading setup file to Cloud..."));
    auto end = HttpEnd::noAnswer;
    const auto reply = Utils::SetupUpload (access, localSetupName, &end);
    status (t ("Finalizing..."));
    deleteUploadArchive (access);
    return reply == fileUploaded ? juce::String (uploaded) : failureOf (stoppedBy (access), end, "");
}

/** True when a setup file of that place holds other bytes than the staged one. */
bool differsFrom (const juce::File& local, const juce::File& staged)
{
    return local.existsAsFile() && !local.hasIdenticalContentTo (staged);
}

/** The local setup file and its data folder (when there is one) renamed to keptNameFor's name, both
    or neither: the name, or empty (with the reason in error). */
juce::String keepAside (const juce::File& local, juce::String& error)
{
    const auto folder = local.getParentDirectory();
    const auto name = keptNameFor (folder, SetupFileName::nameOf (local));
    const auto keptFile = folder.getChildFile (name + SetupFileName::extension);

    if (name.isEmpty() || !local.moveFileTo (keptFile))
    {
        error = "cannot keep the local setup " + local.getFileName() + " under another name";
        return {};
    }

    const auto data = SetupFileName::dataFolderOf (local);

    if (data.exists() && !data.moveFileTo (SetupFileName::dataFolderOf (keptFile)))
    {
        keptFile.moveFileTo (local);
        error = "cannot keep the data folder " + data.getFileName() + " under another name";
        return {};
    }

    juce::Logger::writeToLog ("The local setup " + local.getFullPathName() + " is kept as " +
                              keptFile.getFullPathName());
    return name;
}

/** Puts the kept local setup back where it was (the put in place after it failed). */
void bringBack (const juce::File& local, const juce::String& keptName)
{
    const auto keptFile = local.getSiblingFile (keptName + SetupFileName::extension);
    SetupFileName::dataFolderOf (keptFile).moveFileTo (SetupFileName::dataFolderOf (local));
    keptFile.moveFileTo (local);
}
} // namespace

namespace
{
/** Held by an extraction and by a removal of leftovers: one of them at a time changes the setups
    folder (a removal at the start may still run when an open from the Cloud begins). */
std::mutex setupsFolderChange;

void removeLeftoversUnlocked (const juce::File& setupsFolder, const Stopped& stopped, const juce::File& archiveInUse)
{
    for (const auto& entry :
         setupsFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
    {
        if (isStopped (stopped))
            return;

        if (entry.isSymbolicLink())
            continue;

        removeLeftoverStaging (entry, stopped);
        removeLeftoverPrevious (entry, stopped);
        removeLeftoverDownload (entry, archiveInUse);
    }
}
} // namespace

void removeLeftovers (const juce::File& setupsFolder, const Stopped& stopped)
{
    const std::lock_guard<std::mutex> changing (setupsFolderChange);
    removeLeftoversUnlocked (setupsFolder, stopped, {});
}

void dropKeptDownload (const juce::File& setupsFolder, const juce::String& cloudName)
{
    if (!CloudSetupList::isUsableCloudName (cloudName))
        return;

    const std::lock_guard<std::mutex> changing (setupsFolderChange);
    const auto archive = setupsFolder.getChildFile (cloudName + ".zip");
    const auto kept = keptDownloadMarkOf (archive);

    if (!kept.existsAsFile())
        return;

    if (!archive.isSymbolicLink())
        archive.deleteFile();

    kept.deleteFile();
}

juce::String extractSetup (const juce::File& archive, const juce::File& setupsFolder, const juce::String& name,
                           const juce::String& asName, const ReadsAsSetup& readsAsSetup, juce::String& error,
                           const Stopped& stopped, LocalSetup local, juce::String* keptAs)
{
    if (!CloudSetupList::isUsableCloudName (name) || !CloudSetupList::isUsableCloudName (asName))
    {
        error =
            "the setup name " + (CloudSetupList::isUsableCloudName (name) ? asName : name).quoted() + " is not usable";
        return unzipFailed;
    }

    const std::lock_guard<std::mutex> changing (setupsFolderChange);
    removeLeftoversUnlocked (setupsFolder, stopped, archive);
    const auto staging = freshSibling (setupsFolder, stagingPrefix + name + stagingSuffix);
    const auto staged = staging.getChildFile (name + SetupFileName::extension);
    const auto result = [&]
    {
        if (!SetupArchiveReader::extractFile (archive, staging, error, stopped))
            return isStopped (stopped) ? jobStopped : unzipFailed;

        if (!staged.existsAsFile() || staged.isSymbolicLink())
        {
            error = "the archive holds no " + staged.getFileName();
            return unzipFailed;
        }

        // Read where it is staged: a copy that does not read never costs the local setup.
        if (readsAsSetup == nullptr || !readsAsSetup (staged))
        {
            error = staged.getFileName() + " does not read as a setup";
            return readFailed;
        }

        // The last look before the put in place, which then runs whole.
        if (isStopped (stopped))
        {
            error = "the job was stopped";
            return jobStopped;
        }

        const auto target = setupsFolder.getChildFile (asName + SetupFileName::extension);
        juce::String kept;

        if (local != LocalSetup::replace && differsFrom (target, staged))
        {
            if (local == LocalSetup::refuseDiffering)
            {
                error = "the local " + target.getFileName() + " differs from the one in the Cloud";
                return localDiffers;
            }

            if ((kept = keepAside (target, error)).isEmpty())
                return unzipFailed;
        }

        if (!putInPlace (staged, target, stopped))
        {
            if (kept.isNotEmpty())
                bringBack (target, kept);

            error = "cannot put the setup in place in " + setupsFolder.getFullPathName();
            return unzipFailed;
        }

        if (keptAs != nullptr)
            *keptAs = kept;

        return success;
    }();

    staging.deleteRecursively (false);
    return result;
}

juce::String copyNameFor (const juce::File& setupsFolder, const juce::String& cloudName,
                          const juce::File& openSetupFile)
{
    const auto fileOf = [&] (const juce::String& name)
    { return setupsFolder.getChildFile (name + SetupFileName::extension); };

    // Any other local setup of that name is replaced, as the copy always did; the open one never.
    if (SetupFileName::dataFolderOf (fileOf (cloudName)) != SetupFileName::dataFolderOf (openSetupFile))
        return cloudName;

    return freeNameFor (setupsFolder, cloudName, t ("Cloud copy"), openSetupFile);
}

juce::String keptNameFor (const juce::File& setupsFolder, const juce::String& name)
{
    return freeNameFor (setupsFolder, name, t ("Local copy"));
}

juce::String freeNameFor (const juce::File& setupsFolder, const juce::String& name, const juce::String& label,
                          const juce::File& notThis)
{
    for (int n = 1; n <= maxCopyNumber; ++n)
    {
        const auto numbered = name + " (" + label + (n > 1 ? " " + juce::String (n) : juce::String()) + ")";
        const auto file = setupsFolder.getChildFile (numbered + SetupFileName::extension);

        if (!file.exists() && !file.isSymbolicLink() && !SetupFileName::dataFolderOf (file).exists() && file != notThis)
            return numbered;
    }

    return {};
}

juce::String open (const CloudStorageAccess& access, const juce::String& cloudName, const ReadsAsSetup& readsAsSetup,
                   const Status& status, LocalSetup local, juce::String& keptAs)
{
    keptAs.clear();
    status (t ("Getting ready to start..."));
    const auto archive = Utils::downloadArchiveOf (access, cloudName);

    if (local != LocalSetup::keepDiffering || !hasKeptDownload (archive))
    {
        keptDownloadMarkOf (archive).deleteFile();
        archive.deleteFile();
    }

    status (t ("Downloading ") + cloudName + SetupFileName::extension + t (" from Cloud..."));
    const auto result = fetch (access, cloudName, cloudName, readsAsSetup, status, local, &keptAs);

    if (result != success)
        juce::Logger::writeToLog ("In CloudOpenThread.run(), " + result);

    return result;
}

juce::String save (const CloudStorageAccess& access, const juce::String& localSetupName, const MakeArchive& makeArchive,
                   const Status& status)
{
    status (t ("Getting ready to start..."));
    deleteUploadArchive (access);
    status (t ("Compressing setup file..."));

    if (makeArchive == nullptr || !makeArchive (stoppedBy (access)))
    {
        deleteUploadArchive (access);
        return isStopped (stoppedBy (access)) ? juce::String (jobStopped) : juce::String();
    }

    return upload (access, localSetupName, status);
}

juce::String replace (const CloudStorageAccess& access, const juce::String& listedName, bool copyToLocal,
                      const OpenSetup& openSetup, const Status& status, ReplaceReport& report)
{
    report = {};

    // The archive of the open setup is made before anything is copied or deleted: a setup that
    // cannot be packed costs nothing in the cloud, and the upload carries the open setup as it is.
    status (t ("Compressing setup file..."));
    deleteUploadArchive (access);

    if (openSetup.makeArchive == nullptr || !openSetup.makeArchive (stoppedBy (access)))
    {
        deleteUploadArchive (access);
        return isStopped (stoppedBy (access)) ? juce::String (jobStopped) : juce::String();
    }

    if (copyToLocal)
    {
        status (t ("Copying ") + listedName + t (" from the Cloud..."));
        const auto cloudName = CloudSetupList::cloudNameOf (listedName, true);
        const auto asName = copyNameFor (access.setupsFolder, cloudName, openSetup.file);
        const auto copied = asName.isEmpty() ? juce::String (unzipFailed)
                                             : fetch (access, cloudName, asName, openSetup.readsAsSetup, status);

        if (copied != success)
        {
            deleteUploadArchive (access);
            return copied;
        }

        report.copiedAs = asName;
    }

    status (t ("Deleting old setup from Cloud..."));

    if (Utils::DeleteSetup (access, listedName) != setupDeleted)
    {
        deleteUploadArchive (access);
        return isStopped (stoppedBy (access)) ? juce::String (jobStopped) : juce::String();
    }

    // From here the listed setup is gone from the Cloud: a stop still ends the upload at once (the
    // completion says what the space holds then), as does a line below the floor.
    report.deleted = true;
    return upload (access, SetupFileName::nameOf (openSetup.file), status);
}
} // namespace CloudSetupJobs
