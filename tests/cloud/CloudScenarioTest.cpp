#include "cloud/CloudAccount.h"
#include "cloud/CurlHttpClient.h"
#include "sim/Scenario.h"
#include "sim/cloud/CloudServer.h"

#include <gtest/gtest.h>

namespace
{
TEST (CloudScenario, TheDemonstrationScenarioServesItsAccount)
{
    sim::Scenario scenario;
    const auto loaded =
        scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/all-models.json"));
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();

    sim::CloudServer server (scenario.getCloud());
    ASSERT_TRUE (server.start());
    CurlHttpClient http;
    CloudAccount account (
        http, server.getUrls(), [] { return juce::String ("demo"); }, [] { return juce::String ("studio"); });

    // Comes before the checks, which rely on the login state it updates.
    account.updateLoginState();
    EXPECT_TRUE (account.isLoggedIn());
    EXPECT_EQ (account.getUserName(), "Demo User");
    // The list comes back as the service sends it, names joined by "***"; splitting it is left to
    // the caller.
    EXPECT_EQ (account.openCloudSetup(), "Studio A.tyr***Edit Suite.tyr");
    EXPECT_TRUE (account.checkCloudServer());
}

TEST (CloudScenario, ABlockThatIsWrongSaysWhere)
{
    // In turn: text where an object belongs, a number as an account's reply, and a single text
    // where a user's setups belong.
    const char* wrong[] = {
        R"("cloud")",
        R"({"accounts": {"L": 5}})",
        R"({"setups": {"17": "a.tyr"}})",
    };

    for (const auto* block : wrong)
    {
        sim::CloudScenario scenario;
        EXPECT_TRUE (sim::CloudScenario::fromJson (juce::JSON::fromString (block), scenario).failed()) << block;
    }

    sim::CloudScenario scenario;
    // In the raw literal \r\n are JSON escapes, which the JSON reader turns into the real line
    // ends compared below.
    ASSERT_TRUE (
        sim::CloudScenario::fromJson (
            juce::JSON::fromString (R"({"accounts": {"raw": "17\r\n\r\nAnn"}, "serverWord": "Down"})"), scenario)
            .wasOk());
    EXPECT_EQ (scenario.accountRepliesByLoginId["raw"], "17\r\n\r\nAnn");
    EXPECT_EQ (scenario.serverWord, "Down");
}
} // namespace
