#include "firmware/FirmwareRestartWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Outcome = FirmwareRestartWatch::Outcome;

// The node answers pass after pass as scripted ("" for no answer, the last answer kept): the watch
// ends as soon as it runs the image, and otherwise tells whether it answered at all. A stop (a quit)
// does not end it: the node was written and the user is told what it runs.
TEST (FirmwareRestartWatch, EndsWhenTheNodeRunsTheImageOrTellsWhyNot)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> answers;
        Outcome outcome;
        int pauses;
    };

    const int all = FirmwareRestartWatch::maxPasses;
    const Case cases[] = {
        {"back at once", {"5047"}, Outcome::runsImage, 0},
        {"away, then back", {"", "", "5047"}, Outcome::runsImage, 2},
        {"old program first, then the new", {"5046", "", "5047"}, Outcome::runsImage, 2},
        {"old build throughout", {"5046"}, Outcome::runsOther, all},
        {"away, then the old build", {"", "5046"}, Outcome::runsOther, all},
        {"never back", {""}, Outcome::notBack, all},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int pass = 0;
        std::vector<int> pauses;
        FirmwareRestartWatch::Node node;
        node.running = [&]() -> std::optional<juce::String>
        {
            const auto* answer = c.answers[std::min (static_cast<size_t> (pass++), c.answers.size() - 1)];
            return juce::String (answer).isEmpty() ? std::nullopt : std::optional<juce::String> (answer);
        };
        node.isImage = [] (const juce::String& running) { return running == "5047"; };
        node.pause = [&] (int ms) { pauses.push_back (ms); };

        EXPECT_EQ (FirmwareRestartWatch::watch (node), c.outcome);
        EXPECT_EQ (static_cast<int> (pauses.size()), c.pauses);
        EXPECT_TRUE (pauses.empty() || pauses.front() == FirmwareRestartWatch::pauseMs);
    }

    EXPECT_STREQ (FirmwareRestartWatch::reasonOf (Outcome::runsOther), "The node came back without the new firmware!");
    EXPECT_STREQ (FirmwareRestartWatch::reasonOf (Outcome::notBack), "The node did not come back after the update!");
}
} // namespace
