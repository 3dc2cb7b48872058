#include "sim/cloud/SupportInbox.h"
#include "cloud/CurlHttpClient.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
sim::CloudRequestRecord uploadOf (std::vector<sim::CloudFilePart> files)
{
    sim::CloudRequestRecord record;
    record.method = "POST";
    record.fields = {{"user_id", "17"}, {"attachment", "AttachSetupAndImage"}};
    record.files = std::move (files);
    return record;
}
} // namespace

TEST (SupportInboxTest, KeepsTheUploadedFilesAndTheRequestFieldsInOrder)
{
    TempFolder temp;
    const auto folder = temp.child ("inbox");
    const sim::SupportInbox inbox (folder);

    // The explicit length counts P, K, the two escaped bytes and "zip", 7 in all. The z also ends
    // the \x04 escape, which would otherwise take in any hex digits after it.
    inbox.receive (sim::CloudEndpoint::supportUpload,
                   uploadOf ({{"setupfile", "setup.zip", "application/zip", std::string ("PK\x03\x04zip", 7)},
                              {"imagefile", "room.png", "image/png", "png bytes"}}));

    sim::CloudRequestRecord request;
    // The line break inside the message must come out as the visible characters \r\n, because the
    // request file holds one field per line.
    request.fields = {{"user_id", "17"}, {"message", "It hums.\r\nAbove -20 dB."}, {"setup_tyr", "Studio.tyr"}};
    inbox.receive (sim::CloudEndpoint::supportRequest, request);

    juce::MemoryBlock zip;
    ASSERT_TRUE (folder.getChildFile ("setup.zip").loadFileAsData (zip));
    EXPECT_EQ (zip.toString(), juce::String ("PK\x03\x04zip"));
    EXPECT_EQ (folder.getChildFile ("room.png").loadFileAsString(), "png bytes");
    EXPECT_EQ (folder.getChildFile (sim::SupportInbox::requestFileName).loadFileAsString(),
               "user_id=17\nmessage=It hums.\\r\\nAbove -20 dB.\nsetup_tyr=Studio.tyr\n");

    // With a single field left, any remainder of the earlier, longer file would show up in the
    // comparison.
    request.fields = {{"user_id", "18"}};
    inbox.receive (sim::CloudEndpoint::supportRequest, request);
    EXPECT_EQ (folder.getChildFile (sim::SupportInbox::requestFileName).loadFileAsString(), "user_id=18\n")
        << "the latest request replaces the one before";
}

// The sender names the files: a name leading out of the inbox is kept inside it.
TEST (SupportInboxTest, FileNamesStayInsideTheInbox)
{
    TempFolder temp;
    const auto folder = temp.child ("inbox");
    const sim::SupportInbox inbox (folder);

    // Only the last part of a name counts, with backslashes separating as slashes do. The name
    // ".." leaves nothing usable, so the file is called after its form field, "imagefile".
    inbox.receive (sim::CloudEndpoint::supportUpload, uploadOf ({{"setupfile", "../../outside.zip", "", "a"},
                                                                 {"imagefile", "..", "", "b"},
                                                                 {"other", "C:\\Users\\x\\room.jpg", "", "c"}}));

    EXPECT_FALSE (temp.child ("outside.zip").exists());
    EXPECT_EQ (folder.getChildFile ("outside.zip").loadFileAsString(), "a");
    EXPECT_EQ (folder.getChildFile ("imagefile").loadFileAsString(), "b");
    EXPECT_EQ (folder.getChildFile ("room.jpg").loadFileAsString(), "c");
    // The search is recursive and includes folders, so a subfolder such as "Users" made from the
    // Windows path would raise the count.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 3);
}

TEST (SupportInboxTest, OtherRequestsArePassedOver)
{
    TempFolder temp;
    const auto folder = temp.child ("inbox");
    sim::SupportInbox (folder).observer() (sim::CloudEndpoint::setupUpload,
                                           uploadOf ({{"file", "Studio.zip", "", "setup"}}));
    // Not even the folder may appear: it is created when there is something to keep.
    EXPECT_FALSE (folder.exists());
}

// In the program the inbox watches the running stand-in: a request received on its thread lands
// in the folder before the answer.
TEST (SupportInboxTest, WatchesTheRunningStandIn)
{
    TempFolder temp;
    const auto folder = temp.child ("inbox");
    sim::CloudServer server;
    // The inbox is a temporary that is gone after this statement, so the observer must not depend
    // on it. It is set before the start so that no request can arrive unobserved.
    server.setRequestObserver (sim::SupportInbox (folder).observer());
    ASSERT_TRUE (server.start());

    CurlHttpClient http;
    // The host root already ends with a slash, so the path's leading one is cut off.
    const auto reply = http.postForm (server.getHostRoot() +
                                          sim::CloudServer::pathOf (sim::CloudEndpoint::supportRequest).substring (1),
                                      {{"user_id", "17"}, {"message", "hum"}}, 5000);
    server.stop();

    EXPECT_EQ (reply.body, sim::CloudServer::messageSentReply);
    EXPECT_EQ (folder.getChildFile (sim::SupportInbox::requestFileName).loadFileAsString(),
               "user_id=17\nmessage=hum\n");
}
