#include "cloud/CloudSetupJobs.h"

#include "setup/SetupArchiveReader.h"
#include "setup/SetupNames.h"

namespace CloudSetupJobs
{
namespace
{
constexpr int maxCopyNumber = 99; // copies of one cloud setup kept beside the open one

juce::String t (const char* text)
{
    return juce::translate (text);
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

    void commit() const
    {
        if (movedAside)
            backup.isDirectory() ? (void)backup.deleteRecursively (false) : (void)backup.deleteFile();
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

/** Removes the staging folders that extractions killed before their end left in the setups folder
    (each logged): no extraction runs beside this one, so every folder of that naming is a leftover.
    A symbolic link of that name is no folder of ours and stays. */
void removeLeftoverStaging (const juce::File& setupsFolder)
{
    for (const auto& entry :
         setupsFolder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no))
    {
        const auto name = entry.getFileName();

        if (entry.isSymbolicLink() ||
            !(isStagingName (name) || isStagingName (SetupArchiveReader::targetOfStagingName (name))))
            continue;

        if (entry.deleteRecursively (false))
            juce::Logger::writeToLog ("\tRemoved " + entry.getFullPathName() +
                                      ", left behind by an interrupted extraction");
    }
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
bool putInPlace (const juce::File& stagedSetup, const juce::File& target)
{
    const auto stagedData = SetupFileName::dataFolderOf (stagedSetup);
    const auto targetData = SetupFileName::dataFolderOf (target);
    const auto folder = target.getParentDirectory();

    if (!stagedData.isDirectory() && !stagedData.createDirectory())
        return false;

    Swap setupSwap{stagedSetup, target, freshSibling (folder, "." + target.getFileName() + ".previous")};
    Swap dataSwap{stagedData, targetData, freshSibling (folder, "." + targetData.getFileName() + ".previous")};

    if (!(setupSwap.run() && dataSwap.run()))
    {
        dataSwap.rollBack();
        setupSwap.rollBack();
        return false;
    }

    setupSwap.commit();
    dataSwap.commit();
    return true;
}

void deleteUploadArchive (const CloudStorageAccess& access)
{
    access.setupsFolder.getChildFile (Utils::uploadArchiveName).deleteFile();
}

/** The copy step of the open and the replace: download, extract as the setup asName once it
    reads, archive removed. */
juce::String fetch (const CloudStorageAccess& access, const juce::String& cloudName, const juce::String& asName,
                    const ReadsAsSetup& readsAsSetup, const Status& status)
{
    const auto archive = Utils::downloadArchiveOf (access, cloudName);
    juce::String result;

    if (!Utils::SetupDownload (access, cloudName))
    {
        result = downloadFailed;
    }
    else
    {
        status (t ("Extracting files..."));
        juce::String error;
        result = extractSetup (archive, access.setupsFolder, cloudName, asName, readsAsSetup, error);

        if (result != success)
            juce::Logger::writeToLog ("The setup " + cloudName + " from the Cloud is not put in place: " + error);
    }

    archive.deleteFile();
    return result;
}

juce::String upload (const CloudStorageAccess& access, const juce::String& localSetupName, const Status& status)
{
    status (t ("Uploading setup file to Cloud..."));
    const auto reply = Utils::SetupUpload (access, localSetupName);
    status (t ("Finalizing..."));
    deleteUploadArchive (access);
    return reply == fileUploaded ? uploaded : "";
}
} // namespace

juce::String extractSetup (const juce::File& archive, const juce::File& setupsFolder, const juce::String& name,
                           const juce::String& asName, const ReadsAsSetup& readsAsSetup, juce::String& error)
{
    if (!CloudSetupList::isUsableCloudName (name) || !CloudSetupList::isUsableCloudName (asName))
    {
        error =
            "the setup name " + (CloudSetupList::isUsableCloudName (name) ? asName : name).quoted() + " is not usable";
        return unzipFailed;
    }

    removeLeftoverStaging (setupsFolder);
    const auto staging = freshSibling (setupsFolder, stagingPrefix + name + stagingSuffix);
    const auto staged = staging.getChildFile (name + SetupFileName::extension);
    const auto result = [&]
    {
        if (!SetupArchiveReader::extractFile (archive, staging, error))
            return unzipFailed;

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

        if (!putInPlace (staged, setupsFolder.getChildFile (asName + SetupFileName::extension)))
        {
            error = "cannot put the setup in place in " + setupsFolder.getFullPathName();
            return unzipFailed;
        }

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

    for (int n = 1; n <= maxCopyNumber; ++n)
    {
        const auto name =
            cloudName + " (" + juce::translate ("Cloud copy") + (n > 1 ? " " + juce::String (n) : juce::String()) + ")";
        const auto file = fileOf (name);

        if (!file.exists() && !SetupFileName::dataFolderOf (file).exists() && file != openSetupFile)
            return name;
    }

    return {};
}

juce::String open (const CloudStorageAccess& access, const juce::String& cloudName, const ReadsAsSetup& readsAsSetup,
                   const Status& status)
{
    status (t ("Getting ready to start..."));
    Utils::downloadArchiveOf (access, cloudName).deleteFile();
    status (t ("Downloading ") + cloudName + SetupFileName::extension + t (" from Cloud..."));
    const auto result = fetch (access, cloudName, cloudName, readsAsSetup, status);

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

    if (!makeArchive())
    {
        deleteUploadArchive (access);
        return {};
    }

    return upload (access, localSetupName, status);
}

juce::String replace (const CloudStorageAccess& access, const juce::String& listedName, bool copyToLocal,
                      const OpenSetup& openSetup, const Status& status, juce::String& copiedAs)
{
    copiedAs.clear();

    // The archive of the open setup is made before anything is copied or deleted: a setup that
    // cannot be packed costs nothing in the cloud, and the upload carries the open setup as it is.
    status (t ("Compressing setup file..."));
    deleteUploadArchive (access);

    if (openSetup.makeArchive == nullptr || !openSetup.makeArchive())
    {
        deleteUploadArchive (access);
        return {};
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

        copiedAs = asName;
    }

    status (t ("Deleting old setup from Cloud..."));

    if (Utils::DeleteSetup (access, listedName) != setupDeleted)
    {
        deleteUploadArchive (access);
        return {};
    }

    return upload (access, SetupFileName::nameOf (openSetup.file), status);
}
} // namespace CloudSetupJobs
