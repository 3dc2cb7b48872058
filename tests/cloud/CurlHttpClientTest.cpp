#include "cloud/CloudAccount.h"
#include "cloud/CloudServerFixture.h"
#include "cloud/CloudSetupStorage.h"
#include "sim/cloud/ThrottledLink.h"
#include "support/TempFolder.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{
using sim::CloudEndpoint;
using sim::CloudFault;

class CurlHttpClientTest : public CloudServerFixture
{
protected:
    TempFolder folder;

    juce::String addressOf (CloudEndpoint endpoint) const
    {
        return server.getHostRoot() + sim::CloudServer::pathOf (endpoint).substring (1);
    }
};

TEST_F (CurlHttpClientTest, GetSendsEachParameterEncodedAndInOrder)
{
    const juce::String awkward (juce::CharPointer_UTF8 ("a&b=c #d %41 +\xc3\xbc\xe2\x82\xac"));
    const auto reply = http.get (addressOf (CloudEndpoint::accountQuery),
                                 {{"login_id", awkward}, {"second", "2"}, {"third", ""}}, 2000);

    EXPECT_TRUE (reply.opened);
    EXPECT_EQ (reply.status, 200);
    EXPECT_EQ (reply.body, "UserDoesNotExist");

    const auto log = server.getRequestLog();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].method, "GET");
    EXPECT_EQ (log[0].path, "/KorvanCloud/CloudServices/1.2/Login/checking/getuserlogininfo.php");
    ASSERT_EQ (log[0].fields.size(), 3u);
    EXPECT_EQ (log[0].fields[0].first, "login_id");
    EXPECT_EQ (log[0].fields[0].second, awkward);
    EXPECT_EQ (log[0].fields[1].first, "second");
    EXPECT_EQ (log[0].fields[2].first, "third");
    EXPECT_EQ (log[0].fields[2].second, "");
}

TEST_F (CurlHttpClientTest, PostSendsTheParametersAsAFormBodyInOrder)
{
    const auto reply =
        http.postForm (addressOf (CloudEndpoint::setupList), {{"user_id", "17"}, {"login_id", "L 1&2"}}, 2000);

    EXPECT_TRUE (reply.opened);
    EXPECT_EQ (reply.body, "a.tyr***b.tyr");

    const auto log = server.getRequestLog();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].method, "POST");
    EXPECT_EQ (log[0].path, "/KorvanCloud/CloudServices/1.2/BackupService/setupOpen.php");
    ASSERT_EQ (log[0].fields.size(), 2u);
    EXPECT_EQ (log[0].fields[0], std::make_pair (juce::String ("user_id"), juce::String ("17")));
    EXPECT_EQ (log[0].fields[1], std::make_pair (juce::String ("login_id"), juce::String ("L 1&2")));
}

TEST_F (CurlHttpClientTest, AnErrorStatusStillCarriesItsBody)
{
    server.injectFault (CloudEndpoint::serverCheck, CloudFault::notFound);
    const auto reply = http.get (server.getHostRoot(), {}, 2000);

    EXPECT_TRUE (reply.opened);
    EXPECT_EQ (reply.status, 404);
    EXPECT_EQ (reply.body, sim::CloudServer::notFoundBody);
}

TEST_F (CurlHttpClientTest, RepliesAreReadAsTheyCame)
{
    struct Case
    {
        CloudFault fault;
        juce::String body;
    };

    for (const auto& c : {Case{CloudFault::emptyReply, ""}, Case{CloudFault::crOnlyReply, "\r"}})
    {
        server.injectFault (CloudEndpoint::serverCheck, c.fault);
        const auto reply = http.get (server.getHostRoot(), {}, 2000);
        EXPECT_TRUE (reply.opened);
        EXPECT_EQ (reply.status, 200);
        EXPECT_EQ (reply.body, c.body);
    }

    // Bytes that are no UTF-8 arrive as one character each, up to the first zero byte.
    server.injectFault (CloudEndpoint::serverCheck, CloudFault::binaryReply);
    const auto binary = http.get (server.getHostRoot(), {}, 2000);
    EXPECT_TRUE (binary.opened);
    ASSERT_EQ (binary.body.length(), 128); // 0x80 to 0xFF, then a zero byte
    EXPECT_EQ (binary.body[0], static_cast<juce::juce_wchar> (0x80));
    EXPECT_EQ (binary.body[127], static_cast<juce::juce_wchar> (0xFF));
}

TEST_F (CurlHttpClientTest, RepliesBeyondTheirCapAreRefusedAnnouncedOrNot)
{
    // A length announced beyond the cap is refused before the body; one that is not announced
    // (chunked) is refused as it grows past it.
    for (const auto fault : {CloudFault::hugeReply, CloudFault::unannouncedHugeReply})
    {
        server.injectFault (CloudEndpoint::serverCheck, fault, 2);
        const auto reply = http.get (server.getHostRoot(), {}, shortTimeoutMs);

        EXPECT_FALSE (reply.opened);
        EXPECT_EQ (reply.end, HttpEnd::tooLarge);
        EXPECT_TRUE (reply.body.isEmpty());

        const auto target = folder.child ("reply.bin");
        const auto download = http.download (server.getHostRoot(), {}, target, 100000, shortTimeoutMs);

        EXPECT_FALSE (download.complete);
        EXPECT_EQ (download.end, HttpEnd::tooLarge);
        EXPECT_FALSE (target.exists());
        EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    }
}

TEST_F (CurlHttpClientTest, AServerThatNeverAnswersEndsAtTheStallTimeOut)
{
    server.injectFault (CloudEndpoint::serverCheck, CloudFault::noAnswer);
    const auto reply = http.get (server.getHostRoot(), {}, shortTimeoutMs);

    EXPECT_FALSE (reply.opened);
    EXPECT_EQ (reply.status, 0);
    EXPECT_EQ (reply.end, HttpEnd::stalled);
}

TEST_F (CurlHttpClientTest, AReplyThatStallsHalfWayCountsAsNone)
{
    server.injectFault (CloudEndpoint::serverCheck, CloudFault::stallMidReply);
    const auto reply = http.get (server.getHostRoot(), {}, shortTimeoutMs);

    EXPECT_FALSE (reply.opened);
    EXPECT_EQ (reply.status, 0) << "a reply that never ended is no answer";
    EXPECT_TRUE (reply.body.isEmpty());
    EXPECT_EQ (reply.end, HttpEnd::stalled);

    // The client is not left in a state that spoils the next exchange.
    const auto next = http.get (server.getHostRoot(), {}, 2000);
    EXPECT_TRUE (next.opened);
}

TEST_F (CurlHttpClientTest, ASlowReplyThatKeepsMovingArrivesWholePastItsTimeOut)
{
    // The reply takes several times the time-out, yet is never still for as long as it.
    server.injectFault (CloudEndpoint::serverCheck, CloudFault::slowReply);
    const auto reply = http.get (server.getHostRoot(), {}, 8 * sim::CloudServer::slowReplyEveryMs);

    EXPECT_TRUE (reply.opened);
    EXPECT_EQ (reply.end, HttpEnd::complete);
    EXPECT_EQ (reply.body.length(), static_cast<int> (sim::CloudServer::slowReplyBytes));
}

TEST_F (CurlHttpClientTest, ACancelEndsAnExchangeThatWaitsForAReplyThatNeverComes)
{
    // Whatever the exchange is: the time-out is a minute and the server says nothing, so only the
    // cancel flag can end it before the test's watchdog would.
    constexpr int minuteMs = 60000;
    const auto target = folder.child ("setup.zip");
    ASSERT_TRUE (folder.child ("upload.zip").replaceWithText ("archive"));

    struct Case
    {
        const char* name;
        CloudEndpoint endpoint;
        std::function<HttpEnd (const juce::String& address, const HttpOptions& options)> exchange;
    };

    const std::vector<Case> cases{
        {"get", CloudEndpoint::ping,
         [&] (const juce::String& address, const HttpOptions& o) { return http.get (address, {}, minuteMs, o).end; }},
        {"form", CloudEndpoint::setupList,
         [&] (const juce::String& address, const HttpOptions& o) {
             return http.postForm (address, {{"user_id", "17"}}, minuteMs, o).end;
         }},
        {"upload", CloudEndpoint::setupUpload,
         [&] (const juce::String& address, const HttpOptions& o)
         {
             return http
                 .postMultipart (address, {{"user_id", "17"}},
                                 {{"file", "setup.zip", "application/zip", folder.child ("upload.zip")}}, minuteMs, o)
                 .end;
         }},
        {"download", CloudEndpoint::setupDownload,
         [&] (const juce::String& address, const HttpOptions& o)
         { return http.download (address, {}, target, 1000, minuteMs, o).end; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.clearRequestLog();
        server.injectFault (c.endpoint, CloudFault::noAnswer);
        std::atomic<bool> cancel{false};
        HttpOptions options;
        options.cancel = &cancel;
        HttpEnd end = HttpEnd::complete;

        std::thread caller ([&] { end = c.exchange (addressOf (c.endpoint), options); });
        waitForRequestTo (sim::CloudServer::pathOf (c.endpoint));
        cancel = true;
        caller.join();
        server.releaseHeld();

        EXPECT_EQ (end, HttpEnd::cancelled);
        EXPECT_FALSE (target.exists());
    }
}

TEST_F (CurlHttpClientTest, ACancelSetBeforehandSendsNothing)
{
    const std::atomic<bool> cancel{true};
    HttpOptions options;
    options.cancel = &cancel;
    const auto reply = http.get (server.getHostRoot(), {}, 2000, options);

    EXPECT_FALSE (reply.opened);
    EXPECT_EQ (reply.end, HttpEnd::cancelled);
    EXPECT_TRUE (server.getRequestLog().empty());
}

TEST_F (CurlHttpClientTest, RedirectsAreFollowedOnlyWhereTheRequestAllowsThem)
{
    server.injectFault (CloudEndpoint::ping, CloudFault::redirectToRoot, 2);
    const auto followed = http.get (addressOf (CloudEndpoint::ping), {}, 2000);

    EXPECT_EQ (followed.status, 200);
    EXPECT_EQ (followed.body, CloudAccount::serverWord);

    HttpOptions options;
    options.followRedirects = false;
    const auto kept = http.get (addressOf (CloudEndpoint::ping), {}, 2000, options);

    EXPECT_TRUE (kept.opened);
    EXPECT_EQ (kept.status, 302);
    EXPECT_EQ (server.getRequestLog().size(), 3u) << "the root once, after the first redirect only";
}

TEST_F (CurlHttpClientTest, ARefusedConnectionGivesNoReply)
{
    const auto root = server.getHostRoot();
    server.stop();
    const auto reply = http.get (root, {}, 2000);

    EXPECT_FALSE (reply.opened);
    EXPECT_EQ (reply.status, 0);
}

TEST_F (CurlHttpClientTest, ANonPositiveTimeoutSendsNothing)
{
    EXPECT_FALSE (http.get (server.getHostRoot(), {}, 0).opened);
    EXPECT_TRUE (server.getRequestLog().empty());
}

//==============================================================================
/** The stand-in behind a slow uplink, and a setup archive to upload through it. The client keeps
    little of the upload unsent in its socket, so that its progress follows the line: the last bytes
    it handed over reach the server well within the stall time-out. */
class SlowUplink : public CurlHttpClientTest
{
protected:
    static constexpr int stallMs = 1000;

    /** A line of the rate in front of the stand-in, and an archive of the size to upload. */
    void startLine (int bytesPerSecond, size_t archiveBytes)
    {
        if (link != nullptr)
            link->stop();

        link = std::make_unique<sim::ThrottledLink> (server.getPort(), bytesPerSecond);
        ASSERT_TRUE (link->start());

        juce::MemoryBlock bytes (archiveBytes);
        juce::Random random (5);
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (folder.child (Utils::uploadArchiveName).replaceWithData (bytes.getData(), bytes.getSize()));
    }

    void TearDown() override
    {
        if (link != nullptr)
            link->stop();

        CurlHttpClientTest::TearDown();
    }

    CloudStorageAccess access()
    {
        CloudStorageAccess a;
        a.http = &http;
        a.backupRoot = CloudServiceUrls::fromHostRoots (link->getHostRoot(), link->getHostRoot()).backupRoot;
        a.userId = "17";
        a.loginId = "L-100";
        a.setupsFolder = folder.get();
        a.transferTimeoutMs = stallMs;
        return a;
    }

    std::unique_ptr<sim::ThrottledLink> link; // in front of the started stand-in
};

TEST_F (SlowUplink, AnUploadThatKeepsMovingSucceedsPastItsTimeOut)
{
    // The slow line takes 3 s: a client that let its kernel hold what the kernel would (half a
    // megabyte and more) saw nothing move for over a second before the end, and gave up.
    const struct
    {
        const char* line;
        int bytesPerSecond;
        size_t archiveBytes;
    } lines[] = {
        {"2 MB/s, 3 MB", 2000000, 3000000},
        {"400 kB/s, 1.2 MB", 400000, 1200000},
    };

    for (const auto& line : lines)
    {
        SCOPED_TRACE (line.line);
        startLine (line.bytesPerSecond, line.archiveBytes);

        EXPECT_EQ (Utils::SetupUpload (access(), "Studio"), sim::CloudServer::uploadedReply);

        const auto stored = server.getStoredSetups ("17");
        ASSERT_EQ (stored.size(), 3u);
        EXPECT_EQ (stored[2].first, "Studio.tyr");
        EXPECT_EQ (stored[2].second.size(), line.archiveBytes);
    }
}

TEST_F (SlowUplink, AnUploadThatStallsEndsAtTheStallTimeOut)
{
    constexpr size_t archiveBytes = 3000000;
    startLine (2000000, archiveBytes);
    link->stallAfter (static_cast<juce::int64> (archiveBytes / 3));
    const auto a = access();
    const auto reply = http.postMultipart (
        a.backupRoot + Utils::setupUploadScript, {{"user_id", a.userId}, {"setup_name", "Studio"}},
        {{"file", Utils::uploadArchiveName, "application/zip", folder.child (Utils::uploadArchiveName)}}, stallMs);

    EXPECT_FALSE (reply.opened);
    EXPECT_EQ (reply.end, HttpEnd::stalled);
    EXPECT_LT (link->getBytesPassed(), static_cast<juce::int64> (archiveBytes));
    EXPECT_EQ (server.getStoredSetups ("17").size(), 2u);
}
} // namespace
