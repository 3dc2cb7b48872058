/*
 * Checks that the fallback model does nothing on the wire even when it could: its operations are
 * called against an online simulated device that acknowledges requests, so a false result comes
 * from the model and not from a refusing device. The device's request log and the network's frames
 * are the shared evidence, read after the last call. The remaining tests cover the text section
 * and copying. One literal serves there as both input and expected output, so reading and writing
 * have to agree with each other.
 */
#include "devices/models/UnKnowDevice.h"
#include "common/TestStreams.h"
#include "support/SimModelFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr int addr = 11;

// Compared byte for byte, so the CR LF endings and the single blank on the last line count. Serial
// 777 and group flag 0 are the values the tests set or read in.
const std::string sixLines = "Class:UnKnowDevice\r\n"
                             "----------------------------------------------\r\n"
                             "Serial:777\r\n"
                             "Group_ON:0\r\n"
                             "Data_End:\r\n"
                             " \r\n";

/** The fallback model pointed at an online device that acknowledges every request. */
class UnKnowDeviceTest : public SimModelFixture<UnKnowDevice>
{
protected:
    // Each test gets a fresh fixture from Google Test, so the setting holds from the start of
    // every test here.
    UnKnowDeviceTest() : SimModelFixture ("Q201A", addr) { device.setAcknowledgeAll (true); }
};

TEST_F (UnKnowDeviceTest, EveryOperationSendsNothingAndReportsNothing)
{
    EXPECT_EQ (model.getClassName(), "UnKnowDevice");
    // An assertion that ends the test: with an offline model the false results below would prove
    // nothing.
    ASSERT_TRUE (model.isOnline());

    EXPECT_FALSE (model.setInputSelect (4, false, false, true, false));
    EXPECT_EQ (model.getInputSelect(), 0);
    EXPECT_FALSE (model.setAesChannels (1, 2, 3, 1, true, false));
    EXPECT_FALSE (model.setAesChannels8 (1, 2, 3, 1, 1, 1, 1, 1, true, false));
    EXPECT_EQ (model.getAesChannel (1), 0);
    EXPECT_FALSE (model.prepareForMeasurement (-20.0f, 0, true, true));
    model.backupSettings();
    model.restoreSettings();
    EXPECT_FALSE (model.sendAllSettings());
    model.setFlat (true);
    EXPECT_FALSE (model.setTestSignal (true, true, 0, true, true, true, true, true, true, 1, 1000));
    EXPECT_FALSE (model.setLevel (-3.0, false));
    // No result to check here. The 0.0 read back two lines below shows that -2.0 was not kept.
    model.setCalibrationLevel (-2.0);
    EXPECT_DOUBLE_EQ (model.getLevel(), 0.0);
    EXPECT_DOUBLE_EQ (model.getCalibrationLevel(), 0.0);
    EXPECT_FALSE (model.setDelay (10.0, false));
    EXPECT_DOUBLE_EQ (model.getDelay(), 0.0);

    DeviceModel::StatusBytes status{};
    double levelDb = 0.0;
    EXPECT_FALSE (model.readStatus (status, levelDb));
    EXPECT_FALSE (model.isStoredSwitchOn());

    // Named variables because the calls take them by reference. The values differ from 0 and from
    // each other, so a getter that writes something or swaps two of them is noticed.
    float f = 50.0f, g = -2.0f, q = 3.0f;
    EXPECT_FALSE (model.setLowShelf (0, f, g, false));
    EXPECT_FALSE (model.setHighShelf (0, f, g, false));
    EXPECT_FALSE (model.setNotch (0, f, g, q, false));
    model.getLowShelf (0, f, g);
    model.getHighShelf (0, f, g);
    model.getNotch (0, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (50.0f, -2.0f, 3.0f));

    EXPECT_EQ (model.getDelayHeadroom(), 0);
    EXPECT_FALSE (model.setVideoDelay (10, false));
    EXPECT_EQ (model.getVideoDelay(), 0);

    // Two start values are needed: a getter that writes 0 would pass with 0 alone, and the second
    // round with 85 catches it.
    int hz = 0;
    EXPECT_EQ (model.getCrossover (hz), 0);
    EXPECT_EQ (hz, 0) << "the caller's value stays";
    hz = 85;
    model.getCrossover (hz);
    EXPECT_EQ (hz, 85);
    EXPECT_FALSE (model.setCrossover (80, false));

    // The stream holds a plausible line, so the position of 0 shows that the model did not even
    // try to parse it.
    auto text = TestStreams::streamOf ("[Level_dB] -3\n");
    EXPECT_FALSE (model.importCalibrationText (text));
    EXPECT_EQ (text.getPosition(), 0) << "nothing is read";
    EXPECT_FALSE (model.importRoomFit2Result (text));
    EXPECT_FALSE (model.importRoomFitResult (juce::var (new juce::DynamicObject())));

    double latency = 0.5;
    EXPECT_FALSE (model.getLatency (latency));
    EXPECT_DOUBLE_EQ (latency, 0.5);

    EXPECT_FALSE (model.storeSettingsWithLevelOffset (0, 1.0f));
    EXPECT_FALSE (model.storeSettings());
    EXPECT_FALSE (model.factoryReset());
    EXPECT_FALSE (model.initializeNode());
    EXPECT_FALSE (model.setPowerSaving (10, 1));
    int delay = 0, sensitivity = 0;
    EXPECT_FALSE (model.getPowerSaving (delay, sensitivity));
    EXPECT_FALSE (model.setLedDisabled (true));
    EXPECT_FALSE (model.getLedDisabled());
    EXPECT_FALSE (model.setStartupLevel (-10.0));
    EXPECT_FALSE (model.setOptionalGain (6.0f, false));
    float gain = 0.0f;
    EXPECT_FALSE (model.getOptionalGain (gain));
    EXPECT_TRUE (model.getActiveFilters().empty());

    // The base bodies: nothing is sent either.
    EXPECT_FALSE (model.setLfeRouting (1, 120, true, false, 0, false));
    EXPECT_FALSE (model.setPassThrough (true, false));
    EXPECT_FALSE (model.setRollOff (2, false));
    EXPECT_FALSE (model.setPolarityInverted (true, false));
    EXPECT_FALSE (model.setMultiChannelAes (1, false));
    EXPECT_FALSE (model.setReferenceNoise (true));

    // Has to stay last to cover all the calls above. The first check looks at the device's side,
    // the second at the raw frames.
    EXPECT_TRUE (device.getRequestLog().empty());
    EXPECT_TRUE (network->getReceivedFrames().empty());
}

TEST_F (UnKnowDeviceTest, TheSectionIsSixLinesAndReadsBack)
{
    // The calibration group id is set as well but has no line in the expected section, so it is
    // lost when written.
    model.setSerialNumber (777);
    model.setGroupOn (false);
    model.setCalibrationGroupId (4);
    EXPECT_EQ (writtenSection (model), sixLines);

    UnKnowDevice copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, sixLines));
    EXPECT_EQ (copy.getSerialNumber(), 777);
    EXPECT_FALSE (copy.isGroupOn());
    EXPECT_EQ (writtenSection (copy), sixLines);
}

TEST_F (UnKnowDeviceTest, ASectionOfAnUnknownClassKeepsOnlyItsSerialAndGroupFlag)
{
    // The foreign class name does not make the read fail, and writing puts the model's own name
    // there. Serial follows the group flag here but comes first in the output, so reading does not
    // depend on that order.
    auto stream =
        TestStreams::streamOf ("Class:SomeFutureSpeaker\r\n----------------------------------------------\r\n"
                               "Level_Sensitivity:-6\r\nInput:1\r\nInput1_AES_EBUChannel:2\r\n"
                               "Group_ON:0\r\nNotch:1\r\nFrequency:100\r\nGain:-3\r\nQ_Value:2\r\nSR:48000\r\n"
                               "Serial:777\r\nCrossoverFrequency(Hz):80\r\nData_End:\r\n \r\n");
    UnKnowDevice read;
    EXPECT_TRUE (read.readSetupSection (stream));
    EXPECT_EQ (writtenSection (read), sixLines);
    EXPECT_EQ (read.getInputChannel (1), 0);

    // Without "Data_End:" the read reports false, yet the lines before the end have already been
    // applied: serial 12 and the cleared flag stay.
    UnKnowDevice cut;
    EXPECT_FALSE (ModelTesting::readSection (cut, "Serial:12\r\nGroup_ON:0\r\n"));
    EXPECT_EQ (cut.getSerialNumber(), 12);
    EXPECT_FALSE (cut.isGroupOn());

    // With no lines at all the group flag keeps its initial value, true.
    UnKnowDevice empty;
    EXPECT_FALSE (ModelTesting::readSection (empty, ""));
    EXPECT_TRUE (empty.isGroupOn());
}

TEST_F (UnKnowDeviceTest, CopiesKeepSerialAndGroupMembership)
{
    model.setGroupOn (false);

    // The calibration flag makes no difference for this model. The serial travels with the copy
    // but the address does not, so a copy starts at address 0.
    for (const bool withCalibration : {true, false})
    {
        UnKnowDevice copy (model, withCalibration);
        EXPECT_EQ (copy.getClassName(), "UnKnowDevice");
        EXPECT_EQ (copy.getSerialNumber(), uniqueIdFor (addr));
        EXPECT_FALSE (copy.isGroupOn());
        EXPECT_EQ (copy.getAddress(), 0);
    }
}
} // namespace
