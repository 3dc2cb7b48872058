#pragma once

#include "cloud/CurlHttpClient.h"
#include "cloud/SupportRequest.h"
#include "sim/cloud/CloudServer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

/** The cloud stand-in on a loopback port for the test, the real HTTP client, and the log lines. */
class CloudServerFixture : public ::testing::Test
{
protected:
    /** Short time-outs: a request left unanswered ends the test's wait quickly, yet long enough for
        a reply of a few megabytes over loopback in a sanitizer build on a busy machine, so that
        the size limit, not the stall time-out, is what ends it. */
    static constexpr int shortTimeoutMs = 1500;

    void SetUp() override { ASSERT_TRUE (server.start()); }
    void TearDown() override { server.stop(); }

    static sim::CloudScenario defaultScenario()
    {
        sim::CloudScenario scenario;
        scenario.addAccount ("L-100", "17", "Ann Example", "ann@example.org");
        scenario.userIdsByUserName["studio"] = "42";
        scenario.setupsByUserId["17"] = juce::StringArray{"a.tyr", "b.tyr"};
        scenario.microphoneSerials.add ("204481");
        return scenario;
    }

    /** A support request of the default scenario's user "17" to the stand-in, its archive made in
        the setups folder. */
    SupportRequest::Context supportContext (const juce::File& setupsFolder)
    {
        SupportRequest::Context c;
        c.http = &http;
        c.supportRoot = server.getUrls().supportRoot;
        c.geolocationRoot = server.getHostRoot();
        c.userId = "17";
        c.loginId = "L-100";
        c.emailAddress = "ann@example.org";
        c.setupsFolder = setupsFolder;
        c.timeoutMs = c.locationTimeoutMs = shortTimeoutMs;
        return c;
    }

    /** The longest wait for a request the test made: a bound for a broken run, not a measure (a
        request over loopback arrives within milliseconds). */
    static constexpr auto requestWaitBound = std::chrono::seconds (30);

    /** Waits until the stand-in received a request whose path ends in the script; a failure, to be
        asserted where the test waits (ASSERT_TRUE), when none came within requestWaitBound. */
    [[nodiscard]] ::testing::AssertionResult waitForRequestTo (const juce::String& script) const
    {
        const auto received = [&]
        {
            for (const auto& request : server.getRequestLog())
                if (request.path.endsWith (script))
                    return true;
            return false;
        };

        const auto giveUp = std::chrono::steady_clock::now() + requestWaitBound;

        while (!received())
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return ::testing::AssertionFailure()
                       << "no request to " << script << " within " << requestWaitBound.count() << " s";

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return ::testing::AssertionSuccess();
    }

    /** The paths the stand-in received, in order. */
    juce::StringArray requestedPaths() const
    {
        juce::StringArray paths;

        for (const auto& request : server.getRequestLog())
            paths.add (request.path);

        return paths;
    }

    sim::CloudServer server{defaultScenario()};
    CurlHttpClient http;
    LogCapture logs;
};
