/*
 * Runs the woofer-system measurement with a simulated microphone and checks which recordings it
 * leaves, which drivers were muted for them and how the group is left. The mode set on the group
 * decides how the extension is recorded: its two woofers apart in mode 0, the whole of it once in
 * mode 3. Muting is read from the requests on the bus and loudness from the recorded samples.
 * Since each driver has a response of its own, the loudness also shows which one played.
 */
#include "calibration/WooferSystemMeasurementRun.h"
#include "controller/ControllerMeasurementTarget.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "support/ControllerFixture.h"
#include "support/ImmediateJobProgress.h"

namespace
{
// The opcode and the signal have the same value but stand in different bytes of a request, the
// second and the third.
constexpr uint8_t signalStateOpcode = 0x05;
constexpr uint8_t measurementSignal = 0x05;
// The mask of the three driver bits, 0x10, 0x08 and 0x04. A set bit mutes its driver.
constexpr uint8_t driverBits = 0x1C;

/** A woofer extension paired with a monitor in the active group on the simulated network, the
    microphone hearing each of the extension's drivers through a response of its own. */
class WooferSystemRecordingTest : public ControllerFixture
{
protected:
    WooferSystemRecordingTest()
    {
        start();
        extension = &placeInGroup ("R602A", 0x602001, 1, 0);
        monitor = &placeInGroup ("Q203A", 0x203001, 1, 1);
        // The pair is named from both sides, each model holding the other's display name.
        extension->getModel()->setPhaseCalibratedWith (monitor->getDisplayModelName());
        monitor->getModel()->setPhaseCalibratedWith (extension->getDisplayModelName());

        auto& microphone = network->getAdapter().getMicrophone();
        microphone.setDriverResponse (0x602001, 0x10, {1.0, -6.0});
        microphone.setDriverResponse (0x602001, 0x08, {2.0, -14.0});
        microphone.setDriverResponse (0x602001, 0x04, {0.5, -20.0});
    }

    // The job is not told the mode. It is set on the active group, so this has to come before the
    // job runs.
    WooferSystemMeasurementRun::Result run (int mode)
    {
        setup().getActiveGroup()->setBassExtensionRange (mode, 150, 250);
        ControllerMeasurementTarget target (*controller);
        WooferSystemMeasurementRun job (target, 0);
        job.run (progress);
        return job.getResult();
    }

    /** The driver bits of every measurement signal sent to the woofer extension. */
    std::vector<int> extensionDriverBits() const
    {
        std::vector<int> bits;
        const auto address = static_cast<uint8_t> (extension->getAddress());

        // The length is checked first because byte 3 is read below. The bits come out in the order
        // in which the signals were sent, which the tests compare as well.
        for (const auto& r : requests())
            if (r.size() > 3 && r[0] == address && r[1] == signalStateOpcode && r[2] == measurementSignal)
                bits.push_back (r[3] & driverBits);

        return bits;
    }

    juce::String id (const KNetDevice& device) const { return device.getUniqueIdText(); }

    // Mean of the absolute 16-bit samples. The 44 header bytes take up 22 samples, so counting
    // starts at index 22: a file of 1044 bytes has 500 samples, at 22 to 521. A file with nothing
    // after the header gives 0 instead of a division by zero.
    double averageOf (const juce::String& fileName) const
    {
        juce::MemoryBlock bytes;
        calibrationFile (fileName).loadFileAsData (bytes);
        double sum = 0.0;
        const auto* samples = static_cast<const int16_t*> (bytes.getData());
        const auto count = (bytes.getSize() - 44) / 2;

        for (size_t i = 22; i < 22 + count; ++i)
            sum += std::abs (static_cast<double> (samples[i]));

        return count > 0 ? sum / static_cast<double> (count) : 0.0;
    }

    KNetDevice* extension = nullptr;
    KNetDevice* monitor = nullptr;
    ImmediateJobProgress progress;
};
} // namespace

TEST_F (WooferSystemRecordingTest, ComplementaryRecordsBothWoofersApartAndThenTheMonitor)
{
    const auto result = run (0);

    EXPECT_FALSE (result.failed);
    // Three files but a count of 2, the same as in mode 3 with its two files: the front and back
    // recordings are not counted apart.
    EXPECT_EQ (result.measurementCount, 2);
    for (const auto& name : {id (*extension) + "_0F0.wav", id (*extension) + "_0B0.wav", id (*monitor) + "_0X0.wav"})
        EXPECT_TRUE (calibrationFile (name).existsAsFile()) << name;

    EXPECT_EQ (extensionDriverBits(), (std::vector<int>{0x14, 0x0C})) << "front: 0x10 and 0x04 muted; back: 0x08, 0x04";
    const auto front = averageOf (id (*extension) + "_0F0.wav");
    const auto back = averageOf (id (*extension) + "_0B0.wav");
    // In the front recording driver 0x08 is left playing, in the back recording 0x10. Their
    // levels, -14 and -6, are 8 dB apart, a factor of about 2.5 in amplitude, so twice as loud
    // leaves some room.
    EXPECT_GT (back, front * 2.0) << "the microphone hears the driver that plays";

    const auto job = juce::JSON::parse (calibrationFile ("lowopt_config.txt"));
    EXPECT_TRUE (job.isObject()) << "the job written after the accepted recordings";
    EXPECT_FLOAT_EQ (controller->getVolume(), MainController::offLevelDb);
    EXPECT_EQ (extension->getLayoutState(), "layout");
}

TEST_F (WooferSystemRecordingTest, OtherModesRecordTheWholeWooferExtensionOnce)
{
    const auto result = run (3);

    EXPECT_EQ (result.measurementCount, 2);
    // The extension's files carry the mode as the first figure after the underscore, 0F0 and 0B0
    // in mode 0 and 3W0 here. The monitor's file is 0X0 in both modes.
    EXPECT_TRUE (calibrationFile (id (*extension) + "_3W0.wav").existsAsFile());
    EXPECT_TRUE (calibrationFile (id (*monitor) + "_0X0.wav").existsAsFile());
    EXPECT_FALSE (calibrationFile (id (*extension) + "_0F0.wav").existsAsFile());
    // A single 0 means one signal sent with nothing muted; with no signal sent, the list would be
    // empty.
    EXPECT_EQ (extensionDriverBits(), (std::vector<int>{0x00})) << "every driver plays";
    EXPECT_GT (averageOf (id (*extension) + "_3W0.wav"), averageOf (id (*monitor) + "_0X0.wav") * 0.5);
}

TEST_F (WooferSystemRecordingTest, TheRunLeavesTheGroupsTonalBalanceFlat)
{
    auto* group = setup().getActiveGroup();
    // Starts from a preset other than 0, so that the zeros below come from the run. The preset is
    // not brought back afterwards.
    group->applyProfilePreset (2);

    run (1);

    FilterSection low, high;
    group->getShelves (low, high);
    EXPECT_EQ (group->getProfilePreset(), 0);
    EXPECT_DOUBLE_EQ (low.gain, 0.0);
    EXPECT_DOUBLE_EQ (high.gain, 0.0);
}
