/*
 * Runs support requests against the test server and checks what arrives there. A run has up to
 * three stages: the archive maker zips the setup, the attachments are uploaded, and the request
 * itself is sent; a failure ends the run with a result word for that stage. The attachment word
 * decides which of the first two stages take place. The fixture's run method supplies the archive
 * maker and collects the status texts, and requestsTo picks one script's requests out of the
 * server's log.
 */
#include "cloud/SupportRequest.h"
#include "support/TemporaryFolder.h"

#include "CloudServerFixture.h"

/** The support request against the stand-in: user "17", a setups folder, a picture beside it. */
class SupportRequestTest : public CloudServerFixture
{
protected:
    void SetUp() override
    {
        // GoogleTest calls just this override, so the base fixture has to be set up explicitly,
        // and before its helpers are used.
        CloudServerFixture::SetUp();
        setups = folder.getFile().getChildFile ("Setup Files");
        setups.createDirectory();
        // The dot in the folder name, the blank and the capital extension are deliberate: the
        // extension has to come from the file name and keep its case.
        picture = folder.getFile().getChildFile ("my.room").getChildFile ("Room Photo.PNG");
        // Also creates the parent folder, which the write below needs.
        picture.create();
        picture.replaceWithText ("a picture");
    }

    SupportRequest::Context context()
    {
        // The setup file named below is not created, as the request sends its name and not its
        // content.
        auto c = supportContext (setups);
        c.setupPath = setups.getChildFile ("Studio A.tyr").getFullPathName();
        c.calibratedInCloud = true;
        c.operatingSystem = "Linux";
        c.devicesInfo = SupportRequest::devicesInfoLine ("Q201A", 1001, "1.2.3") +
                        SupportRequest::devicesInfoLine ("R601A", 2002, "2.0");
        return c;
    }

    /** Runs a request; the archive maker writes "setup.zip" (unless told to fail) and counts. */
    juce::String run (const juce::String& attachment, bool archiveWorks = true)
    {
        auto c = context();
        c.timeoutMs = uploadTimeoutMs;
        SupportRequest request (c, {attachment, "It hums.", picture.getFullPathName()});
        return request.run (
            [this, archiveWorks] (const std::function<bool()>&)
            {
                ++archivesMade;
                // With archiveWorks false the short circuit writes no file, so a failed archive
                // leaves nothing behind. The count above goes up in both cases.
                return archiveWorks && setups.getChildFile ("setup.zip").replaceWithText ("zip");
            },
            [this] (const juce::String& text) { statuses.add (text); });
    }

    // Matches the end of the path and returns copies in the order of arrival, so requests to other
    // scripts, such as the one for the location, do not disturb the counts.
    std::vector<sim::CloudRequestRecord> requestsTo (const juce::String& script) const
    {
        std::vector<sim::CloudRequestRecord> found;

        for (const auto& request : server.getRequestLog())
            if (request.path.endsWith (script))
                found.push_back (request);

        return found;
    }

    /** Room for a 15 MiB upload over loopback on a busy machine under a sanitizer; the failures
        below are answered at once, none waits for it. */
    static constexpr int uploadTimeoutMs = 60000;

    TemporaryFolder folder;
    juce::File setups, picture;
    int archivesMade = 0;
    // Grows over all runs of a test and is not cleared by run.
    juce::StringArray statuses;
};

TEST (SupportRequestWords, AttachmentWordsAndPictureTypes)
{
    EXPECT_EQ (SupportRequest::attachmentWord (true, true), "AttachSetupAndImage");
    EXPECT_EQ (SupportRequest::attachmentWord (true, false), "AttachSetup");
    EXPECT_EQ (SupportRequest::attachmentWord (false, true), "AttachImage");
    EXPECT_EQ (SupportRequest::attachmentWord (false, false), "DoNotAttach");

    struct Case
    {
        const char* path;
        const char* extension;
        const char* mime;
    };

    // Exactly ".png" and ".PNG" give image/png; the other extensions here, the mixed-case ".Png"
    // among them, and a missing one give image/jpeg. A dot in a folder name is no extension, with
    // either kind of slash.
    for (const auto& c :
         {Case{"/home/a/room.png", ".png", "image/png"}, Case{"/home/a/room.PNG", ".PNG", "image/png"},
          Case{"/home/a/room.jpeg", ".jpeg", "image/jpeg"}, Case{"/home/a/room.Png", ".Png", "image/jpeg"},
          Case{"/home/my.pictures/room", "", "image/jpeg"}, Case{"C:\\my.pics\\room", "", "image/jpeg"}})
    {
        EXPECT_EQ (SupportRequest::imageExtensionOf (c.path), c.extension) << c.path;
        EXPECT_EQ (SupportRequest::imageMimeTypeOf (c.extension), c.mime) << c.path;
    }
}

TEST_F (SupportRequestTest, SendsTheFieldsInOrderWithFileNamesOnlyAndDeletesTheArchive)
{
    EXPECT_EQ (run ("AttachSetupAndImage"), "MessageSent");

    const auto uploads = requestsTo ("attachmentUpload.php");
    ASSERT_EQ (uploads.size(), 1u);
    ASSERT_EQ (uploads[0].files.size(), 2u);
    // Finds a part by its field name, so the order of the parts does not matter. A missing part
    // comes back empty and fails the checks below instead of reading past the end.
    const auto part = [&] (const char* field)
    {
        for (const auto& file : uploads[0].files)
            if (file.field == field)
                return file;

        return sim::CloudFilePart{};
    };
    EXPECT_EQ (part ("setupfile").fileName, "setup.zip");
    EXPECT_EQ (part ("setupfile").contentType, "application/zip");
    EXPECT_EQ (part ("setupfile").bytes, "zip");
    EXPECT_EQ (part ("imagefile").fileName, "Room Photo.PNG") << "the name only, never the path";
    EXPECT_EQ (part ("imagefile").contentType, "image/png");
    EXPECT_EQ (part ("imagefile").bytes, "a picture");
    EXPECT_EQ (uploads[0].field ("image_extension"), ".PNG");
    EXPECT_EQ (uploads[0].field ("attachment"), "AttachSetupAndImage");

    const auto sent = requestsTo ("SendRequest.php");
    ASSERT_EQ (sent.size(), 1u);
    const std::vector<std::pair<juce::String, juce::String>> expected{
        {"user_id", "17"},
        {"login_id", "L-100"},
        {"setup_tyr", "Studio A.tyr"},
        {"email_address", "ann@example.org"},
        {"message", "It hums."},
        {"attachment", "AttachSetupAndImage"},
        {"orv_version", "4.2.2"},
        {"cloud_version", "1.2"},
        {"user_location", "Testland/Sampletown"},
        {"roomfit_method", "cloud"},
        {"user_os", "Linux"},
        {"devices_info", "Q201A: 1001 - 1.2.3<br/>R601A: 2002 - 2.0<br/>"},
        {"image_with_extension", "Room Photo.PNG"},
    };
    // Compares names, values and order at once, so an extra, missing or moved field fails too.
    EXPECT_EQ (sent[0].fields, expected);
    EXPECT_FALSE (setups.getChildFile ("setup.zip").exists()) << "the archive holds the log";
    EXPECT_EQ (statuses, juce::StringArray ({"Compressing setup file, please wait...",
                                             "Uploading attachment(s) to Korvan Cloud...",
                                             "Sending your support request, please wait..."}));
}

TEST_F (SupportRequestTest, AttachmentWordsDecideWhatIsZippedAndUploaded)
{
    struct Case
    {
        const char* word;
        int archives;
        size_t uploads;
        size_t fileParts;
        bool imageField;
    };

    for (const auto& c :
         {Case{"DoNotAttach", 0, 0, 0, false}, Case{"AttachSetup", 1, 1, 1, false}, Case{"AttachImage", 0, 1, 1, true}})
    {
        // The log and the counter add up over the runs of one test, so both start afresh for each
        // word.
        server.clearRequestLog();
        archivesMade = 0;
        EXPECT_EQ (run (c.word), "MessageSent") << c.word;
        EXPECT_EQ (archivesMade, c.archives) << c.word;
        const auto uploads = requestsTo ("attachmentUpload.php");
        ASSERT_EQ (uploads.size(), c.uploads) << c.word;

        // "DoNotAttach" makes no upload, so there is no first entry to look at.
        if (c.uploads > 0)
        {
            EXPECT_EQ (uploads[0].files.size(), c.fileParts) << c.word;
        }

        const auto sent = requestsTo ("SendRequest.php");
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].field ("image_with_extension").isNotEmpty(), c.imageField) << c.word;
    }
}

TEST_F (SupportRequestTest, FailuresEndTheRunAndLeaveNoArchive)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        bool archiveWorks;
        const char* result;
        // How many requests reach the sending script: 0 when the run ends at the archive or the
        // upload, 1 when the sending itself fails.
        size_t sends;
    };

    const Case cases[] = {
        {"zip fails", [] {}, false, "CompressFailed", 0},
        {"upload refused", [this] { server.scriptReply (sim::CloudEndpoint::supportUpload, 200, "NotUploaded"); }, true,
         "UploadFailed", 0},
        {"upload 500", [this] { server.injectFault (sim::CloudEndpoint::supportUpload, sim::CloudFault::status500); },
         true, "UploadFailed", 0},
        {"upload cut off",
         [this] { server.injectFault (sim::CloudEndpoint::supportUpload, sim::CloudFault::closeAfterHeaders); }, true,
         "UploadFailed", 0},
        {"picture grew",
         [this]
         {
             // One byte over the limit makes the upload stage fail. The temporary string lives
             // until the end of the whole statement, so its data pointer stays valid during the
             // write.
             picture.replaceWithData (std::string (SupportRequest::maxImageBytes + 1, 'x').data(),
                                      SupportRequest::maxImageBytes + 1);
         },
         true, "UploadFailed", 0},
        {"send refused", [this] { server.scriptReply (sim::CloudEndpoint::supportRequest, 200, "Denied"); }, true,
         "Denied", 1},
        {"send cut off",
         [this] { server.injectFault (sim::CloudEndpoint::supportRequest, sim::CloudFault::closeAfterHeaders); }, true,
         "empty", 1},
    };

    for (const auto& c : cases)
    {
        server.clearFaults();
        server.clearRequestLog();
        // Undoes the oversized picture of an earlier case; otherwise the cases about sending would
        // already fail at the upload.
        picture.replaceWithText ("a picture");
        c.arrange();
        // A refusal by the sending script comes back in the server's own word, "Denied", while a
        // reply that is cut off gives "empty".
        EXPECT_EQ (run ("AttachSetupAndImage", c.archiveWorks), c.result) << c.name;
        EXPECT_EQ (requestsTo ("SendRequest.php").size(), c.sends) << c.name;
        EXPECT_FALSE (setups.getChildFile ("setup.zip").exists()) << c.name;
    }

    EXPECT_GT (logs.count ("In CloudSupportThread.UploadAttachment(), response from server: NotUploaded"), 0);
}

TEST_F (SupportRequestTest, PictureAtTheLimitIsTakenOneByteMoreIsNot)
{
    const auto limit = static_cast<size_t> (SupportRequest::maxImageBytes);
    picture.replaceWithData (std::string (limit, 'x').data(), limit);
    EXPECT_TRUE (SupportRequest::isAcceptableImage (picture));
    // The limit is inclusive, and a picture of exactly that size also passes through a whole run,
    // not just the check.
    EXPECT_EQ (run ("AttachImage"), "MessageSent");

    picture.appendText ("x");
    EXPECT_FALSE (SupportRequest::isAcceptableImage (picture));
    // A file that does not exist is refused as well.
    EXPECT_FALSE (SupportRequest::isAcceptableImage (folder.getFile().getChildFile ("gone.png")));
}

TEST_F (SupportRequestTest, WithoutLocationOrSetupTheRequestStillGoes)
{
    // The location is optional: when its lookup fails, the request goes out with
    // "NotDetected/NotDetected".
    server.injectFault (sim::CloudEndpoint::location, sim::CloudFault::status500);
    auto c = context();
    c.setupPath = {};
    c.calibratedInCloud = false;
    SupportRequest request (c, {"DoNotAttach", "No sound.", {}});
    // The archive maker is an empty std::function, which would throw if called, so this also shows
    // that "DoNotAttach" does not call it.
    EXPECT_EQ (request.run ({}, [] (const juce::String&) {}), "MessageSent");

    const auto sent = requestsTo ("SendRequest.php");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].field ("user_location"), "NotDetected/NotDetected");
    EXPECT_EQ (sent[0].field ("setup_tyr"), "");
    EXPECT_EQ (sent[0].field ("roomfit_method"), "local");
}
