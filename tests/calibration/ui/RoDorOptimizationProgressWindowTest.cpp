/*
 * Runs the optimiser window against a shell script written into a temporary folder and checks what
 * reaches the completion callback when the run succeeds, fails or is cancelled. The script leaves
 * its results, error text or process id as files beside itself. Launching returns at once, so a
 * test turns the message loop until the completion has run and no progress window is live, and
 * reads the recorded outcome, prompts and target calls after that. Answers to questions are queued
 * before the launch.
 */
#include "calibration/ui/RoDorOptimizationProgressWindow.h"
#include "calibration/OptimiserProcess.h"
#include "calibration/ui/CalibrationProgressWindow.h"

#include "support/ScriptedPrompts.h"
#include "support/TempFolder.h"
#include "support/WooferSystemOptimisationTesting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace
{
// Gives up silently after 1000 turns of 10 ms, about 10 seconds, so the checks after a call have
// to show whether the condition was met. A condition that already holds turns no loop at all.
void runUntil (const std::function<bool()>& done)
{
    // A bound for a broken run, not a measure.
    for (int i = 0; i < 1000 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// The completion given to launch() captures the fixture, so each test that starts a run waits for
// the live window count to reach 0 before it ends.
class RoDorOptimizationWindow : public testing::Test
{
protected:
    /** An optimiser that writes the pair's results and its last progress. */
    void deployOptimiser (const juce::String& body)
    {
        // The script changes to its own folder first, so the relative file names in a body land in
        // the temporary folder. Line endings are forced to "\n" because a carriage return after
        // "#!/bin/sh" would become part of the interpreter's name.
        const auto program = folder[OptimiserProcess::wooferOptimiserFileName];
        ASSERT_TRUE (
            program.replaceWithText ("#!/bin/sh\ncd \"$(dirname \"$0\")\"\n" + body + "\n", false, false, "\n"));
    }

    RoDorOptimizationProgressWindow::Request request()
    {
        RoDorOptimizationProgressWindow::Request r;
        r.prompts = &prompts;
        r.measurementCount = 2;
        r.modeIndex = 1;
        r.calibrationFolder = folder.get();
        // The pair's two names are the prefixes of the result files a successful script writes:
        // 5001_WS.txt and 2001_Main.txt.
        r.pairs = {{"5001", "2001"}};
        return r;
    }

    bool launch()
    {
        return RoDorOptimizationProgressWindow::launch (request(), target,
                                                        [this] (const WooferSystemOptimisationEnd::Outcome& o)
                                                        {
                                                            // The outcome is stored before the count rises, so
                                                            // completions > 0 means that outcome can be read.
                                                            outcome = o;
                                                            ++completions;
                                                        });
    }

    TempFolder folder;
    ScriptedPrompts prompts;
    std::shared_ptr<RecordingWooferSystemTarget> target = std::make_shared<RecordingWooferSystemTarget>();
    WooferSystemOptimisationEnd::Outcome outcome;
    int completions = 0;
};

TEST_F (RoDorOptimizationWindow, ASuccessfulRunAsksAndAppliesThenTheCompletionRunsOnce)
{
    deployOptimiser (
        R"(printf '{"CurrentStep": 1, "TotalSteps": 1, "StepString": "Done", "StepPercent": 100}' > lowopt_progress.txt
printf '{"XO_to_main": 175}' > 5001_WS.txt
printf '{"XO_to_main": 175}' > 2001_Main.txt)");
    target->setupPath = folder["studio.tyr"].getFullPathName();
    // The yes is queued now because the question comes up while runUntil() turns the loop, where
    // the test cannot step in.
    prompts.answer (true);

    ASSERT_TRUE (launch());
    runUntil ([this] { return completions > 0 && CalibrationProgressWindow::getLiveCount() == 0; });

    EXPECT_EQ (completions, 1);
    EXPECT_EQ (outcome.kind, WooferSystemOptimisationEnd::Outcome::Kind::applied);
    EXPECT_EQ (target->getCalls(), juce::StringArray ({"readBassWeldResults", "copyRoomFitFiles"}));
    EXPECT_EQ (CalibrationProgressWindow::getLiveCount(), 0);
}

TEST_F (RoDorOptimizationWindow, AFailedRunShowsTheBoxAndTellsTheCompletion)
{
    // The text in error.txt is expected word for word as the message of the box, and the exit code
    // is 1.
    deployOptimiser ("printf 'Recording 5001_1W0.wav is missing' > error.txt\nexit 1");

    ASSERT_TRUE (launch());
    runUntil ([this] { return completions > 0 && CalibrationProgressWindow::getLiveCount() == 0; });

    EXPECT_EQ (outcome.kind, WooferSystemOptimisationEnd::Outcome::Kind::failed);
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Cloud calibration failed");
    EXPECT_EQ (prompts.reports[0].message, "Recording 5001_1W0.wav is missing");
    EXPECT_TRUE (target->getCalls().isEmpty());
}

TEST_F (RoDorOptimizationWindow, NothingIsLaunchedWithoutPromptsOrTarget)
{
    auto r = request();
    r.prompts = nullptr;
    EXPECT_FALSE (RoDorOptimizationProgressWindow::launch (r, target, {}));
    EXPECT_FALSE (RoDorOptimizationProgressWindow::launch (request(), nullptr, {}));
    EXPECT_FALSE (RoDorOptimizationProgressWindow::launch (request(), {}));
    EXPECT_EQ (CalibrationProgressWindow::getLiveCount(), 0);
}
} // namespace

namespace
{
TEST_F (RoDorOptimizationWindow, TheCancelButtonKillsTheOptimiserAndImportsNothing)
{
    // exec turns the shell into sleep under the same process id, so the id in the file is that of
    // the process that has to die. Its 60 seconds outlast the 10 of runUntil(), so an end within
    // the wait comes from the cancel.
    deployOptimiser ("echo $$ > optimiser.pid\nexec sleep 60");

    ASSERT_TRUE (launch());
    const auto pidFile = folder["optimiser.pid"];
    juce::Component* window = nullptr;
    runUntil (
        [&]
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); c->getName() == "Optimizing" && c->isVisible())
                    window = c;
            // The shell creates the file before echo fills it, so the wait is for content and not
            // for existence.
            return window != nullptr && pidFile.loadFileAsString().trim().isNotEmpty();
        });
    ASSERT_NE (window, nullptr);

    juce::Button* cancel = nullptr;
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child);
            button != nullptr && button->getButtonText() == "Cancel")
            cancel = button;
    ASSERT_NE (cancel, nullptr);
    // triggerClick() only posts the click; it takes effect while the loop turns below.
    cancel->triggerClick();
    runUntil ([this] { return completions > 0 && CalibrationProgressWindow::getLiveCount() == 0; });

    EXPECT_EQ (outcome.kind, WooferSystemOptimisationEnd::Outcome::Kind::cancelled);
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].message, "You pressed cancel!");
    EXPECT_TRUE (target->getCalls().isEmpty());

    // The optimiser is gone (killed and collected), not left running.
    const auto pid = pidFile.loadFileAsString().trim().getIntValue();
    // Text that is no number reads as 0, and kill (0, 0) would ask about the test's own process
    // group.
    ASSERT_GT (pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. A killed process that
    // nobody has waited for still exists, so ESRCH shows that it was collected too.
    EXPECT_EQ (::kill (pid, 0), -1);
    EXPECT_EQ (errno, ESRCH);
}
} // namespace
