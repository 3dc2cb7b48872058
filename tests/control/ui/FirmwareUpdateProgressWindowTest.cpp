#include "control/ui/FirmwareUpdateProgressWindow.h"

#include "firmware/FirmwareRestartWatch.h"
#include "sim/SimFirmwareImages.h"
#include "support/ControllerFixture.h"
#include "support/ScriptedPrompts.h"

/** A controller on the simulated network with the simulator's firmware images, its waits and the
    window's last second on one fake clock that notes what the window shows at every pause. */
namespace
{
const juce::String checkAndRetry ("Check the power and the network connections, then run the update again.");

/** What the window shows at a pause of the clock, and the busy flag then. */
struct Moment
{
    int ms = 0;
    juce::String status;
    double progress = 0.0;
    bool busy = false;

    bool operator== (const Moment& o) const
    {
        return ms == o.ms && status == o.status && progress == o.progress && busy == o.busy;
    }
};

std::ostream& operator<< (std::ostream& os, const Moment& m)
{
    return os << m.ms << " ms, \"" << m.status << "\", " << m.progress << (m.busy ? ", busy" : ", free");
}
} // namespace

class FirmwareWindowTest : public ControllerFixture
{
protected:
    /** The fake clock: every pause is noted with the window's state at that moment. */
    struct Timeline final : Sleeper
    {
        std::function<Moment (int)> look;
        std::vector<Moment> moments;

        void sleepMs (int ms) override
        {
            if (look != nullptr)
                moments.push_back (look (ms));
        }
    };

    FirmwareWindowTest() : previousImages (FirmwareImages::installed())
    {
        FirmwareImages::install (sim::SimFirmwareImages::makeAll (1000));
        auto s = services();
        s.sleeper = &timeline;
        start (s);
    }

    ~FirmwareWindowTest() override
    {
        controller.reset();
        FirmwareImages::install (previousImages);
    }

    void watch (FirmwareUpdateProgressWindow& window)
    {
        timeline.look = [&window, this] (int ms)
        {
            return Moment{ms, window.getStatusText(), window.getProgressValue(),
                          controller->getAdapterNode()->isFirmwareBusy()};
        };
    }

    /** A second-generation monitor with the build before its image, in the setup. */
    juce::String placeOutdatedMonitor()
    {
        auto& simDevice = addModel ("Q201A", monitorId);
        simDevice.setVersionsText (sim::SimFirmwareImages::outdatedVersionsText (simDevice.getVersionsText()));
        discoverAndSync();

        for (auto* device : controller->copyDeviceList())
            if (device->getSerialNumber() == monitorId)
                return device->getDisplayModelName();

        ADD_FAILURE() << "the monitor was not found";
        return {};
    }

    int monitorFlashes() { return network->findDevice (monitorId)->getFirmwareReceiver()->getFlashCount(); }

    static constexpr uint32_t monitorId = 0xB00002;
    std::shared_ptr<const FirmwareImages> previousImages;
    Timeline timeline;
    ScriptedPrompts prompts;
};

// An update that cannot even start (no such device) still keeps supervision away for the node's
// restart time, then shows "Almost done..." with the flag already clear for the last second.
TEST_F (FirmwareWindowTest, AnUpdateThatCannotStartRunsTheWholeTimelineAndReportsTheFailure)
{
    FirmwareUpdateProgressWindow window (controller->getFirmware(), "4711", prompts, &timeline);
    EXPECT_EQ (window.getStatusText(), "Preparing...");
    EXPECT_FALSE (window.isAdapterForm());
    watch (window);

    window.run();

    const std::vector<Moment> expected{{FirmwareOperation::settleMs, "Updating firmware!", -1.0, true},
                                       {FirmwareUpdateProgressWindow::finishingMs, "Almost done...", -1.0, false}};
    EXPECT_EQ (timeline.moments, expected);
    EXPECT_EQ (window.getProgressValue(), 1.0);
    EXPECT_FALSE (window.succeeded());

    const auto outcome = window.describeOutcome (false);
    EXPECT_TRUE (outcome.warning);
    EXPECT_EQ (outcome.title, "Firmware Update");
    EXPECT_EQ (outcome.message, "Firmware update failed.\nReason: The update could not be started.\n\n" + checkAndRetry)
        << "no step of the update to name";
}

// The steps come in English, as they go to the log; the window shows them in the user's language.
TEST_F (FirmwareWindowTest, TheStepsShowInTheUsersLanguage)
{
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("language: Test\ncountries: xx\n"
                                    "\"Updating firmware!\" = \"Firmware wird aktualisiert!\"\n"
                                    "\"Almost done...\" = \"Fast fertig...\"\n"
                                    "\"Firmware update failed.\" = \"Aktualisierung fehlgeschlagen.\"",
                                    false));
    FirmwareUpdateProgressWindow window (controller->getFirmware(), "4711", prompts, &timeline);
    watch (window);

    window.run();
    const auto outcome = window.describeOutcome (false);
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    const std::vector<Moment> expected{{FirmwareOperation::settleMs, "Firmware wird aktualisiert!", -1.0, true},
                                       {FirmwareUpdateProgressWindow::finishingMs, "Fast fertig...", -1.0, false}};
    EXPECT_EQ (timeline.moments, expected);
    EXPECT_EQ (outcome.message,
               "Aktualisierung fehlgeschlagen.\nReason: The update could not be started.\n\n" + checkAndRetry)
        << "the window's own first step is no step to name";
}

// A device update: the updater's steps show while the flag is set, then the same last four
// seconds, and the true outcome.
TEST_F (FirmwareWindowTest, ADeviceUpdateShowsItsStepsAndEndsCompleted)
{
    const auto serial = placeOutdatedMonitor();
    FirmwareUpdateProgressWindow window (controller->getFirmware(), serial, prompts, &timeline);
    watch (window);

    window.run();

    ASSERT_GE (timeline.moments.size(), 3u);
    const auto& settle = timeline.moments[timeline.moments.size() - 2];
    EXPECT_EQ (settle.ms, FirmwareOperation::settleMs);
    EXPECT_TRUE (settle.busy);
    EXPECT_NE (settle.status, "Updating firmware!") << "the updater's last step shows";
    EXPECT_EQ (window.getLastStepText(), settle.status);
    EXPECT_EQ (timeline.moments.back(), (Moment{1000, "Almost done...", -1.0, false}));

    for (size_t i = 0; i + 2 < timeline.moments.size(); ++i)
        EXPECT_TRUE (timeline.moments[i].busy) << "the update's own waits run with the flag set";

    EXPECT_TRUE (window.succeeded());
    const auto outcome = window.describeOutcome (false);
    EXPECT_FALSE (outcome.warning);
    EXPECT_EQ (outcome.message, "Firmware update completed.");
    EXPECT_EQ (monitorFlashes(), 1) << "the device took the image";
}

// "Completed" only once the node is seen again with the image's build: a monitor whose flashing
// failed comes back with its old build, and the window reports the failure with the step, that
// reason and what to do, in the program's language.
TEST_F (FirmwareWindowTest, ADeviceThatComesBackWithItsOldBuildEndsFailedWithTheReason)
{
    const auto serial = placeOutdatedMonitor();
    network->findDevice (monitorId)->getFirmwareReceiver()->failFlashing (true);

    FirmwareUpdateProgressWindow window (controller->getFirmware(), serial, prompts, &timeline);
    watch (window);

    window.run();

    EXPECT_FALSE (window.succeeded());
    EXPECT_EQ (window.getLastStepText(), FirmwareRestartWatch::waitingText);
    EXPECT_EQ (window.getFailureReason(), "The node came back without the new firmware!");
    EXPECT_EQ (window.getStoredSettingsCopy(), juce::File());
    const auto outcome = window.describeOutcome (false);
    EXPECT_TRUE (outcome.warning);
    EXPECT_EQ (outcome.message, "Firmware update failed.\nStep: " + juce::String (FirmwareRestartWatch::waitingText) +
                                    "\nReason: The node came back without the new firmware!\n\n" + checkAndRetry);

    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("language: Test\ncountries: tt\n\"Firmware update failed.\" = \"failed (tt)\"\n"
                                    "\"Step:\" = \"step (tt):\"\n\"Reason:\" = \"reason (tt):\"\n"
                                    "\"The node came back without the new firmware!\" = \"old firmware (tt)\"\n",
                                    false));
    EXPECT_TRUE (window.describeOutcome (false).message.startsWith (
        "failed (tt)\nstep (tt): " + juce::String (FirmwareRestartWatch::waitingText) +
        "\nreason (tt): old firmware (tt)\n"));
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

// A monitor that refuses a part of the image: the box names the step and the reason together.
TEST_F (FirmwareWindowTest, AFailedStepIsNamedWithItsReason)
{
    const auto serial = placeOutdatedMonitor();
    network->findDevice (monitorId)->getFirmwareReceiver()->refuseDataRequest (3);
    FirmwareUpdateProgressWindow window (controller->getFirmware(), serial, prompts, &timeline);

    window.run();

    EXPECT_FALSE (window.succeeded());
    EXPECT_EQ (window.describeOutcome (false).message,
               "Firmware update failed.\nStep: Uploading...\nReason: No Ack received!\n\n" + checkAndRetry);
    EXPECT_EQ (monitorFlashes(), 0);
}

// A first-generation monitor that refuses its program past the erase holds its stored settings no
// more: the box names the step, the reason and the file that keeps them, and asks for a rerun.
TEST_F (FirmwareWindowTest, AFirstGenerationFailureNamesTheFileThatKeepsTheStoredSettings)
{
    constexpr uint32_t gen1Id = 0xA00302;
    auto& monitor = addModel ("Q302A", gen1Id);
    monitor.setNodeInfoText ("Q302A 2 0008 0200 0200"); // older than its image
    discoverAndSync();
    monitor.scriptReply ("writeFlashBlock", {}, sim::SimNode::acknowledged, 12); // the handler and the start byte
    monitor.failRequests ("writeFlashBlock", sim::RequestFault::notAcknowledged);
    FirmwareUpdateProgressWindow window (controller->getFirmware(), juce::String (gen1Id), prompts, &timeline);

    window.run();

    EXPECT_FALSE (window.succeeded());
    const auto copy = window.getStoredSettingsCopy();
    EXPECT_EQ (copy.getFileName(), juce::String (gen1Id) + ".bin");
    EXPECT_EQ (copy.getParentDirectory().getFileName(), "System");
    EXPECT_TRUE (copy.existsAsFile());
    EXPECT_EQ (window.describeOutcome (false).message,
               "Firmware update failed.\nStep: Writing flash (uC)...\nReason: No Ack received!\n\n"
               "The stored settings of the loudspeaker are kept in this file until an update writes them back:\n" +
                   copy.getFullPathName() + "\nRun the update again.");
}

// A dismissed window asks the thread to stop: the update ends at its next safe point, as a
// failure that names its last step; the dismissed case itself says it was aborted.
TEST_F (FirmwareWindowTest, ADismissedWindowStopsTheUpdateAndReportsIt)
{
    const auto serial = placeOutdatedMonitor();
    FirmwareUpdateProgressWindow window (controller->getFirmware(), serial, prompts, &timeline);
    window.requestStop();
    EXPECT_TRUE (window.shouldStop());

    window.run();

    EXPECT_FALSE (window.succeeded());
    EXPECT_FALSE (controller->getAdapterNode()->isFirmwareBusy());
    EXPECT_EQ (monitorFlashes(), 0);

    const auto failed = window.describeOutcome (false);
    EXPECT_TRUE (failed.message.startsWith ("Firmware update failed.\n")) << failed.message;

    const auto aborted = window.describeOutcome (true);
    EXPECT_TRUE (aborted.warning);
    EXPECT_EQ (aborted.title, "Progress Window");
    EXPECT_EQ (aborted.message,
               "Firmware update aborted!\nThe program is closing: the update was stopped before it began.");
    EXPECT_TRUE (window.stoppedBeforeItBegan());
    EXPECT_EQ (window.getFailureReason(), "Update stopped.");
}

// A quit asked for once the node's flash is being written waits for the update. When the update
// then fails (the node comes back with its old build), that failure is what the box tells, with
// its step and reason: the update was not aborted, it failed.
TEST_F (FirmwareWindowTest, AFailureWhileAQuitWaitsIsReportedAsTheFailure)
{
    const auto serial = placeOutdatedMonitor();
    network->findDevice (monitorId)->getFirmwareReceiver()->failFlashing (true);
    FirmwareUpdateProgressWindow window (controller->getFirmware(), serial, prompts, &timeline);
    timeline.look = [&window] (int ms)
    {
        window.requestStop(); // the quit, from the first pause after the header on
        return Moment{ms, {}, 0.0, false};
    };

    window.run();

    EXPECT_FALSE (window.succeeded());
    EXPECT_FALSE (window.stoppedBeforeItBegan());
    EXPECT_GT (network->findDevice (monitorId)->getFirmwareReceiver()->getDataRequests(), 0)
        << "the update went on after the stop was asked for";
    const auto outcome = window.describeOutcome (true);
    EXPECT_TRUE (outcome.warning);
    EXPECT_EQ (outcome.title, "Firmware Update");
    EXPECT_EQ (outcome.message, "Firmware update failed.\nStep: " + juce::String (FirmwareRestartWatch::waitingText) +
                                    "\nReason: The node came back without the new firmware!\n\n" + checkAndRetry);
}

// The adapter form runs the adapter's update: the simulated adapter, older than its image, takes
// it and the window reports the update completed.
TEST_F (FirmwareWindowTest, TheAdapterFormRunsTheAdaptersUpdate)
{
    FirmwareUpdateProgressWindow window (controller->getFirmware(), prompts, &timeline);
    EXPECT_TRUE (window.isAdapterForm());
    watch (window);

    window.run();

    ASSERT_FALSE (timeline.moments.empty());
    EXPECT_EQ (timeline.moments.back(), (Moment{1000, "Almost done...", -1.0, false}));
    EXPECT_EQ (window.getProgressValue(), 1.0);
    EXPECT_TRUE (window.succeeded());
    EXPECT_EQ (window.describeOutcome (false).message, "Firmware update completed.");
    EXPECT_EQ (network->getAdapter().getFirmwareReceiver().getFlashCount(), 1);
    EXPECT_FALSE (controller->getAdapterNode()->isFirmwareBusy());
}
