/*
 * Checks that the simulated microphone records each device with the delay and level of its room,
 * and that the drivers of one device add up to a single recording. The first and third tests ask
 * the microphone for samples or streams directly, the RoomCapture test goes through the engine and
 * a capture file, and the scenario tests load the same settings from JSON. Responses are kept by
 * the device's unique id, while requests go to its network address.
 */
#include "sim/Scenario.h"
#include "support/SimFixture.h"

#include <cmath>

namespace
{
TEST (SimRoomResponse, TheWaveformIsDelayedAndScaled)
{
    sim::SimMicrophone microphone;
    microphone.setSine (-20.0, 1000.0);
    // A response is the delay in ms followed by the level in dB. At 48 samples per ms the delay of
    // 1 ms is also one whole period of the 1000 Hz sine, so the zeros before sample 48 show the
    // delay and the later samples show the scaling.
    const sim::SimMicrophone::RoomResponse response{1.0, -6.0}; // 48 samples, half the amplitude

    for (int i = 0; i < 48; ++i)
        EXPECT_EQ (microphone.sampleAt (i, &response), 0) << i;

    // A step of 7 shares no factor with the period of 48, so the samples fall on many different
    // phases of the sine. Each must be about 0.501 times the undelayed one.
    for (int k = 0; k < 200; k += 7)
        EXPECT_NEAR (microphone.sampleAt (48 + k, &response), microphone.sampleAt (k) * std::pow (10.0, -6.0 / 20.0),
                     0.5)
            << k;

    // A null response means no room at all: neither delay nor scaling.
    EXPECT_EQ (microphone.sampleAt (10, nullptr), microphone.sampleAt (10));
}

/** Two devices on the simulated network, each heard through its own room response. */
class RoomCapture : public SimFixture
{
protected:
    // Ties addresses 2 and 3 to their ids, then gives each id a room 12 dB apart. The file path
    // has to be set before the first capture.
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

    // Records one device and returns the peak in dB. The level is read right after the
    // transaction, since the next capture replaces it; the mean is only there because the call
    // fills both.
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

    // The rooms are at 0 dB and -12 dB, and the sine is the same for both, so its own level
    // cancels out of the difference.
    EXPECT_NEAR (near - far, 12.0, 0.5);
}

TEST (SimRoomResponse, AScenarioGivesDevicesTheirRoomResponse)
{
    sim::SimCatalogue catalogue;
    ASSERT_TRUE (catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json")).wasOk());
    // Any model will do here, so the first in the catalogue is used and the test does not depend
    // on a particular name.
    const auto model = catalogue.getModels()[0];

    sim::Scenario scenario;
    const auto loaded = scenario.loadFromJson (R"({"devices": [{"model": ")" + model +
                                                   R"(", "uniqueId": 17, "room": {"delayMs": 3.5, "levelDb": -6}}]})",
                                               catalogue);
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    const auto network = scenario.makeNetwork();
    const auto* response = network->getAdapter().getMicrophone().findRoomResponse (17);
    // Stops the test here if no room was found, because the next lines dereference the pointer.
    ASSERT_NE (response, nullptr);
    EXPECT_EQ (response->delayMs, 3.5);
    EXPECT_EQ (response->levelDb, -6.0);

    // A delay below 0 would mean sound arriving before it is played, so loading has to fail.
    EXPECT_TRUE (
        scenario
            .loadFromJson (R"({"devices": [{"model": ")" + model + R"(", "uniqueId": 17, "room": {"delayMs": -1}}]})",
                           catalogue)
            .failed());
}

TEST (SimRoomResponse, TheDriversThatPlayAreHeardTogether)
{
    sim::SimMicrophone microphone;
    microphone.setSine (-20.0, 1000.0);
    // The second argument is the driver's bit in the mute mask that findPlayingDrivers takes: a
    // set bit silences that driver.
    microphone.setDriverResponse (5, 0x10, {0.0, -6.0});
    microphone.setDriverResponse (5, 0x08, {0.0, -12.0});

    EXPECT_TRUE (microphone.findPlayingDrivers (6, 0x00).empty()) << "a device without drivers";
    EXPECT_TRUE (microphone.findPlayingDrivers (5, 0x18).empty()) << "both drivers muted";
    ASSERT_EQ (microphone.findPlayingDrivers (5, 0x10).size(), 1u);
    // Mask 0x10 mutes the driver at -6 dB, so the one at -12 dB is left.
    EXPECT_EQ (microphone.findPlayingDrivers (5, 0x10)[0].levelDb, -12.0);

    // 0x04 belongs to neither driver, so both play.
    const auto both = microphone.findPlayingDrivers (5, 0x04);
    ASSERT_EQ (both.size(), 2u);
    const auto stream = microphone.makeStream (both);
    const auto single = microphone.makeStream (microphone.findPlayingDrivers (5, 0x08));
    ASSERT_EQ (stream.size(), single.size());

    // Sample 12 of the first report: the sum of both drivers, against the first alone.
    const auto sample = [] (const sim::SimWire::Report& report, int i) {
        return static_cast<int16_t> (report[static_cast<size_t> (2 * i)] |
                                     (report[static_cast<size_t> (2 * i + 1)] << 8));
    };
    // Neither driver has a delay, so the amplitudes simply add: 0.501 + 0.251 = 0.752 of the plain
    // sine.
    const double expected = microphone.sampleAt (12) * (std::pow (10.0, -6.0 / 20.0) + std::pow (10.0, -12.0 / 20.0));
    EXPECT_NEAR (sample (stream[0], 12), expected, 1.5);
    EXPECT_NEAR (sample (single[0], 12), microphone.sampleAt (12) * std::pow (10.0, -6.0 / 20.0), 0.5);
}

TEST (SimRoomResponse, AScenarioGivesTheDriversTheirResponses)
{
    sim::SimCatalogue catalogue;
    ASSERT_TRUE (catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json")).wasOk());
    sim::Scenario scenario;
    const auto loaded = scenario.loadFromJson (
        R"({"devices": [{"model": "R602A", "uniqueId": 17, "drivers": {"woofer": {"delayMs": 2, "levelDb": -3},
                                                                       "middle": {"levelDb": -9}}}]})",
        catalogue);
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    const auto network = scenario.makeNetwork();
    // 0x08 mutes the middle driver, so the single entry left must carry the woofer's 2 ms and -3
    // dB.
    const auto playing = network->getAdapter().getMicrophone().findPlayingDrivers (17, 0x08);
    ASSERT_EQ (playing.size(), 1u);
    EXPECT_EQ (playing[0].delayMs, 2.0);
    EXPECT_EQ (playing[0].levelDb, -3.0);

    // An unknown driver name, a negative delay, a list in place of an object, and a number in
    // place of a driver's settings must each be refused.
    for (const auto* bad : {R"("drivers": {"bass": {"levelDb": 0}})", R"("drivers": {"woofer": {"delayMs": -1}})",
                            R"("drivers": [1])", R"("drivers": {"middle": 5})"})
        EXPECT_TRUE (
            scenario
                .loadFromJson (R"({"devices": [{"model": "R602A", "uniqueId": 17, )" + juce::String (bad) + "}]}",
                               catalogue)
                .failed())
            << bad;
}
} // namespace
