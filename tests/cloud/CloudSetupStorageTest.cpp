#include "cloud/CloudSetupStorage.h"
#include "cloud/CloudSetupJobs.h"
#include "setup/SetupFiles.h"
#include "support/TemporaryFolder.h"

#include "CloudServerFixture.h"

#include <algorithm>
#include <atomic>

using sim::CloudEndpoint;
using sim::CloudFault;

TEST (CloudSetupListTest, SplitsAtAsterisksAndKeepsTheFirstThreeUsableNames)
{
    struct Case
    {
        const char* reply;
        juce::StringArray entries;
    };

    const Case cases[] = {
        {"", {}},
        {"***", {}},
        {"NoSetupFound", {}},
        {"A.TYR***", {}},
        {"a.tyr***b.tyr***c.tyr***d.tyr***e.tyr***", {"a.tyr", "b.tyr", "c.tyr"}},
        {"a.tyr*b.tyr**c.tyr", {"a.tyr", "b.tyr", "c.tyr"}},
        {"../evil.tyr***a&user_id=2.tyr***ok.tyr", {"ok.tyr"}},
        {".tyr***x/y.tyr***x\\y.tyr***c:.tyr***tab\t.tyr***  ***Studio A.tyr", {"Studio A.tyr"}},
        {"notes.txt***b.tyr", {"b.tyr"}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (CloudSetupList::parse (c.reply), c.entries) << c.reply;

    EXPECT_EQ (CloudSetupList::cloudNameOf ("a.tyr.tyr", false), "a");
    EXPECT_EQ (CloudSetupList::cloudNameOf ("a.TYR", false), "a.TYR");
    EXPECT_EQ (CloudSetupList::cloudNameOf ("a.TYR", true), "a");
}

/** A setups folder with an open setup "Studio" (file and data folder), the stand-in with a user
    "17" logged in, and the jobs' status texts. Setup files are real setups told apart by their
    "Setup_Name"; the jobs read them with the program's setup reader. */
class CloudSetupStorageTest : public CloudServerFixture
{
protected:
    void SetUp() override
    {
        CloudServerFixture::SetUp();
        auto scenario = defaultScenario();
        scenario.setupsByUserId.clear();
        server.setScenario (scenario);
        folder.getFile().createDirectory();
        setups = folder.getFile().getChildFile ("Setup Files");
        setups.createDirectory();
        writeSetup ("Studio", "studio setup", "calibration");
        access.http = &http;
        access.backupRoot = server.getUrls().backupRoot;
        access.userId = "17";
        access.loginId = "L-100";
        access.setupsFolder = setups;
        access.listTimeoutMs = access.spaceTimeoutMs = access.transferTimeoutMs = access.deleteTimeoutMs =
            shortTimeoutMs;
    }

    /** A complete setup file whose "Setup_Name" is the tag. */
    static juce::String setupText (const juce::String& tag)
    {
        const auto golden = juce::File (ORV_TEST_DATA_DIR).getChildFile ("setup/golden.tyr").loadFileAsString();
        return golden.replace ("Setup_Name: Studio A", "Setup_Name: " + tag);
    }

    /** The tag of the setup file there ("" when it is none of ours). */
    static juce::String tagOf (const juce::File& setupFile)
    {
        return setupFile.loadFileAsString()
            .fromFirstOccurrenceOf ("Setup_Name: ", false, false)
            .upToFirstOccurrenceOf ("\r", false, false);
    }

    void writeSetup (const juce::String& name, const juce::String& tag, const juce::String& data)
    {
        setups.getChildFile (name + ".tyr").replaceWithText (setupText (tag));
        setups.getChildFile ("_" + name + "/Group_1/cal.txt").create();
        setups.getChildFile ("_" + name + "/Group_1/cal.txt").replaceWithText (data);
    }

    /** The archive of the open setup, as the controller makes it: setup file, data folder, log. */
    bool makeArchive (const juce::String& name = "Studio")
    {
        ++archivesMade;
        juce::ZipFile::Builder builder;
        builder.addFile (setups.getChildFile (name + ".tyr"), 0, name + ".tyr");
        builder.addFile (setups.getChildFile ("_" + name + "/Group_1/cal.txt"), 0, "_" + name + "/Group_1/cal.txt");
        juce::MemoryOutputStream log;
        log << "log";
        builder.addEntry (new juce::MemoryInputStream (log.getMemoryBlock(), true), 0, "orv4.log",
                          juce::Time::getCurrentTime());
        juce::FileOutputStream out (setups.getChildFile ("setup.zip"));
        return !out.failedToOpen() && builder.writeToStream (out, nullptr);
    }

    /** The setups folder's "setup.zip", taken out of it. */
    std::string storedArchive()
    {
        const auto zip = setups.getChildFile ("setup.zip");
        juce::MemoryBlock bytes;
        zip.loadFileAsData (bytes);
        zip.deleteFile();
        return {static_cast<const char*> (bytes.getData()), bytes.getSize()};
    }

    /** An archive of "Studio" holding this setup text and one calibration file. */
    static std::string archiveOf (const juce::String& setupText, const juce::String& calibration)
    {
        juce::ZipFile::Builder builder;

        for (const auto& [name, text] :
             {std::pair<juce::String, juce::String> ("Studio.tyr", setupText),
              std::pair<juce::String, juce::String> ("_Studio/Group_1/cal.txt", calibration)})
        {
            // The text's own bytes: never an empty block, whose copy passes a null pointer on.
            builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0, name,
                              juce::Time::getCurrentTime());
        }

        juce::MemoryOutputStream zip;
        builder.writeToStream (zip, nullptr);
        return {static_cast<const char*> (zip.getData()), zip.getDataSize()};
    }

    /** The archive's entries taken into a folder of their own. */
    juce::File unpacked (const std::string& archive)
    {
        const auto target = folder.getFile().getChildFile ("unpacked" + juce::String (++unpackings));
        juce::MemoryInputStream in (archive.data(), archive.size(), false);
        juce::ZipFile zip (in);
        EXPECT_TRUE (zip.uncompressTo (target).wasOk());
        return target;
    }

    CloudSetupJobs::MakeArchive archiver()
    {
        return [this] (const CloudSetupJobs::Stopped&) { return makeArchive(); };
    }

    /** The open setup "Studio" as the replace sees it. */
    CloudSetupJobs::OpenSetup openStudio (CloudSetupJobs::MakeArchive makeArchive = {})
    {
        return {setups.getChildFile ("Studio.tyr"), makeArchive != nullptr ? std::move (makeArchive) : archiver(),
                SetupFiles::readsAsSetup};
    }

    juce::String replaceBy (const juce::String& listedName, bool copy, const CloudSetupJobs::OpenSetup& open)
    {
        CloudSetupJobs::ReplaceReport report;
        const auto result = CloudSetupJobs::replace (access, listedName, copy, open, recorder(), report);
        copiedAs = report.copiedAs;
        deleted = report.deleted;
        return result;
    }

    /** Open from Cloud of "Studio", a differing local setup of that name dealt with as asked. */
    juce::String openFromCloud (CloudSetupJobs::LocalSetup local = CloudSetupJobs::LocalSetup::refuseDiffering)
    {
        return CloudSetupJobs::open (access, "Studio", SetupFiles::readsAsSetup, recorder(), local, keptAs);
    }

    CloudSetupJobs::Status recorder()
    {
        return [this] (const juce::String& text) { statuses.add (text); };
    }

    juce::StringArray scripts() const
    {
        juce::StringArray names;

        for (const auto& request : server.getRequestLog())
            names.add (request.path.fromLastOccurrenceOf ("/", false, false));

        return names;
    }

    TemporaryFolder folder;
    juce::File setups;
    CloudStorageAccess access;
    juce::StringArray statuses;
    juce::String copiedAs, keptAs;
    bool deleted = false;
    int archivesMade = 0;
    int unpackings = 0;
};

TEST_F (CloudSetupStorageTest, SaveListOpenRoundTripRestoresTheSetupAndItsDataFolder)
{
    EXPECT_EQ (Utils::CheckUserSpace (access, "Studio"), "NotFull");
    EXPECT_EQ (CloudSetupJobs::save (access, "Studio", archiver(), recorder()), "success");
    EXPECT_FALSE (setups.getChildFile ("setup.zip").exists());
    EXPECT_EQ (statuses, juce::StringArray ("Getting ready to start...", "Compressing setup file...",
                                            "Uploading setup file to Cloud...", "Finalizing..."));

    const auto upload = server.getRequestLog().back();
    EXPECT_EQ (upload.method, "POST");
    EXPECT_EQ (upload.field ("setup_name"), "Studio");
    EXPECT_EQ (upload.field ("user_id"), "17");
    ASSERT_EQ (upload.files.size(), 1u);
    EXPECT_EQ (upload.files[0].field, "file");
    EXPECT_EQ (upload.files[0].fileName, "setup.zip");
    EXPECT_EQ (upload.files[0].contentType, "application/zip");

    const auto entries = CloudSetupList::parse (Utils::ListCloudSetups (access));
    ASSERT_TRUE (entries.contains ("Studio.tyr"));

    // The local copy changes after the save: opening from the cloud refuses to replace it unseen,
    // and changes nothing on disk.
    writeSetup ("Studio", "changed", "changed");
    setups.getChildFile ("_Studio/stale.txt").replaceWithText ("stale");
    const auto visibleEntries = [this]
    { return setups.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles); };
    statuses.clear();
    EXPECT_EQ (openFromCloud(), "LocalDiffers");
    EXPECT_TRUE (keptAs.isEmpty());
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "changed");
    EXPECT_EQ (setups.getChildFile ("_Studio/Group_1/cal.txt").loadFileAsString(), "changed");
    EXPECT_TRUE (setups.getChildFile ("_Studio/stale.txt").existsAsFile());
    EXPECT_EQ (setups.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4)
        << "nothing else, hidden or not, but the download kept for the question";
    EXPECT_TRUE (setups.getChildFile (".cloud-Studio.downloaded").existsAsFile());
    EXPECT_EQ (statuses[1], "Downloading Studio.tyr from Cloud...");

    // Kept: the local setup and its data folder go under another name, the saved one comes back
    // whole, old files gone from its data folder.
    EXPECT_EQ (openFromCloud (CloudSetupJobs::LocalSetup::keepDiffering), "Success");
    EXPECT_EQ (keptAs, "Studio (Local copy)");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "studio setup");
    EXPECT_EQ (setups.getChildFile ("_Studio/Group_1/cal.txt").loadFileAsString(), "calibration");
    EXPECT_FALSE (setups.getChildFile ("_Studio/stale.txt").exists());
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio (Local copy).tyr")), "changed");
    EXPECT_EQ (setups.getChildFile ("_Studio (Local copy)/Group_1/cal.txt").loadFileAsString(), "changed");
    EXPECT_TRUE (setups.getChildFile ("_Studio (Local copy)/stale.txt").existsAsFile());
    EXPECT_FALSE (setups.getChildFile ("orv4.log").exists()) << "the log is not taken";
    EXPECT_FALSE (setups.getChildFile ("Studio.zip").exists());
    EXPECT_FALSE (setups.getChildFile (".cloud-Studio.downloaded").exists());
    EXPECT_EQ (visibleEntries(), 4);

    // The same bytes are replaced without a question.
    setups.getChildFile ("_Studio/Group_1/cal.txt").replaceWithText ("calibration changed here");
    EXPECT_EQ (openFromCloud(), "Success");
    EXPECT_TRUE (keptAs.isEmpty());
    EXPECT_EQ (setups.getChildFile ("_Studio/Group_1/cal.txt").loadFileAsString(), "calibration");
    EXPECT_EQ (visibleEntries(), 4);

    // A second differing setup kept takes the next free name; the first stays.
    writeSetup ("Studio", "changed again", "changed again");
    EXPECT_EQ (openFromCloud (CloudSetupJobs::LocalSetup::keepDiffering), "Success");
    EXPECT_EQ (keptAs, "Studio (Local copy 2)");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio (Local copy 2).tyr")), "changed again");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio (Local copy).tyr")), "changed");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "studio setup");
    EXPECT_EQ (visibleEntries(), 6);
}

// The open that "Keep and Open" starts after an open met a differing local setup opens the download
// that open kept, as it was when the user was asked: the setup is downloaded once. A no drops the
// kept download; one never answered goes with the next open's leftovers.
TEST_F (CloudSetupStorageTest, KeepAndOpenOpensTheDownloadTheAskingOpenKept)
{
    server.storeSetup ("17", "Studio.tyr", archiveOf (setupText ("asked about"), "cloud calibration"));
    const auto downloads = [this]
    {
        const auto names = scripts();
        return std::count (names.begin(), names.end(), juce::String (Utils::setupDownloadScript));
    };
    const auto keptDownload = [this] {
        return setups.getChildFile ("Studio.zip").exists() || setups.getChildFile (".cloud-Studio.downloaded").exists();
    };
    writeSetup ("Studio", "local", "local calibration");

    EXPECT_EQ (openFromCloud(), "LocalDiffers");
    EXPECT_EQ (downloads(), 1);
    server.storeSetup ("17", "Studio.tyr", archiveOf (setupText ("changed since"), "changed calibration"));

    EXPECT_EQ (openFromCloud (CloudSetupJobs::LocalSetup::keepDiffering), "Success");
    EXPECT_EQ (downloads(), 1) << "the setup was downloaded a second time";
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "asked about");
    EXPECT_EQ (setups.getChildFile ("_Studio/Group_1/cal.txt").loadFileAsString(), "cloud calibration");
    EXPECT_EQ (keptAs, "Studio (Local copy)");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio (Local copy).tyr")), "local");
    EXPECT_FALSE (keptDownload());

    // The user's no: nothing of the download remains, nothing else changes.
    writeSetup ("Studio", "local again", "local calibration");
    EXPECT_EQ (openFromCloud(), "LocalDiffers");
    EXPECT_EQ (downloads(), 2);
    EXPECT_TRUE (keptDownload());
    CloudSetupJobs::dropKeptDownload (setups, "Studio");
    EXPECT_FALSE (keptDownload());
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "local again");

    // Without a kept download the open downloads; one never answered is a leftover of the next open.
    EXPECT_EQ (openFromCloud (CloudSetupJobs::LocalSetup::keepDiffering), "Success");
    EXPECT_EQ (downloads(), 3);
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "changed since");
    writeSetup ("Studio", "local once more", "local calibration");
    EXPECT_EQ (openFromCloud(), "LocalDiffers");
    CloudSetupJobs::removeLeftovers (setups);
    EXPECT_FALSE (keptDownload());
}

// The box's Cancel while the archive of the open setup is made: the archive is given the job's stop,
// and a save or replace it gave up ends as "Stopped" with nothing sent and no "setup.zip" left.
TEST_F (CloudSetupStorageTest, ACancelDuringTheArchiveStepEndsTheSaveAndTheReplaceWithNothingSent)
{
    server.storeSetup ("17", "Studio.tyr", archiveOf (setupText ("in the cloud"), "cloud calibration"));
    std::atomic<bool> cancel{false};
    access.cancel = JobStop (cancel);
    int archives = 0;
    const CloudSetupJobs::MakeArchive cancelledWhileWritten = [&] (const CloudSetupJobs::Stopped& stopped)
    {
        ++archives;
        setups.getChildFile ("setup.zip").replaceWithText ("the first files");
        cancel = true; // the user's Cancel, while the archive is written
        return !stopped();
    };

    const auto requestsBefore = server.getRequestLog().size();
    EXPECT_EQ (CloudSetupJobs::save (access, "Studio", cancelledWhileWritten, recorder()), "Stopped");
    cancel = false;
    EXPECT_EQ (replaceBy ("Studio.tyr", true, openStudio (cancelledWhileWritten)), "Stopped");

    EXPECT_EQ (archives, 2);
    EXPECT_EQ (server.getRequestLog().size(), requestsBefore) << "something was sent after the Cancel";
    EXPECT_FALSE (setups.getChildFile ("setup.zip").exists());
    EXPECT_FALSE (deleted);
    ASSERT_EQ (server.getStoredSetups ("17").size(), 1u);
    EXPECT_EQ (server.getStoredSetups ("17")[0].first, "Studio.tyr");
}

TEST_F (CloudSetupStorageTest, FailedDownloadsAndBadArchivesLeaveTheLocalSetupAsItWas)
{
    server.storeSetup ("17", "Studio.tyr", "");

    struct Case
    {
        const char* what;
        CloudFault fault;
        const char* result;
    };

    const Case cases[] = {
        {"no archive", CloudFault::notFound, "DownloadFailed"},
        {"500", CloudFault::status500, "DownloadFailed"},
        {"close after headers", CloudFault::closeAfterHeaders, "DownloadFailed"},
        {"bad zip", CloudFault::badZip, "UnzipFailed"},
        {"zip with parent entries", CloudFault::zipWithParentEntries, "UnzipFailed"},
        {"garbled", CloudFault::garbledBody, "UnzipFailed"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto logged = logs.count (juce::String ("In CloudOpenThread.run(), ") + c.result);
        server.injectFault (CloudEndpoint::setupDownload, c.fault);
        EXPECT_EQ (openFromCloud(), c.result);
        EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "studio setup");
        EXPECT_EQ (setups.getChildFile ("_Studio/Group_1/cal.txt").loadFileAsString(), "calibration");
        EXPECT_EQ (setups.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "nothing else remains";
        EXPECT_FALSE (folder.getFile().getChildFile ("Studio.tyr").exists()) << "nothing written outside";
        EXPECT_FALSE (folder.getFile().getChildFile ("evil.txt").exists());
        EXPECT_EQ (logs.count (juce::String ("In CloudOpenThread.run(), ") + c.result), logged + 1);
    }

    server.stop();
    EXPECT_EQ (openFromCloud(), "DownloadFailed");
    EXPECT_GE (logs.count ("setupDownload.php failed!"), 1);
    EXPECT_EQ (logs.count ("L-100"), 0) << "no parameter in the log";
}

TEST_F (CloudSetupStorageTest, ReplaceDeletesFirstWithoutCopyAndNothingWhenTheCopyFails)
{
    for (const auto* name : {"a.tyr", "b.tyr", "c.tyr"})
        server.storeSetup ("17", name, "");

    EXPECT_EQ (Utils::CheckUserSpace (access, "Studio"), "Full");
    server.clearRequestLog();

    EXPECT_EQ (replaceBy ("b.tyr", false, openStudio()), "success");
    EXPECT_TRUE (deleted);
    EXPECT_EQ (scripts(), juce::StringArray ("deletesetup.php", "setupUpload.php"));
    EXPECT_EQ (server.getRequestLog()[0].field ("setup_name"), "b");
    EXPECT_FALSE (setups.getChildFile ("setup.zip").exists());
    EXPECT_EQ (statuses, juce::StringArray ("Compressing setup file...", "Deleting old setup from Cloud...",
                                            "Uploading setup file to Cloud...", "Finalizing..."));

    server.clearRequestLog();
    server.injectFault (CloudEndpoint::setupDownload, CloudFault::notFound);
    EXPECT_EQ (replaceBy ("a.tyr", true, openStudio()), "DownloadFailed");
    EXPECT_EQ (scripts(), juce::StringArray ("setupDownload.php")) << "no delete after a failed copy";

    // A setup that cannot be packed deletes nothing in the cloud.
    server.clearRequestLog();
    EXPECT_EQ (replaceBy ("a.tyr", false, openStudio ([] (const CloudSetupJobs::Stopped&) { return false; })), "");
    EXPECT_TRUE (scripts().isEmpty());

    // A delete the service did not do uploads nothing.
    for (const auto* reply : {"", "SetupDeleted\n", "Error"})
    {
        server.scriptReply (CloudEndpoint::setupDelete, 200, reply);
        server.clearRequestLog();
        EXPECT_EQ (replaceBy ("a.tyr", false, openStudio()), "") << reply;
        EXPECT_FALSE (deleted);
        EXPECT_EQ (scripts(), juce::StringArray ("deletesetup.php"));
        EXPECT_FALSE (setups.getChildFile ("setup.zip").exists());
    }
}

TEST_F (CloudSetupStorageTest, TheCopyStepBringsTheCloudSetupIntoTheSetupsFolder)
{
    ASSERT_TRUE (makeArchive());
    const auto archive = storedArchive();
    server.storeSetup ("17", "Studio.TYR", archive);
    server.storeSetup ("17", "Mix.tyr", archive);

    // An archive without the setup file of its cloud name is refused; nothing is deleted.
    server.clearRequestLog();
    EXPECT_EQ (replaceBy ("Mix.tyr", true, openStudio()), "UnzipFailed");
    EXPECT_FALSE (setups.getChildFile ("Mix.tyr").exists());
    EXPECT_EQ (scripts(), juce::StringArray ("setupDownload.php"));

    // With another setup open, the copy takes the cloud name without ".tyr" in any case and
    // replaces the local files of that name; the delete removes ".tyr" only in lower case, so the
    // service finds nothing to delete, nothing is uploaded, and the copy stays.
    writeSetup ("Studio", "changed", "changed");
    writeSetup ("Other", "other setup", "other");
    const CloudSetupJobs::OpenSetup other{setups.getChildFile ("Other.tyr"),
                                          [this] (const CloudSetupJobs::Stopped&) { return makeArchive ("Other"); },
                                          SetupFiles::readsAsSetup};
    EXPECT_EQ (replaceBy ("Studio.TYR", true, other), "");
    EXPECT_EQ (server.getRequestLog().back().field ("setup_name"), "Studio.TYR");
    EXPECT_TRUE (statuses.contains ("Copying Studio.TYR from the Cloud..."));
    EXPECT_EQ (copiedAs, "Studio");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "studio setup");
    EXPECT_EQ (setups.getChildFile ("_Studio/Group_1/cal.txt").loadFileAsString(), "calibration");
}

// Replace with the copy on the open setup's own name: the archive of the open setup is made before
// anything is copied, the copy from the Cloud is kept beside it under a name that says so, and the
// open setup's file and data folder stay as they were, so the newer setup is what goes up.
TEST_F (CloudSetupStorageTest, ACopyOnTheOpenSetupsOwnNameIsKeptBesideItAndTheOpenSetupIsUploaded)
{
    writeSetup ("Studio", "older in the cloud", "older calibration");
    ASSERT_TRUE (makeArchive());
    server.storeSetup ("17", "Studio.tyr", storedArchive());
    writeSetup ("Studio", "newer here", "newer calibration");
    server.clearRequestLog();

    EXPECT_EQ (replaceBy ("Studio.tyr", true, openStudio()), "success");

    EXPECT_EQ (statuses[0], "Compressing setup file...") << "the open setup is packed first";
    EXPECT_EQ (statuses[1], "Copying Studio.tyr from the Cloud...");
    EXPECT_EQ (scripts(), juce::StringArray ("setupDownload.php", "deletesetup.php", "setupUpload.php"));
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "newer here");
    EXPECT_EQ (setups.getChildFile ("_Studio/Group_1/cal.txt").loadFileAsString(), "newer calibration");

    EXPECT_EQ (copiedAs, "Studio (Cloud copy)");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio (Cloud copy).tyr")), "older in the cloud");
    EXPECT_EQ (setups.getChildFile ("_Studio (Cloud copy)/Group_1/cal.txt").loadFileAsString(), "older calibration");

    const auto stored = server.getStoredSetups ("17");
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].first, "Studio.tyr");
    EXPECT_EQ (tagOf (unpacked (stored[0].second).getChildFile ("Studio.tyr")), "newer here") << "the newer setup";

    // A second copy of the same name takes the next free name.
    EXPECT_EQ (replaceBy ("Studio.tyr", true, openStudio()), "success");
    EXPECT_EQ (copiedAs, "Studio (Cloud copy 2)");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio (Cloud copy 2).tyr")), "newer here");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio (Cloud copy).tyr")), "older in the cloud");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "newer here");
}

// The downloaded copy is read where it is staged: one that does not read as a setup fails the open
// and leaves the local setup of that name, file and data folder, as it was.
TEST_F (CloudSetupStorageTest, AnUnreadableDownloadedSetupLeavesTheLocalSetupAsItWas)
{
    struct Case
    {
        const char* what;
        juce::String text;
    };

    const auto header = setupText ("cut").upToFirstOccurrenceOf ("Header_End", false, false);
    const Case cases[] = {{"empty", ""}, {"not a setup", "cloud studio"}, {"header only", header}};
    const auto localBytes = setups.getChildFile ("Studio.tyr").loadFileAsString();
    writeSetup ("Other", "other setup", "other");
    const CloudSetupJobs::OpenSetup other{setups.getChildFile ("Other.tyr"),
                                          [this] (const CloudSetupJobs::Stopped&) { return makeArchive ("Other"); },
                                          SetupFiles::readsAsSetup};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        server.storeSetup ("17", "Studio.tyr", archiveOf (c.text, "cloud calibration"));
        const auto logged = logs.count ("In CloudOpenThread.run(), ReadFailed");

        EXPECT_EQ (openFromCloud(), "ReadFailed");
        EXPECT_EQ (setups.getChildFile ("Studio.tyr").loadFileAsString(), localBytes);
        EXPECT_EQ (setups.getChildFile ("_Studio/Group_1/cal.txt").loadFileAsString(), "calibration");
        EXPECT_EQ (setups.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4) << "nothing else remains";
        EXPECT_EQ (logs.count ("In CloudOpenThread.run(), ReadFailed"), logged + 1);

        // Nor does the copy of a replace take the place of a local setup with it; nothing is deleted.
        server.clearRequestLog();
        EXPECT_EQ (replaceBy ("Studio.tyr", true, other), "ReadFailed");
        EXPECT_EQ (setups.getChildFile ("Studio.tyr").loadFileAsString(), localBytes);
        EXPECT_EQ (setups.getChildFile ("_Studio/Group_1/cal.txt").loadFileAsString(), "calibration");
        EXPECT_EQ (scripts(), juce::StringArray ("setupDownload.php"));
        EXPECT_EQ (setups.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
    }

    // The same archive holding a complete setup is put in place.
    server.storeSetup ("17", "Studio.tyr", archiveOf (setupText ("from the cloud"), "cloud calibration"));
    EXPECT_EQ (openFromCloud (CloudSetupJobs::LocalSetup::keepDiffering), "Success");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "from the cloud");
    EXPECT_EQ (setups.getChildFile ("_Studio/Group_1/cal.txt").loadFileAsString(), "cloud calibration");
}

// Open from Cloud killed while it unpacks leaves its staging folders behind, hidden and as large
// as the setup's data: the next extraction removes every one of the program's naming, whatever
// setup it was for, and nothing else (a link of that name leads elsewhere and stays).
TEST_F (CloudSetupStorageTest, TheNextExtractionRemovesWhatAnInterruptedOneLeft)
{
    server.storeSetup ("17", "Studio.tyr", archiveOf (setupText ("from the cloud"), "cloud calibration"));
    const juce::StringArray leftovers ("..cloud-Studio.unpacked.unzip-1a2b3c4d", "..cloud-Other.unpacked.unzip-ff",
                                       ".cloud-Other.unpacked");
    const juce::StringArray others (".cloud-notes", "..cloud-Studio.unpacked.unzip-xyz", "..other.unzip-12", "_Other",
                                    ".config");

    for (const auto& name : leftovers)
        ASSERT_TRUE (setups.getChildFile (name + "/_Studio/Group_1/cal.txt").create().wasOk()) << name;

    for (const auto& name : others)
        ASSERT_TRUE (setups.getChildFile (name + "/kept.txt").create().wasOk()) << name;

    const auto elsewhere = folder.getFile().getChildFile ("elsewhere/kept.txt");
    ASSERT_TRUE (elsewhere.create().wasOk());
    const auto link = setups.getChildFile ("..cloud-Link.unpacked.unzip-12");
    ASSERT_TRUE (elsewhere.getParentDirectory().createSymbolicLink (link, true));

    EXPECT_EQ (openFromCloud (CloudSetupJobs::LocalSetup::keepDiffering), "Success");
    EXPECT_EQ (tagOf (setups.getChildFile ("Studio.tyr")), "from the cloud");

    for (const auto& name : leftovers)
    {
        EXPECT_FALSE (setups.getChildFile (name).exists()) << name;
        EXPECT_EQ (logs.count ("\tRemoved " + setups.getChildFile (name).getFullPathName() +
                               ", left behind by an interrupted extraction"),
                   1)
            << name;
    }

    for (const auto& name : others)
        EXPECT_TRUE (setups.getChildFile (name + "/kept.txt").existsAsFile()) << name;

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (elsewhere.existsAsFile());
}

TEST_F (CloudSetupStorageTest, RepliesOfTheSpaceCheckAndValuesArriveWhole)
{
    for (const auto* reply : {"", "Full", "NotFull", "other"})
    {
        server.scriptReply (CloudEndpoint::spaceCheck, 200, reply);
        EXPECT_EQ (Utils::CheckUserSpace (access, juce::CharPointer_UTF8 ("a&b#c%d\xc3\xa9")), reply);
        EXPECT_EQ (server.getRequestLog().back().field ("setup_name"), juce::CharPointer_UTF8 ("a&b#c%d\xc3\xa9"));
    }

    server.injectFault (CloudEndpoint::spaceCheck, CloudFault::noAnswer);
    EXPECT_EQ (Utils::CheckUserSpace (access, "Studio"), "");
    server.injectFault (CloudEndpoint::setupList, CloudFault::hugeReply);
    EXPECT_EQ (Utils::ListCloudSetups (access), "");
    EXPECT_FALSE (Utils::SetupDownload (access, "../evil"));
}

namespace
{
/** The files under a folder, as paths relative to it, sorted. */
juce::StringArray filesUnder (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        paths.add (file.getRelativePathFrom (folder));

    paths.sort (false);
    return paths;
}
} // namespace

// A quit during Open from Cloud stops its extraction between two files, whenever it comes: the
// setup of that name is then the old one whole (its file and every file of its data folder) or
// the new one whole, never a mix; a stop before the put in place leaves the old one ("Stopped").
// What a stop leaves (the old data folder moved aside, half deleted) goes at the next removal.
TEST_F (CloudSetupStorageTest, AStopDuringTheExtractionLeavesTheOldSetupOrTheNewOneWhole)
{
    constexpr int dataFiles = 20;
    const auto setupFile = setups.getChildFile ("Studio.tyr");
    const auto data = setups.getChildFile ("_Studio");

    const auto writeOld = [&]
    {
        setupFile.replaceWithText (setupText ("old"));
        data.deleteRecursively();

        for (int n = 0; n < dataFiles; ++n)
        {
            const auto file = data.getChildFile ("Group_1/old-" + juce::String (n) + ".txt");
            file.create(); // with its folders
            file.replaceWithText ("old");
        }
    };
    writeOld();
    const auto oldFiles = filesUnder (data);
    ASSERT_EQ (oldFiles.size(), dataFiles);

    const auto archive = folder.getFile().getChildFile ("Studio.zip");
    {
        juce::ZipFile::Builder builder;
        const auto add = [&builder] (const juce::String& name, const juce::String& text)
        {
            builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0, name,
                              juce::Time::getCurrentTime());
        };
        add ("Studio.tyr", setupText ("new"));

        for (int n = 0; n < dataFiles; ++n)
            add ("_Studio/Group_2/new-" + juce::String (n) + ".txt", "new");

        juce::FileOutputStream out (archive);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    const auto extract = [&] (const CloudSetupJobs::Stopped& stopped)
    {
        juce::String error;
        return CloudSetupJobs::extractSetup (archive, setups, "Studio", "Studio", SetupFiles::readsAsSetup, error,
                                             stopped);
    };

    // How often a whole extraction looks at its stop: before every entry and every file it deletes.
    int looks = 0;
    ASSERT_EQ (extract ([&looks] { return ++looks < 0; }), "Success");
    const auto newFiles = filesUnder (data);
    ASSERT_EQ (newFiles.size(), dataFiles);
    ASSERT_GT (looks, 2 * dataFiles);

    int keptOld = 0, tookNew = 0;

    for (int stopAt = 0; stopAt <= looks; ++stopAt)
    {
        SCOPED_TRACE ("stopped at look " + juce::String (stopAt));
        writeOld();
        int seen = 0;
        const auto result = extract ([&seen, stopAt] { return ++seen > stopAt; });
        const auto tag = tagOf (setupFile);

        if (tag == "old")
        {
            ++keptOld;
            EXPECT_EQ (result, "Stopped");
            EXPECT_EQ (filesUnder (data), oldFiles) << "the old data folder is not whole";
        }
        else
        {
            ++tookNew;
            EXPECT_EQ (tag, "new");
            EXPECT_EQ (result, "Success");
            EXPECT_EQ (filesUnder (data), newFiles) << "the new data folder is not whole";
        }

        // Nothing of the stopped extraction stays past the next removal.
        CloudSetupJobs::removeLeftovers (setups);
        juce::StringArray entries;

        for (const auto& entry : setups.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            entries.add (entry.getFileName());

        entries.sort (false);
        EXPECT_EQ (entries, juce::StringArray ("Studio.tyr", "_Studio"));
    }

    EXPECT_GT (keptOld, dataFiles) << "a stop during the unpacking did not end it";
    EXPECT_GT (tookNew, 0);
}

// Killed during an open, the program left the downloaded archive (marked as under way) and what the
// put in place had moved aside: the next open removes them, each logged, moves back a data folder
// whose new one never came in, and leaves everything else (an archive of the user's own, a link).
TEST_F (CloudSetupStorageTest, TheNextOpenRemovesTheArchiveAndWhatAKilledPutInPlaceMovedAside)
{
    server.storeSetup ("17", "Studio.tyr", archiveOf (setupText ("from the cloud"), "cloud calibration"));
    const auto at = [this] (const juce::String& name) { return setups.getChildFile (name); };
    ASSERT_TRUE (at ("Other.zip").replaceWithText ("a downloaded archive"));
    ASSERT_TRUE (at (".cloud-Other.download").create().wasOk());
    ASSERT_TRUE (at ("._Studio.previous/Group_1/cal.txt").create().wasOk());
    ASSERT_TRUE (at (".Studio.tyr.previous").replaceWithText (setupText ("older")));
    ASSERT_TRUE (at ("._Gone.previous/Group_1/cal.txt").create().wasOk());
    ASSERT_TRUE (at ("Notes.zip").replaceWithText ("the user's own"));
    ASSERT_TRUE (at (".previous").replaceWithText ("no leftover's name"));
    const auto elsewhere = folder.getFile().getChildFile ("elsewhere/kept.txt");
    ASSERT_TRUE (elsewhere.create().wasOk());
    ASSERT_TRUE (elsewhere.getParentDirectory().createSymbolicLink (at ("._Link.previous"), true));

    EXPECT_EQ (openFromCloud (CloudSetupJobs::LocalSetup::keepDiffering), "Success");
    EXPECT_EQ (tagOf (at ("Studio.tyr")), "from the cloud");

    for (const auto& [name, leftBy] :
         {std::pair<const char*, const char*> ("Other.zip", "an interrupted open from the Cloud"),
          {"._Studio.previous", "an interrupted extraction"},
          {".Studio.tyr.previous", "an interrupted extraction"}})
    {
        EXPECT_FALSE (at (name).exists()) << name;
        EXPECT_EQ (logs.count ("\tRemoved " + at (name).getFullPathName() + ", left behind by " + leftBy), 1) << name;
    }

    EXPECT_FALSE (at (".cloud-Other.download").exists());
    EXPECT_TRUE (at ("_Gone/Group_1/cal.txt").existsAsFile()) << "moved back";
    EXPECT_EQ (logs.count ("\tMoved " + at ("._Gone.previous").getFullPathName() + " back to " +
                           at ("_Gone").getFullPathName()),
               1);
    EXPECT_TRUE (at ("Notes.zip").existsAsFile());
    EXPECT_TRUE (at (".previous").existsAsFile());
    EXPECT_TRUE (at ("._Link.previous").isSymbolicLink());
    EXPECT_TRUE (elsewhere.existsAsFile());
    EXPECT_FALSE (at ("Studio.zip").exists()) << "the open's own archive";
}
