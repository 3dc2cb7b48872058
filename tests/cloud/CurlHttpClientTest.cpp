#include "cloud/CloudAccount.h"
#include "cloud/CloudServerFixture.h"
#include "cloud/CloudSetupStorage.h"
#include "sim/cloud/ThrottledLink.h"
#include "support/StalledNameLookup.h"
#include "support/StuckFifoRescue.h"
#include "support/TempFolder.h"
#include "support/TlsRedirectServer.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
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

// The files of an upload are read through the bounded reader as they are sent: a file above its
// part's limit or a FIFO (no writer ever comes) in the file's place ends the request at once,
// before anything is sent; a regular file goes whole.
TEST_F (CurlHttpClientTest, AnUploadSendsRegularFilesWithinTheirLimitOnly)
{
    const auto address = addressOf (CloudEndpoint::setupUpload);
    const auto archive = folder.child ("upload.zip");
    const auto fifo = folder.child ("fifo.zip");
    ASSERT_TRUE (archive.replaceWithText ("archive"));
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    {
        StuckFifoRescue rescue (fifo);
        const auto reply = http.postMultipart (address, {{"user_id", "17"}},
                                               {{"file", "setup.zip", "application/zip", fifo, 1000}}, 2000);
        EXPECT_FALSE (reply.opened);
        EXPECT_FALSE (rescue.rescued) << "the upload waited at the FIFO";
    }

    EXPECT_FALSE (
        http.postMultipart (address, {{"user_id", "17"}}, {{"file", "setup.zip", "application/zip", archive, 6}}, 2000)
            .opened);
    EXPECT_TRUE (server.getRequestLog().empty());

    EXPECT_TRUE (
        http.postMultipart (address, {{"user_id", "17"}}, {{"file", "setup.zip", "application/zip", archive, 7}}, 2000)
            .opened);
    const auto log = server.getRequestLog();
    ASSERT_EQ (log.size(), 1u);
    ASSERT_EQ (log[0].files.size(), 1u);
    EXPECT_EQ (log[0].files[0].fileName, "setup.zip");
    EXPECT_EQ (log[0].files[0].bytes, "archive");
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
    // The reply takes longer than the time-out, yet is never still for as long as it: the time-out
    // is twenty times the trickle's pauses, so that only a machine that stops the server or the
    // client for seconds could make it a stall.
    server.injectFault (CloudEndpoint::serverCheck, CloudFault::slowReply);
    constexpr int timeoutMs = 20 * sim::CloudServer::slowReplyEveryMs;
    static_assert (sim::CloudServer::slowReplyBytes / sim::CloudServer::trickleBytes *
                           sim::CloudServer::slowReplyEveryMs >
                       timeoutMs * 3 / 2,
                   "the reply lasts longer than the time-out");
    const auto reply = http.get (server.getHostRoot(), {}, timeoutMs);

    EXPECT_TRUE (reply.opened);
    EXPECT_EQ (reply.end, HttpEnd::complete);
    EXPECT_EQ (reply.body.length(), static_cast<int> (sim::CloudServer::slowReplyBytes));
}

// A speed floor ends a body that keeps moving slower than it over a whole window, before the
// stall time-out (minutes here) could; a floor below the body's pace lets it arrive whole. The slow
// reply moves 640 bytes a second; the floors are four times above and below that pace, so that no
// late look at a window decides the case.
TEST_F (CurlHttpClientTest, ABodySlowerThanTheRequestsSpeedFloorEndsAsTooSlow)
{
    constexpr int pace = static_cast<int> (sim::CloudServer::trickleBytes) * 1000 / sim::CloudServer::slowReplyEveryMs;

    const struct
    {
        const char* what;
        HttpSpeedFloor floor;
        HttpEnd end;
    } cases[] = {
        {"above the pace", {4 * pace, 500}, HttpEnd::tooSlow},
        {"below the pace", {pace / 4, 500}, HttpEnd::complete},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        server.injectFault (CloudEndpoint::setupDownload, CloudFault::slowReply);
        HttpOptions options;
        options.speedFloor = c.floor;
        const auto target = folder.child ("Studio.zip");
        const auto download =
            http.download (addressOf (CloudEndpoint::setupDownload), {}, target, 1 << 20, 600000, options);

        EXPECT_EQ (download.end, c.end);
        EXPECT_EQ (download.complete, c.end == HttpEnd::complete);
        EXPECT_EQ (target.existsAsFile(), c.end == HttpEnd::complete) << "a slow body leaves no file";
        target.deleteFile();
    }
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
        options.cancel = JobStop (cancel);
        HttpEnd end = HttpEnd::complete;

        std::thread caller ([&] { end = c.exchange (addressOf (c.endpoint), options); });
        EXPECT_TRUE (waitForRequestTo (sim::CloudServer::pathOf (c.endpoint))); // the thread is joined below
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
    options.cancel = JobStop (cancel);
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

TEST_F (CurlHttpClientTest, ANameLookupThatNeverAnswersHoldsNeitherACancelNorATimeOut)
{
    // The system's lookup of the name waits for a name server that never answers: the exchange
    // ends at the cancel or the time-out all the same, while the lookup still waits.
    StalledNameLookup lookup;
    const auto address = juce::String ("http://") + StalledNameLookup::hostName + ":9/ping.php";

    std::atomic<bool> cancel{false};
    HttpEnd end = HttpEnd::complete;
    std::thread caller ([&] { end = http.get (address, {}, 60000, HttpOptions::cancelledBy (JobStop (cancel))).end; });
    lookup.waitForLookup();
    cancel = true;
    caller.join();

    EXPECT_EQ (end, HttpEnd::cancelled);
    EXPECT_TRUE (lookup.stillUnanswered()) << "the cancel waited until the lookup gave up";

    const auto timedOut = http.get (address, {}, 300);
    EXPECT_FALSE (timedOut.opened);
    EXPECT_EQ (timedOut.end, HttpEnd::stalled);
    EXPECT_TRUE (lookup.stillUnanswered()) << "the time-out waited until the lookup gave up";
}

TEST_F (CurlHttpClientTest, ARequestOverHttpsFollowsRedirectsToHttpsOnly)
{
    // A 307 keeps the method and the body: followed into the clear, a form sent over TLS would be
    // sent again unencrypted.
    TlsRedirectServer tls (folder.get());
    ASSERT_TRUE (tls.start());
    CurlHttpClient client (tls.getAuthorities());
    const auto moved = tls.getRoot() + "moved";

    tls.redirectTo (tls.getRoot() + "landed");
    const auto secure = client.postForm (moved, {{"user_id", "17"}}, 5000);
    EXPECT_EQ (secure.status, 200);
    EXPECT_EQ (secure.body, "landed");

    tls.redirectTo (server.getHostRoot());
    const auto clear = client.postForm (moved, {{"user_id", "17"}}, 5000);
    EXPECT_FALSE (clear.opened);
    EXPECT_TRUE (server.getRequestLog().empty()) << "the form reached the plain address";

    const auto target = folder.child ("setup.zip");
    const auto download = client.download (moved, {}, target, 1000, 5000);
    EXPECT_FALSE (download.complete);
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (server.getRequestLog().empty()) << "the download went to the plain address";
}

TEST_F (CurlHttpClientTest, ARequestCarryingTheLoginIdFollowsNoRedirect)
{
    const auto upload = folder.child ("upload.zip");
    ASSERT_TRUE (upload.replaceWithText ("archive"));

    struct Case
    {
        const char* name;
        CloudEndpoint endpoint;
        std::function<HttpReply (const juce::String&, const std::vector<HttpParameter>&)> exchange;
    };

    const std::vector<Case> cases{
        {"get", CloudEndpoint::ping,
         [&] (const juce::String& address, const std::vector<HttpParameter>& p)
         { return http.get (address, p, 2000); }},
        {"form", CloudEndpoint::setupList,
         [&] (const juce::String& address, const std::vector<HttpParameter>& p)
         { return http.postForm (address, p, 2000); }},
        {"upload", CloudEndpoint::setupUpload,
         [&] (const juce::String& address, const std::vector<HttpParameter>& p) {
             return http.postMultipart (address, p, {{"file", "setup.zip", "application/zip", upload}}, 2000);
         }},
        {"in the address", CloudEndpoint::ping,
         [&] (const juce::String& address, const std::vector<HttpParameter>& p)
         { return http.get (address + "?" + HttpClient::encodeParameters (p), {}, 2000); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.clearRequestLog();
        server.injectFault (c.endpoint, CloudFault::redirectToRoot);
        const auto kept = c.exchange (addressOf (c.endpoint), {{"user_id", "17"}, {"login_id", "L-100"}});

        EXPECT_TRUE (kept.opened);
        EXPECT_EQ (kept.status, 302);
        EXPECT_EQ (server.getRequestLog().size(), 1u) << "the redirect was followed";

        // Without the login id the same redirect is followed.
        server.clearRequestLog();
        server.injectFault (c.endpoint, CloudFault::redirectToRoot);
        const auto followed = c.exchange (addressOf (c.endpoint), {{"user_id", "17"}});
        EXPECT_EQ (followed.status, 200);
        EXPECT_EQ (server.getRequestLog().size(), 2u);
    }
}

/** While it exists, a write that makes a file larger than the size fails as the disk refuses it
    (EFBIG, "File too large"); the signal the system sends then is ignored. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = previous;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler) (int) = SIG_DFL;
};

TEST_F (CurlHttpClientTest, ADownloadTheDiskRefusesIsNamedSoAndLeavesTheFileAsItWas)
{
    const auto archive = folder.child ("Studio.zip");
    server.scriptReply (CloudEndpoint::setupDownload, 200, std::string (200000, 'z'));

    CloudStorageAccess access;
    access.http = &http;
    access.backupRoot = server.getUrls().backupRoot;
    access.userId = "17";
    access.loginId = "L-100";
    access.setupsFolder = folder.get();
    access.transferTimeoutMs = shortTimeoutMs;

    {
        FileSizeLimit limit (4096);
        EXPECT_FALSE (Utils::SetupDownload (access, "Studio"));
    }

    EXPECT_EQ (logs.count ("The download from " + access.backupRoot + Utils::setupDownloadScript +
                           " could not be written: " + archive.getFullPathName()),
               1)
        << logs.getLines().joinIntoString ("\n");
    EXPECT_EQ (logs.count (std::strerror (EFBIG)), 1) << "the system's reason";
    EXPECT_EQ (logs.count ("failed!"), 0) << "the service did answer";
    EXPECT_EQ (
        folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
        0);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "a temporary file remains";

    // The client's own answer: the disk, not the service.
    ASSERT_TRUE (archive.replaceWithText ("the earlier archive"));
    server.scriptReply (CloudEndpoint::setupDownload, 200, std::string (200000, 'z'));
    HttpDownload download;
    {
        FileSizeLimit limit (4096);
        download = http.download (access.backupRoot + Utils::setupDownloadScript, {}, archive, 1000000, shortTimeoutMs);
    }

    EXPECT_FALSE (download.complete);
    EXPECT_EQ (download.end, HttpEnd::notWritten);
    EXPECT_EQ (download.status, 200);
    EXPECT_TRUE (download.writeError.contains (archive.getFullPathName())) << download.writeError;
    EXPECT_EQ (archive.loadFileAsString(), "the earlier archive");
}

TEST_F (CurlHttpClientTest, ADownloadGoesIntoPlaceAsEverySaveDoes)
{
    // Written beside the target and renamed over it: what an interrupted save or download left there
    // is removed, and a target that is a link is replaced where it points.
    const auto address = server.getUrls().backupRoot + Utils::setupDownloadScript;
    const std::vector<HttpParameter> studio{{"user_id", "17"}, {"setup_name", "a"}};
    const auto target = folder.child ("a.zip");
    const auto leftover = folder.child (".a.zip.tmp-1a2b3c");
    ASSERT_TRUE (leftover.replaceWithText ("left behind by a download that was ended"));

    const auto placed = http.download (address, studio, target, 1000000, shortTimeoutMs);
    ASSERT_TRUE (placed.complete);
    EXPECT_EQ (target.getSize(), placed.bytes);
    EXPECT_FALSE (leftover.exists());

    const auto real = folder.child ("elsewhere/a.zip");
    const auto link = folder.child ("link.zip");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (real.replaceWithText ("old"));
    ASSERT_TRUE (real.createSymbolicLink (link, false));

    ASSERT_TRUE (http.download (address, studio, link, 1000000, shortTimeoutMs).complete);
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (real.getSize(), placed.bytes);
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
// An upload that keeps moving slower than the access's floor ends as too slow, before the stall
// time-out could; the service stores nothing.
TEST_F (SlowUplink, AnUploadBelowTheFloorEndsAsTooSlow)
{
    constexpr size_t archiveBytes = 3000000;
    startLine (20000, archiveBytes); // the line's pace, after what the kernels hold at the start
    auto a = access();
    a.transferTimeoutMs = 600000;
    a.transferFloor = {80000, 500};
    HttpEnd end = HttpEnd::complete;

    EXPECT_EQ (Utils::SetupUpload (a, "Studio", &end), "");
    EXPECT_EQ (end, HttpEnd::tooSlow);
    EXPECT_LT (link->getBytesPassed(), static_cast<juce::int64> (archiveBytes));
    EXPECT_EQ (server.getStoredSetups ("17").size(), 2u);
}
} // namespace
