/*
 * Checks measurements on a simulated network whose microphone records through a room response for
 * each device, and what becomes of them: WAV files, job entries for the optimiser, woofer-system
 * levels and aligned delays. Devices are placed by model, serial, ring and index on the grid, and
 * the position decides which device is the mirror of which. A measurement silences the network,
 * sets up the device, plays at the asked level and silences it again; the woofer-system
 * measurement leaves out the last silence. The frames sent and the files written are the evidence,
 * with files deleted between cases so that each shows its own entry.
 */
#include "calibration/RoomMeasurementRun.h"
#include "controller/ControllerMeasurementTarget.h"
#include "devices/models/TwowayGen2.h"
#include "support/ControllerFixture.h"
#include "support/ImmediateJobProgress.h"

#include <cmath>

namespace
{
// The gain at -130 dB is 8388607 x 10^-6.5 = 2.65, cut to 2. It differs from the 8 that mute
// sends, so the two kinds of silence can be told apart in the frames.
const std::vector<uint8_t> offLevelFrame{0xFF, 0x1F, 0x00, 0x00, 0x02}; // -130 dB

/** A controller on the simulated network with devices found and placed on the grid. */
class MeasurementRecordingTest : public ControllerFixture
{
protected:
    MeasurementRecordingTest() { start(); }

    /** Requests from this frame number on. */
    std::vector<Bytes> requestsSince (size_t first) const
    {
        const auto all = requests();
        return std::vector<Bytes> (all.begin() + static_cast<long> (std::min (first, all.size())), all.end());
    }

    // Takes the text before the first tab of each line that is not blank. A line without a tab
    // counts whole, and a missing file gives an empty list.
    juce::StringArray roomOptFirstFields() const
    {
        juce::StringArray lines, fields;
        lines.addLines (calibrationFile ("roomopt.txt").loadFileAsString());
        lines.removeEmptyStrings();
        for (const auto& line : lines)
            fields.add (line.upToFirstOccurrenceOf ("\t", false, false));
        return fields;
    }
};

/** A monitor model that refuses its first measurement, as a device that does not take the request. */
class RefusingOnce : public TwowayGen2
{
public:
    explicit RefusingOnce (const TwowayGen2& other) : TwowayGen2 (other, true) {}

    bool prepareForMeasurement (float masterLevelDb, int ignored, bool shouldBeFlat, bool fullBand) override
    {
        // Counts every call, not only the refused one: the first sees 0 and fails, later ones go
        // through. One retry therefore leaves the counter at 2.
        if (refusals++ == 0)
            return false;
        return TwowayGen2::prepareForMeasurement (masterLevelDb, ignored, shouldBeFlat, fullBand);
    }

    int refusals = 0;
};

/** 16-bit little-endian value of the WAV header. */
int headerValue (const juce::MemoryBlock& bytes, size_t offset, int size)
{
    int value = 0;
    // Starts at the highest byte, so the bytes 80 BB 00 00 give 0x0000BB80 = 48000. The cast to
    // uint8_t keeps bytes from 0x80 up from being extended with their sign. The offset is not
    // checked, so the caller has to make sure the block is long enough.
    for (int i = size; --i >= 0;)
        value = (value << 8) | static_cast<uint8_t> (bytes[offset + static_cast<size_t> (i)]);
    return value;
}
} // namespace

TEST_F (MeasurementRecordingTest, MeasurementSilencesTheNetworkAndRecordsARealWav)
{
    auto& device = place ("Q203A", 0x203001, 1, 0);
    ASSERT_TRUE (controller->setCaptureFileName (device.getDisplayModelName() + ".wav"));
    const auto first = network->getReceivedFrames().size();
    sleeper.reset();

    ASSERT_TRUE (controller->startMeasurement (-20.0f, &device, true));

    const auto sent = requestsSince (first);
    ASSERT_GE (sent.size(), 4u);
    EXPECT_EQ (sent.front(), offLevelFrame);
    const auto address = static_cast<uint8_t> (device.getAddress());
    EXPECT_EQ (sent[1], (Bytes{address, 0x40, 0x00, 0x00, 0x00, 0x00})) << "the input off, after the pause";
    EXPECT_EQ (sent.back(), offLevelFrame);
    EXPECT_TRUE (containsInOrder (sent, {offLevelFrame, {0xFF, 0x1F, 0x0C, 0xCC, 0xCC}, offLevelFrame}))
        << "the measurement level between the silences";
    // The settling pause comes before anything is set on the device, so the first recorded pause
    // has to be this one.
    EXPECT_EQ (sleeper.getPauses().front(), CalibrationService::measurementSettleMs);
    EXPECT_TRUE (controller->isSupervisionEnabled());
    EXPECT_TRUE (controller->getCalibration().getMeasurementFlat());
    EXPECT_EQ (device.getModel()->getInputSelect(), DeviceModel::defaultInputSelect) << "the input change not stored";
    // The measurement level goes to the network only; the controller still holds the level it had
    // after the start.
    EXPECT_FLOAT_EQ (controller->getVolume(), MainController::offLevelDb) << "the audio state untouched";

    const auto wav = calibrationFile (device.getDisplayModelName() + ".wav");
    ASSERT_TRUE (wav.existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (wav.loadFileAsData (bytes));
    // The header takes 44 bytes, so the fields can be read only from a longer file.
    ASSERT_GT (bytes.getSize(), 44u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), "RIFF");
    // The header holds the channel count at byte 22, the sample rate at 24, the bits per sample at
    // 34 and the size of the data at 40.
    EXPECT_EQ (headerValue (bytes, 22, 2), 2);
    EXPECT_EQ (headerValue (bytes, 24, 4), 48000);
    EXPECT_EQ (headerValue (bytes, 34, 2), 16);
    EXPECT_EQ (static_cast<int> (bytes.getSize()) - 44, headerValue (bytes, 40, 4));
    // Counts 16-bit values over both channels: 200000 of them are 100000 per channel, or about 2.1
    // seconds at 48 kHz.
    EXPECT_GT ((bytes.getSize() - 44) / 2, 200000u);
    EXPECT_TRUE (controller->isCaptureLongEnough());
}

TEST_F (MeasurementRecordingTest, EachDeviceIsHeardThroughItsRoomResponse)
{
    auto& near = place ("Q203A", 0x203001, 1, 0);
    auto& far = place ("Q203A", 0x203002, 1, 3);
    // Both devices are the same model at the same level, so any difference between the recordings
    // comes from the room responses, the second of which is 12 dB lower.
    network->getAdapter().getMicrophone().setRoomResponse (0x203001, {1.0, 0.0});
    network->getAdapter().getMicrophone().setRoomResponse (0x203002, {5.0, -12.0});

    double nearPeak = 0.0, nearMean = 0.0, farPeak = 0.0, farMean = 0.0;
    ASSERT_TRUE (controller->setCaptureFileName ("near.wav"));
    ASSERT_TRUE (controller->startMeasurement (-20.0f, &near, true));
    // Has to be read before the next measurement, since the capture level belongs to the latest
    // recording.
    controller->getCaptureLevel (nearPeak, nearMean);
    ASSERT_TRUE (controller->setCaptureFileName ("far.wav"));
    ASSERT_TRUE (controller->startMeasurement (-20.0f, &far, true));
    controller->getCaptureLevel (farPeak, farMean);

    EXPECT_NEAR (nearMean - farMean, 12.0, 0.5);
    juce::MemoryBlock nearBytes, farBytes;
    ASSERT_TRUE (calibrationFile ("near.wav").loadFileAsData (nearBytes));
    ASSERT_TRUE (calibrationFile ("far.wav").loadFileAsData (farBytes));
    EXPECT_NE (nearBytes, farBytes);
}

TEST_F (MeasurementRecordingTest, ARefusedFirstTryIsRetriedAndTheNetworkIsSilencedAfterEach)
{
    auto& device = place ("Q201A", 0x201001, 1, 0);
    auto* original = dynamic_cast<TwowayGen2*> (device.getModel());
    ASSERT_NE (original, nullptr);
    // A copy of the device's own model, which is given the engine and the address itself so that
    // its requests reach the same device.
    RefusingOnce refusing (*original);
    refusing.setEngine (controller->getEngine());
    refusing.setAddress (device.getAddress());
    // The device now points to an object on this function's stack, so the first model has to be
    // put back before the end. The checks in between are all EXPECT, which do not leave the
    // function when they fail.
    device.setModel (&refusing);
    const auto first = network->getReceivedFrames().size();

    EXPECT_TRUE (controller->startMeasurement (-20.0f, &device, true));
    EXPECT_EQ (refusing.refusals, 2);
    const auto sent = requestsSince (first);
    // One silence opens the measurement and one follows the refusal, then the second try plays at
    // -20 dB and ends in silence.
    EXPECT_TRUE (containsInOrder (sent, {offLevelFrame, offLevelFrame, {0xFF, 0x1F, 0x0C, 0xCC, 0xCC}, offLevelFrame}));
    device.setModel (original);
}

TEST_F (MeasurementRecordingTest, OfflineDevicesBadLevelsAndBadNamesSendNothing)
{
    auto& device = place ("Q201A", 0x201001, 1, 0);
    const auto address = device.getAddress();
    const auto first = network->getReceivedFrames().size();

    // A level that is not a number and a missing device are turned down before the opening
    // silence, so not even that frame goes out.
    EXPECT_FALSE (controller->startMeasurement (std::nanf (""), &device, true));
    EXPECT_FALSE (controller->startMeasurement (-20.0f, nullptr, true));
    EXPECT_EQ (network->getReceivedFrames().size(), first) << "nothing sent";
    EXPECT_TRUE (controller->isSupervisionEnabled());

    device.getModel()->setAddress (0); // the model no longer reaches its device
    EXPECT_FALSE (controller->startMeasurement (-20.0f, &device, true));
    // The opening silence and one after each of the two refused tries make three frames, with no
    // measurement level among them.
    EXPECT_EQ (requestsSince (first), (std::vector<Bytes>{offLevelFrame, offLevelFrame, offLevelFrame}))
        << "two refusals, silence after each";
    EXPECT_TRUE (controller->isSupervisionEnabled());
    // Puts the address back, so that the model reaches its device again.
    device.getModel()->setAddress (address);

    for (const auto* name : {"", "../x.wav", "a/b.wav", "a\\b.wav", ".."})
        EXPECT_FALSE (controller->setCaptureFileName (name)) << name;
}

TEST_F (MeasurementRecordingTest, WooferSystemMeasurementTakesOverTheMainMonitorsSettings)
{
    auto& main = place ("Q203A", 0x203001, 1, 1);
    // These two only lengthen the list, so that the woofer and its partner are not next to each
    // other in it.
    place ("Q201A", 0x201001, 1, 2);
    place ("Q201A", 0x201002, 1, 3);
    auto& woofer = place ("R601A", 0x601001, 1, 4); // position 3 of the list
    controller->getActiveGroup()->setBassExtensionRange (2, 150, 250);
    // Values other than 0, so that settings taken over from the partner differ from those used
    // without one.
    main.getModel()->setLevel (-3.5, false);
    main.getModel()->setDelay (1.25, false);
    float hz = 2000.0f, gain = -1.5f;
    main.getModel()->setHighShelf (1, hz, gain, false);
    // The partner is found by its name, so this has to be the main monitor's text exactly.
    woofer.getModel()->setPhaseCalibratedWith (main.getDisplayModelName());
    const auto first = network->getReceivedFrames().size();

    EXPECT_TRUE (controller->startWooferSystemMeasurement (-18.6f, &woofer, true, false, true));

    // The level is cut towards zero: -18.6 becomes -18, where rounding down would give -19.
    EXPECT_EQ (controller->getCalibration().getWooferSystemLevel (woofer.getDisplayModelName()), -18);
    auto& model = *woofer.getModel();
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.5);
    EXPECT_DOUBLE_EQ (model.getDelay(), 1.25);
    float wooferHz = 0.0f, wooferGain = 0.0f;
    model.getHighShelf (1, wooferHz, wooferGain);
    EXPECT_FLOAT_EQ (wooferHz, 2000.0f);
    EXPECT_FLOAT_EQ (wooferGain, -1.5f);
    int mode = 0, crossover = 0;
    model.getBassExtension (mode, crossover);
    EXPECT_EQ (mode, 2);
    // The upper end of the group's range of 150 to 250.
    EXPECT_EQ (crossover, 250);

    const auto sent = requestsSince (first);
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.front(), offLevelFrame);
    EXPECT_TRUE (containsInOrder (sent, {offLevelFrame, {0xFF, 0x04}}));
    EXPECT_NE (sent.back(), offLevelFrame) << "no silence after the woofer-system measurement";

    // Without a partner: level, delay and shelf 0.
    model.setPhaseCalibratedWith ({});
    EXPECT_TRUE (controller->startWooferSystemMeasurement (-10.0f, &woofer, false, false, false));
    EXPECT_DOUBLE_EQ (model.getLevel(), 0.0);
    EXPECT_DOUBLE_EQ (model.getDelay(), 0.0);
    model.getHighShelf (1, wooferHz, wooferGain);
    EXPECT_FLOAT_EQ (wooferGain, 0.0f);
    EXPECT_EQ (controller->getCalibration().getWooferSystemLevel (woofer.getDisplayModelName()), -10);
}

TEST_F (MeasurementRecordingTest, JobEntriesTakeTheMirrorAsPartnerOnlyWhereTheRuleHolds)
{
    controller->getActiveGroup()->setSymmetricalEQ (1);
    // The mirror of an index on a ring is 6 x ring - index, so index 1 on ring 2 pairs with 11,
    // and index 4 on ring 3 with 14. A mirror counts as partner only if it is the same model and
    // not a subwoofer; otherwise the device is its own partner.
    auto& left = place ("Q203A", 1001, 2, 1);
    auto& right = place ("Q203A", 1002, 2, 11); // 6 x 2 - 1
    auto& centre = place ("Q203A", 1003, 0, 0); // ring 0: no mirror
    auto& sub = place ("Q401A", 1004, 2, 2);    // a subwoofer: itself
    place ("Q401A", 1005, 2, 10);               // ... even with one on its mirrored cell
    auto& other = place ("Q201A", 1006, 3, 4);  // the mirrored cell holds another model
    place ("Q203A", 1007, 3, 14);
    auto& middle = place ("Q203A", 1008, 1, 3); // index 3 x ring: its own mirror cell

    struct Case
    {
        KNetDevice* device;
        juce::String partner;
    };
    for (const auto& c :
         std::vector<Case>{{&left, "1002"}, {&centre, "1003"}, {&sub, "1004"}, {&other, "1006"}, {&middle, "1008"}})
    {
        // Removes the last case's lines, so that the file holds just the two of this entry: the
        // device first, then its partner.
        calibrationFile ("roomopt.txt").deleteFile();
        controller->addMeasurementToJob (c.device, 0, -5.0, false);
        EXPECT_EQ (roomOptFirstFields(),
                   juce::StringArray (c.device->getDisplayModelName() + ".wav", c.partner + ".wav"))
            << c.device->getDisplayModelName();
    }

    // The entry for the left device marks the right one as measured with it, not the left itself.
    EXPECT_TRUE (controller->getCalibration().isSymmetricPairMeasured (right.getDisplayModelName()));
    EXPECT_FALSE (controller->getCalibration().isSymmetricPairMeasured (left.getDisplayModelName()));

    // Off: every device is its own partner.
    controller->getActiveGroup()->setSymmetricalEQ (0);
    calibrationFile ("roomopt.txt").deleteFile();
    // Measurement number 1 puts "_1" into the file names; number 0 above leaves them without a
    // suffix.
    controller->addMeasurementToJob (&left, 1, -5.0, false);
    EXPECT_EQ (roomOptFirstFields(), juce::StringArray ("1001_1.wav", "1001_1.wav"));

    // Out of the group: nothing written.
    left.getModel()->setGroupOn (false);
    calibrationFile ("roomopt.txt").deleteFile();
    controller->addMeasurementToJob (&left, 0, -5.0, false);
    EXPECT_FALSE (calibrationFile ("roomopt.txt").exists());

    // Deleting the files also forgets which devices were measured as a mirror.
    controller->deleteMeasurementFiles();
    EXPECT_FALSE (controller->getCalibration().isSymmetricPairMeasured (right.getDisplayModelName()));
}

TEST_F (MeasurementRecordingTest, JsonJobEntriesGoToTheRequestFile)
{
    auto& device = place ("Q203A", 1001, 1, 0);
    // The last argument chooses the JSON request instead of the tab-separated text file.
    controller->addMeasurementToJob (&device, 0, -5.0, true);
    const auto request = juce::JSON::parse (calibrationFile ("toroomfit.json"));
    ASSERT_TRUE (request.isObject());
    EXPECT_EQ (request["speakers"][0]["uid"].toString(), "1001");
    EXPECT_EQ (request["orvversion"].toString(), "4.2.2");
}

TEST_F (MeasurementRecordingTest, MirroredDelaysCloseTogetherBecomeTheSmaller)
{
    auto& left = place ("Q203A", 1001, 1, 1);
    auto& right = place ("Q203A", 1002, 1, 5);
    struct Case
    {
        double left, right, expectedLeft, expectedRight;
    };
    // Differences of 0.20 and 0.27 are evened out to the smaller delay, whichever side has it,
    // while 0.30 is left alone. The tolerance therefore lies between 0.27 and 0.30 ms.
    for (const auto& c : std::vector<Case>{{10.00, 10.20, 10.00, 10.00},
                                           {10.20, 10.00, 10.00, 10.00},
                                           {10.00, 10.30, 10.00, 10.30},
                                           {10.00, 10.27, 10.00, 10.00}})
    {
        left.getModel()->setDelay (c.left, false);
        right.getModel()->setDelay (c.right, false);
        controller->alignSymmetricPairDelays (CalibrationService::symmetricPairToleranceMs);
        EXPECT_NEAR (left.getModel()->getDelay(), c.expectedLeft, 1e-9) << c.left << "/" << c.right;
        EXPECT_NEAR (right.getModel()->getDelay(), c.expectedRight, 1e-9) << c.left << "/" << c.right;
    }
}

TEST_F (MeasurementRecordingTest, ADeviceFarDownTheListKeepsItsOwnLevelAndFlag)
{
    // More than 100 records (TK channels count too): levels and flags are keyed by serial text.
    auto& setup = ControllerFixture::setup();
    for (uint32_t i = 0; i < 120; ++i)
        addModel ("Q201A", 0x300000 + i);
    auto& woofer = place ("R601A", 0x601001, 1, 0);
    ASSERT_GE (setup.getNumDevices(), 121);

    EXPECT_TRUE (controller->startWooferSystemMeasurement (-7.9f, &woofer, false, false, false));
    EXPECT_EQ (controller->getCalibration().getWooferSystemLevel (woofer.getDisplayModelName()), -7);
    // 0 is the answer for a device without a stored level.
    EXPECT_EQ (controller->getCalibration().getWooferSystemLevel (setup.getDevice (0)->getDisplayModelName()), 0)
        << "device 0's level not overwritten";
    // Checked after the lookup of device 0, so it also shows that asking for a level adds no
    // entry.
    EXPECT_EQ (controller->getCalibration().getWooferSystemLevels().size(), 1u);
}

TEST_F (MeasurementRecordingTest, RoomRunRecordsEveryLoudspeakerOfTheGroupOnTheSimulatedNetwork)
{
    auto& monitor = place ("Q203A", 0x203001, 1, 0);
    auto& subwoofer = place ("Q401A", 0x401001, 1, 1);
    ControllerMeasurementTarget target (*controller);
    RoomMeasurementRun run (target, 0, RoomMeasurementRun::localProgram);
    ImmediateJobProgress progress;

    // Returns when the whole run is done, so the result and the files can be checked straight
    // away.
    run.run (progress);

    const auto result = run.getResult();
    EXPECT_EQ (result.deviceCount, 2);
    EXPECT_EQ (result.acceptedCount, 2);
    EXPECT_FALSE (result.failed);

    for (auto* device : {&monitor, &subwoofer})
    {
        EXPECT_TRUE (calibrationFile (device->getUniqueIdText() + ".wav").existsAsFile());
        EXPECT_TRUE (roomOptFirstFields().contains (device->getUniqueIdText() + ".wav")) << "in the optimiser's input";
        EXPECT_EQ (device->getLayoutState(), "layout");
    }

    // The run leaves the controller at the off level.
    EXPECT_FLOAT_EQ (controller->getVolume(), -130.0f);
}
