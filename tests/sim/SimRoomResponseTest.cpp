#include "sim/Scenario.h"
#include "support/SimFixture.h"

#include <cmath>

namespace
{
TEST (SimRoomResponse, TheWaveformIsDelayedAndScaled)
{
    sim::SimMicrophone microphone;
    microphone.setSine (-20.0, 1000.0);
    const sim::SimMicrophone::RoomResponse response{1.0, -6.0}; // 48 samples, half the amplitude

    for (int i = 0; i < 48; ++i)
        EXPECT_EQ (microphone.sampleAt (i, &response), 0) << i;

    for (int k = 0; k < 200; k += 7)
        EXPECT_NEAR (microphone.sampleAt (48 + k, &response), microphone.sampleAt (k) * std::pow (10.0, -6.0 / 20.0),
                     0.5)
            << k;

    EXPECT_EQ (microphone.sampleAt (10, nullptr), microphone.sampleAt (10));
}

/** Two devices on the simulated network, each heard through its own room response. */
class RoomCapture : public SimFixture
{
protected:
    RoomCapture()
    {
        addDevice (0x0C0001, 2);
        addDevice (0x0C0002, 3);
        engine.setNodeId (2, 0x0C0001);
        engine.setNodeId (3, 0x0C0002);
        auto& microphone = network->getAdapter().getMicrophone();
        microphone.setSine (-20.0, 1000.0);
        microphone.setRoomResponse (0x0C0001, {2.0, 0.0});
        microphone.setRoomResponse (0x0C0002, {10.0, -12.0});
        engine.setCaptureFilePath (wav.getFile().getFullPathName());
    }

    double capturePeak (uint8_t address)
    {
        KNetTransaction t;
        t.startRequest (address, 0x05);
        t.putByte (0x05);
        t.putByte (0x00);
        t.finishRequest();
        t.expectCaptureStream(); // the measurement's signal state: its reply is the recording
        engine.transact (t);
        EXPECT_TRUE (t.isAcknowledged());
        double peak = 0.0, mean = 0.0;
        engine.getCaptureLevel (peak, mean);
        return peak;
    }

    juce::TemporaryFile wav{".wav"};
};

TEST_F (RoomCapture, EachDeviceIsRecordedAsTheRoomCarriesIt)
{
    const auto near = capturePeak (2);
    const auto far = capturePeak (3);

    EXPECT_NEAR (near - far, 12.0, 0.5);
}

TEST (SimRoomResponse, AScenarioGivesDevicesTheirRoomResponse)
{
    sim::SimCatalogue catalogue;
    ASSERT_TRUE (catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json")).wasOk());
    const auto model = catalogue.getModels()[0];

    sim::Scenario scenario;
    const auto loaded = scenario.loadFromJson (R"({"devices": [{"model": ")" + model +
                                                   R"(", "uniqueId": 17, "room": {"delayMs": 3.5, "levelDb": -6}}]})",
                                               catalogue);
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    const auto network = scenario.makeNetwork();
    const auto* response = network->getAdapter().getMicrophone().findRoomResponse (17);
    ASSERT_NE (response, nullptr);
    EXPECT_EQ (response->delayMs, 3.5);
    EXPECT_EQ (response->levelDb, -6.0);

    EXPECT_TRUE (
        scenario
            .loadFromJson (R"({"devices": [{"model": ")" + model + R"(", "uniqueId": 17, "room": {"delayMs": -1}}]})",
                           catalogue)
            .failed());
}
} // namespace
