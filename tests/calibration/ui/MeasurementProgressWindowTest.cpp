/*
 * Takes a room measurement from the run on simulated loudspeakers to what the user sees after it:
 * a box, a question, a further position or the start of the optimisation. Many tests skip the
 * window and hand a made-up result to the static complete(), which acts on the page, the
 * controller and the prompts. Others script the microphone and run the measurement on the test's
 * thread, or let the real window run under the message loop. Prompts are answered from a queue, so
 * an answer has to be queued before the call that asks. Hand-overs are mostly seen through the
 * log.
 */
#include "calibration/ui/MeasurementProgressWindow.h"

#include "calibration/ui/CalibrateComponent.h"
#include "calibration/ui/CalibrationProgressWindow.h"
#include "controller/ControllerMeasurementTarget.h"
#include "network/KNetAdapterNode.h"
#include "support/ControllerFixture.h"
#include "support/ImmediateJobProgress.h"
#include "support/ScriptedPrompts.h"

#include <optional>

namespace
{
using Capture = sim::SimMicrophone::ScriptedCapture;
using Outcome = RoomMeasurementRun::Outcome;

// The first two numbers are the peak and the average level in dB, then come the number of sample
// reports and whether the loudspeaker acknowledges.
const Capture good{-20.0, -26.0, sim::SimMicrophone::defaultSampleReports, true};
const Capture tooLoud{-3.0, -9.0, sim::SimMicrophone::defaultSampleReports, true};
const Capture unanswered{-20.0, -26.0, sim::SimMicrophone::defaultSampleReports, false};

/** The calibration page on the simulated network; the measurement windows it would open and the
    optimisation it would start are noted. */
class MeasurementWindowTest : public ControllerFixture
{
protected:
    MeasurementWindowTest()
    {
        start();
        controller->getAdapterNode()->refresh (true);
    }

    // The page holds on to the controller and the prompts, so it goes first. The controller
    // follows here, while the prompts and the other members of this class still exist.
    ~MeasurementWindowTest() override
    {
        page.reset();
        controller.reset();
    }

    // The page belongs to the fixture, and a second call replaces it, which ends earlier
    // references. With measureInWindow the launchMeasurement option stays unset and the page opens
    // the real window; otherwise the position is only noted in measured.
    CalibrateComponent& makePage (bool measureInWindow = false)
    {
        CalibrateComponent::Options options;
        options.showPage = [] (const juce::String&) {};
        options.showRoomDefinition = [] (std::unique_ptr<juce::Component>) {};
        // Returning true accepts the launch and drops it, so nothing is optimised. The tests count
        // the "Optimisation started" log line instead.
        options.launchOptimisation = [] (RoomOptimisationLaunch) { return true; };

        if (!measureInWindow)
            options.launchMeasurement = [this] (CalibrateComponent&, int position) { measured.push_back (position); };

        page = std::make_unique<CalibrateComponent> (*controller, prompts, options);
        return *page;
    }

    /** A run at this position on the controller, on the test's thread. */
    RoomMeasurementRun::Result runAt (int position, int choice = RoomMeasurementRun::localProgram)
    {
        // Everything here lives on the stack and run() returns when the measurement is over, so no
        // window, thread or message loop takes part.
        ControllerMeasurementTarget target (*controller);
        RoomMeasurementRun run (target, position, choice);
        ImmediateJobProgress progress;
        run.run (progress);
        return run.getResult();
    }

    // Does the window's last step without a window: the outcome is worked out from the result, the
    // cancel, the position and the mode, and then acted on. Mode 0 is single point and mode 1 is
    // multi point.
    void complete (const RoomMeasurementRun::Result& result, int position, int mode, bool cancelled = false)
    {
        MeasurementProgressWindow::complete (page.get(), *controller, prompts,
                                             RoomMeasurementRun::outcomeOf (result, cancelled, position, mode), result,
                                             RoomMeasurementRun::localProgram);
    }

    // Changes the simulated adapter first and then pings and polls its node, so that the
    // controller's side has the news before the next check. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void plugMicrophone (int levelDb)
    {
        network->getAdapter().setRemoteMicrophone (sim::SimAdapter::RemoteMicrophone{levelDb, levelDb + 6});
        auto* node = controller->getAdapterNode();
        ASSERT_TRUE (node->ping());
        node->pollEvents();
    }

    // Null when no box was shown, which is why the tests assert on it before reading. The pointer
    // goes into the list, so clearing the list ends its use.
    const ScriptedPrompts::Asked* lastReport() const
    {
        return prompts.reports.empty() ? nullptr : &prompts.reports.back();
    }

    ScriptedPrompts prompts;
    std::unique_ptr<CalibrateComponent> page;
    // The positions the page asked to have measured, in order; it stays empty when the page opens
    // real windows.
    std::vector<int> measured;
};

// Gives up after 500 turns of 10 ms, about five seconds, and does not say so. Callers have to
// check the condition again afterwards.
void runUntil (const std::function<bool()>& done)
{
    // A bound for a broken run, not a measure.
    for (int i = 0; i < 500 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

//==============================================================================
TEST_F (MeasurementWindowTest, FailuresAndCancelShowTheirBoxAndHandNothingOver)
{
    struct Case
    {
        const char* name;
        RoomMeasurementRun::Result result;
        bool cancelled;
        const char* title;
        const char* text;
    };

    // The results hold the loudspeakers found, those accepted, failed and cancelled. In the second
    // case all 2 of 2 were accepted, yet the separate cancel still wins. In the last one 3 of 4
    // without a failure mark still counts as failed.
    const Case cases[] = {
        {"cancelled", {2, 1, false, true}, false, "Progress Window", "Measurement canceled!"},
        {"cancel after the run", {2, 2, false, false}, true, "Progress Window", "Measurement canceled!"},
        {"nothing",
         {0, 0, false, false},
         false,
         "Progress window",
         "There is no monitor/subwoofer in the system to be measured!"},
        {"failed", {4, 1, true, false}, false, "Progress window", "Failed to measure the system, please try again!"},
        {"short", {4, 3, false, false}, false, "Progress window", "Failed to measure the system, please try again!"},
    };

    makePage();

    for (const auto& c : cases)
    {
        // Without this a case that shows no box would pass on the box of the case before it.
        prompts.reports.clear();
        complete (c.result, 0, 1, c.cancelled);
        ASSERT_NE (lastReport(), nullptr) << c.name;
        EXPECT_EQ (lastReport()->title, c.title) << c.name;
        EXPECT_EQ (lastReport()->message, c.text) << c.name;
        EXPECT_EQ (prompts.icons.back(), PromptService::Icon::warning) << c.name;
        EXPECT_TRUE (prompts.questions.empty()) << c.name;
        EXPECT_EQ (logs.count ("Optimisation started"), 0) << c.name;
    }

    EXPECT_TRUE (measured.empty());
}

TEST_F (MeasurementWindowTest, SinglePointHandsOverWithTheCountsOfTheRun)
{
    makePage();
    // Three of three accepted at position 0 in single point mode: no question, and the
    // optimisation gets 0 + 1 = 1 position.
    complete ({3, 3, false, false}, 0, 0);
    EXPECT_TRUE (prompts.questions.empty());
    EXPECT_EQ (logs.count ("Optimisation started (optimiser 1, 1 positions, 3 loudspeakers)"), 1);
}

TEST_F (MeasurementWindowTest, MultiPointAsksAndMeasureRunsTheChecksBeforeTheNextPosition)
{
    placeInGroup ("Q201A", 0x20D001, 1, 0);
    makePage();

    // After the primary position, no microphone: the check's box ends the road.
    prompts.answer (true);
    // The queued yes means Measure. The microphone check then stops the road with its own box, so
    // no position is launched.
    complete ({1, 1, false, false}, 0, 1);
    ASSERT_EQ (prompts.questions.size(), 1u);
    EXPECT_EQ (prompts.questions[0].title, "Primary position measurement completed.");
    EXPECT_EQ (prompts.questions[0].message, "Do you want to make optional measurements around the Primary "
                                             "listening position, or start optimizing?");
    EXPECT_EQ (prompts.questions[0].okText, "Measure");
    EXPECT_EQ (prompts.questions[0].cancelText, "Start Optimization");
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->title, "Microphone not connected");
    EXPECT_TRUE (measured.empty());

    // With the microphone: the first optional position.
    plugMicrophone (-70);
    prompts.answer (true);
    complete ({1, 1, false, false}, 0, 1);
    // Position 0 was just done, so the page is asked for position 0 + 1 = 1.
    EXPECT_EQ (measured, std::vector<int>{1});

    // After optional position 1: its title; Start Optimization hands over with two positions.
    prompts.answer (false);
    // The queued no presses Start Optimization. Positions 0 and 1 have been measured by now, hence
    // two positions in the log.
    complete ({1, 1, false, false}, 1, 1);
    EXPECT_EQ (prompts.questions.back().title, "Optional position 1 measurement completed");
    EXPECT_EQ (logs.count ("Optimisation started (optimiser 1, 2 positions, 1 loudspeakers)"), 1);
    EXPECT_EQ (measured, std::vector<int>{1});

    // A loud background and No: no further position.
    plugMicrophone (-40);
    // The answers are used up in order: yes to Measure, then no to the noise warning that -40 dB
    // brings up. The list of positions stays as it was.
    prompts.answer (true);
    prompts.answer (false);
    complete ({1, 1, false, false}, 1, 1);
    EXPECT_EQ (prompts.questions.back().title, "High background noise level");
    EXPECT_EQ (measured, std::vector<int>{1});
}

TEST_F (MeasurementWindowTest, APageThatWentMeanwhileGetsOnlyTheBox)
{
    makePage();
    // The safe pointer has to be taken while the page exists; it turns null by itself when the
    // page is deleted.
    juce::Component::SafePointer<CalibrateComponent> gone (page.get());
    page.reset();
    const RoomMeasurementRun::Result ok{1, 1, false, false};

    // A good multi point result would ask its question and the single point one below would hand
    // over. With the page gone, neither happens.
    MeasurementProgressWindow::complete (gone, *controller, prompts, RoomMeasurementRun::outcomeOf (ok, false, 0, 1),
                                         ok, 1);
    MeasurementProgressWindow::complete (gone, *controller, prompts, RoomMeasurementRun::outcomeOf (ok, false, 0, 0),
                                         ok, 1);
    EXPECT_TRUE (prompts.questions.empty());
    EXPECT_EQ (logs.count ("Optimisation started"), 0);

    const RoomMeasurementRun::Result failed{1, 0, true, false};
    // A failure needs no page to be told, so its box still comes.
    MeasurementProgressWindow::complete (gone, *controller, prompts,
                                         RoomMeasurementRun::outcomeOf (failed, false, 0, 0), failed, 1);
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->message, "Failed to measure the system, please try again!");
}

//==============================================================================
// The run on the simulated network, the microphone scripted per device and attempt

TEST_F (MeasurementWindowTest, ScriptedCapturesDriveTheAttemptsAndTheFifthFailureStopsTheRun)
{
    auto& first = placeInGroup ("Q201A", 0x20D011, 1, 0);
    auto& second = placeInGroup ("Q201A", 0x20D012, 1, 1);
    auto& third = placeInGroup ("Q201A", 0x20D013, 1, 2);
    placeInGroup ("Q201A", 0x20D014, 1, 3);
    auto& microphone = network->getAdapter().getMicrophone();
    // Two captures are turned down as too loud and the third is accepted, which uses up the script
    // and leaves the count at 0 below.
    microphone.scriptCaptures (0x20D011, {tooLoud, tooLoud, good});
    // Five attempts with up to two plays each make 10 captures. A shorter script could run out,
    // and the microphone's own sine would then let this loudspeaker pass.
    microphone.scriptCaptures (0x20D012, std::vector<Capture> (10, unanswered)); // the controller may retry once
    microphone.scriptCaptures (0x20D013, {good});

    const auto result = runAt (0);
    EXPECT_EQ (result.deviceCount, 4);
    EXPECT_EQ (result.acceptedCount, 1);
    EXPECT_TRUE (result.failed);
    EXPECT_EQ (microphone.countScriptedCaptures (0x20D011), 0u);
    // The capture still waiting in the script shows that the run stopped at the second loudspeaker
    // and did not move on to the next.
    EXPECT_EQ (microphone.countScriptedCaptures (0x20D013), 1u) << "the third loudspeaker never played";
    EXPECT_TRUE (calibrationFile (first.getUniqueIdText() + ".wav").existsAsFile());
    EXPECT_FALSE (calibrationFile (second.getUniqueIdText() + ".wav").exists()) << "no recording without acknowledge";
    EXPECT_FALSE (calibrationFile (third.getUniqueIdText() + ".wav").exists());
    // A run that fails also leaves the volume turned right down.
    EXPECT_FLOAT_EQ (controller->getVolume(), -130.0f);

    makePage();
    complete (result, 0, 0);
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->message, "Failed to measure the system, please try again!");
}

TEST_F (MeasurementWindowTest, AScriptedCaptureIsRecordedWithItsLevelsAndLength)
{
    auto& device = placeInGroup ("Q201A", 0x20D021, 1, 0);
    auto& microphone = network->getAdapter().getMicrophone();
    // The second capture has a peak below its average, and the third has too few reports.
    microphone.scriptCaptures (0x20D021, {Capture{-12.0, -30.0, sim::SimMicrophone::defaultSampleReports, true},
                                          Capture{-70.0, -50.0, sim::SimMicrophone::defaultSampleReports, true},
                                          Capture{-20.0, -26.0, 1000, true}});

    struct Expected
    {
        double peak, average;
        bool longEnough;
    };

    // For the second capture, scripted with peak -70 and average -50, the peak read back is -50:
    // it does not come out below the average.
    for (const auto& e : {Expected{-12.0, -30.0, true}, Expected{-50.0, -50.0, true}, Expected{-20.0, -26.0, false}})
    {
        // The file name is set again before each measurement, and each measurement takes the next
        // capture of the script.
        ASSERT_TRUE (controller->setCaptureFileName ("scripted.wav"));
        ASSERT_TRUE (controller->startMeasurement (-20.0f, &device, true));
        double peak = 0.0, average = 0.0;
        controller->getCaptureLevel (peak, average);

        // A capture that is too short is judged by its length alone; its levels are not compared.
        if (e.longEnough)
        {
            EXPECT_NEAR (peak, e.peak, 0.1);
            EXPECT_NEAR (average, e.average, 0.1);
        }

        EXPECT_EQ (controller->isCaptureLongEnough(), e.longEnough);
    }

    // With the script used up the microphone's own sine follows: a run converges at once.
    const auto result = runAt (0);
    EXPECT_EQ (result.acceptedCount, 1);
    EXPECT_FALSE (result.failed);
}

//==============================================================================
// The window itself

TEST_F (MeasurementWindowTest, TheWindowRunsTheMeasurementAndShowsItsOutcome)
{
    placeInGroup ("R601A", 0x20D031, 1, 0); // a woofer extension is never measured here
    // This leaves the page to open its own window, so the whole way from the button's action to
    // the box is run.
    auto& p = makePage (true);

    p.startMeasurement();
    // The window ends and deletes itself through the message loop, so the test has to keep the
    // loop turning.
    runUntil ([] { return CalibrationProgressWindow::getLiveCount() == 0; });

    ASSERT_EQ (CalibrationProgressWindow::getLiveCount(), 0);
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->message, "There is no monitor/subwoofer in the system to be measured!");
    // The extension is left out of the count altogether, hence 0/0 and not 0/1.
    EXPECT_EQ (logs.count ("Measurement nothing to measure: 0/0 loudspeakers"), 1);
}

// The question after a position is answered from the message loop, after the window that ran the
// measurement has deleted itself: the answer reads nothing of the window (it once asked the gone
// window whether a quit had stopped it). The suite runs under AddressSanitizer too.
TEST_F (MeasurementWindowTest, TheQuestionIsAnsweredAfterTheWindowWent)
{
    placeInGroup ("Q201A", 0x20D041, 1, 0);
    auto& p = makePage();
    // From here on questions are kept open until release(), which lets the window go before the
    // answer comes.
    prompts.holdAnswers();

    // The wait scale is shared by all windows in the process. The destructor puts it back even
    // when an ASSERT leaves the test early.
    struct ShortCountDown
    {
        ShortCountDown() { CalibrationProgressWindow::setWaitScale (0.01); }
        ~ShortCountDown() { CalibrationProgressWindow::setWaitScale (1.0); }
    } shortCountDown;

    MeasurementProgressWindow::launch (p, 0, 1, RoomMeasurementRun::localProgram); // multi point
    // Both conditions are needed: the window has to be gone and its question still open, or the
    // answer would not come after the window.
    runUntil ([this] { return CalibrationProgressWindow::getLiveCount() == 0 && !prompts.held.empty(); });
    ASSERT_EQ (CalibrationProgressWindow::getLiveCount(), 0) << "the window went";
    ASSERT_EQ (prompts.questions.size(), 1u);
    EXPECT_EQ (prompts.questions[0].title, "Primary position measurement completed.");

    ASSERT_TRUE (prompts.release (false)); // Start Optimization
    EXPECT_EQ (logs.count ("Optimisation started (optimiser 1, 1 positions, 1 loudspeakers)"), 1);
}

// "Save" applies the results on the controller thread, which takes seconds on the bus: until the
// end reports back the page's buttons wait (a Skip meanwhile would show the next page, or save the
// setup, before the results and their files are in); then Skip becomes Confirm.
TEST_F (MeasurementWindowTest, ThePageWaitsForTheResultsToBeApplied)
{
    ASSERT_TRUE (controller->WriteSetup (root.getChildFile ("Studio.tyr").getFullPathName(), false));
    // Keeps the launch instead of running it, so the test can end the optimisation itself through
    // the launch's done callback.
    std::optional<RoomOptimisationLaunch> launched;
    juce::StringArray shownPages;
    CalibrateComponent::Options options;
    options.showPage = [&shownPages] (const juce::String& id) { shownPages.add (id); };
    options.recallActiveGroup = [] {};
    options.showRoomDefinition = [] (std::unique_ptr<juce::Component>) {};
    options.launchOptimisation = [&launched] (RoomOptimisationLaunch launch)
    {
        launched = std::move (launch);
        return true;
    };
    page = std::make_unique<CalibrateComponent> (*controller, prompts, options);

    // The hand-over alone sets the page waiting, before any result exists.
    complete ({3, 3, false, false}, 0, 0);
    ASSERT_TRUE (launched.has_value());
    auto& p = *page;
    const auto buttons = {&p.getStartButton(), &p.getPreviousButton(), &p.getCancelButton(), &p.getSkipButton()};

    for (auto* b : buttons)
        EXPECT_FALSE (b->isEnabled()) << b->getButtonText() << " while the optimisation runs";

    // Queued before the completion, which asks at once. The yes is what sends the results to the
    // controller.
    prompts.answer (true); // "Save acoustic settings to the Group preset?"
    RoomOptimisationCompletion::complete (*controller, prompts, RoomOptimiser::local,
                                          {RoomOptimisationOutcome::Kind::succeeded, {}}, launched->done);

    EXPECT_TRUE (p.isWaitingForResults()) << "the results are still on their way";
    // triggerClick() only posts the click, so the loop has to run for a moment; otherwise an empty
    // page list would prove nothing.
    p.getSkipButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (shownPages.isEmpty()) << "Skip did nothing";
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Skip RoomFit");

    EXPECT_EQ (logs.count ("RoomFit: the results are in"), 0);
    // Runs the queued commands on the test's thread, so the page is known to be waiting before
    // this line and finished after it.
    runQueuedControllerCommands (*controller); // the controller step applies them and reports
    EXPECT_FALSE (p.isWaitingForResults());
    EXPECT_EQ (logs.count ("RoomFit: the results are in"), 1) << "what the window runs wait for";

    for (auto* b : buttons)
        EXPECT_TRUE (b->isEnabled()) << b->getButtonText();

    EXPECT_EQ (p.getSkipButton().getButtonText(), "Confirm RoomFit");
}

// Every other end of the optimisation (a cancel, a failure, results not saved) gives the page its
// buttons back at once.
TEST_F (MeasurementWindowTest, ThePageGetsItsButtonsBackAfterEveryOtherEnd)
{
    std::optional<RoomOptimisationLaunch> launched;
    CalibrateComponent::Options options;
    options.showPage = [] (const juce::String&) {};
    options.showRoomDefinition = [] (std::unique_ptr<juce::Component>) {};
    options.launchOptimisation = [&launched] (RoomOptimisationLaunch launch)
    {
        launched = std::move (launch);
        return true;
    };
    page = std::make_unique<CalibrateComponent> (*controller, prompts, options);

    // Both ends run on one page, so the second round also shows that the first left it fit to
    // start again.
    for (const auto kind : {RoomOptimisationOutcome::Kind::cancelled, RoomOptimisationOutcome::Kind::failed})
    {
        // Each round hands over anew, which fills launched with a fresh callback and sets the page
        // waiting.
        complete ({3, 3, false, false}, 0, 0);
        ASSERT_TRUE (page->isWaitingForResults());
        RoomOptimisationCompletion::complete (*controller, prompts, RoomOptimiser::local, {kind, "no result"},
                                              launched->done);
        EXPECT_FALSE (page->isWaitingForResults());
        EXPECT_TRUE (page->getSkipButton().isEnabled());
        // Without applied results there is nothing to confirm, so the button keeps its Skip text.
        EXPECT_EQ (page->getSkipButton().getButtonText(), "Skip RoomFit");
    }
}
