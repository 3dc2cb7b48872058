/*
 * Drives the calibration page through its public methods and checks what it shows, asks, writes
 * and opens, with a simulated network below it and recorded prompts, windows and page changes
 * around it. A test starts the controller, arranges group, adapter and cloud, then builds the
 * page, which takes its first state at that moment. What the page posts to the controller thread
 * happens when the test runs the queued commands, and what comes back needs the message loop
 * turned. The fixture holds one page and one dialog at a time, and takes them down before the
 * controller they ask.
 */
#include "calibration/ui/CalibrateComponent.h"
#include "calibration/ui/MeasurementChecks.h"

#include "app/ui/PageFactory.h"
#include "calibration/ui/RoomFitDefinition.h"
#include "cloud/CloudAccount.h"
#include "cloud/MicrophoneFiles.h"
#include "controller/ControllerInternals.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "network/KNetAdapterNode.h"
#include "platform/JobRegistry.h"
#include "setup/ApplicationFolders.h"
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"
#include "support/RecordingWindowOpener.h"
#include "support/ScriptedPrompts.h"
#include "support/SilentCloudHost.h"
#include "support/TurnMessageLoop.h"
#include "support/UnwritableSetupFile.h"

namespace
{
/** The cloud service as the page asks it: up or down, knowing the microphone or not. */
struct CloudHttp final : HttpClient
{
    // Down by default, so a test whose start must get past the cloud check sets this first.
    bool serverUp = false;
    bool microphoneKnown = false;
    std::vector<juce::String> asked;

    HttpReply get (const juce::String& url, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        // Recorded before the server's state is looked at, so a request made while it is down is
        // kept as well.
        asked.push_back (url);

        if (!serverUp)
            return {};

        // Known and unknown microphones both get status 200; the word in the body alone tells them
        // apart. With microphoneKnown false the body is "NoFile".
        if (url.contains (MicrophoneFiles::microphoneQueryScript))
            return {true, 200, microphoneKnown ? MicrophoneFiles::cloudFileExists : "NoFile"};

        // An address ending in a slash is answered with the word that marks the server as the
        // expected one. This is looked at after the microphone query, so a query address is never
        // taken for it.
        if (url.endsWith ("/"))
            return {true, 200, CloudAccount::serverWord};

        // Still an answer, with status 404, unlike the empty reply that stands for a server that
        // is down.
        return {true, 404, {}};
    }

    HttpReply postForm (const juce::String&, const std::vector<HttpParameter>&, int, const HttpOptions&) override
    {
        // Posted forms get the empty reply whatever serverUp says.
        return {};
    }
};

/** The calibration page on a controller over a simulated network, its dialogs and windows kept. */
class CalibratePageTest : public ControllerFixture
{
protected:
    // Takes things down in order of use: dialog, page, the jobs the page may have left, then the
    // controller. Leaving it to the members' own destruction would end the prompts, windows and
    // cloud before the page that refers to them.
    ~CalibratePageTest() override
    {
        dialog.reset();
        page.reset();
        // A cloud check the page left ends at its cancel, before the controller it asks goes (a
        // bound for a broken run, not a measure).
        silentCloud.release();
        // A check on its own thread may still be using the controller, so the controller is reset
        // after the running jobs are over.
        JobRegistry::process().waitUntilNoneRunning (60000);
        controller.reset();
    }

    /** The controller started, its adapter online (the controller thread's first refresh). */
    void start()
    {
        // Named with its class because this start() hides the one it calls; without the qualifier
        // it would call itself without end.
        ControllerFixture::start();
        ASSERT_TRUE (controller->getAdapterNode()->refresh (true));
    }

    // The same start with the HTTP service replaced. The service must be in the set before the
    // controller starts on it. Requests go to silentCloud, which hands them on to cloud until it
    // is told to fall silent.
    void startWithCloud()
    {
        auto s = services();
        s.http = &silentCloud;
        ControllerFixture::start (s);
        ASSERT_TRUE (controller->getAdapterNode()->refresh (true));
    }

    // Builds a new page in place of the last one, so a reference from an earlier call dangles
    // after the next. With a publisher given, the page reads from it, and the publisher must
    // outlive the page.
    CalibrateComponent& makePage (SnapshotPublisher* snapshots = nullptr)
    {
        // The old dialog goes before the page that opened it, and an empty dialog afterwards means
        // that the new page has opened none.
        dialog.reset();
        page.reset();
        CalibrateComponent::Options options;
        options.snapshots = snapshots;
        options.windows = &windows;
        // Page changes go into one list, with "main" and "recall" standing beside the page ids, so
        // a test can check their order too: leaving for the monitor page gives the page id and
        // then "recall".
        options.showPage = [this] (const juce::String& id) { shown.push_back (id); };
        options.showMainPage = [this] { shown.push_back ("main"); };
        options.showRoomDefinition = [this] (std::unique_ptr<juce::Component> d) { dialog = std::move (d); };
        // Keeps the position asked for and measures nothing; startMeasurement() is expected to ask
        // for position 0.
        options.launchMeasurement = [this] (CalibrateComponent&, int position) { measured.push_back (position); };
        options.recallActiveGroup = [this] { shown.push_back ("recall"); };
        page = std::make_unique<CalibrateComponent> (*controller, prompts, options);
        page->setSize (900, 650);
        return *page;
    }

    // Dereferences the active group without a check, so a test that has removed the group must not
    // call it.
    SpeakerGroup& group() const { return *setup().getActiveGroup(); }

    /** What the page posted ran on the controller thread (its queued commands, run here) and what
        that posted back to the message thread has run too. */
    void answered()
    {
        // The commands run first, and the callback is posted after them. Messages are delivered in
        // the order they were posted, so once the callback has run, those the commands posted
        // before it have run as well.
        runCommands();
        bool turned = false;
        juce::MessageManager::callAsync ([&turned] { turned = true; });
        EXPECT_TRUE (turnMessageLoopUntil ([&turned] { return turned; }));
    }

    /** The microphone-serial requests (read or write) the adapter received so far. */
    size_t serialRequests() const
    {
        // Counted over the whole life of the fixture, so tests take the number before a step and
        // compare it afterwards.
        size_t count = 0;

        // The length is tested first because the second byte is read; a shorter request is passed
        // over.
        for (const auto& r : requests())
            if (r.size() >= 2 && r[0] == 0x01 && r[1] == KNetAdapterNode::opMicrophoneSerial)
                ++count;

        return count;
    }

    /** Start Calibration, its cloud check waited for, and the changes it posted made. */
    void startAndWait (CalibrateComponent& p)
    {
        // When an earlier check stops the start, no cloud check is under way and the wait ends at
        // once. Answers to questions must be scripted before this call, as they are asked within
        // it.
        p.startCalibration();
        EXPECT_TRUE (turnMessageLoopUntil ([&p] { return !p.isCheckingCloud(); }));
        runCommands();
    }

    /** The microphone plugged into the adapter at this level (dBFS), as its next ping reports it. */
    void plugMicrophone (int levelDb)
    {
        // The second value is set 6 above the first, so -70 gives -70 and -64.
        network->getAdapter().setRemoteMicrophone (sim::SimAdapter::RemoteMicrophone{levelDb, levelDb + 6});
        auto* node = controller->getAdapterNode();
        // Setting the simulated adapter does not tell the controller anything; the ping and the
        // polling after it do. The controller must therefore be started before this is called.
        ASSERT_TRUE (node->ping());
        node->pollEvents();
    }

    // The page takes the local optimiser as installed when this file is there, whatever it holds.
    // Call it before makePage(), since the page decides at its opening whether the local choice
    // can be used.
    void installRoomOpt()
    {
        const auto tools = ApplicationFolders (platform).getInstalledToolsFolder();
        tools.createDirectory();
        tools.getChildFile ("Roomopt.exe").replaceWithText ("stand-in");
    }

    // Needs a started controller. It names the file only; a test that wants it to exist creates
    // it.
    juce::File microphoneFile (const juce::String& serial) const
    {
        return controller->getCloud().getMicrophoneFiles()->getFileFor (serial);
    }

    // Null when nothing was reported. The pointer leads into the list of reports, so it is good
    // only until the next report or clear; fetch it again after each step.
    const ScriptedPrompts::Asked* lastReport() const
    {
        return prompts.reports.empty() ? nullptr : &prompts.reports.back();
    }

    juce::String layoutState (const KNetDevice& device) const { return device.getLayoutState(); }

    // Reset explicitly by the destructor. Being declared before the prompts and windows it refers
    // to, it would otherwise outlive them.
    std::unique_ptr<CalibrateComponent> page;
    std::unique_ptr<juce::Component> dialog;
    ScriptedPrompts prompts;
    RecordingWindowOpener windows;
    // Declared before silentCloud, which is built around it and must be destroyed first.
    CloudHttp cloud;
    SilentCloudHost silentCloud{cloud};
    // Page ids, "main" and "recall" in the order the page asked for them.
    std::vector<juce::String> shown;
    std::vector<int> measured;
};

//==============================================================================
TEST_F (CalibratePageTest, OpensAsRoomFitAtStepThreeWithTheActiveGroupsMembersOnly)
{
    start();
    auto& member = placeInGroup ("Q201A", 0x20C001, 1, 0);
    // Ring 1, index 1: the place next to the member, so its cell exists in the grid and has to
    // come up empty.
    auto& outside = place ("Q201A", 0x20C002, 1, 1);
    outside.getModel()->setGroupOn (false); // placed, not in the group
    group().setName ("Mastering");
    group().setSymmetricalEQ (0);

    auto& p = makePage();
    EXPECT_EQ (p.getComponentID(), "RoomFit");
    EXPECT_EQ (juce::String (PageIds::calibrate), "RoomFit");
    EXPECT_EQ (p.getStepList().getStep(), 3);
    EXPECT_EQ (p.getGroupNameLabel().getText(), "Mastering");
    EXPECT_EQ (p.getModeBox().getSelectedItemIndex(), 0);
    EXPECT_EQ (p.getEqBox().getText(), "Individual EQ");
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Skip RoomFit");
    EXPECT_FALSE (p.getHintLabel().isVisible());
    EXPECT_FALSE (p.getCancelButton().isVisible()) << "no setup file is open";
    EXPECT_FALSE (p.isCalibrationFinished());
    EXPECT_TRUE (p.getStartButton().isEnabled());

    // The cell and its device are asserted first because the next check goes through both
    // pointers.
    ASSERT_NE (p.getGrid()->getCell (1, 0), nullptr);
    ASSERT_NE (p.getGrid()->getCell (1, 0)->getDevice(), nullptr);
    EXPECT_EQ (p.getGrid()->getCell (1, 0)->getSerial(), member.getDisplayModelName());
    EXPECT_EQ (p.getGrid()->getCell (1, 1)->getDevice(), nullptr) << "a device outside the group is not shown";
}

TEST_F (CalibratePageTest, TheLayoutFollowsTheColumnAndTheSquareGrid)
{
    start();
    auto& p = makePage();
    p.setSize (1000, 700);

    // The left column is 150 wide and its items keep fixed heights and places, whatever the size
    // of the page, as long as they fit.
    EXPECT_EQ (p.getSerialEditor().getBounds(), juce::Rectangle<int> (0, 108, 150, 24));
    EXPECT_EQ (p.getModeBox().getY(), 180);
    EXPECT_EQ (p.getEqBox().getY(), 211);
    EXPECT_EQ (p.getOptimiserBox().getY(), 242);
    EXPECT_EQ (p.getStartButton().getBounds(), juce::Rectangle<int> (0, 362, 150, 32));
    // Between the two columns of 150 there are 1000 - 300 = 700 across, and below the top 40 there
    // are 700 - 40 = 660 down. The square takes the smaller, 660, and the 40 left over is split,
    // so it starts at 150 + 20 = 170.
    EXPECT_EQ (p.getGrid()->getBounds(), juce::Rectangle<int> (150 + (700 - 660) / 2, 40, 660, 660));
    EXPECT_EQ (p.getSkipButton().getBounds(), juce::Rectangle<int> (850, 660, 150, 32));
    EXPECT_EQ (p.getHintLabel().getBounds(), juce::Rectangle<int> (850, 264, 150, 130));

    // A width of 250 leaves 250 - 300 = -50 for the grid, which must become 0. The serial editor
    // at 108 and the start button at 362 lie below the height of 100, so their heights are cut to
    // 0.
    p.setSize (250, 100); // too small: nothing negative, items cut
    EXPECT_EQ (p.getGrid()->getWidth(), 0);
    EXPECT_EQ (p.getStartButton().getHeight(), 0);
    EXPECT_EQ (p.getSerialEditor().getHeight(), 0);
}

TEST_F (CalibratePageTest, TheOptimiserStartsOnLocalOnlyWhenInstalledAndChosenBefore)
{
    struct Case
    {
        bool installed, roomFitCloud;
        int index;
    };

    start();

    // The cases without the optimiser come first because an installed one stays for the rest of
    // the test. Local, index 1, needs both the file and a group that last used the local route;
    // the other three combinations start on the cloud, index 0.
    for (const auto& c : {Case{false, false, 0}, Case{false, true, 0}, Case{true, false, 1}, Case{true, true, 0}})
    {
        if (c.installed)
            installRoomOpt();

        group().setRoomFitCloud (c.roomFitCloud);
        // Built anew for each case, since the starting choice is made when the page opens.
        auto& p = makePage();
        EXPECT_EQ (p.getOptimiserBox().getSelectedItemIndex(), c.index) << c.installed << c.roomFitCloud;
        EXPECT_EQ (p.getOptimiserBox().isItemEnabled (CalibrateComponent::localRoomfitItem), c.installed);
    }
}

// The page starts from the snapshot it is given, never from the live setup: the group's name,
// EQ and route, and whether a woofer extension plays in the group.
TEST_F (CalibratePageTest, ThePageShowsTheGroupAsItsSnapshotHoldsIt)
{
    start();
    installRoomOpt();
    group().setName ("Live");
    group().setSymmetricalEQ (1);
    group().setRoomFitCloud (true);
    // Each field changed here is the opposite of what was just set in the live setup, so a value
    // read from the wrong place shows up in the checks below.
    SnapshotPublisher given (SnapshotPublisher::Source{[this]
                                                       {
                                                           auto s = controller->makeSnapshot();

                                                           for (auto& g : s.groups)
                                                           {
                                                               g.name = "Shown";
                                                               g.symmetricalEq = 0;
                                                               g.roomFitCloud = false;
                                                           }

                                                           // No woofer extension is placed in this test, so the
                                                           // page that skipOrConfirm() goes to can come from
                                                           // this flag alone.
                                                           s.hasWooferExtension = true;
                                                           return s;
                                                       },
                                                       {}});

    auto& p = makePage (&given);
    EXPECT_EQ (p.getGroupNameLabel().getText(), "Shown");
    EXPECT_EQ (p.getEqBox().getSelectedItemIndex(), 0) << "individual EQ";
    EXPECT_EQ (p.getOptimiserBox().getSelectedItemIndex(), 1) << "the local optimiser";

    p.skipOrConfirm();
    EXPECT_EQ (shown, std::vector<juce::String>{PageIds::roDor}) << "a woofer extension plays in the group";
    page.reset(); // before the snapshots it reads
}

TEST_F (CalibratePageTest, TheMicrophoneSerialComesFromTheAdapterAndIsStoredInTheGroup)
{
    struct Case
    {
        const char* adapterSerial;
        const char* shown;
    };

    start();

    // The adapter answers only six printable characters; anything else reads as the generic serial.
    for (const auto& c : {Case{"123456", "123456"}, Case{"000001", "000001"}, Case{"1", "000000"},
                          Case{"12ab", "000000"}, Case{"1234567", "000000"}, Case{"", "000000"}})
    {
        // The adapter, the group and the expected text hold different values in most cases, so the
        // serial shown can be traced to the adapter's answer and not to the group's old "999999".
        network->getAdapter().setMicrophoneSerial (c.adapterSerial);
        group().setMicrophoneSerial ("999999");
        auto& p = makePage();
        // The editor gets the adapter's answer only after the read posted at the opening has run
        // and its result has come back.
        answered();
        EXPECT_EQ (p.getSerialEditor().getText(), c.shown) << c.adapterSerial;
        EXPECT_EQ (group().getMicrophoneSerial(), c.shown) << c.adapterSerial;
    }

    auto& p = makePage();
    p.getSerialEditor().setText ({}, false);
    // Inserted as typing would be, because the editor's input filter applies here and not to
    // setText(). The letters drop out, leaving 12345678, and the limit of six cuts that to 123456.
    p.getSerialEditor().insertTextAtCaret ("12a3b45678");
    EXPECT_EQ (p.getSerialEditor().getText(), "123456") << "six digits at most";
}

// The page shows the serial the adapter last answered and leaves the read to the controller
// thread: while a cycle has the bus it sends nothing, and the answer follows, unless the user typed.
TEST_F (CalibratePageTest, TheMicrophoneSerialIsReadByTheControllerThreadNeverByThePage)
{
    start();
    network->getAdapter().setMicrophoneSerial ("204500");
    ASSERT_TRUE (controller->getAdapterNode()->refresh (true)); // what the snapshot holds
    network->getAdapter().setMicrophoneSerial ("123456");
    group().setMicrophoneSerial ("999999");

    // The passes build on each other. The first opens on 204500 from the snapshot and ends with
    // 123456 read and stored, so the second opens on 123456 and shows what happens when the user
    // types before the next answer.
    for (const bool typed : {false, true})
    {
        const auto before = serialRequests();

        {
            // Holds the bus for this block only. The block must end before answered(), or the
            // posted read could not run.
            BusyControllerThread cycle (ControllerInternals::context (*controller));
            makePage();
            EXPECT_EQ (serialRequests(), before) << "nothing sent from the message thread";
            EXPECT_EQ (page->getSerialEditor().getText(), typed ? "123456" : "204500") << "the snapshot's serial";
            EXPECT_EQ (group().getMicrophoneSerial(), typed ? "123456" : "999999") << "not stored yet";

            // Typed while the read is still waiting, so the answer arrives after it. The editor
            // must keep 777777 although the group is still given the adapter's 123456.
            if (typed)
                page->getSerialEditor().setText ("777777", false);
        }

        answered();
        EXPECT_GT (serialRequests(), before);
        EXPECT_EQ (page->getSerialEditor().getText(), typed ? "777777" : "123456") << typed;
        EXPECT_EQ (group().getMicrophoneSerial(), "123456");
    }
}

TEST_F (CalibratePageTest, TheCalibrationFolderIsClearedButTheDeployedOptimiserStays)
{
    start();
    installRoomOpt();
    const auto folder = juce::File (controller->getCalibrationFolder());
    folder.createDirectory();

    // Files of a past calibration, and one, notes.doc, that is none of the page's business and
    // must survive. They are written before makePage() because the clearing happens as the page
    // opens.
    for (const auto* name : {"1.wav", "r.gra", "r.grr", "r.grs", "r.gtd", "r.tt", "roomfit.txt", "ToDownload.zip",
                             "Roomopt.mat", "toorv.json", "notes.doc"})
        folder.getChildFile (name).replaceWithText ("x");

    makePage();
    juce::StringArray left;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        left.add (file.getFileName());

    // The order in which a folder lists its files is not fixed, so the names are sorted, ignoring
    // case, before they are compared.
    left.sort (true);
    EXPECT_EQ (left.joinIntoString (","), "notes.doc,Roomopt.exe");
}

TEST_F (CalibratePageTest, TheCombosSetTheModeAndTheGroupsEq)
{
    start();
    group().setSymmetricalEQ (1);
    auto& p = makePage();
    answered(); // the serial read it posted
    EXPECT_EQ (p.getEqBox().getSelectedItemIndex(), 1);

    // Notified synchronously, so the page's handler runs inside the call. With the bus free the
    // group is changed by the time it returns, and no runCommands() is needed, unlike in the busy
    // case below.
    p.getEqBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (group().getSymmetricalEQ(), 0);
    p.getModeBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (p.getCalibrationMode(), 1);

    // While a cycle has the bus the EQ waits for the controller thread: the page never writes it.
    {
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        p.getEqBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    }

    EXPECT_EQ (group().getSymmetricalEQ(), 0) << "not made yet";
    runCommands();
    EXPECT_EQ (group().getSymmetricalEQ(), 1);
}

//==============================================================================
// Start Calibration

TEST_F (CalibratePageTest, TheStartChecksStopAtTheFirstFailureWithItsMessage)
{
    // The arrange step runs after the page is built, so it shows that the checks look at the state
    // when Start is pressed and not when the page opened.
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        const char* title;
        const char* message;
    };

    // Listed in the order of the checks, each case passing those before it: -95 gets past the
    // missing microphone and fails on its level, while -70 passes the level too and fails at the
    // cloud, which is down by default.
    const Case cases[] = {
        {"adapter offline", [this] { controller->getAdapterNode()->setOffline(); }, "KNet adapter offline",
         "The KNet adapter is offline, please check the USB connection and re-try."},
        {"microphone missing", [] {}, "Microphone not connected",
         "The calibration microphone is not connected, please check the connection and re-try."},
        {"level too low", [this] { plugMicrophone (-95); }, "Microphone level problem",
         "The microphone level is too low! There may be a connection issue, or the microphone may be faulty."},
        {"cloud down", [this] { plugMicrophone (-70); }, "Cloud connection error",
         "Please check your Internet connection and then press Start Calibration!"},
    };

    startWithCloud();
    placeInGroup ("Q201A", 0x20C011, 1, 0);

    for (const auto& c : cases)
    {
        // Each case from an online adapter without microphone.
        network->getAdapter().setRemoteMicrophone (std::nullopt);
        network->getAdapter().queuePingEvents (sim::SimAdapter::microphoneEvent (false));
        // The refresh brings the adapter back online after the first case took it offline. The
        // ping and the polling then take in the queued event that the microphone is gone.
        ASSERT_TRUE (controller->getAdapterNode()->refresh (true));
        ASSERT_TRUE (controller->getAdapterNode()->ping());
        controller->getAdapterNode()->pollEvents();
        auto& p = makePage();
        // Cleared after the page is built, so that the count of one below covers the start alone.
        prompts.reports.clear();
        c.arrange();

        startAndWait (p);
        ASSERT_NE (lastReport(), nullptr) << c.name;
        EXPECT_EQ (lastReport()->title, c.title) << c.name;
        EXPECT_EQ (lastReport()->message, c.message) << c.name;
        // Exactly one report: a failed check ends the start, and the later ones are not tried.
        EXPECT_EQ (prompts.reports.size(), 1u) << c.name;
        EXPECT_EQ (dialog, nullptr) << c.name;
    }
}

// While the controller thread runs, the start checks read the snapshot that thread handed over last,
// never the setup it may be changing: here snapshots that disagree with a system ready to measure.
TEST_F (CalibratePageTest, TheStartChecksReadTheHandedOverSnapshot)
{
    struct Case
    {
        const char* what;
        std::function<void (ControllerSnapshot&)> change;
        const char* title;
    };

    start();
    placeInGroup ("Q201A", 0x20C031, 1, 0);
    plugMicrophone (-70);
    auto& context = ControllerInternals::context (*controller);
    // A copy of a system that would pass. Each case spoils one field of it, so the failure it
    // reports has a single possible cause.
    const auto held = controller->makeSnapshot();
    ASSERT_TRUE (held.adapter.online);
    ASSERT_TRUE (held.microphone.present);

    for (const auto& c :
         {Case{"the adapter offline", [] (ControllerSnapshot& s) { s.adapter.online = false; }, "KNet adapter offline"},
          Case{"no microphone", [] (ControllerSnapshot& s) { s.microphone.present = false; },
               "Microphone not connected"}})
    {
        SCOPED_TRACE (c.what);
        auto snapshot = held;
        c.change (snapshot);
        // Handed over while the live setup still has its adapter online and its microphone
        // present. If the checks read the live setup, they would go on past the expected message.
        context.snapshots.handOver (snapshot);
        prompts.reports.clear();
        bool passed = false;
        {
            BusyControllerThread busy (context);
            // Called directly, without a page. The callback runs only when the checks pass, so
            // passed must stay false.
            MeasurementChecks::pass (*controller, prompts, false, [&passed] { passed = true; });
        }

        EXPECT_FALSE (passed);
        ASSERT_NE (lastReport(), nullptr);
        EXPECT_EQ (lastReport()->title, c.title);
    }
}

TEST_F (CalibratePageTest, AnOfflineMemberStopsTheStartAfterTheMembersBeforeItWereMarked)
{
    start();
    auto& first = placeInGroup ("Q201A", 0x20C021, 1, 0);
    auto& second = placeInGroup ("Q201A", 0x20C022, 1, 1);
    auto& third = placeInGroup ("Q201A", 0x20C023, 1, 2);
    // Put in the middle, so that there is one member before it and one after it in the order of
    // the walk.
    second.setOnline (false);
    plugMicrophone (-70);

    auto& p = makePage();
    startAndWait (p);
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->title, "Loudspeakers Offline");
    EXPECT_EQ (layoutState (first), "layout");
    // The offline member carries the mark as well: a member is marked first, and only then does
    // its being offline end the walk.
    EXPECT_EQ (layoutState (second), "layout");
    EXPECT_EQ (layoutState (third), "normal") << "members after the offline one keep their state";
    EXPECT_EQ (dialog, nullptr);
}

TEST_F (CalibratePageTest, ALoudBackgroundAsksAndNoLeavesTheRouteAsItWas)
{
    start();
    installRoomOpt();
    placeInGroup ("Q201A", 0x20C031, 1, 0);
    // -40 counts as loud, where the -70 of the other tests passes without a question.
    plugMicrophone (-40);
    group().setRoomFitCloud (true);
    auto& p = makePage();
    // Set without a notification, so the group's route cannot change here. The page reads the box
    // when Start is pressed, and any write to the group comes from the start itself.
    p.getOptimiserBox().setSelectedItemIndex (1, juce::dontSendNotification);

    prompts.answer (false);
    startAndWait (p);
    ASSERT_EQ (prompts.questions.size(), 1u);
    EXPECT_EQ (prompts.questions[0].title, "High background noise level");
    EXPECT_EQ (prompts.questions[0].okText, "Yes");
    EXPECT_EQ (prompts.questions[0].cancelText, "No");
    EXPECT_TRUE (group().isRoomFitCloud()) << "nothing written after No";
    EXPECT_EQ (dialog, nullptr);

    // Yes goes on: the local route without a correction file ends at its message, the route written.
    prompts.answer (true);
    startAndWait (p);
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->title, "Error");
    EXPECT_TRUE (lastReport()->message.startsWith ("Microphone correction file could not be downloaded."));
    // The route is written before the correction file is looked for, so it has changed to local
    // even though this start ended with an error.
    EXPECT_FALSE (group().isRoomFitCloud());
    EXPECT_EQ (dialog, nullptr);
}

TEST_F (CalibratePageTest, TheLocalRouteNeedsTheCorrectionFileOfTheTypedSerial)
{
    // One serial with a file, one well formed without a file, and two that are not six digits. The
    // last three must all end in a report and no dialog.
    struct Case
    {
        const char* typed;
        bool opens;
    };

    start();
    installRoomOpt();
    placeInGroup ("Q201A", 0x20C041, 1, 0);
    plugMicrophone (-70);
    microphoneFile ("123456").create();

    for (const auto& c : {Case{"123456", true}, Case{"654321", false}, Case{"", false}, Case{"12ab", false}})
    {
        // This also drops the dialog the previous case may have opened, so the check below sees
        // what this case did.
        auto& p = makePage();
        prompts.reports.clear();
        p.getOptimiserBox().setSelectedItemIndex (1, juce::dontSendNotification);
        // setText() goes past the editor's input filter, which is how "12ab" gets into the field
        // at all.
        p.getSerialEditor().setText (c.typed, false);
        startAndWait (p);

        EXPECT_EQ (dialog != nullptr, c.opens) << c.typed;
        EXPECT_EQ (prompts.reports.empty(), c.opens) << c.typed;
        EXPECT_EQ (p.getOptimiserChoice(), 1);
        EXPECT_FALSE (group().isRoomFitCloud()) << c.typed;
    }
}

TEST_F (CalibratePageTest, TheCloudRouteWritesTheSerialToTheAdapterOnlyWhenTheCloudKnowsIt)
{
    startWithCloud();
    placeInGroup ("Q201A", 0x20C051, 1, 0);
    plugMicrophone (-70);
    cloud.serverUp = true;
    // The group starts on the local route, but no optimiser is installed, so the page opens on the
    // cloud choice. Finding the cloud route in the group afterwards shows that the start wrote it.
    group().setRoomFitCloud (false);

    for (const bool known : {false, true})
    {
        network->getAdapter().setMicrophoneSerial ("000000");
        cloud.microphoneKnown = known;
        auto& p = makePage();
        // Lets the read posted at the opening finish first. Otherwise it could overwrite the field
        // or add to the requests counted below.
        answered();
        p.getSerialEditor().setText ("204500", false);
        const auto before = serialRequests();
        {
            // While a cycle has the bus the write waits for the controller thread.
            BusyControllerThread cycle (ControllerInternals::context (*controller));
            p.startCalibration();
            EXPECT_TRUE (turnMessageLoopUntil ([&p] { return !p.isCheckingCloud(); }));
            EXPECT_EQ (serialRequests(), before) << "nothing sent from the message thread";
        }

        runCommands();
        // The serial is written by the commands above; the dialog may follow through the message
        // loop, so it is waited for and not expected at once.
        EXPECT_TRUE (turnMessageLoopUntil ([this] { return dialog != nullptr; }));

        EXPECT_NE (dialog, nullptr) << "the room definition opens either way";
        EXPECT_TRUE (prompts.reports.empty());
        EXPECT_EQ (p.getOptimiserChoice(), 0);
        EXPECT_TRUE (group().isRoomFitCloud());
        // With the serial unknown to the cloud the adapter keeps 000000, although the measurement
        // goes on; with it known the adapter takes the typed 204500.
        EXPECT_EQ (network->getAdapter().getMicrophoneSerial(), known ? "204500" : "000000") << known;
    }
}

// A cloud host that never answers: Start Calibration returns at once, the window goes on turning
// while the check waits on a thread of its own, the page's buttons waiting with it; when the check
// fails, the same box as ever.
TEST_F (CalibratePageTest, StartOnASilentCloudHostLeavesTheWindowTurning)
{
    startWithCloud();
    placeInGroup ("Q201A", 0x20C0A1, 1, 0);
    plugMicrophone (-70);
    auto& p = makePage();
    // From here a request is held until release() or its cancel. It is called after the page is
    // built, so the one held request counted below is the start's.
    silentCloud.fallSilent();

    p.startCalibration();
    ASSERT_TRUE (silentCloud.arrived.wait (60000)); // a bound for a broken run, not a measure
    EXPECT_EQ (silentCloud.held.load(), 1) << "the check still waits after Start returned";
    // Counts requests made on the message thread. One of those would freeze the window for as long
    // as the host is silent.
    EXPECT_EQ (silentCloud.onMessageThread.load(), 0);
    EXPECT_TRUE (prompts.reports.empty());

    for (auto* button : {&p.getStartButton(), &p.getSkipButton(), &p.getPreviousButton(), &p.getCancelButton()})
        EXPECT_FALSE (button->isEnabled()) << button->getButtonText();

    // A callback that gets its turn while the request is still held proves that the message loop
    // is running.
    bool turned = false;
    juce::MessageManager::callAsync ([&turned] { turned = true; });
    EXPECT_TRUE (turnMessageLoopUntil ([&turned] { return turned; }));
    EXPECT_EQ (silentCloud.held.load(), 1);

    silentCloud.release(); // the host never answered
    ASSERT_TRUE (turnMessageLoopUntil ([this] { return !prompts.reports.empty(); }));
    EXPECT_EQ (lastReport()->title, "Cloud connection error");
    EXPECT_EQ (lastReport()->message, "Please check your Internet connection and then press Start Calibration!");
    EXPECT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (dialog, nullptr);
    EXPECT_TRUE (group().isRoomFitCloud());
    // The buttons come back after the failure, so the user can press Start again on the same page.
    EXPECT_TRUE (p.getStartButton().isEnabled());
    EXPECT_TRUE (p.getSkipButton().isEnabled());
}

// The page closed while its check waits: the check's request ends at its cancel, and nothing
// comes back to the page that went.
TEST_F (CalibratePageTest, ClosingThePageEndsItsCloudCheck)
{
    startWithCloud();
    placeInGroup ("Q201A", 0x20C0A2, 1, 0);
    plugMicrophone (-70);
    makePage();
    silentCloud.fallSilent();

    page->startCalibration();
    ASSERT_TRUE (silentCloud.arrived.wait (60000));
    ASSERT_EQ (silentCloud.held.load(), 1);
    // Destroyed while its request is held, so the page itself has to cancel the check; release()
    // is not called before the checks below.
    page.reset();

    EXPECT_TRUE (turnMessageLoopUntil ([this] { return silentCloud.held.load() == 0; }));
    EXPECT_EQ (silentCloud.endedByCancel.load(), 1) << "ended by the cancel, not by its time-out";
    EXPECT_TRUE (JobRegistry::process().waitUntilNoneRunning (60000));
    // Gives a message the ended job may have posted time to arrive. Without it, a late report to
    // the closed page could go unseen by the checks that follow.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (prompts.reports.empty());
    EXPECT_EQ (dialog, nullptr);
}

TEST_F (CalibratePageTest, WithoutAnActiveGroupStartIsDisabledAndSaid)
{
    start();
    {
        // The setup is changed inside a turn, in a block of its own so that the turn is over
        // before the page is built. Group number 0 then means that no group is active.
        const ControllerOwner::Turn state;
        setup().groups().takeGroup (1);
        setup().setActiveGroupNumber (0);
    }

    auto& p = makePage();
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->title, "Info");
    EXPECT_FALSE (p.getStartButton().isEnabled());
    // Calls the method directly, past the disabled button: it too must do nothing without a group.
    startAndWait (p);
    EXPECT_EQ (dialog, nullptr);
}

//==============================================================================
// After the measurement

TEST_F (CalibratePageTest, ConfirmButtonAfterResultsAndANewMeasurementClearsTheFinishedFlagOnly)
{
    start();
    auto& p = makePage();
    // Called in place of a real measurement, which would end by showing this button.
    p.showConfirmButton();
    EXPECT_TRUE (p.isCalibrationFinished());
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Confirm RoomFit");
    EXPECT_EQ (p.getSkipButton().getTooltip(), "Confirm the system calibration and continue to the next phase.");
    EXPECT_TRUE (p.getHintLabel().isVisible());
    EXPECT_TRUE (prompts.reports.empty()) << "no report asked for";

    p.startMeasurement();
    EXPECT_EQ (measured, std::vector<int>{0});
    EXPECT_FALSE (p.isCalibrationFinished());
    // A new measurement takes back the finished flag but not the button's text, so the text alone
    // does not tell whether there is a result to confirm.
    EXPECT_EQ (p.getSkipButton().getButtonText(), "Confirm RoomFit");

    // The report is asked about only when it was requested; the first showConfirmButton() above
    // stayed silent for that reason.
    p.setReportRequested (true);
    p.showConfirmButton();
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->title, "VELDA Room Acoustic Report");
}

TEST_F (CalibratePageTest, ACellOpensTheAcousticEditorOfItsDevice)
{
    start();
    auto& member = placeInGroup ("Q201A", 0x20C061, 1, 0);
    auto& p = makePage();
    auto* cell = p.getGrid()->getCell (1, 0);
    ASSERT_NE (cell, nullptr);

    p.openAcousticEditor (*cell);
    ASSERT_EQ (windows.opened.size(), 1u);
    // Only the start of the title is compared. The word "editor" is the recorder's mark for the
    // kind of window, followed by the title itself.
    EXPECT_TRUE (windows.opened[0].startsWith ("editor " + member.getDisplayModelName() + " Acoustic Editor - "))
        << windows.opened[0];
}

TEST_F (CalibratePageTest, AMonitorPairedWithAWooferExtensionOpensItsOwnEditor)
{
    start();
    auto& monitor = placeInGroup ("Q207B", 0x20C062, 1, 0);
    auto& woofer = placeInGroup ("R601A", 0x20C063, 1, 1);
    // The pairing is set on both devices, each naming the other by its display name, so that a
    // lookup from either side could lead to the wrong one.
    monitor.getModel()->setPhaseCalibratedWith (woofer.getDisplayModelName());
    woofer.getModel()->setPhaseCalibratedWith (monitor.getDisplayModelName());
    auto& p = makePage();

    for (auto* device : {&monitor, &woofer})
    {
        windows.opened.clear();
        auto* cell = p.getGrid()->getCell (device->getRing(), device->getIndex());
        ASSERT_NE (cell, nullptr);
        p.openAcousticEditor (*cell);
        ASSERT_EQ (windows.opened.size(), 1u);
        // The space after the name keeps a longer name with the same beginning from passing.
        EXPECT_TRUE (windows.opened[0].startsWith ("editor " + device->getDisplayModelName() + " "))
            << windows.opened[0];
    }
}

//==============================================================================
// Skip / Confirm, Previous, Cancel

TEST_F (CalibratePageTest, SkipGoesToThePhasePageOrTheWooferPageFirst)
{
    start();
    auto& sub = placeInGroup ("Q401A", 0x20C071, 0, 0);
    placeInGroup ("Q201A", 0x20C072, 1, 0);
    sub.getModel()->setCrossover (85, false);
    // Makes sure that a crossover of 85 really turned bass management on; otherwise the page
    // reached below would prove nothing.
    ASSERT_TRUE (controller->makeSnapshot().bassManagementActive);

    makePage().skipOrConfirm();
    EXPECT_EQ (shown, std::vector<juce::String>{PageIds::syncTune});

    sub.getModel()->setCrossover (1, false); // full band: no phase alignment
    ASSERT_FALSE (controller->makeSnapshot().bassManagementActive);
    // Added only now, so the first skip had bass management and no woofer extension, and the
    // second has a woofer extension and no bass management.
    placeInGroup ("R601A", 0x20C073, 1, 1);
    shown.clear();
    makePage().skipOrConfirm();
    EXPECT_EQ (shown, std::vector<juce::String>{PageIds::roDor});
}

TEST_F (CalibratePageTest, SkipWithoutASetupFileAsksForOneAndSavesOnlyAValidName)
{
    start();
    placeInGroup ("Q201A", 0x20C081, 1, 0);
    const auto folder = root.getChildFile ("saved");
    folder.createDirectory();

    auto& p = makePage();
    // No answer was scripted, which the chooser takes as cancelled. The page must then stay where
    // it is, without a report.
    p.skipOrConfirm(); // the chooser cancelled
    EXPECT_TRUE (shown.empty());
    ASSERT_EQ (prompts.choosers.size(), 1u);
    EXPECT_EQ (prompts.questions.back().title, "ORV4 - Save As...");
    EXPECT_EQ (prompts.choosers[0].patterns, "*.tyr");
    EXPECT_TRUE (prompts.choosers[0].save);

    // The # makes the name invalid. It is refused before anything is written, so no file with that
    // name may appear.
    prompts.chooseFileAnswer (folder.getChildFile ("my#setup.tyr"));
    p.skipOrConfirm();
    EXPECT_TRUE (shown.empty());
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->title, "Error");
    EXPECT_TRUE (lastReport()->message.startsWith (
        "Setup name contains invalid charaters, please type in a name without special characters.\n"));
    EXPECT_FALSE (folder.getChildFile ("my#setup.tyr").exists());

    // Given without an extension: the page adds .tyr, and the file checked for is Studio.tyr.
    prompts.chooseFileAnswer (folder.getChildFile ("Studio"));
    p.skipOrConfirm();
    EXPECT_TRUE (folder.getChildFile ("Studio.tyr").existsAsFile());
    EXPECT_EQ (shown, (std::vector<juce::String>{PageIds::monitorController, "recall"}));
}

TEST_F (CalibratePageTest, ConfirmAfterAResultCopiesTheResultFilesIntoTheGroupFolder)
{
    start();
    placeInGroup ("Q201A", 0x20C091, 1, 0);
    group().setName ("Mix");
    const auto setupFile = root.getChildFile ("Studio.tyr");
    // With a setup file open the page has somewhere to save, so no chooser comes up and Cancel is
    // shown.
    ASSERT_TRUE (controller->WriteSetup (setupFile.getFullPathName(), false));
    const auto written = setupFile.getLastModificationTime();

    // Skip without a result copies nothing.
    auto& skipped = makePage();
    EXPECT_TRUE (skipped.getCancelButton().isVisible());
    // Written after the page was built, because opening a page clears old results from this
    // folder.
    juce::File (controller->getCalibrationFolder()).getChildFile ("1.txt").replaceWithText ("result");
    skipped.skipOrConfirm();
    EXPECT_EQ (shown, (std::vector<juce::String>{PageIds::monitorController, "recall"}));
    EXPECT_FALSE (controller->getActiveGroupDataFolder().getChildFile ("1.txt").exists());
    // Not earlier, instead of later: two writes close together can carry the same time on a file
    // system with coarse time stamps.
    EXPECT_GE (setupFile.getLastModificationTime(), written);

    auto& confirmed = makePage();
    juce::File (controller->getCalibrationFolder()).getChildFile ("1.txt").replaceWithText ("result");
    // This is what turns the same button from Skip to Confirm; the copy depends on it and not on
    // the file being there.
    confirmed.showConfirmButton();
    shown.clear();
    confirmed.skipOrConfirm();
    EXPECT_EQ (shown, (std::vector<juce::String>{PageIds::monitorController, "recall"}));
    runCommands(); // the copy: the setup's owner's work, asked for after what the save left waiting
    EXPECT_EQ (controller->getActiveGroupDataFolder().getChildFile ("1.txt").loadFileAsString(), "result");
}

// A save that fails is said, and the page stays: the user may free the folder and confirm again.
TEST_F (CalibratePageTest, AFailedSaveIsSaidAndKeepsThePage)
{
    start();
    placeInGroup ("Q201A", 0x20C0A1, 1, 0);
    const auto folder = root.getChildFile ("saved");
    folder.createDirectory();

    // Without a setup file, to the file chosen in the dialog.
    const UnwritableSetupFile chosen (folder.getChildFile ("Studio.tyr"));
    prompts.chooseFileAnswer (folder.getChildFile ("Studio.tyr"));
    auto& p = makePage();
    p.skipOrConfirm();
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->title, "Error");
    EXPECT_EQ (lastReport()->message, "The setup could not be saved: " + chosen.path());
    // The icon is checked too, as the title and the text do not say how serious the message is.
    EXPECT_EQ (prompts.icons.back(), PromptService::Icon::warning);
    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (chosen.isAsItWas());

    // To the open setup's file, after a result: nothing is copied beside a setup not saved.
    const auto open = folder.getChildFile ("Open.tyr");
    // Written while the file can still be written to, and only then blocked. This makes it the
    // open setup, so the next confirm saves to it without a chooser.
    ASSERT_TRUE (controller->WriteSetup (open.getFullPathName(), false));
    const UnwritableSetupFile blocked (open);
    auto& confirmed = makePage();
    juce::File (controller->getCalibrationFolder()).getChildFile ("1.txt").replaceWithText ("result");
    confirmed.showConfirmButton();
    // Drops the report of the first half, so that the message read below is from this save.
    prompts.reports.clear();
    confirmed.skipOrConfirm();
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->message, "The setup could not be saved: " + blocked.path());
    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (blocked.isAsItWas());
    // A failed save must not close the open setup or change its path, or confirming again would go
    // to another file.
    EXPECT_EQ (controller->getSetupPath(), open.getFullPathName());
    EXPECT_FALSE (controller->getActiveGroupDataFolder().getChildFile ("1.txt").exists());
}

TEST_F (CalibratePageTest, PreviousAndCancelSaveNothing)
{
    start();
    auto& p = makePage();
    // The handler is called directly, so Cancel can be tried below although it is hidden while no
    // setup file is open.
    p.buttonClicked (&p.getPreviousButton());
    EXPECT_EQ (shown, std::vector<juce::String>{PageIds::editGroup});

    shown.clear();
    auto& again = makePage();
    again.buttonClicked (&again.getCancelButton());
    EXPECT_EQ (shown, (std::vector<juce::String>{"main", "recall"}));
    // No setup file is open here, so an attempt to save would have had to ask for one. An empty
    // list of choosers shows that neither button tried.
    EXPECT_TRUE (prompts.choosers.empty());
}
} // namespace
