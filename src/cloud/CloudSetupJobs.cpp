#include "cloud/CloudSetupJobs.h"

#include "setup/SetupArchiveReader.h"

namespace CloudSetupJobs
{
namespace
{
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

juce::File freshSibling (const juce::File& folder, const juce::String& name)
{
    auto file = folder.getChildFile (name);

    if (file.isDirectory())
        file.deleteRecursively (false);
    else
        file.deleteFile();

    return file;
}

void deleteUploadArchive (const CloudStorageAccess& access)
{
    access.setupsFolder.getChildFile (Utils::uploadArchiveName).deleteFile();
}

/** The copy step of the open and the replace: download, extract, archive removed. */
juce::String fetch (const CloudStorageAccess& access, const juce::String& cloudName, const Status& status)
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
        result = extractSetup (archive, access.setupsFolder, cloudName, error) ? success : unzipFailed;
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

bool extractSetup (const juce::File& archive, const juce::File& setupsFolder, const juce::String& name,
                   juce::String& error)
{
    if (!CloudSetupList::isUsableCloudName (name))
    {
        error = "the setup name " + name.quoted() + " is not usable";
        return false;
    }

    const auto staging = freshSibling (setupsFolder, ".cloud-" + name + ".unpacked");

    if (!SetupArchiveReader::extractFile (archive, staging, error))
        return false;

    const auto setupFileName = name + CloudSetupList::setupExtension;
    const auto dataFolderName = "_" + name;
    const auto newSetup = staging.getChildFile (setupFileName);
    const auto newData = staging.getChildFile (dataFolderName);
    bool ok = newSetup.existsAsFile() && !newSetup.isSymbolicLink();

    if (!ok)
        error = "the archive holds no " + setupFileName;

    Swap setupSwap{newSetup, setupsFolder.getChildFile (setupFileName),
                   freshSibling (setupsFolder, "." + setupFileName + ".previous")};
    Swap dataSwap{newData, setupsFolder.getChildFile (dataFolderName),
                  freshSibling (setupsFolder, "." + dataFolderName + ".previous")};

    // A data folder the archive does not hold takes the old one away all the same: files of an
    // older data folder of that name do not remain.
    if (ok && !newData.isDirectory())
        newData.createDirectory();

    if (ok && !(setupSwap.run() && dataSwap.run()))
    {
        error = "cannot put the setup in place in " + setupsFolder.getFullPathName();
        dataSwap.rollBack();
        setupSwap.rollBack();
        ok = false;
    }

    if (ok)
    {
        setupSwap.commit();
        dataSwap.commit();
    }

    staging.deleteRecursively (false);
    return ok;
}

juce::String open (const CloudStorageAccess& access, const juce::String& cloudName, const Status& status)
{
    status (t ("Getting ready to start..."));
    Utils::downloadArchiveOf (access, cloudName).deleteFile();
    status (t ("Downloading ") + cloudName + CloudSetupList::setupExtension + t (" from Cloud..."));
    const auto result = fetch (access, cloudName, status);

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
                      const juce::String& localSetupName, const MakeArchive& makeArchive, const Status& status)
{
    if (copyToLocal)
    {
        status (t ("Copying ") + listedName + t (" from the Cloud..."));
        const auto copied = fetch (access, CloudSetupList::cloudNameOf (listedName, true), status);

        if (copied != success)
            return copied;
    }

    // The archive is made before the cloud copy is deleted: a setup that cannot be packed costs
    // nothing in the cloud.
    status (t ("Compressing setup file..."));
    deleteUploadArchive (access);

    if (!makeArchive())
    {
        deleteUploadArchive (access);
        return {};
    }

    status (t ("Deleting old setup from Cloud..."));

    if (Utils::DeleteSetup (access, listedName) != setupDeleted)
    {
        deleteUploadArchive (access);
        return {};
    }

    return upload (access, localSetupName, status);
}
} // namespace CloudSetupJobs
