#include "cloud/CloudServerFixture.h"

#include <chrono>

namespace
{
using sim::CloudEndpoint;
using sim::CloudFault;

class JuceHttpClientTest : public CloudServerFixture
{
protected:
    juce::String addressOf (CloudEndpoint endpoint) const
    {
        return server.getHostRoot() + sim::CloudServer::pathOf (endpoint).substring (1);
    }
};

TEST_F (JuceHttpClientTest, GetSendsEachParameterEncodedAndInOrder)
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

TEST_F (JuceHttpClientTest, PostSendsTheParametersAsAFormBodyInOrder)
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

TEST_F (JuceHttpClientTest, AnErrorStatusStillCarriesItsBody)
{
    server.injectFault (CloudEndpoint::serverCheck, CloudFault::notFound);
    const auto reply = http.get (server.getHostRoot(), {}, 2000);

    EXPECT_TRUE (reply.opened);
    EXPECT_EQ (reply.status, 404);
    EXPECT_EQ (reply.body, sim::CloudServer::notFoundBody);
}

TEST_F (JuceHttpClientTest, RepliesAreReadAsTheyCame)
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

TEST_F (JuceHttpClientTest, AReplyOverOneMebibyteCountsAsNone)
{
    server.injectFault (CloudEndpoint::serverCheck, CloudFault::hugeReply);
    const auto reply = http.get (server.getHostRoot(), {}, 5000);

    EXPECT_FALSE (reply.opened);
    EXPECT_TRUE (reply.body.isEmpty());
}

TEST_F (JuceHttpClientTest, AServerThatNeverAnswersEndsAtTheDeadline)
{
    server.injectFault (CloudEndpoint::serverCheck, CloudFault::noAnswer);
    const auto started = std::chrono::steady_clock::now();
    const auto reply = http.get (server.getHostRoot(), {}, shortTimeoutMs);
    const auto waited = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE (reply.opened);
    EXPECT_EQ (reply.status, 0);
    // The deadline, plus the stream's noticing of the cancel: far below the server's minute of
    // silence, with room for a loaded machine under a sanitizer.
    EXPECT_LT (waited, std::chrono::seconds (20));
}

TEST_F (JuceHttpClientTest, AReplyThatStallsHalfWayCountsAsNoneAtTheDeadline)
{
    // The reader is inside the stream when the deadline passes: only its own thread may end the
    // exchange (a stream cancelled from a watchdog thread is a data race under ThreadSanitizer).
    server.injectFault (CloudEndpoint::serverCheck, CloudFault::stallMidReply);
    const auto started = std::chrono::steady_clock::now();
    const auto reply = http.get (server.getHostRoot(), {}, shortTimeoutMs);
    const auto waited = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE (reply.opened);
    EXPECT_EQ (reply.status, 0) << "a reply that never ended is no answer";
    EXPECT_TRUE (reply.body.isEmpty());
    // The stream's silence window (the time-out in whole seconds), checked once a second: far below
    // the server's minute of silence, with room for a loaded machine under a sanitizer.
    EXPECT_LT (waited, std::chrono::seconds (20));

    // The client is not left in a state that spoils the next exchange.
    const auto next = http.get (server.getHostRoot(), {}, 2000);
    EXPECT_TRUE (next.opened);
}

TEST_F (JuceHttpClientTest, AReplyStillTricklingAtTheDeadlineCountsAsNone)
{
    // The deadline passes while bytes keep coming: the reader itself ends the exchange between its
    // reads. (A watchdog that cancelled the stream from its own thread raced with these reads.)
    server.injectFault (CloudEndpoint::serverCheck, CloudFault::trickleReply, sim::CloudServer::everyTime);

    for (int request = 0; request < 4; ++request)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto reply = http.get (server.getHostRoot(), {}, 150);
        const auto waited = std::chrono::steady_clock::now() - started;

        EXPECT_FALSE (reply.opened);
        EXPECT_TRUE (reply.body.isEmpty());
        EXPECT_LT (waited, std::chrono::seconds (20));
    }
}

TEST_F (JuceHttpClientTest, ARefusedConnectionGivesNoReply)
{
    const auto root = server.getHostRoot();
    server.stop();
    const auto reply = http.get (root, {}, 2000);

    EXPECT_FALSE (reply.opened);
    EXPECT_EQ (reply.status, 0);
}

TEST_F (JuceHttpClientTest, ANonPositiveTimeoutSendsNothing)
{
    EXPECT_FALSE (http.get (server.getHostRoot(), {}, 0).opened);
    EXPECT_TRUE (server.getRequestLog().empty());
}
} // namespace
