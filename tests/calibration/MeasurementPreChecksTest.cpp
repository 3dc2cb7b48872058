/*
 * Checks the conditions tested before a measurement and what the user sees for them. One function
 * picks the first failing check from the system state, another gives its message, and the last one
 * shows the box, asks the question or starts the run. The order matters because a later finding
 * means little while an earlier one stands: without a microphone its level tells nothing.
 */
#include "calibration/MeasurementPreChecks.h"

#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

TEST (MeasurementPreChecks, TheFirstFailingCheckInOrder)
{
    using Check = MeasurementPreChecks::Check;

    struct Case
    {
        MeasurementPreChecks::SystemState state;
        Check check;
        const char* title;
    };

    // Each row mends the fault that the row above reported and leaves the later ones in place, so
    // the result depends on the order of the checks. The level is -1 for too low, 1 for noise and
    // 0 for good.
    const Case cases[] = {
        {{false, true, false, -1}, Check::adapterOffline, "KNet adapter offline"},
        {{true, true, false, -1}, Check::loudspeakersOffline, "Loudspeakers Offline"},
        {{true, false, false, -1}, Check::microphoneMissing, "Microphone not connected"},
        {{true, false, true, -1}, Check::microphoneTooLow, "Microphone level problem"},
        {{true, false, true, 1}, Check::backgroundNoise, "High background noise level"},
        {{true, false, true, 0}, Check::passed, ""},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (MeasurementPreChecks::firstFailure (c.state), c.check) << c.title;
        EXPECT_EQ (MeasurementPreChecks::messageFor (c.check).title, c.title);
    }
}

// Every page's checks end the same way: a failing check's box and nothing run, the background
// question whose "Yes" alone goes on, or the run at once when all passed.
TEST (MeasurementPreChecks, TheAnswerShowsTheFirstFailureOrAsksOrGoesOn)
{
    struct Case
    {
        MeasurementPreChecks::SystemState state;
        bool yes;
        const char* report;   // the box shown, "" for none
        const char* question; // the question asked, "" for none
        bool runs;
    };

    // The blocking faults are scripted with "Yes", which shows that a willing answer cannot get
    // past them. The noise row comes twice, since there the answer alone decides.
    const Case cases[] = {
        {{false, false, true, 0}, true, "KNet adapter offline", "", false},
        {{true, true, true, 0}, true, "Loudspeakers Offline", "", false},
        {{true, false, false, 1}, true, "Microphone not connected", "", false},
        {{true, false, true, -1}, true, "Microphone level problem", "", false},
        {{true, false, true, 1}, true, "", "High background noise level", true},
        {{true, false, true, 1}, false, "", "High background noise level", false},
        {{true, false, true, 0}, false, "", "", true},
    };

    for (const auto& c : cases)
    {
        ScriptedPrompts prompts;
        prompts.answer (c.yes);
        bool ran = false;
        // The run is handed over as a callback and `ran` is read straight afterwards, so it must
        // be called before answer() returns.
        MeasurementPreChecks::answer (c.state, prompts, [&ran] { ran = true; });

        EXPECT_EQ (ran, c.runs) << c.report << c.question << c.yes;
        // At most one box and one question may appear; a state with several faults must not show a
        // box for each.
        ASSERT_EQ (prompts.reports.size(), juce::String (c.report).isEmpty() ? 0u : 1u) << c.report;
        ASSERT_EQ (prompts.questions.size(), juce::String (c.question).isEmpty() ? 0u : 1u) << c.question;

        if (!prompts.reports.empty())
        {
            EXPECT_EQ (prompts.reports[0].title, c.report);
            EXPECT_EQ (prompts.icons[0], PromptService::Icon::info);
        }

        if (!prompts.questions.empty())
        {
            EXPECT_EQ (prompts.questions[0].title, c.question);
            EXPECT_EQ (prompts.questions[0].okText, "Yes");
            EXPECT_EQ (prompts.questions[0].cancelText, "No");
        }
    }
}
