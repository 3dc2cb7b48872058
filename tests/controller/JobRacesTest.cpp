// Each long job's work on a worker thread while the program's other threads go on as they do in
// a run: the message thread makes its snapshot and renames devices through withDevice (each in a
// turn of the setup's owner), and the controller thread's cycles bring a device that left the bus
// back (which identifies it again, in its turn). A job reads the devices from a copy the owner
// made and a getter writes nothing, so the ThreadSanitizer stage finds no race here; in every build
// each case checks that the job still did its work.

#include "controller/ControllerMeasurementTarget.h"
#include "controller/ControllerSnapshot.h"
#include "devices/DeviceModel.h"
#include "support/ControllerFixture.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{
constexpr uint32_t extensionId = 0x602001, monitorId = 0x207001, leavingId = 0x201001, mirrorId = 0x201002;
constexpr int rounds = 30; // of the job's step

juce::String serialOf (uint32_t id)
{
    return juce::String (static_cast<juce::int64> (id));
}

juce::String fileText (const juce::File& folder, const char* name)
{
    return folder.getChildFile (name).loadFileAsString();
}

/** One job's step, run again and again on the worker, and what must hold afterwards. */
struct JobCase
{
    const char* name;
    std::function<void (MainController&)> work;
    std::function<void (MainController&, const sim::SimNetwork&)> check;
};

void PrintTo (const JobCase& job, std::ostream* os)
{
    *os << job.name;
}

class JobRacesTest : public ControllerFixture, public ::testing::WithParamInterface<JobCase>
{
protected:
    JobRacesTest()
    {
        start();
        auto& extension = placeInGroup ("R602A", extensionId, 1, 0);
        auto& monitor = placeInGroup ("Q207B", monitorId, 1, 1);
        placeInGroup ("Q201A", leavingId, 1, 2);
        placeInGroup ("Q201A", mirrorId, 1, 4);
        extension.getModel()->setPhaseCalibratedWith (monitor.getDisplayModelName());
        monitor.getModel()->setPhaseCalibratedWith (extension.getDisplayModelName());
        controller->getAdapterNode()->refresh (true);
        controller->getSupervision().runCycle();

        // The optimiser's progress file names the device it works on.
        calibrationFile ("roomfit.txt").replaceWithText (serialOf (mirrorId) + "\n20 -3 -2 -1\n30 -3 -2 -1\n");
    }

    /** What the message thread and the controller thread do meanwhile, one step a round. */
    void otherThreads (int round)
    {
        auto& c = *controller;
        const auto rename = [&c, round] (uint32_t id)
        {
            c.withDevice (serialOf (id), [round] (KNetDevice& device, SystemSetup&)
                          { device.setName ("Renamed " + juce::String (round)); });
        };

        switch (round % 4)
        {
        case 0:
            c.makeSnapshot();
            break;
        case 1:
            rename (round % 8 == 1 ? extensionId : leavingId);
            break;
        case 2:
            // Silent for half the time, then back as after a power cycle.
            if (round % 16 == 2 || round % 16 == 10)
                network->apply (round % 16 == 2 ? sim::SimNetwork::Happening::deviceSilent
                                                : sim::SimNetwork::Happening::deviceBackReset,
                                leavingId);

            c.getSupervision().runCycle();
            break;
        default:
            c.getSupervision().runCycle();
            break;
        }
    }
};
} // namespace

TEST_P (JobRacesTest, TheJobMeetsTheOtherThreadsOnlyThroughTheOwner)
{
    const auto& job = GetParam();
    auto& c = *controller;
    std::atomic<bool> started{false}, done{false};

    std::thread worker (
        [&]
        {
            started = true;

            for (int i = 0; i < rounds; ++i)
                job.work (c);

            done = true;
        });

    while (!started.load())
        std::this_thread::yield();

    // The other threads go on for as long as the job runs (and one round of each step at least).
    for (int i = 0; i < 4 || !done.load(); ++i)
        otherThreads (i);

    worker.join();
    job.check (c, *network);
}

INSTANTIATE_TEST_SUITE_P (
    Jobs, JobRacesTest,
    ::testing::Values (
        // The woofer-system measurement writes the optimiser's job after every accepted recording.
        JobCase{"WooferSystemJobFile",
                [] (MainController& c) { ControllerMeasurementTarget (c).writeBassWeldConfig(); },
                [] (MainController& c, const sim::SimNetwork&)
                {
                    const auto text = fileText (juce::File (c.getCalibrationFolder()), "lowopt_config.txt");
                    EXPECT_TRUE (text.contains ("\"WE_UID\": " + serialOf (extensionId))) << text;
                    EXPECT_TRUE (text.contains ("\"Main_UID\": " + serialOf (monitorId))) << text;
                }},
        // The room measurement enters each accepted device into the optimiser's input.
        JobCase{"RoomJobFile",
                [] (MainController& c)
                { ControllerMeasurementTarget (c).addMeasurementToJob (serialOf (mirrorId), 0, 0.0, false); },
                [] (MainController& c, const sim::SimNetwork&)
                {
                    const auto text = fileText (juce::File (c.getCalibrationFolder()), "roomopt.txt");
                    EXPECT_TRUE (text.contains (serialOf (mirrorId) + ".wav")) << text;
                }},
        // The phase run gives every device its stored settings again before each pair, while a
        // device that came back is given its settings by the controller thread.
        JobCase{"PhaseRunResend", [] (MainController& c) { c.resendAllDeviceSettings(); },
                [] (MainController&, const sim::SimNetwork& network)
                {
                    int refreshes = 0;

                    for (const auto& frame : network.getReceivedFrames())
                        if (frame.request.size() >= 2 && frame.request[0] == 0xFF && frame.request[1] == 0x04)
                            ++refreshes;

                    EXPECT_GE (refreshes, 4 * rounds) << "a refresh before each of the four devices, every round";
                }},
        // The woofer-system measurement's recording of the woofer extension.
        JobCase{"WooferExtensionRecording",
                [] (MainController& c) {
                    ControllerMeasurementTarget (c).measureWooferExtension (serialOf (extensionId), -3.0f,
                                                                            {true, false, true});
                },
                [] (MainController& c, const sim::SimNetwork&)
                { EXPECT_EQ (c.getCalibration().getWooferSystemLevel (serialOf (extensionId)), -3); }},
        // The optimisation window's progress line: the device the optimiser works on, by its name.
        JobCase{"OptimisationProgress",
                [] (MainController& c)
                {
                    juce::String progressText;
                    c.readRoomFitText (nullptr, progressText, true);
                },
                [] (MainController& c, const sim::SimNetwork&)
                {
                    juce::String progressText;
                    c.readRoomFitText (nullptr, progressText, true);
                    const auto snapshot = c.makeSnapshot();
                    const auto* mirror = snapshot.findDevice (serialOf (mirrorId));
                    ASSERT_NE (mirror, nullptr);
                    EXPECT_TRUE (progressText.startsWith (mirror->name + " (")) << progressText;
                }},
        // A firmware update looks for its device among all of the setup's (this serial is none of
        // them: the walk, without an update to run).
        JobCase{"FirmwareUpdate",
                [] (MainController& c)
                {
                    struct NoProgress final : FirmwareProgressSink
                    {
                        void showProgress (double) override {}
                        void showStatus (const juce::String&) override {}
                    } sink;
                    EXPECT_FALSE (c.getFirmware().updateOfDevice ("4711") (sink));
                },
                [] (MainController&, const sim::SimNetwork&) {}},
        // Storing into the devices names each device that did not store by the name the user
        // gave it, and its barcode.
        JobCase{"StoreSettings", [] (MainController& c) { c.getDevices().storeSettingsToDevices(); },
                [] (MainController& c, const sim::SimNetwork&)
                {
                    const auto snapshot = c.makeSnapshot();
                    juce::StringArray userNames;

                    for (const auto& device : snapshot.devices)
                        userNames.add (device.barcode.isEmpty() ? device.name
                                                                : device.name + " (" + device.barcode + ")");

                    for (const auto& name : c.getDevices().storeSettingsToDevices().notStored)
                        EXPECT_TRUE (userNames.contains (name)) << name;
                }}),
    [] (const ::testing::TestParamInfo<JobCase>& paramInfo) { return std::string (paramInfo.param.name); });
