/*
 * Tests the comparison of version texts and the query that asks the server for the newest version.
 * The query answers "yes", "no" or, when no usable version arrives, an empty text. The fixture's
 * check method runs it for 4.2.2 against whatever reply the test has set up.
 */
#include "cloud/CloudUtils.h"

#include "CloudServerFixture.h"

TEST (VersionTextTest, ComparesNumberByNumber)
{
    struct Case
    {
        const char* candidate;
        const char* current;
        bool newer;
    };

    const Case cases[] = {
        {"4.2.3", "4.2.2", true},      {"4.2.2", "4.2.2", false}, {"4.2.1", "4.2.2", false}, {"4.2.10", "4.2.9", true},
        {"4.3", "4.2.2", true},        {"4.2", "4.2.2", false},   {"5", "4.9.9", true},      {"4.2.2.1", "4.2.2", true},
        {"4.2.2.0", "4.2.2", false},   {"abc", "4.2.2", false},   {"4..2", "4.2.2", false},  {"", "4.2.2", false},
        {" 4.2.3\r\n", "4.2.2", true},
    };

    for (const auto& c : cases)
        EXPECT_EQ (Utils::IsNewerVersion (c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;

    EXPECT_FALSE (Utils::IsVersionText ("4.2.2-beta"));
    // 9999999999 does not fit into a 32-bit integer.
    EXPECT_FALSE (Utils::IsVersionText ("9999999999.1"));
    EXPECT_FALSE (Utils::IsVersionText (juce::String::repeatedString ("1.", 20) + "1"));
}

class VersionCheckTest : public CloudServerFixture
{
protected:
    juce::String check()
    {
        return Utils::CheckForNewVersion (http, server.getUrls().roomCalibrationRoot, "4.2.2", shortTimeoutMs);
    }
};

TEST_F (VersionCheckTest, AsksTheCalibrationScriptAndComparesTheReply)
{
    auto scenario = defaultScenario();
    scenario.newestVersion = "4.3.0";
    server.setScenario (scenario);
    EXPECT_EQ (check(), "yes");

    scenario.newestVersion = "4.2.2";
    server.setScenario (scenario);
    EXPECT_EQ (check(), "no");

    const auto path = sim::CloudServer::pathOf (sim::CloudEndpoint::newestVersion);
    // Two checks leave exactly two requests, so each check asks once and nothing else is fetched.
    EXPECT_EQ (requestedPaths(), juce::StringArray (path, path));
    EXPECT_TRUE (requestedPaths()[0].endsWith ("/CloudRoomfit/getnewestorv4version.php"));
}

TEST_F (VersionCheckTest, BadRepliesGiveNoAnswer)
{
    struct Case
    {
        sim::CloudFault fault;
        const char* what;
    };

    const Case cases[] = {{sim::CloudFault::emptyReply, "empty"},
                          {sim::CloudFault::binaryReply, "binary"},
                          {sim::CloudFault::hugeReply, "very long"},
                          {sim::CloudFault::crOnlyReply, "a lone CR"},
                          {sim::CloudFault::notFound, "404"}};

    for (const auto& c : cases)
    {
        server.injectFault (sim::CloudEndpoint::newestVersion, c.fault);
        EXPECT_EQ (check(), "") << c.what;
    }

    // A readable reply with status 200 is still refused when its text is no version.
    server.scriptReply (sim::CloudEndpoint::newestVersion, 200, "<html>newest</html>");
    EXPECT_EQ (check(), "") << "not a version";
    EXPECT_GE (logs.count ("is not a version"), 1);
}

TEST_F (VersionCheckTest, NoServerGivesNoAnswerAndALogLine)
{
    server.stop();
    // Empty rather than "no", so a failed query is not taken for being up to date.
    EXPECT_EQ (check(), "");
    EXPECT_EQ (logs.count ("getnewestorv4version.php failed!"), 1);
}
