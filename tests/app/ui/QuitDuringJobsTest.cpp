// A quit during each long job ends cleanly, the way the program quits: the quit goes through the
// coordinator (every job is asked to end and waited for; a firmware update is never left halfway),
// then the shutdown's first step joins whatever is left, and the pages, the controller and its
// engine go. The suite runs under AddressSanitizer too: nothing may touch the controller after it
// went, as the firmware update at shutdown once did.

#include "app/QuitCoordinator.h"
#include "app/ui/ControllerSetupSource.h"
#include "app/ui/LongJobs.h"
#include "app/ui/MainWindow.h"
#include "app/ui/SetupSummaryView.h"
#include "calibration/OptimiserProcess.h"
#include "calibration/ui/CalibrateComponent.h"
#include "calibration/ui/CalibrationProgressWindow.h"
#include "calibration/ui/OptimizationProgressWindow.h"
#include "calibration/ui/RoDorOptimizationProgressWindow.h"
#include "calibration/ui/SyncTuneComponent.h"
#include "calibration/ui/SyncTuneProgressWindow.h"
#include "cloud/ui/CloudProgressWindow.h"
#include "control/ui/FirmwareUpdateProgressWindow.h"
#include "controller/DeviceOperations.h"
#include "network/KNetAdapterNode.h"
#include "platform/JobRegistry.h"
#include "settings/ui/StoreSettingsComponent.h"
#include "sim/SimFirmwareImages.h"
#include "support/ControllerFixture.h"
#include "support/Recordings.h"
#include "support/ScriptedPrompts.h"
#include "support/SilentCloudHost.h"
#include "support/TempFolder.h"
#include "support/WooferSystemOptimisationTesting.h"
#include "ui/JobProgressWindow.h"

#include <optional>

namespace
{
/** The controller's waits: none, except the one the test holds, on the thread that makes it,
    until the test lets it go (the job is then in the middle of its work). */
class HeldSleeper final : public Sleeper
{
public:
    void sleepMs (int ms) override
    {
        if (++pauses == holdAt.load() || (ms == holdAtMs.load() && !heldAtMs.exchange (true)))
        {
            reached.signal();
            release.wait (10000); // a bound for a broken test, not a measure
        }
    }

    /** The pause to hold, counted from now (0: none); no pause held by its length. */
    void holdAtPause (int n)
    {
        pauses = 0;
        holdAt = n;
        holdAtMs = -1;
    }

    /** The first pause of `ms` from now is held. */
    void holdAtPauseOf (int ms)
    {
        heldAtMs = false;
        holdAtMs = ms;
    }

    juce::WaitableEvent reached, release;

private:
    std::atomic<int> pauses{0}, holdAt{0}, holdAtMs{-1};
    std::atomic<bool> heldAtMs{false};
};

bool turnUntil (const std::function<bool()>& done)
{
    // A bound for a broken run, not a measure.
    for (int i = 0; i < 1000 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return done();
}

class QuitDuringJobs : public ControllerFixture
{
protected:
    QuitDuringJobs() : previousImages (FirmwareImages::installed())
    {
        FirmwareImages::install (sim::SimFirmwareImages::makeAll (1000));
        auto s = services();
        s.sleeper = &sleeper;
        s.http = &silentCloud;
        start (s);
        // The start-up's read of the recent list answers on the message thread and may queue a
        // write of the list then: had it not come back yet, that write would start after the quit
        // these tests wait for, and read as a job the quit left running.
        turnUntil ([this] { return !controller->getDocument().getRecentFileList().isLoading(); });
        controller->getAdapterNode()->refresh (true);
        coordinator = std::make_unique<QuitCoordinator> (LongJobs::watch(), prompts,
                                                         [this]
                                                         {
                                                             ++quits;
                                                             jobsAtQuit = JobProgressWindow::getLiveCount();

                                                             if (atQuit != nullptr)
                                                                 atQuit();
                                                         });
    }

    ~QuitDuringJobs() override
    {
        shutDown();
        FirmwareImages::install (previousImages);
    }

    DeviceSequenceRunner& runner() { return controller->getDevices().getSequenceRunner(); }

    /** The message loop turned until the program would quit. */
    bool waitForTheQuit()
    {
        return turnUntil ([this] { return quits > 0; });
    }

    /** The program's shutdown, in its order: the jobs joined, the pages, then the controller. */
    void shutDown()
    {
        if (controller == nullptr)
            return;

        LongJobs::stopAndJoinAll();
        coordinator.reset();
        calibratePage.reset();
        syncTunePage.reset();
        storePage.reset();
        controller.reset();
    }

    /** A device of the setup by its unique id, with the firmware its sim counterpart reports. */
    juce::String serialOf (uint32_t uniqueId)
    {
        discoverAndSync();

        for (auto* device : controller->copyDeviceList())
            if (device->getSerialNumber() == uniqueId)
                return device->getDisplayModelName();

        ADD_FAILURE() << "device " << uniqueId << " not found";
        return {};
    }

    /** The calibration page on the controller, asking through these prompts (the test's by
        default). It shows no page; the room definition dialog it would show and the optimisation
        it would launch (taken as started) are counted. */
    void openCalibratePage (PromptService& asking)
    {
        CalibrateComponent::Options options;
        options.showPage = [] (const juce::String&) {};
        options.showRoomDefinition = [this] (std::unique_ptr<juce::Component>) { ++roomDialogs; };
        options.launchOptimisation = [this] (RoomOptimisationLaunch)
        {
            ++optimisations;
            return true;
        };
        calibratePage = std::make_unique<CalibrateComponent> (*controller, asking, options);
    }

    void openCalibratePage() { openCalibratePage (prompts); }

    /** A quit while the store page's sequence is held at a pause: the sequence goes on to its
        next step and ends, and the program quits. */
    testing::AssertionResult quitAndLetTheSequenceEnd()
    {
        coordinator->requestQuit (false);
        sleeper.holdAtPause (0);
        sleeper.release.signal();

        if (!waitForTheQuit())
            return testing::AssertionFailure() << "the program did not quit";

        if (!turnUntil ([this] { return logs.count ("End Store Settings") > 0; }))
            return testing::AssertionFailure() << "the sequence did not end";

        return testing::AssertionSuccess();
    }

    /** The store page on these three Q204A, placed in the first group, once its first reads of the
        Stored switches (all on) have ended. */
    void openStorePageOn (const uint32_t (&ids)[3])
    {
        for (int i = 0; i < 3; ++i)
            placeInGroup ("Q204A", ids[i], 1, i);

        StoreSettingsComponent::Services services;
        services.controller = controller.get();
        services.prompts = &prompts;
        services.readStoredSwitch = [] (const juce::String&) { return StoredSwitchReader::State::on; };
        storePage = std::make_unique<StoreSettingsComponent> (services);
        storePage->getStoredSwitchReader().waitUntilIdle (5000);
    }

    bool reported (const juce::String& message) const
    {
        for (const auto& r : prompts.reports)
            if (r.message == message)
                return true;

        return false;
    }

    HeldSleeper sleeper;
    SilentCloudHost silentCloud{http};
    ScriptedPrompts prompts;
    std::shared_ptr<const FirmwareImages> previousImages;
    std::unique_ptr<QuitCoordinator> coordinator;
    std::unique_ptr<CalibrateComponent> calibratePage;
    std::unique_ptr<SyncTuneComponent> syncTunePage;
    std::unique_ptr<StoreSettingsComponent> storePage;
    std::function<void()> atQuit;
    int quits = 0;
    int jobsAtQuit = -1;
    int roomDialogs = 0, optimisations = 0; // of the calibration page
};
} // namespace

//==============================================================================
// A quit while a firmware update writes the node's flash: the user who quits is asked first (and
// may withdraw), a signal asks nothing; either way the update runs to its end, the node takes its
// image and restarts, and only then does the program quit.
TEST_F (QuitDuringJobs, AFirmwareUpdateIsNeverLeftHalfway)
{
    struct Case
    {
        const char* name;
        std::function<juce::String()> prepare; // the device's serial ("" for the adapter)
        int holdAtPause;                       // a pause after the node's flash was first written
        std::vector<bool> quits;               // askFirst of each quit asked for
        std::vector<bool> answers;
        std::function<bool()> flashed;
    };

    constexpr uint32_t gen2Id = 0xB00002, gen1Id = 0xA00302;

    const Case cases[] = {
        {"second generation, the user agrees",
         [this]
         {
             auto& device = addModel ("Q201A", gen2Id);
             device.setVersionsText (sim::SimFirmwareImages::outdatedVersionsText (device.getVersionsText()));
             return serialOf (gen2Id);
         },
         3, // in the seconds after the image's header
         {true},
         {true},
         [this] { return network->findDevice (gen2Id)->getFirmwareReceiver()->getFlashCount() == 1; }},
        {"first generation, the user withdraws, then a signal",
         [this]
         {
             addModel ("Q302A", gen1Id).setNodeInfoText ("Q302A 2 0008 0200 0200");
             return serialOf (gen1Id);
         },
         1, // the new microcontroller program is in, the DSP program not yet
         {true, false},
         {false},
         [this]
         {
             auto* device = network->findDevice (gen1Id);
             return device->getNodeInfoText() == "Q302A 2 0008 0300 0300" && device->getFlash()->getBootCount() == 1;
         }},
        {"the adapter, a signal",
         [] { return juce::String(); },
         3,
         {false},
         {},
         [this] { return network->getAdapter().getFirmwareReceiver().getFlashCount() == 1; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto serial = c.prepare();
        quits = 0;
        prompts = ScriptedPrompts();
        for (const bool answer : c.answers)
            prompts.answer (answer);

        bool flashedAtQuit = false;
        atQuit = [&] { flashedAtQuit = c.flashed(); };

        sleeper.holdAtPause (c.holdAtPause);
        auto& firmware = controller->getFirmware();
        auto* window = serial.isEmpty() ? new FirmwareUpdateProgressWindow (firmware, prompts, &sleeper)
                                        : new FirmwareUpdateProgressWindow (firmware, serial, prompts, &sleeper);
        window->launchThread();
        ASSERT_TRUE (sleeper.reached.wait (10000));

        for (const bool askFirst : c.quits)
            coordinator->requestQuit (askFirst);

        EXPECT_TRUE (coordinator->isQuitPending());
        EXPECT_EQ (prompts.questions.size(), c.answers.size()) << "asked only for the user's quit";
        EXPECT_FALSE (c.flashed());

        sleeper.holdAtPause (0);
        sleeper.release.signal();
        ASSERT_TRUE (waitForTheQuit());

        EXPECT_EQ (quits, 1);
        EXPECT_EQ (jobsAtQuit, 0) << "the program quits after the update's window went";
        EXPECT_TRUE (flashedAtQuit) << "the node took its image before the program quit";
        EXPECT_TRUE (reported ("Firmware update completed."));
        EXPECT_FALSE (controller->getAdapterNode()->isFirmwareBusy());
    }

    EXPECT_EQ (logs.count ("Update stopped."), 0);
    EXPECT_EQ (logs.count ("FAILED"), 0);
}

// A quit waits for an update that writes the node's flash. When the update then fails (the node
// comes back with its old build), it is reported and logged as the failure it is, with its step and
// reason: a quit that waited for it aborted nothing.
TEST_F (QuitDuringJobs, AFirmwareUpdateThatFailsWhileAQuitWaitsIsReportedAsAFailure)
{
    constexpr uint32_t gen2Id = 0xB00004;
    auto& device = addModel ("Q201A", gen2Id);
    device.setVersionsText (sim::SimFirmwareImages::outdatedVersionsText (device.getVersionsText()));
    const auto serial = serialOf (gen2Id);
    network->findDevice (gen2Id)->getFirmwareReceiver()->failFlashing (true);

    sleeper.holdAtPause (3); // in the seconds after the image's header
    (new FirmwareUpdateProgressWindow (controller->getFirmware(), serial, prompts, &sleeper))->launchThread();
    ASSERT_TRUE (sleeper.reached.wait (10000));
    coordinator->requestQuit (false);
    sleeper.holdAtPause (0);
    sleeper.release.signal();
    ASSERT_TRUE (waitForTheQuit());

    ASSERT_FALSE (prompts.reports.empty());
    const auto& report = prompts.reports.back();
    EXPECT_EQ (report.title, "Firmware Update");
    EXPECT_TRUE (report.message.startsWith ("Firmware update failed.\nStep: ")) << report.message;
    EXPECT_TRUE (report.message.contains ("\nReason: The node came back without the new firmware!")) << report.message;
    EXPECT_EQ (logs.count ("Job ended: Firmware update (failed)"), 1);
    EXPECT_EQ (logs.count ("(cancelled)"), 0);
    EXPECT_FALSE (reported ("Firmware update aborted!"));
}

// The shutdown itself never leaves an update halfway either: a window still alive at the shutdown
// (a quit that did not go through the coordinator) is waited for before the controller goes.
TEST_F (QuitDuringJobs, TheShutdownWaitsForAFirmwareUpdateBeforeTheControllerGoes)
{
    constexpr uint32_t gen2Id = 0xB00003;
    auto& device = addModel ("Q201A", gen2Id);
    device.setVersionsText (sim::SimFirmwareImages::outdatedVersionsText (device.getVersionsText()));
    const auto serial = serialOf (gen2Id);

    sleeper.holdAtPause (3);
    (new FirmwareUpdateProgressWindow (controller->getFirmware(), serial, prompts, &sleeper))->launchThread();
    ASSERT_TRUE (sleeper.reached.wait (10000));
    sleeper.release.signal();

    shutDown();

    EXPECT_EQ (JobProgressWindow::getLiveCount(), 0);
    EXPECT_EQ (network->findDevice (gen2Id)->getFirmwareReceiver()->getFlashCount(), 1);
}

//==============================================================================
// A quit during a measurement cancels it: the window ends as a cancel does ("Measurement
// canceled!", no optimisation started), then the program quits.
TEST_F (QuitDuringJobs, AMeasurementIsCancelled)
{
    placeInGroup ("Q201A", 0x201A21, 1, 0);
    openCalibratePage();

    calibratePage->startMeasurement(); // its window and worker: the count-down has begun
    ASSERT_EQ (JobProgressWindow::getLiveCount(), 1);
    coordinator->requestQuit (true);
    ASSERT_TRUE (waitForTheQuit());

    EXPECT_EQ (jobsAtQuit, 0);
    EXPECT_TRUE (reported ("Measurement canceled!"));
    EXPECT_EQ (optimisations, 0);
    EXPECT_TRUE (prompts.questions.empty());
}

// A quit while Start Calibration's cloud check waits for a host that never answers cancels the
// check's request; the program quits once it has ended, and nothing comes back to the page.
TEST_F (QuitDuringJobs, ACloudCheckIsCancelled)
{
    placeInGroup ("Q201A", 0x201A22, 1, 0);
    network->getAdapter().setRemoteMicrophone (sim::SimAdapter::RemoteMicrophone{-70, -64});
    ASSERT_TRUE (controller->getAdapterNode()->ping());
    controller->getAdapterNode()->pollEvents();
    openCalibratePage();
    int heldAtQuit = -1;
    atQuit = [this, &heldAtQuit] { heldAtQuit = silentCloud.held.load(); };
    silentCloud.fallSilent();

    calibratePage->startCalibration();
    ASSERT_TRUE (silentCloud.arrived.wait (60000)); // a bound for a broken run, not a measure
    coordinator->requestQuit (true);
    ASSERT_TRUE (waitForTheQuit());

    EXPECT_EQ (heldAtQuit, 0) << "the check ended before the program quit";
    EXPECT_EQ (silentCloud.endedByCancel.load(), 1) << "ended by the cancel, not by its time-out";
    shutDown();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (prompts.reports.empty());
    EXPECT_EQ (roomDialogs, 0);
}

// The shutdown's first step, with no quit before it (a page's cloud check still waiting on a host
// that never answers): the check is cancelled and its thread has ended when the step returns, before
// the page and the controller it asks go.
TEST_F (QuitDuringJobs, TheShutdownEndsACloudCheckBeforeTheControllerGoes)
{
    placeInGroup ("Q201A", 0x201A23, 1, 0);
    network->getAdapter().setRemoteMicrophone (sim::SimAdapter::RemoteMicrophone{-70, -64});
    ASSERT_TRUE (controller->getAdapterNode()->ping());
    controller->getAdapterNode()->pollEvents();
    openCalibratePage();
    silentCloud.fallSilent();

    calibratePage->startCalibration();
    ASSERT_TRUE (silentCloud.arrived.wait (60000)); // a bound for a broken run, not a measure
    LongJobs::stopAndJoinAll();

    EXPECT_EQ (silentCloud.held.load(), 0);
    EXPECT_EQ (silentCloud.endedByCancel.load(), 1);
    EXPECT_FALSE (JobRegistry::process().anyRunning());
    EXPECT_EQ (logs.count ("Job ended: Cloud check (cancelled)"), 1);
}

// A quit during the phase alignment cancels it: no phase stored, the pair's trial state undone,
// the page's buttons back.
TEST_F (QuitDuringJobs, APhaseAlignmentIsCancelled)
{
    auto& sub = placeInGroup ("Q402A", 0x402A21, 1, 0);
    auto& monitor = placeInGroup ("Q201A", 0x201A21, 1, 1);
    SyncTuneComponent::Options options;
    options.showPage = [] (const juce::String&) {};
    syncTunePage = std::make_unique<SyncTuneComponent> (*controller, prompts, options);
    syncTunePage->pairDevice (sub.getDisplayModelName());
    syncTunePage->pairDevice (monitor.getDisplayModelName());

    syncTunePage->waitForResults (true); // as its Start does
    SyncTuneProgressWindow::launch (*controller, prompts, syncTunePage.get());
    coordinator->requestQuit (false);
    ASSERT_TRUE (waitForTheQuit());

    EXPECT_EQ (jobsAtQuit, 0);
    EXPECT_TRUE (reported ("SyncTune aborted!"));
    EXPECT_FALSE (syncTunePage->isWaitingForResults());
    EXPECT_EQ (logs.count ("SyncTune: no full pair"), 0) << "the sweep never played against a setup read again";
    EXPECT_EQ (logs.count ("is missing"), 0);
}

// A quit during a store ends it at the next device: the devices after it are left as they were
// (none stored here), the program quits once the sequence ended. The store says it was stopped by
// the quit, not that devices were missing from the network, and starts no count of the switches.
TEST_F (QuitDuringJobs, AStoreEndsAtTheNextDevice)
{
    const uint32_t ids[] = {0x204A21, 0x204A22, 0x204A23};

    openStorePageOn (ids);

    sleeper.holdAtPause (3); // the third device of the store's first pass
    prompts.answer (true);
    storePage->storeSettings();
    ASSERT_TRUE (sleeper.reached.wait (10000));

    coordinator->requestQuit (true);
    EXPECT_TRUE (coordinator->isQuitPending());
    EXPECT_EQ (prompts.questions.size(), 1u) << "only the store's own question";
    sleeper.holdAtPause (0);
    sleeper.release.signal();
    ASSERT_TRUE (waitForTheQuit());
    ASSERT_TRUE (turnUntil ([this] { return logs.count ("End Store Settings") > 0; }));
    shutDown();

    EXPECT_EQ (logs.count ("Storing settings: stopped after step"), 1);

    for (const auto id : ids)
        EXPECT_EQ (network->findDevice (id)->countRequests ("storeSettings"), 0);

    EXPECT_EQ (logs.count ("    Result: STOPPED by the program's quit before every TYR monitor and subwoofer was "
                           "stored."),
               1);
    EXPECT_EQ (logs.count ("FAILED"), 0);
    EXPECT_EQ (logs.count ("not found from the ORV network"), 0);
    EXPECT_EQ (logs.count ("Job started: Stored Switch"), 0) << "no count after a stopped store";
    EXPECT_TRUE (reported ("Storing was stopped because the program is closing. Not every TYR monitor and subwoofer "
                           "holds the settings of the current group: store them again after the next start."));
}

// A quit during the count of the Stored switches after a store ends the count at the next device:
// the settings are stored, the count has no number and the result says it was stopped. Before, the
// count gave those counted so far: none, read as "all stored DIPs ON", and the box said so.
TEST_F (QuitDuringJobs, AStoredSwitchCountEndsAtTheNextDeviceAndSaysItWasStopped)
{
    const uint32_t ids[] = {0x204A41, 0x204A42, 0x204A43};

    openStorePageOn (ids);

    sleeper.holdAtPauseOf (DeviceStoring::countRefreshPauseMs); // the count's first device
    prompts.answer (true);
    storePage->storeSettings();
    ASSERT_TRUE (turnUntil ([this] { return logs.count ("Job started: Stored Switch") > 0; }))
        << "the count starts from the store's end";
    ASSERT_TRUE (sleeper.reached.wait (10000));

    ASSERT_TRUE (quitAndLetTheSequenceEnd());
    shutDown();

    for (const auto id : ids)
        EXPECT_EQ (network->findDevice (id)->countRequests ("storeSettings"), 1) << "stored before the quit";

    EXPECT_EQ (logs.count ("Stored switch count: stopped after step"), 1);
    EXPECT_EQ (logs.count ("    Result: Warning, Settings Stored (the count of stored DIPs was STOPPED before its "
                           "end)"),
               1);
    EXPECT_EQ (logs.count ("all stored DIPs ON"), 0);
    EXPECT_TRUE (reported ("WARNING! Please check the Stored switches of TYR monitors and subwoofers! Acoustic "
                           "settings of the current group have been stored to the TYR monitors and subwoofers."));
}

// A quit during a factory reset ends it at the next device, and the reset says so: it was stopped
// by the quit, not short of devices on the network.
TEST_F (QuitDuringJobs, AFactoryResetEndsAtTheNextDeviceAndSaysItWasStopped)
{
    const uint32_t ids[] = {0x204A31, 0x204A32, 0x204A33};

    openStorePageOn (ids);

    sleeper.holdAtPause (2); // the second device of the reset's first pass
    prompts.answer (true);
    storePage->factoryReset();
    ASSERT_TRUE (sleeper.reached.wait (10000));

    ASSERT_TRUE (quitAndLetTheSequenceEnd());
    shutDown();

    EXPECT_EQ (logs.count ("Factory reset: stopped after step"), 1);

    for (const auto id : ids)
        EXPECT_EQ (network->findDevice (id)->countRequests ("factoryReset"), 0);

    EXPECT_EQ (logs.count ("    Result: Factory reset STOPPED by the program's quit before every TYR monitor and "
                           "subwoofer was reset."),
               1);
    EXPECT_EQ (logs.count ("Factory reset Failed"), 0);
    EXPECT_TRUE (reported ("The factory reset was stopped because the program is closing. Not every TYR monitor "
                           "and subwoofer was reset: run it again after the next start."));
}

//==============================================================================
// The window's close (the close button, or the close message a window manager sends for Alt+F4 or
// a taskbar) while a long job runs, on a page other than the main view: it goes the way of a
// quit, which cancels the job and waits for it to end, never back to the main view, which would
// read the last used setup again under the job and free the devices it works with. The suite runs
// under AddressSanitizer too.
TEST_F (QuitDuringJobs, AWindowCloseDuringAJobQuitsAfterItsCancelAndReadsNoSetup)
{
    auto& sub = placeInGroup ("Q402A", 0x402A31, 1, 0);
    auto& monitor = placeInGroup ("Q201A", 0x201A31, 1, 1);
    ASSERT_TRUE (controller->WriteSetup (root.getChildFile ("Studio.tyr").getFullPathName(), false));
    ASSERT_EQ (controller->loadLastUsedSetupPath(), root.getChildFile ("Studio.tyr").getFullPathName());

    // A cloud transfer: Open from Cloud on a host that holds its download without an answer.
    CloudPageServices cloud;
    cloud.prompts = &prompts;
    cloud.storageAccess = [this]
    {
        CloudStorageAccess access;
        access.http = &silentCloud;
        access.backupRoot = "http://127.0.0.1:9/KorvanCloud/CloudServices/1.2/BackupService/";
        access.userId = "17";
        access.loginId = "L-100";
        access.setupsFolder = root;
        return access;
    };

    struct Case
    {
        const char* name;
        std::function<void()> start;
        const char* reported; // what the job's end tells (nothing: its completion shows nothing)
    };

    const Case cases[] = {
        {"a measurement",
         [this]
         {
             openCalibratePage();
             calibratePage->startMeasurement();
         },
         "Measurement canceled!"},
        {"a phase sweep",
         [&]
         {
             SyncTuneComponent::Options options;
             options.showPage = [] (const juce::String&) {};
             syncTunePage = std::make_unique<SyncTuneComponent> (*controller, prompts, options);
             syncTunePage->pairDevice (sub.getDisplayModelName());
             syncTunePage->pairDevice (monitor.getDisplayModelName());
             syncTunePage->waitForResults (true);
             SyncTuneProgressWindow::launch (*controller, prompts, syncTunePage.get());
         },
         "SyncTune aborted!"},
        {"a cloud transfer",
         [&]
         {
             silentCloud.arrived.reset();
             silentCloud.fallSilent();
             (new CloudOpenThread ("Studio", cloud))->launchThread();
             ASSERT_TRUE (silentCloud.arrived.wait (60000)); // a bound for a broken run, not a measure
         },
         nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        quits = 0;
        prompts = ScriptedPrompts();
        ControllerSetupSource source (*controller);
        PageFactory pages;
        pages.add (PageIds::monitorController, [&source] { return std::make_unique<SetupSummaryView> (source); });
        pages.add (PageIds::calibrate, [] { return std::make_unique<juce::Component>(); });
        juce::PropertySet settings;
        auto content = std::make_unique<MainComponent> (settings, source, prompts, std::move (pages));
        content->setLongJobWatch ([this] { return coordinator->isJobRunning(); });
        MainWindow window ("ORV4  4.2.2", settings, std::move (content), [this] { coordinator->requestQuit (true); });
        window.getMainComponent().showPage (PageIds::calibrate);
        const int generation = controller->getDocument().getSetupGeneration();
        const int reads = logs.count ("ReadSetup START");

        c.start();
        ASSERT_TRUE (coordinator->isJobRunning());
        window.closeButtonPressed();
        // The controller thread's turn while the job still runs: a setup read again by the close
        // would be swapped in now, freeing the devices the job works with.
        runCommands();
        const bool closeQuits = waitForTheQuit();
        EXPECT_TRUE (closeQuits) << "the close goes the way of a quit";

        if (!closeQuits) // the job ended all the same, so that the next case starts without it
        {
            coordinator->requestQuit (false);
            ASSERT_TRUE (waitForTheQuit());
        }

        EXPECT_EQ (quits, 1);

        if (c.reported != nullptr)
            EXPECT_TRUE (reported (c.reported));
        else
            EXPECT_TRUE (prompts.reports.empty()) << "a box during the quit";

        EXPECT_FALSE (coordinator->isJobRunning()) << JobRegistry::process().getNames().joinIntoString (", ");
        EXPECT_EQ (logs.count ("ReadSetup START"), reads) << "the setup is not read again";
        runCommands();
        EXPECT_EQ (controller->getDocument().getSetupGeneration(), generation) << "the open setup stays";
        EXPECT_EQ (window.getMainComponent().getCurrentPage()->getComponentID(), PageIds::calibrate);
        silentCloud.release();
    }

    EXPECT_FALSE (syncTunePage->isWaitingForResults());
    EXPECT_EQ (logs.count ("SyncTune: no full pair"), 0) << "the sweep never played against a setup read again";
    EXPECT_EQ (logs.count ("is missing"), 0);
}

// A page that asks to go back to the main view while a job runs stays: the main view would read the
// setup again under the job. Once the job has ended the same request goes back.
TEST_F (QuitDuringJobs, NoPageChangeReadsTheSetupAgainWhileAJobRuns)
{
    placeInGroup ("Q201A", 0x201A32, 1, 0);
    ASSERT_TRUE (controller->WriteSetup (root.getChildFile ("Studio.tyr").getFullPathName(), false));
    ControllerSetupSource source (*controller);
    PageFactory pages;
    pages.add (PageIds::monitorController, [&source] { return std::make_unique<SetupSummaryView> (source); });
    pages.add (PageIds::calibrate, [] { return std::make_unique<juce::Component>(); });
    juce::PropertySet settings;
    MainComponent main (settings, source, prompts, std::move (pages));
    main.setLongJobWatch ([this] { return coordinator->isJobRunning(); });
    main.showPage (PageIds::calibrate);
    const int reads = logs.count ("ReadSetup START");

    openCalibratePage();
    calibratePage->startMeasurement();
    ASSERT_TRUE (coordinator->isJobRunning());

    main.showMainPage();
    EXPECT_EQ (main.getCurrentPage()->getComponentID(), PageIds::calibrate);
    EXPECT_EQ (logs.count ("ReadSetup START"), reads);

    JobRegistry::process().stopAll(); // what a quit does
    ASSERT_TRUE (turnUntil ([] { return JobProgressWindow::getLiveCount() == 0; }));
    main.showMainPage();
    ASSERT_TRUE (turnUntil ([&main] { return main.getCurrentPage() != nullptr; })) << "the setup read again came back";
    EXPECT_EQ (main.getCurrentPage()->getComponentID(), PageIds::monitorController);
    EXPECT_EQ (logs.count ("ReadSetup START"), reads + 1);
}

//==============================================================================
namespace
{
/** Prompts at which a quit signal comes: while a question is open the signal arrives (atQuestion),
    and the question then ends without an answer, as a modal box does once the program quits:
    closed (a Cancel no one gave). */
class SignalAtQuestion final : public PromptService
{
public:
    void inform (Icon, const juce::String& title, const juce::String& message) override
    {
        reports.add (title + ": " + message);
    }

    void ask (const juce::String& title, const juce::String& message, const juce::String&, const juce::String&,
              Answer answered) override
    {
        questions.add (title + ": " + message);

        if (atQuestion != nullptr)
            atQuestion();

        answered ({false, atQuestion != nullptr});
    }

    void chooseFile (const juce::String& title, const juce::File&, const juce::String&, bool, Chosen chosen) override
    {
        questions.add (title);
        chosen ({});
    }

    std::function<void()> atQuestion;
    juce::StringArray questions, reports;
};
} // namespace

// A quit signal while an optimisation's completion asks "Save acoustic settings to the Group
// preset?": the job has ended, so the quit waits for nothing; the question ends as its Cancel does
// (nothing applied) and the program quits. Before, the window still counted as a running job
// until someone answered.
TEST_F (QuitDuringJobs, ASignalAtACompletionQuestionAnswersItAsCancelAndQuits)
{
    // The room: the local optimiser stand-in on two monitors of a saved setup, their recordings made.
    placeInGroup ("Q203A", 1001, 1, 0);
    placeInGroup ("Q203A", 1002, 1, 1);
    ASSERT_TRUE (controller->WriteSetup (root.getChildFile ("Open.tyr").getFullPathName(), false));
    ASSERT_TRUE (
        juce::File (ORV_SIM_TOOLS_DIR).getChildFile ("roomopt.exe").copyFileTo (calibrationFile ("roomopt.exe")));
    calibrationFile ("sim-optimiser.cfg").replaceWithText ("");

    for (const auto* uid : {"1001", "1002"})
    {
        const auto line = juce::String (uid) + ".wav\tQ203A\t0001\t0001\t123456\t" + uid + ".gtd\t0\tQ203A_Name\t\r\n";
        calibrationFile ("roomopt.txt").appendText (line + line, false, false, nullptr);
        ASSERT_TRUE (Recordings::write (calibrationFile (juce::String (uid) + ".wav"), Recordings::Signal{}));
    }

    // The woofer system: an optimiser that writes the pair's results, on a target with a setup file.
    TempFolder wooferFolder;
    ASSERT_TRUE (wooferFolder[OptimiserProcess::wooferOptimiserFileName].replaceWithText (
        "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
        "printf '{\"CurrentStep\": 1, \"TotalSteps\": 1, \"StepString\": \"Done\", \"StepPercent\": 100}' > "
        "lowopt_progress.txt\n"
        "printf '{\"XO_to_main\": 175}' > 5001_WS.txt\nprintf '{\"XO_to_main\": 175}' > 2001_Main.txt\n",
        false, false, "\n"));
    auto wooferTarget = std::make_shared<RecordingWooferSystemTarget>();
    wooferTarget->setupPath = wooferFolder["studio.tyr"].getFullPathName();

    SignalAtQuestion questions;
    int quitsAtQuestion = -1;
    questions.atQuestion = [&]
    {
        coordinator->requestQuit (false); // what the signal's handler asks for
        quitsAtQuestion = quits;
    };

    std::optional<RoomOptimisationResult> roomResult;
    std::optional<WooferSystemOptimisationEnd::Outcome> wooferOutcome;

    struct Case
    {
        const char* name;
        std::function<bool()> launch;
        std::function<bool()> ended;
        std::function<bool()> applied;
    };

    const Case cases[] = {
        {"the room",
         [&]
         {
             RoomOptimisationLaunch launch;
             launch.controller = controller.get();
             launch.prompts = &questions;
             launch.optimiser = RoomOptimiser::local;
             launch.loudspeakerCount = 2;
             launch.positions = 1;
             launch.done = [&roomResult] (const RoomOptimisationResult& r) { roomResult = r; };
             return OptimizationProgressWindow::launch (launch);
         },
         [&] { return roomResult.has_value(); },
         [&] { return roomResult->status == RoomOptimisationResult::Status::applied; }},
        {"the woofer system",
         [&]
         {
             RoDorOptimizationProgressWindow::Request request;
             request.prompts = &questions;
             request.measurementCount = 2;
             request.modeIndex = 1;
             request.calibrationFolder = wooferFolder.get();
             request.pairs = {{"5001", "2001"}};
             return RoDorOptimizationProgressWindow::launch (
                 request, wooferTarget,
                 [&wooferOutcome] (const WooferSystemOptimisationEnd::Outcome& o) { wooferOutcome = o; });
         },
         [&] { return wooferOutcome.has_value(); },
         [&] { return wooferOutcome->isApplied() || !wooferTarget->getCalls().isEmpty(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        quits = 0;
        quitsAtQuestion = -1;
        questions.questions.clear();

        ASSERT_TRUE (c.launch());
        ASSERT_TRUE (turnUntil ([&] { return c.ended() && JobProgressWindow::getLiveCount() == 0; }));

        EXPECT_EQ (questions.questions,
                   juce::StringArray ("Calibration Completed: Save acoustic settings to the Group preset?"));
        EXPECT_EQ (quitsAtQuestion, 1) << "the quit came while the question was open";
        EXPECT_FALSE (c.applied()) << "answered as Cancel: nothing applied";
        EXPECT_EQ (quits, 1);
        EXPECT_FALSE (coordinator->isQuitPending());
    }
}

// A quit signal while a multi-point measurement asks whether to measure a further position or to
// start optimizing: the question ends unanswered, neither follows (the recording stays for a
// later start), and the program quits. Before, the quit's unanswered box read as "Start
// Optimization" and the optimisation was launched on the way out.
TEST_F (QuitDuringJobs, ASignalAtTheFurtherPositionQuestionStartsNothing)
{
    auto& device = placeInGroup ("Q201A", 0x201A22, 1, 0);
    network->getAdapter().getMicrophone().scriptCaptures (
        0x201A22, {{-20.0, -26.0, sim::SimMicrophone::defaultSampleReports, true}});

    SignalAtQuestion questions;
    int quitsAtQuestion = -1;
    questions.atQuestion = [&]
    {
        coordinator->requestQuit (false); // what the signal's handler asks for
        quitsAtQuestion = quits;
    };

    openCalibratePage (questions);
    calibratePage->getModeBox().setSelectedItemIndex (1, juce::sendNotificationSync); // multi point
    ASSERT_EQ (calibratePage->getCalibrationMode(), 1);

    CalibrationProgressWindow::setWaitScale (0.01); // the count-down's seconds
    calibratePage->startMeasurement();
    const bool ended = turnUntil ([] { return JobProgressWindow::getLiveCount() == 0; });
    CalibrationProgressWindow::setWaitScale (1.0);
    ASSERT_TRUE (ended);

    EXPECT_EQ (questions.questions,
               juce::StringArray ("Primary position measurement completed.: Do you want to make optional measurements "
                                  "around the Primary listening position, or start optimizing?"));
    EXPECT_EQ (quitsAtQuestion, 1) << "the quit came while the question was open";
    EXPECT_EQ (optimisations, 0) << "no optimisation started by the quit";
    EXPECT_TRUE (questions.reports.isEmpty()) << questions.reports.joinIntoString ("\n");
    EXPECT_TRUE (calibrationFile (device.getUniqueIdText() + ".wav").existsAsFile()) << "the recording stays";
    EXPECT_EQ (quits, 1);
}
