/*
 * Checks the pairing of devices, the questions before a run, the ways off the page and the state
 * of its buttons while a run is pending. The page's callbacks write page ids, "main" and "run"
 * into one list, so a test reads navigation and run starts as strings and no measurement takes
 * place. Answers are queued on the prompts before the call that asks. A pairing is carried out on
 * the controller's side, so runCommands() must follow before its result is read. The end of a run
 * is played by calling SyncTuneProgressWindow::complete directly.
 */
#include "calibration/ui/SyncTuneComponent.h"

#include "app/ui/PageFactory.h"
#include "calibration/ui/SyncTuneProgressWindow.h"
#include "network/KNetAdapterNode.h"
#include "support/ControllerFixture.h"
#include "support/RecordingWindowOpener.h"
#include "support/ScriptedPrompts.h"
#include "support/UnwritableSetupFile.h"

namespace
{
/** The phase alignment page on a controller over a simulated network: a subwoofer and a monitor
    in the group, the adapter's microphone in a listening room. */
class SyncTunePageTest : public ControllerFixture
{
protected:
    static constexpr uint32_t subId = 0x402A11, monitorId = 0x201A11;

    // The subwoofer goes to ring 1, index 0 and the monitor to ring 1, index 1, the same places
    // the press test looks up in the grid. The fixture keeps plain pointers to both and does not
    // own them.
    SyncTunePageTest()
    {
        network->getAdapter().setSoftwareVersion (2705);
        start();
        controller->getAdapterNode()->refresh (true);
        sub = &placeInGroup ("Q402A", subId, 1, 0);
        monitor = &placeInGroup ("Q201A", monitorId, 1, 1);
    }

    // The page was built on a reference to the controller, so it goes first. Resetting the
    // controller here, and not leaving it to the base class, ends it while the prompts and the
    // window opener still exist.
    ~SyncTunePageTest() override
    {
        page.reset();
        controller.reset();
    }

    // Each call destroys the previous page, so a reference from an earlier call must not be used
    // again. The list of shown pages is not cleared.
    SyncTuneComponent& makePage()
    {
        // Assigning the new page alone would build it while the old one was still alive; the reset
        // keeps the two from overlapping on one controller.
        page.reset();
        SyncTuneComponent::Options options;
        options.windows = &windows;
        options.showPage = [this] (const juce::String& id) { shown.add (id); };
        options.showMainPage = [this] { shown.add ("main"); };
        // Only notes the start. The run never ends by itself, so a test that needs an end has to
        // call complete().
        options.startRun = [this] (SyncTuneComponent&) { shown.add ("run"); };
        page = std::make_unique<SyncTuneComponent> (*controller, prompts, options);
        page->setSize (900, 650);
        return *page;
    }

    /** The microphone hears a room of this background level (dB SPL). */
    void listenTo (double backgroundDb)
    {
        sim::SimListeningRoom::Settings settings;
        settings.backgroundDb = backgroundDb;
        network->setListeningRoom (std::make_shared<sim::SimListeningRoom> (settings));
        // Called after the room is set, so that this pass of the controller already runs with the
        // new background level.
        controller->supervise();
    }

    // The order matters to the tests: the subwoofer is chosen first, and the link is then read
    // from its model as the monitor's serial.
    void pairBoth()
    {
        makePage();
        page->pairDevice (sub->getDisplayModelName());
        page->pairDevice (monitor->getDisplayModelName());
        runCommands(); // the selections' turn on the controller thread
    }

    // Both offline arrangements are paired as well: the pair is made first, then one device drops
    // out.
    enum class Arrangement
    {
        unpaired,
        paired,
        adapterOffline,
        monitorOffline
    };

    /** A fresh page with the pair made (or not) and the microphone in a room of this background
        level (none for a negative level). */
    void arrange (Arrangement arrangement, double roomBackgroundDb)
    {
        // The devices live on from case to case, so everything an earlier case may have left is
        // undone here: queued answers, shown pages, an offline monitor or adapter, the links in
        // both models and the listening room.
        page.reset();
        prompts = ScriptedPrompts();
        shown.clear();
        monitor->setOnline (true);
        sub->getModel()->setPhaseCalibratedWith ({});
        monitor->getModel()->setPhaseCalibratedWith ({});
        network->setListeningRoom (nullptr);
        controller->getAdapterNode()->refresh (true);

        // Zero still counts as a room; only a level below it, such as the -1.0 in the table of
        // start checks, means no microphone.
        if (roomBackgroundDb >= 0.0)
            listenTo (roomBackgroundDb);
        else
        {
            // Taking the room away is followed by an event that reports the microphone as gone,
            // and supervise() gives the controller the chance to take it in.
            network->getAdapter().queuePingEvents (sim::SimAdapter::microphoneEvent (false));
            controller->supervise();
        }

        if (arrangement == Arrangement::unpaired)
            makePage();
        else
            pairBoth();

        // Devices go offline only after pairing, so the pairing itself ran with both online and
        // the failure is left for the start checks to find.
        if (arrangement == Arrangement::adapterOffline)
            controller->getAdapterNode()->setOffline();
        else if (arrangement == Arrangement::monitorOffline)
            monitor->setOnline (false);
    }

    /** The titles of every box and question, in order. */
    juce::StringArray titles() const
    {
        // Questions are listed ahead of reports, each kind in its own order. A case expecting "?
        // Start SyncTune" wants a question with that title; "! KNet adapter offline" wants a plain
        // box.
        juce::StringArray all;
        for (const auto& q : prompts.questions)
            all.add ("? " + q.title);
        for (const auto& r : prompts.reports)
            all.add ("! " + r.title);
        return all;
    }

    std::unique_ptr<SyncTuneComponent> page;
    ScriptedPrompts prompts;
    RecordingWindowOpener windows;
    juce::StringArray shown;
    KNetDevice* sub = nullptr;
    KNetDevice* monitor = nullptr;
};
} // namespace

TEST_F (SyncTunePageTest, BuildsAsStepFourWithTheBassManagementControlsHidden)
{
    auto& p = makePage();

    EXPECT_EQ (p.getComponentID(), PageIds::syncTune);
    EXPECT_EQ (p.getStepList().getStep(), 4);
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Skip SyncTune");
    EXPECT_EQ (p.getSkipButton().getTooltip(), "Skip the SyncTune calibration and continue to the next phase.");
    EXPECT_FALSE (p.getTitleLabel().isVisible());
    EXPECT_FALSE (p.getBassManagementBox().isVisible());
    EXPECT_FALSE (p.getCrossoverBox().isVisible());
    EXPECT_FALSE (p.getIndividualLabel().isVisible());
    EXPECT_FALSE (p.getCancelButton().isVisible()) << "no setup file is open";
    EXPECT_TRUE (p.getStartButton().isEnabled());
    EXPECT_EQ (p.getStartButton().getBounds(), juce::Rectangle<int> (0, 378, 150, 32));
    // On the 900 by 650 page this puts the button flush with the right edge (750 + 150 = 900) and
    // 8 pixels above the bottom (610 + 32 = 642).
    EXPECT_EQ (p.getSkipButton().getBounds(), juce::Rectangle<int> (750, 610, 150, 32));
    EXPECT_FALSE (p.getGroupNameLabel().getText().isEmpty());

    p.showConfirmButton();
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Confirm SyncTune");
    EXPECT_EQ (p.getSkipButton().getTooltip(), "Confirm the calibration and continue to the next phase.");
}

TEST_F (SyncTunePageTest, TwoClicksPairTheSubwooferWithTheMonitorAndNumberThem)
{
    pairBoth();

    // The link is the monitor's serial text kept in the subwoofer's model.
    EXPECT_EQ (sub->getModel()->getPhaseCalibratedWith(), monitor->getModel()->getSerialText());
    EXPECT_EQ (sub->getLayoutState(), "layout_flashing_mute");
    EXPECT_EQ (monitor->getLayoutState(), "layout_flashing_mute");

    // Captions are worked out from a snapshot, so it is taken after the pairing. Both members of
    // the first pair carry the same number.
    const auto snapshot = controller->makeSnapshot();
    EXPECT_EQ (page->getCellCaption (*snapshot.findDevice (sub->getDisplayModelName())), "[1]");
    EXPECT_EQ (page->getCellCaption (*snapshot.findDevice (monitor->getDisplayModelName())), "[1]");
}

TEST_F (SyncTunePageTest, APressOnACellsCaptionPairsAsOnItsPicture)
{
    // Where JUCE delivers a press: the deepest component that takes clicks under the point. The
    // caption fills the lower part of a cell, where a user's click on the cell's centre lands.
    auto& visiblePage = makePage();
    visiblePage.setVisible (true); // only a visible component is found under a point
    // An ASSERT in here leaves only the lambda, not the test; the checks after the two presses
    // then fail as well.
    auto press = [&] (int ring, int index)
    {
        auto* cell = visiblePage.getGrid()->getCell (ring, index);
        ASSERT_NE (cell, nullptr);
        // A quarter of the height below the centre is the middle of the lower half: in a cell 100
        // high, 50 + 25 = 75.
        const auto inCaption = cell->getLocalBounds().getCentre().translated (0, cell->getHeight() / 4);
        // getComponentAt() takes a point relative to the page, while the event built below needs
        // the one relative to the cell, so both are kept.
        const auto atPage = visiblePage.getLocalPoint (cell, inCaption);
        auto* target = visiblePage.getComponentAt (atPage);
        ASSERT_EQ (target, cell) << "the press went to " << (target != nullptr ? target->getName() : "nothing");
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), inCaption.toFloat(), {}, 1.0f,
                                      0.0f, 0.0f, 0.0f, 0.0f, target, target, now, inCaption.toFloat(), now, 1, false);
        target->mouseDown (event);
        runCommands(); // the selection's turn on the controller thread
    };

    press (1, 0); // the subwoofer
    press (1, 1); // the monitor
    EXPECT_EQ (sub->getModel()->getPhaseCalibratedWith(), monitor->getModel()->getSerialText());
    // Holds after the two presses alone, with no run started in this test, so it says nothing
    // about measured phases.
    EXPECT_TRUE (controller->getCalibration().isSyncTuneCalibrated());
}

TEST_F (SyncTunePageTest, StartChecksRunInOrderAndTheFirstFailureEnds)
{
    // One start attempt: the answers are used up in the order asked, and titles lists all boxes
    // expected before the attempt ends.
    struct Case
    {
        const char* what;
        Arrangement arrangement;
        double roomBackgroundDb; // < 0: no microphone
        std::vector<bool> answers;
        juce::StringArray titles;
        bool started;
    };

    // A level of 20 dB is too low, 35 passes and 70 is loud, so the limits lie somewhere between
    // these values. In "loud room, yes" the first true accepts the noise and the second starts the
    // run; with a single false the attempt ends at the noise question. In "no pair" even a yes
    // starts nothing.
    const Case cases[] = {
        {"no pair", Arrangement::unpaired, 35.0, {true}, {"? Select the subwoofer and monitor pair(s)"}, false},
        {"adapter offline", Arrangement::adapterOffline, 35.0, {}, {"! KNet adapter offline"}, false},
        {"monitor offline",
         Arrangement::monitorOffline,
         35.0,
         {},
         {"? Select the subwoofer and monitor pair(s)"},
         false},
        {"no microphone", Arrangement::paired, -1.0, {}, {"! Microphone not connected"}, false},
        {"microphone too low", Arrangement::paired, 20.0, {}, {"! Microphone level problem"}, false},
        {"loud room, no", Arrangement::paired, 70.0, {false}, {"? High background noise level"}, false},
        {"loud room, yes",
         Arrangement::paired,
         70.0,
         {true, true},
         {"? High background noise level", "? Start SyncTune"},
         true},
        {"quiet room, cancelled", Arrangement::paired, 35.0, {false}, {"? Start SyncTune"}, false},
        {"quiet room, started", Arrangement::paired, 35.0, {true}, {"? Start SyncTune"}, true},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        arrange (k.arrangement, k.roomBackgroundDb);

        // Queued after arrange(), which replaces the prompts and would drop answers given earlier.
        for (const bool answer : k.answers)
            prompts.answer (answer);

        page->startCalibration();
        EXPECT_EQ (titles(), k.titles);
        EXPECT_EQ (shown.contains ("run"), k.started);
    }
}

TEST_F (SyncTunePageTest, SkipGoesToTheWooferPageOrSavesAndShowsTheMainView)
{
    const auto folder = juce::File (controller->getSetupFilesFolder());
    auto& p = makePage();

    prompts.chooseFileAnswer (folder.getChildFile ("bad#name.tyr"));
    p.skipOrConfirm();
    EXPECT_EQ (prompts.reports.back().title, "Error") << "an invalid name keeps the page";
    EXPECT_TRUE (shown.isEmpty());

    // No file answer is queued this time, which the prompts treat as a cancelled dialog.
    p.skipOrConfirm();
    EXPECT_TRUE (shown.isEmpty()) << "a cancelled save dialog does nothing";

    const auto file = folder.getChildFile ("Studio.tyr");
    prompts.chooseFileAnswer (file);
    p.skipOrConfirm();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (shown, juce::StringArray (PageIds::monitorController));

    shown.clear();
    placeInGroup ("R601A", 0x601A11, 1, 2);
    // A new page is built with the third device in the group; p went with the old page and must
    // not be touched from here on.
    auto& again = makePage();
    again.skipOrConfirm();
    EXPECT_EQ (shown, juce::StringArray (PageIds::roDor)) << "a woofer extension plays: its page, nothing saved";
}

// A save that fails is said, and the page stays: the user may free the folder and confirm again.
TEST_F (SyncTunePageTest, AFailedSaveIsSaidAndKeepsThePage)
{
    const auto folder = juce::File (controller->getSetupFilesFolder());
    const UnwritableSetupFile chosen (folder.getChildFile ("Studio.tyr"));
    prompts.chooseFileAnswer (folder.getChildFile ("Studio.tyr"));
    makePage().skipOrConfirm();
    // Has to be an ASSERT, since back() on an empty vector is undefined.
    ASSERT_FALSE (prompts.reports.empty());
    EXPECT_EQ (prompts.reports.back().message, "The setup could not be saved: " + chosen.path());
    EXPECT_TRUE (shown.isEmpty());

    const auto open = folder.getChildFile ("Open.tyr");
    // This write must succeed and make Open.tyr the setup's file. The second attempt then saves to
    // it without a file answer being queued, and the error names that path. The file is blocked
    // only afterwards.
    ASSERT_TRUE (controller->WriteSetup (open.getFullPathName(), false));
    const UnwritableSetupFile blocked (open);
    // Drops the box of the first attempt, so the count of 1 below belongs to the second alone.
    prompts.reports.clear();
    makePage().skipOrConfirm();
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Error");
    EXPECT_EQ (prompts.reports[0].message, "The setup could not be saved: " + blocked.path());
    EXPECT_EQ (prompts.icons.back(), PromptService::Icon::warning);
    EXPECT_TRUE (shown.isEmpty());
    EXPECT_TRUE (blocked.isAsItWas());
}

TEST_F (SyncTunePageTest, CompletionConfirmsOnlyASuccessfulRun)
{
    auto& p = makePage();
    SyncTuneRun::Result failed;
    failed.failedPairs.add (sub->getDisplayModelName());

    SyncTuneProgressWindow::complete (failed, false, prompts, &p);
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Skip SyncTune");
    EXPECT_EQ (prompts.icons.back(), PromptService::Icon::warning);

    // The result is as empty as that of a successful run; the second argument alone marks it as
    // aborted, and the button must not change to Confirm.
    SyncTuneProgressWindow::complete ({}, true, prompts, &p);
    EXPECT_EQ (prompts.reports.back().message, "SyncTune aborted!");
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Skip SyncTune");

    // Success comes last because it changes the button's text, which would hide whether a failed
    // or aborted run had wrongly done so.
    SyncTuneProgressWindow::complete ({}, false, prompts, &p);
    EXPECT_EQ (prompts.reports.back().title, "SyncTune completed");
    EXPECT_EQ (prompts.icons.back(), PromptService::Icon::info);
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Confirm SyncTune");

    SyncTuneProgressWindow::complete ({}, false, prompts, nullptr); // the page went meanwhile
}

TEST_F (SyncTunePageTest, PreviousAndCancelLeaveWithoutSaving)
{
    const auto file = juce::File (controller->getSetupFilesFolder()).getChildFile ("Saved.tyr");
    // Writing the setup also makes it the open file, which is what brings up the Cancel button.
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    const auto written = file.getLastModificationTime();
    auto& p = makePage();
    EXPECT_TRUE (p.getCancelButton().isVisible()) << "a setup file is open";

    // The handler is called directly, so no message loop is needed. The page callbacks only
    // record, so the same page is still there for the second click.
    p.buttonClicked (&p.getPreviousButton());
    p.buttonClicked (&p.getCancelButton());

    EXPECT_EQ (shown, juce::StringArray ({PageIds::calibrate, "main"}));
    EXPECT_EQ (file.getLastModificationTime(), written);
    EXPECT_TRUE (prompts.questions.empty());
}

// From the start of the run until its end has reported, the page's buttons wait: nothing leaves
// the page or saves the setup before the phases are in the devices.
TEST_F (SyncTunePageTest, ThePageWaitsForTheRunsEnd)
{
    arrange (Arrangement::paired, 35.0);
    network->getAdapter().queuePingEvents (sim::SimAdapter::microphoneEvent (true));
    controller->supervise();
    prompts.answer (true); // "Start SyncTune"
    // Taken after arrange(), which replaces the page.
    auto& p = *page;
    p.startCalibration();
    ASSERT_TRUE (p.isWaitingForResults()) << titles().joinIntoString (", ");
    ASSERT_TRUE (shown.contains ("run"));
    const auto buttons = {&p.getStartButton(), &p.getPreviousButton(), &p.getCancelButton(), &p.getSkipButton()};

    for (auto* b : buttons)
        EXPECT_FALSE (b->isEnabled()) << b->getButtonText();

    shown.clear();
    p.getSkipButton().triggerClick();
    // The click is posted and not run at once; without these 20 ms the list would be empty whether
    // or not the button reacted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (shown.isEmpty()) << "Skip did nothing";

    // Plays the end of a successful run, which must release the four buttons and turn Skip into
    // Confirm.
    SyncTuneProgressWindow::complete ({}, false, prompts, &p);
    EXPECT_FALSE (p.isWaitingForResults());

    for (auto* b : buttons)
        EXPECT_TRUE (b->isEnabled()) << b->getButtonText();

    EXPECT_EQ (p.getSkipButton().getButtonText(), "Confirm SyncTune");
}
