/*
 * Drives the woofer-system page against a running controller on a simulated network and checks
 * what it shows, stores and starts. A fixture puts a woofer extension and a monitor in the active
 * group and builds the page with recording callbacks: navigation and measurement starts land in a
 * list of strings, message boxes in scripted prompts, editors in a window recorder. What the user
 * does travels from a slider, box or cell to the controller; when it goes there as a queued
 * command, the test must run the queue before it reads the group or the device models. The cloud
 * check runs off the message thread, so tests turn the message loop until it reports. The page
 * refers to the controller, the prompts and, where given, a snapshot publisher, so it has to be
 * destroyed before them.
 */
#include "calibration/ui/RoDorComponent.h"
#include "calibration/ui/RoDorMeasurementProgressWindow.h"
#include "controller/ControllerWooferSystemTarget.h"

#include "app/ui/PageFactory.h"
#include "controller/ControllerInternals.h"
#include "controller/Supervision.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "network/KNetAdapterNode.h"
#include "platform/JobRegistry.h"
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"
#include "support/LogCapture.h"
#include "support/RecordingWindowOpener.h"
#include "support/ScriptedPrompts.h"
#include "support/SilentCloudHost.h"
#include "support/TempFolder.h"
#include "support/TurnMessageLoop.h"
#include "support/TypedText.h"
#include "support/UnwritableSetupFile.h"
#include "ui/TextLines.h"
#include "ui/TextRoom.h"

namespace
{
/** The woofer-system page on a controller over a simulated network: a woofer extension and a
    monitor it may be paired with, in the active group. */
class RoDorPageTest : public ControllerFixture
{
protected:
    // The cloud host has to be in the services before start() hands them over. Its address is
    // valid here because all members are built before this body runs.
    RoDorPageTest()
    {
        auto s = services();
        s.http = &silentCloud;
        start (s);
        extension = &placeInGroup ("R602A", 0x602001, 1, 0);
        monitor = &placeInGroup ("Q203A", 0x203001, 1, 1);
    }

    // The controller belongs to the base class, so left alone it would outlive silentCloud, a
    // member of this class that its services point to. Ending page, jobs and controller here, in
    // that order, keeps each alive for as long as something else uses it.
    ~RoDorPageTest() override
    {
        page.reset();
        // A cloud check the page left ends at its cancel, before the controller it asks goes (a
        // bound for a broken run, not a measure).
        silentCloud.release();
        JobRegistry::process().waitUntilNoneRunning (60000);
        controller.reset();
    }

    // Both flags are read through the fixture whenever adjustProbe runs, not copied into the page.
    // Tests set them before the start they are meant to affect.
    bool adapterReportsMicrophone = false; // the probe asks the simulated adapter, not the test
    bool askTheCloud = false;              // the probe asks the controller's cloud, not the test

    // Builds the page under test with every way out of it replaced by a recorder. The fixture owns
    // the page and the next call destroys it, so a reference from an earlier call must not be used
    // after that.
    RoDorComponent& makePage (bool localInstalled = true, SnapshotPublisher* snapshots = nullptr)
    {
        // The old page goes before the new one is built, so two pages never work on the controller
        // at the same time.
        page.reset();
        RoDorComponent::Options options;
        options.snapshots = snapshots;
        options.windows = &windows;
        options.showPage = [this] (const juce::String& id) { shown.push_back (id); };
        options.showMainPage = [this] { shown.push_back ("main page"); };
        options.showMainView = [this] { shown.push_back ("main view"); };
        // The flag becomes text, so a test can tell from one entry both that a measurement was
        // asked for and which optimiser it was for.
        options.startMeasurement = [this] (bool local) { shown.push_back (local ? "run local" : "run cloud"); };
        // Reports a successful launch and drops the completion, so no optimisation runs and none
        // ever reports back.
        options.launchOptimisation = [] (const auto&, auto) { return true; };
        options.localOptimiserInstalled = [localInstalled] { return localInstalled; };
        options.adjustProbe = [this] (WooferSystemStart::Probe& probe)
        {
            // The simulated network answers the rest; the microphone and the server are set here.
            probe.microphoneLevel = [] { return 0; };
            // With the flag set the probe keeps the microphone query it came with, which looks at
            // the simulated adapter.
            if (!adapterReportsMicrophone)
                probe.microphoneConnected = [] { return true; };
            // serverAnswers is looked up when the check asks, so a test can change the answer
            // between two starts of the same page.
            if (!askTheCloud)
                probe.cloud.serverAnswers = [this] (JobStop) { return serverAnswers; };
        };
        page = std::make_unique<RoDorComponent> (*controller, prompts, options);
        // Expected bounds in the tests rest on this size: the right column of 179 pixels begins at
        // 900 - 179 = 721.
        page->setSize (900, 650);
        return *page;
    }

    SpeakerGroup& group() const { return *setup().getActiveGroup(); }

    /** Start Calibration, and its cloud check waited for. */
    static void startAndWait (RoDorComponent& p)
    {
        // The start returns while the cloud check may still be running, and its outcome arrives
        // through the message loop. When an earlier check has refused the start there is no cloud
        // check to wait for and the condition holds at once.
        p.startCalibration();
        EXPECT_TRUE (turnMessageLoopUntil ([&p] { return !p.isCheckingCloud(); }));
    }

    // Writes the group directly, past the page and the command queue, so it is meant for use
    // before makePage. The limits are read back because a group that altered them would make every
    // later expectation compare with the wrong window. The mode is not compared.
    void setWindow (int mode, int lowerHz, int upperHz)
    {
        group().setBassExtensionRange (mode, lowerHz, upperHz);
        int m = 0, lo = 0, hi = 0;
        group().getBassExtensionRange (m, lo, hi);
        ASSERT_EQ (lo, lowerHz);
        ASSERT_EQ (hi, upperHz);
    }

    // Reads the group itself, not the page, as mode, blank, lower/upper: mode 0 with 150 and 250
    // Hz gives "0 150/250".
    juce::String storedWindow() const
    {
        int mode = 0, lo = 0, hi = 0;
        group().getBassExtensionRange (mode, lo, hi);
        return juce::String (mode) + " " + juce::String (lo) + "/" + juce::String (hi);
    }

    // Whole numbers print without decimals, so limits of 150.0 and 250.0 give "150-250".
    static juce::String range (const juce::Slider& slider)
    {
        return juce::String (slider.getMinimum()) + "-" + juce::String (slider.getMaximum());
    }

    // The page's cells take snapshot devices, not live ones. Each call makes a new snapshot, so a
    // pairing made just before is already in it. The device is returned by value because the
    // snapshot ends with this function; one that is not found comes back default-built.
    ControllerSnapshot::Device snapshotOf (KNetDevice& device)
    {
        const auto snapshot = controller->makeSnapshot();
        const auto* found = snapshot.findDevice (device.getDisplayModelName());
        return found != nullptr ? *found : ControllerSnapshot::Device{};
    }

    // Both point at devices that placeInGroup returned by reference; the fixture does not own them
    // through these.
    KNetDevice* extension = nullptr;
    KNetDevice* monitor = nullptr;
    // Declared before the prompts, windows and list it uses, so the members' reverse destruction
    // would end it after them. The reset at the top of the destructor ends it first.
    std::unique_ptr<RoDorComponent> page;
    ScriptedPrompts prompts;
    RecordingWindowOpener windows;
    std::vector<juce::String> shown;
    // The server's answer while askTheCloud is false; with that flag set it has no effect.
    bool serverAnswers = true;
    // Built around the base fixture's http, which exists by then because base classes are
    // constructed first.
    SilentCloudHost silentCloud{http};
};
} // namespace

TEST_F (RoDorPageTest, OpensAtStepFiveOnTheGroupsModeAndWindow)
{
    // Name, mode and window are set before the page is built, as the page takes them from the
    // group when it opens.
    group().setName ("Studio");
    setWindow (2, 175, 275);

    auto& p = makePage();

    // The return value is checked as well, so the rule cannot pass merely because no number fields
    // were found.
    EXPECT_GE (expectTypedNumbersFollowTheRule (p, "woofer-system page"), 2);
    EXPECT_EQ (p.getComponentID(), "BassWeld");
    EXPECT_EQ (p.getStepList().getStep(), 5);
    EXPECT_EQ (p.getGroupNameLabel().getText(), "Studio");
    // The stored mode counts from 0, so 2 is the third of the five entries.
    EXPECT_EQ (p.getModeBox().getText(), "Back Reduction");
    EXPECT_EQ (p.getModeBox().getNumItems(), 5);
    EXPECT_DOUBLE_EQ (p.getMinimumSlider().getValue(), 175.0);
    EXPECT_DOUBLE_EQ (p.getMaximumSlider().getValue(), 275.0);
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Skip BassWeld");
    EXPECT_FALSE (p.getResultsHelpLabel().isVisible());
    EXPECT_FALSE (p.isCalibrationStarted());
    EXPECT_FALSE (p.getCancelButton().isVisible()) << "no setup file is open";
    // The side columns are as wide as their longest text needs ("Continuous Directivity" in the
    // mode list, 179).
    EXPECT_EQ (p.getStartButton().getBounds(), juce::Rectangle<int> (0, 435, 179, 32));
    EXPECT_EQ (p.getSkipButton().getBounds(), juce::Rectangle<int> (721, 610, 179, 32));
    // JUCE paints children in index order, so index 0 is the one furthest back.
    EXPECT_EQ (p.getIndexOfChildComponent (p.getGrid()), 0) << "the grid lies behind the other children";

    // Switches the same button from skipping to confirming and brings up the help for the results.
    p.showConfirmButton();
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Confirm BassWeld");
    EXPECT_EQ (p.getSkipButton().getTooltip(), "Confirm the calibration and continue to the next phase.");
    EXPECT_TRUE (p.getResultsHelpLabel().isVisible());
}

// After a change the lower slider may go from 150 to the upper value less 50, and the upper one
// from the lower value plus 50 to 300. An end moved too far gives way itself, the other stays: a
// minimum of 225 under a maximum of 250 becomes 250 - 50 = 200. A maximum of 200 over 150 is
// exactly 50 apart, so it is kept, and the lower slider's range shrinks to the single value 150.
TEST_F (RoDorPageTest, TheMovedEndIsPushedBackToKeepTheWindowFiftyHertzWide)
{
    struct Case
    {
        const char* what;
        bool moveMinimum;
        double to;
        const char* stored;
        const char* minimumRange;
        const char* maximumRange;
    };

    const Case cases[] = {
        {"minimum raised to 225", true, 225.0, "0 200/250", "150-200", "250-300"},
        {"maximum lowered to 200", false, 200.0, "0 150/200", "150-150", "200-300"},
        {"minimum raised within the window", true, 175.0, "0 175/250", "150-200", "225-300"},
        {"maximum raised", false, 300.0, "0 150/300", "150-250", "200-300"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setWindow (0, 150, 250);
        auto& p = makePage();
        // Before any change both sliders have their full range. This is what lets the first case
        // reach 225, past the 200 that the window would allow.
        EXPECT_EQ (range (p.getMinimumSlider()), "150-250") << "the first ranges";
        EXPECT_EQ (range (p.getMaximumSlider()), "200-300");

        (c.moveMinimum ? p.getMinimumSlider() : p.getMaximumSlider()).setValue (c.to, juce::sendNotificationSync);

        EXPECT_EQ (storedWindow(), c.stored);
        EXPECT_EQ (range (p.getMinimumSlider()), c.minimumRange);
        EXPECT_EQ (range (p.getMaximumSlider()), c.maximumRange);
        // Drops the mode from the expected text, "0 200/250" becoming "200/250", to check that the
        // sliders agree with the group.
        EXPECT_EQ (juce::String (p.getMinimumSlider().getValue()) + "/" +
                       juce::String (p.getMaximumSlider().getValue()),
                   juce::String (c.stored).fromFirstOccurrenceOf (" ", false, false));
    }
}

// While a cycle has the bus the window waits for the controller thread: the page never writes
// the group itself, and its sliders show what the group keeps once the change was made.
TEST_F (RoDorPageTest, AWindowChangedWhileTheBusIsTakenIsShownOnceTheGroupHoldsIt)
{
    setWindow (0, 150, 250);
    auto& p = makePage();

    {
        // Holds the controller for this block only, so the move inside it can do no more than
        // queue its store.
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        p.getMinimumSlider().setValue (225.0, juce::sendNotificationSync);
    }

    // The bus is free again by now, but the queued store still waits for someone to run it.
    EXPECT_EQ (storedWindow(), "0 150/250") << "not made yet";
    EXPECT_EQ (range (p.getMaximumSlider()), "200-300") << "the ranges wait for the group";

    // The store now reaches the group, which turns 225/250 into 200/250; its completion then sets
    // the sliders' values and ranges.
    runCommands();
    EXPECT_EQ (storedWindow(), "0 200/250");
    EXPECT_DOUBLE_EQ (p.getMinimumSlider().getValue(), 200.0) << "pushed back by the group";
    EXPECT_EQ (range (p.getMinimumSlider()), "150-200");
    EXPECT_EQ (range (p.getMaximumSlider()), "250-300");
}

// Two moves of an end while a cycle has the bus: the stores and their completions run in order
// once it is free, and the first one's, which comes back after the second move, puts no older
// window back on the sliders.
TEST_F (RoDorPageTest, AnEarlierWindowsStoreNeverOverwritesALaterMove)
{
    setWindow (0, 150, 250);
    auto& p = makePage();

    {
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        // Each move queues a store of its own: first 175/250, then 200/250.
        p.getMinimumSlider().setValue (175.0, juce::sendNotificationSync);
        p.getMinimumSlider().setValue (200.0, juce::sendNotificationSync);
    }

    // Exactly one command is run, to stop between the two stores. Here the group holds 175 while
    // the slider already stands at 200, the one moment at which an old completion could pull it
    // back.
    ASSERT_TRUE (controller->getSupervision().runNextCommand()); // the first store, and its completion
    EXPECT_EQ (storedWindow(), "0 175/250") << "the first store made";
    EXPECT_DOUBLE_EQ (p.getMinimumSlider().getValue(), 200.0) << "the slider keeps the last move";

    runCommands();
    EXPECT_EQ (storedWindow(), "0 200/250");
    EXPECT_DOUBLE_EQ (p.getMinimumSlider().getValue(), 200.0);
    EXPECT_EQ (range (p.getMinimumSlider()), "150-200");
    EXPECT_EQ (range (p.getMaximumSlider()), "250-300");
}

// The page starts from the snapshot it is given, never from the live setup.
TEST_F (RoDorPageTest, ThePageShowsTheGroupAsItsSnapshotHoldsIt)
{
    // The live name and window differ from those in the snapshot on every point checked below, so
    // a value read from the live setup would show.
    group().setName ("Live");
    setWindow (0, 150, 250);
    // Each snapshot this publisher makes is a real one with its groups rewritten, so devices and
    // the rest stay as the page expects them.
    SnapshotPublisher given (SnapshotPublisher::Source{[this]
                                                       {
                                                           auto s = controller->makeSnapshot();

                                                           for (auto& g : s.groups)
                                                           {
                                                               g.name = "Shown";
                                                               g.bassExtensionMode = 2;
                                                               g.bassExtensionMinHz = 175;
                                                               g.bassExtensionMaxHz = 275;
                                                           }

                                                           return s;
                                                       },
                                                       {}});

    auto& p = makePage (true, &given);
    EXPECT_EQ (p.getGroupNameLabel().getText(), "Shown");
    EXPECT_EQ (p.getModeBox().getText(), "Back Reduction");
    EXPECT_DOUBLE_EQ (p.getMinimumSlider().getValue(), 175.0);
    EXPECT_DOUBLE_EQ (p.getMaximumSlider().getValue(), 275.0);
    page.reset(); // before the snapshots it reads
}

TEST_F (RoDorPageTest, ContinuousDirectivityHidesTheCrossoverControls)
{
    struct Case
    {
        int item; // 1-based
        bool crossoverShown;
    };

    // The page opens on item 1 and no two neighbours in this list are equal, so each step is a
    // real change of selection. Item 2 comes first and last: the controls must hide from the
    // opening state and again after being shown.
    const Case cases[] = {{2, false}, {1, true}, {3, true}, {4, true}, {5, true}, {2, false}};
    setWindow (0, 175, 250);
    auto& p = makePage();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        p.getModeBox().setSelectedId (c.item, juce::sendNotificationSync);

        // Item ids count from 1 and modes from 0, so item 2 is stored as mode 1. The crossover
        // window stays 175/250 in every mode, also while its sliders are hidden.
        EXPECT_EQ (p.getModeIndex(), c.item - 1);
        EXPECT_EQ (storedWindow(), juce::String (c.item - 1) + " 175/250");
        EXPECT_EQ (p.getMinimumSlider().isVisible(), c.crossoverShown);
        EXPECT_EQ (p.getMaximumSlider().isVisible(), c.crossoverShown);
        EXPECT_EQ (p.getLimitsLabel().isVisible(), c.crossoverShown);

        if (c.crossoverShown)
        {
            EXPECT_DOUBLE_EQ (p.getMinimumSlider().getValue(), 175.0);
        }
    }
}

TEST_F (RoDorPageTest, AStoredModeOutsideTheListShowsTheFirstAndIsKeptUntilAChange)
{
    // Valid modes are 0 to 4, one for each of the five entries; these lie above and below that.
    for (int stored : {7, -1, 9})
    {
        SCOPED_TRACE (stored);
        setWindow (stored, 150, 250);
        auto& p = makePage();

        EXPECT_EQ (p.getModeBox().getText(), "Complementary");
        EXPECT_EQ (p.getModeIndex(), 0);
        EXPECT_EQ (storedWindow(), juce::String (stored) + " 150/250") << "kept while nothing changes";

        // The page stores mode and window together, so moving a crossover also replaces the
        // unknown mode with the 0 on display.
        p.getMaximumSlider().setValue (275.0, juce::sendNotificationSync);
        EXPECT_EQ (storedWindow(), "0 150/275") << "a crossover change stores the mode shown";
    }
}

TEST_F (RoDorPageTest, OffGridCrossoversAreShownOnTheSliders)
{
    // The group takes these limits as they are; only the sliders are bound to steps and a range.
    // 160 is 10 from 150 and 15 from 175, so it snaps to 150, and 400 is held at the top end, 300.
    setWindow (0, 160, 400);
    auto& p = makePage();

    EXPECT_DOUBLE_EQ (p.getMinimumSlider().getValue(), 150.0) << "the slider keeps its 25 Hz steps";
    EXPECT_DOUBLE_EQ (p.getMaximumSlider().getValue(), 300.0) << "and its range";
    EXPECT_EQ (storedWindow(), "0 160/400") << "nothing stored until the user moves one";

    // The store takes both ends from the sliders. Moving only the minimum therefore also replaces
    // the stored 400 with the 300 on display.
    p.getMinimumSlider().setValue (175.0, juce::sendNotificationSync);
    EXPECT_EQ (storedWindow(), "0 175/300");
}

TEST_F (RoDorPageTest, ClicksPairAWooferExtensionWithAnAcceptedMonitor)
{
    auto& other = placeInGroup ("Q201A", 0x201001, 1, 2);
    auto& p = makePage();

    // The first press picks the extension and the second completes the pair. Each press sends its
    // change to the controller, so the queue is run before the next snapshot is taken.
    p.pressCell (snapshotOf (*extension));
    runCommands();
    p.pressCell (snapshotOf (*monitor));
    runCommands();

    // A pairing is kept on both sides, each model holding the other's display name.
    EXPECT_EQ (extension->getModel()->getPhaseCalibratedWith(), monitor->getDisplayModelName());
    EXPECT_EQ (monitor->getModel()->getPhaseCalibratedWith(), extension->getDisplayModelName());
    EXPECT_TRUE (prompts.reports.empty());
    // Both cells of a pair show the same number; an unpaired cell shows a single blank.
    EXPECT_EQ (p.getCellCaption (snapshotOf (*extension)), "[1]");
    EXPECT_EQ (p.getCellCaption (snapshotOf (*monitor)), "[1]");
    EXPECT_EQ (p.getCellCaption (snapshotOf (other)), " ");

    // The earlier pair is complete, so this press stands alone. It is answered with a box, and no
    // name is written to the device.
    p.pressCell (snapshotOf (other));
    runCommands();
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Invalid loudspeaker type selected for the calibration");
    EXPECT_EQ (prompts.reports[0].message, "Please select a valid monitor/R602 pair to calibrate the woofer system.");
    EXPECT_EQ (prompts.icons[0], PromptService::Icon::info);
    EXPECT_TRUE (other.getModel()->getPhaseCalibratedWith().isEmpty());
    EXPECT_TRUE (windows.opened.empty()) << "no editor before the start";
}

// Walks one page through the checks in order, each start getting one step further: the pairs, then
// the adapter, then the user's yes, then the cloud. Only when all have passed does the measurement
// start, and from then on a cell press opens an editor and no longer pairs.
TEST_F (RoDorPageTest, StartRunsTheChecksAndThenCellsOpenTheEditor)
{
    auto& p = makePage();

    startAndWait (p);
    ASSERT_EQ (prompts.questions.size(), 1u) << "without pairs the pair box";
    EXPECT_EQ (prompts.questions[0].title, "Select the woofer extension and monitor pair(s)");
    EXPECT_FALSE (p.isCalibrationStarted());

    p.pressCell (snapshotOf (*extension));
    runCommands();
    p.pressCell (snapshotOf (*monitor));
    runCommands();
    prompts.answer (true); // the start question
    // Set early, but without effect on this start, which already ends at the adapter.
    serverAnswers = false;
    startAndWait (p);
    // Still the one question from the first start: the user is not asked to begin while the
    // adapter is offline.
    ASSERT_EQ (prompts.questions.size(), 1u) << "the adapter not asked yet";
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "KNet adapter offline") << "the pairs pass, the adapter is checked next";

    // Makes the adapter known as online, so the next start gets past this check.
    controller->getAdapterNode()->refresh (true);
    prompts.reports.clear();
    prompts.answer (true); // the start question
    startAndWait (p);
    ASSERT_EQ (prompts.questions.size(), 2u);
    EXPECT_EQ (prompts.questions[1].title, "Start BassWeld");
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Cloud connection error");
    EXPECT_FALSE (p.isCalibrationStarted());
    // A failed cloud check leaves the choice of the cloud as it was.
    EXPECT_TRUE (controller->getRoomFitCloud());

    prompts.answer (true);
    serverAnswers = true;
    startAndWait (p);
    EXPECT_TRUE (p.isCalibrationStarted());
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0], "run cloud");
    EXPECT_EQ (extension->getLayoutState(), "layout") << "the members were made ready";

    p.pressCell (snapshotOf (*monitor));
    runCommands();
    ASSERT_EQ (windows.opened.size(), 1u);
    EXPECT_TRUE (windows.opened[0].startsWith ("editor "));
    EXPECT_EQ (monitor->getModel()->getPhaseCalibratedWith(), extension->getDisplayModelName()) << "no pairing now";
}

// A cloud host that never answers: once the user said Start, the page's check waits on a thread of
// its own and the window goes on turning, the page's buttons waiting with it; when the check
// fails, the same box as ever.
TEST_F (RoDorPageTest, StartOnASilentCloudHostLeavesTheWindowTurning)
{
    // The probe keeps the controller's own cloud, whose requests go through silentCloud.
    askTheCloud = true;
    auto& p = makePage();
    p.pressCell (snapshotOf (*extension));
    runCommands();
    p.pressCell (snapshotOf (*monitor));
    runCommands();
    controller->getAdapterNode()->refresh (true);
    prompts.answer (true); // the start question
    // Silenced only now, after pairing and refresh, so the request it holds is that of the page's
    // check.
    silentCloud.fallSilent();

    p.startCalibration();
    // This wait blocks the message thread without turning its loop. The request can arrive all the
    // same because it is made on another thread.
    ASSERT_TRUE (silentCloud.arrived.wait (60000)); // a bound for a broken run, not a measure
    EXPECT_EQ (silentCloud.held.load(), 1) << "the check still waits after Start returned";
    EXPECT_EQ (silentCloud.onMessageThread.load(), 0);
    EXPECT_TRUE (prompts.reports.empty());
    EXPECT_FALSE (p.isCalibrationStarted());

    for (auto* button : {&p.getStartButton(), &p.getSkipButton(), &p.getPreviousButton(), &p.getCancelButton()})
        EXPECT_FALSE (button->isEnabled()) << button->getButtonText();

    // A message posted now can run only if the loop still turns. The held count checked afterwards
    // shows that the request was waiting all that time.
    bool turned = false;
    juce::MessageManager::callAsync ([&turned] { turned = true; });
    EXPECT_TRUE (turnMessageLoopUntil ([&turned] { return turned; }));
    EXPECT_EQ (silentCloud.held.load(), 1);

    silentCloud.release(); // the host never answered
    // The failure comes back as a message, so the loop must turn before the box can appear.
    ASSERT_TRUE (turnMessageLoopUntil ([this] { return !prompts.reports.empty(); }));
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Cloud connection error");
    EXPECT_EQ (prompts.reports[0].message, "Please check your Internet connection and then press Start Calibration!");
    EXPECT_FALSE (p.isCalibrationStarted());
    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (p.getStartButton().isEnabled());
    EXPECT_TRUE (p.getSkipButton().isEnabled());
}

// The page closed while its check waits: the request ends at its cancel and nothing starts.
TEST_F (RoDorPageTest, ClosingThePageEndsItsCloudCheck)
{
    // Everything up to the start goes as in the silent-host test; here the page is used through
    // its owner because it is destroyed halfway.
    askTheCloud = true;
    makePage();
    page->pressCell (snapshotOf (*extension));
    runCommands();
    page->pressCell (snapshotOf (*monitor));
    runCommands();
    controller->getAdapterNode()->refresh (true);
    prompts.answer (true); // the start question
    silentCloud.fallSilent();

    page->startCalibration();
    ASSERT_TRUE (silentCloud.arrived.wait (60000));
    ASSERT_EQ (silentCloud.held.load(), 1);
    // Destroying the page cancels the request. Nobody calls release() in this test before the
    // checks, so only that cancel can end it.
    page.reset();

    EXPECT_TRUE (turnMessageLoopUntil ([this] { return silentCloud.held.load() == 0; }));
    EXPECT_EQ (silentCloud.endedByCancel.load(), 1) << "ended by the cancel, not by its time-out";
    // Once the job is over, the loop is turned briefly to deliver anything it may have posted. A
    // late result must find no page to call and bring up no box.
    EXPECT_TRUE (JobRegistry::process().waitUntilNoneRunning (60000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (prompts.reports.empty());
    EXPECT_TRUE (shown.empty());
}

TEST_F (RoDorPageTest, TheMicrophoneIsTheOneTheAdapterReportsInItsPings)
{
    // Leaves the probe's own microphone query in place, so the answer depends on what the pings
    // brought.
    adapterReportsMicrophone = true;
    auto& p = makePage();
    p.pressCell (snapshotOf (*extension));
    runCommands();
    p.pressCell (snapshotOf (*monitor));
    runCommands();
    controller->getAdapterNode()->refresh (true);
    controller->supervise(); // the first cycle starts the network afresh; the next ones ping

    for (const bool plugged : {false, true})
    {
        SCOPED_TRACE (plugged ? "plugged" : "unplugged");
        // The event is only queued here; the cycle below pings the adapter and picks it up.
        network->getAdapter().queuePingEvents (sim::SimAdapter::microphoneEvent (plugged));
        controller->supervise();
        // Assigned in place and not replaced, as the page holds a reference to this very object.
        // It clears the boxes and answers of the round before.
        prompts = ScriptedPrompts();
        // Answering no ends the start at the question, so the plugged round neither asks the cloud
        // nor begins to measure.
        prompts.answer (false); // the start question, when it comes
        startAndWait (p);

        const bool refused = prompts.reports.size() == 1 && prompts.reports[0].title == "Microphone not connected";
        EXPECT_EQ (refused, !plugged);
        EXPECT_EQ (prompts.questions.size(), plugged ? 1u : 0u) << "a plugged microphone reaches the start question";
    }
}

TEST_F (RoDorPageTest, WithoutTheLocalOptimiserOnlyTheCloudCanBeChosen)
{
    // The stored choice is the local optimiser throughout the next two pages. The first has to
    // show the cloud, as nothing local is installed, yet it leaves the choice alone: the second
    // page, with the optimiser there, shows local again.
    controller->setRoomFitCloud (false);

    EXPECT_EQ (makePage (false).getOptimiserBox().getText(), "Cloud Bassweld");
    EXPECT_FALSE (page->getOptimiserBox().isItemEnabled (2));

    EXPECT_EQ (makePage (true).getOptimiserBox().getText(), "Local Bassweld");
    controller->setRoomFitCloud (true);
    EXPECT_EQ (makePage (true).getOptimiserBox().getText(), "Cloud Bassweld");
}

TEST_F (RoDorPageTest, PreviousGoesToTheCalibrationPageWithoutBassManagement)
{
    auto& p = makePage();
    // Calls the handler directly, so the page change is recorded before this returns and no loop
    // has to turn.
    p.buttonClicked (&p.getPreviousButton());

    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0], PageIds::calibrate);
}

TEST_F (RoDorPageTest, SkipSavesThroughTheDialogOnceAndThenToTheSamePath)
{
    TempFolder folder;
    auto& p = makePage();

    // No file has been scripted yet, so the chooser comes back as cancelled.
    p.skipOrConfirm();
    EXPECT_TRUE (shown.empty()) << "a cancelled dialog leaves the user on the page";

    // The dialog does give a file this time, but its name is refused with a box, and the page
    // stays open for another try.
    prompts.chooseFileAnswer (folder.get().getChildFile ("bad#name.tyr"));
    p.skipOrConfirm();
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Error");
    EXPECT_TRUE (shown.empty());

    const auto saved = folder.get().getChildFile ("Woofers.tyr");
    prompts.chooseFileAnswer (saved);
    p.skipOrConfirm();
    EXPECT_TRUE (saved.existsAsFile());
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0], "main view");

    const auto dialogs = prompts.choosers.size();
    // Deleting the file shows that the next save really writes. The page is a new one, so the path
    // it uses comes from the controller and not from the page before.
    saved.deleteFile();
    makePage().skipOrConfirm();
    EXPECT_EQ (prompts.choosers.size(), dialogs) << "no dialog with a saved setup";
    EXPECT_TRUE (saved.existsAsFile()) << "written again to the same path";
}

// A save that fails is said, and the page stays: the user may free the folder and confirm again.
TEST_F (RoDorPageTest, AFailedSaveIsSaidAndKeepsThePage)
{
    TempFolder folder;
    // In place before the save is tried, so the path is already blocked when the dialog returns
    // it.
    const UnwritableSetupFile chosen (folder.get().getChildFile ("Woofers.tyr"));
    prompts.chooseFileAnswer (folder.get().getChildFile ("Woofers.tyr"));
    makePage().skipOrConfirm();
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Error");
    EXPECT_EQ (prompts.reports[0].message, "The setup could not be saved: " + chosen.path());
    EXPECT_TRUE (shown.empty());

    const auto open = folder.get().getChildFile ("Open.tyr");
    // Gives the controller an open setup, so the second save goes straight to its path without a
    // dialog. The file must be written before it is blocked.
    ASSERT_TRUE (controller->WriteSetup (open.getFullPathName(), false));
    const UnwritableSetupFile blocked (open);
    prompts.reports.clear();
    makePage().skipOrConfirm();
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Error");
    EXPECT_EQ (prompts.reports[0].message, "The setup could not be saved: " + blocked.path());
    EXPECT_EQ (prompts.icons.back(), PromptService::Icon::warning);
    EXPECT_TRUE (shown.empty());
    // A failed save must leave what stood at the path untouched, both for the chosen file and for
    // the open one.
    EXPECT_TRUE (blocked.isAsItWas());
    EXPECT_TRUE (chosen.isAsItWas());
}

// Five endings go through the same call, and only three bring up a box. A failure, a group without
// extensions and a cancel are told to the user; a page that is gone gets nothing; a complete
// result starts the optimisation.
TEST_F (RoDorPageTest, TheEndOfTheMeasurementReportsOrHandsOverToAPageStillThere)
{
    using Result = WooferSystemMeasurementRun::Result;
    auto& p = makePage();
    LogCapture log;

    Result failed;
    // An extension is counted so that this ends as a failed measurement and not as a group with
    // nothing to measure.
    failed.extensionCount = 1;
    failed.failed = true;
    RoDorMeasurementProgressWindow::finish (&p, prompts, failed, false);
    RoDorMeasurementProgressWindow::finish (&p, prompts, Result{}, false);

    Result measured;
    measured.extensionCount = 1;
    measured.measurementCount = 2;
    // The last argument says the user cancelled. It wins over the result, which is complete here.
    RoDorMeasurementProgressWindow::finish (&p, prompts, measured, true);
    RoDorMeasurementProgressWindow::finish (nullptr, prompts, measured, false);
    EXPECT_EQ (log.count ("Optimisation started"), 0) << "a page gone meanwhile is not called";
    RoDorMeasurementProgressWindow::finish (&p, prompts, measured, false);
    EXPECT_EQ (log.count ("Optimisation started"), 1);

    ASSERT_EQ (prompts.reports.size(), 3u);
    EXPECT_EQ (prompts.reports[0].title, "Progress window");
    EXPECT_EQ (prompts.reports[0].message, "Failed to measure the system, please try again!");
    EXPECT_EQ (prompts.icons[0], PromptService::Icon::warning);
    EXPECT_EQ (prompts.reports[1].message, "There is no woofer extension in the group to be measured!");
    EXPECT_EQ (prompts.icons[1], PromptService::Icon::info);
    EXPECT_EQ (prompts.reports[2].title, "Progress Window");
    EXPECT_EQ (prompts.reports[2].message, "You pressed cancel!");
}

TEST_F (RoDorPageTest, BadPairsStopTheStartAtThePairCheck)
{
    // With the adapter online, only the pairs can stop these starts.
    controller->getAdapterNode()->refresh (true);
    auto& second = placeInGroup ("R602A", 0x602002, 1, 2);
    auto& refused = placeInGroup ("Q201A", 0x201001, 1, 3);
    auto& spare = placeInGroup ("Q205A", 0x205001, 1, 4);
    // Writes both models directly. This allows pairings that presses on the page would not make,
    // such as those from an edited file.
    const auto pair = [] (KNetDevice& a, KNetDevice& b)
    {
        a.getModel()->setPhaseCalibratedWith (b.getDisplayModelName());
        b.getModel()->setPhaseCalibratedWith (a.getDisplayModelName());
    };

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
    };

    // Each case keeps one good pair beside the bad one, so the check has to look at every
    // extension and not stop at the first that fits.
    const Case cases[] = {
        {"two woofer extensions on one monitor",
         [&]
         {
             pair (*extension, *monitor);
             second.getModel()->setPhaseCalibratedWith (monitor->getDisplayModelName());
         }},
        {"a monitor it cannot extend (a hand-edited file)",
         [&]
         {
             pair (*extension, *monitor);
             pair (second, refused);
         }},
        {"a partner that is no device",
         [&]
         {
             pair (*extension, *monitor);
             second.getModel()->setPhaseCalibratedWith ("12345");
         }},
        {"an offline monitor",
         [&]
         {
             pair (*extension, *monitor);
             pair (second, spare);
             spare.setOnline (false);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        auto& p = makePage();
        // Questions and answers are cleared for each case, so one case's box or an unused yes
        // cannot count for the next.
        prompts.questions.clear();
        prompts.answer (true);

        startAndWait (p);

        ASSERT_EQ (prompts.questions.size(), 1u);
        EXPECT_EQ (prompts.questions[0].title, "Select the woofer extension and monitor pair(s)");
        EXPECT_FALSE (p.isCalibrationStarted());
        EXPECT_TRUE (shown.empty());
        prompts.answers.clear();
    }

    // Same devices, now in two sound pairs. The spare monitor has to come back online first, as
    // the last case switched it off.
    pair (*extension, *monitor);
    spare.setOnline (true);
    pair (second, spare);
    prompts.questions.clear();
    prompts.answer (true);
    startAndWait (makePage());
    EXPECT_TRUE (page->isCalibrationStarted()) << "good pairs pass";
}

// "Save" applies the woofer-system results on the controller thread (every setting resent, seconds
// on the bus): until that reports back the page's buttons wait and a Skip does nothing; then the
// page shows "Confirm BassWeld".
TEST_F (RoDorPageTest, ThePageWaitsForTheResultsToBeApplied)
{
    // An open setup means that a Skip would go straight to the main view without a dialog, so an
    // empty list below really shows that Skip did nothing.
    ASSERT_TRUE (controller->WriteSetup (root.getChildFile ("Studio.tyr").getFullPathName(), false));
    RoDorOptimizationProgressWindow::Completion completion;
    page.reset();
    RoDorComponent::Options options;
    options.showMainView = [this] { shown.push_back ("main view"); };
    // Keeps the page's completion instead of running an optimiser, so the test decides when the
    // optimisation ends.
    options.launchOptimisation = [&completion] (const auto&, auto done)
    {
        completion = std::move (done);
        return true;
    };
    page = std::make_unique<RoDorComponent> (*controller, prompts, options);
    auto& p = *page;

    WooferSystemMeasurementRun::Result measured;
    measured.extensionCount = 1;
    measured.measurementCount = 2;
    // A complete measurement makes the page launch the optimisation, which fills in the completion
    // before this call returns.
    RoDorMeasurementProgressWindow::finish (&p, prompts, measured, false);
    ASSERT_NE (completion, nullptr);
    const auto buttons = {&p.getStartButton(), &p.getCancelButton(), &p.getPreviousButton(), &p.getSkipButton()};

    for (auto* b : buttons)
        EXPECT_FALSE (b->isEnabled()) << b->getButtonText() << " while the optimisation runs";

    ControllerWooferSystemTarget target (*controller);
    prompts.answer (true); // "Save acoustic settings to the Group preset?"
    // Ends the optimisation as a success. With the yes above, the results are handed to the
    // controller as queued work, and the page hears of it only when that has been done.
    WooferSystemOptimisationEnd::finish (WooferSystemOptimisation::Result::succeeded, {}, false, target, prompts,
                                         completion);

    EXPECT_TRUE (p.isWaitingForResults()) << "the results are still on their way";
    // triggerClick only posts the click, so the loop has to turn before its effect, or the lack of
    // one, can be seen.
    p.getSkipButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (shown.empty()) << "Skip did nothing";
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Skip BassWeld");

    runCommands(); // the controller step applies them and reports
    EXPECT_FALSE (p.isWaitingForResults());

    for (auto* b : buttons)
        EXPECT_TRUE (b->isEnabled()) << b->getButtonText();

    EXPECT_EQ (p.getSkipButton().getButtonText(), "Confirm BassWeld");
}

// A hint in the right column whose longest word (or phrase, in a script written without blanks: a
// katakana loanword in a face of full-width letters) is wider than the side column widens the
// column: the hint keeps every word whole at its font, on the page and beside the grid.
TEST_F (RoDorPageTest, TheRightColumnTakesTheWidthOfItsHintsLongestWord)
{
    auto& p = makePage();

    // The results hint is still hidden at this stage, but it is laid out all the same and has to
    // fit as well.
    for (auto* hint : {&p.getPairingHelpLabel(), &p.getResultsHelpLabel()})
    {
        const auto text = hint->getText();
        hint->setText ("Kalibrierungspaardefinitionsbeschreibung " + text, juce::dontSendNotification);
        // The layout is asked for explicitly, so that the bounds measured below belong to the new
        // text.
        p.resized();

        EXPECT_GE (hint->getWidth(), TextRoom::labelUnitWidth (*hint)) << "no word split or cut off";
        EXPECT_GE (hint->getHeight(), TextLines::heightOf (*hint, hint->getWidth())) << "every line shown";
        EXPECT_LE (hint->getRight(), p.getWidth());
        ASSERT_NE (p.getGrid(), nullptr);
        EXPECT_FALSE (hint->getBounds().intersects (p.getGrid()->getBounds())) << "beside the grid";
        // Button and hints share one column width, so the button grows with the longest word.
        EXPECT_GE (p.getSkipButton().getWidth(), hint->getWidth()) << "the column's button as wide";

        // The old text is put back so that the other hint is measured with its own long word alone
        // setting the width.
        hint->setText (text, juce::dontSendNotification);
    }
}
