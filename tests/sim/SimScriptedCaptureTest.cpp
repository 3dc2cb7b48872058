/*
 * Checks that a test can script the microphone's captures for each device, attempt by attempt,
 * with their own levels, length and acknowledge. A script is a queue kept under the device's
 * unique id: each capture takes the next entry, and once it is empty the microphone falls back to
 * its own sine. The fixture records through the engine, while the later tests look at the
 * generated samples and at scripts loaded from JSON.
 */
#include "sim/Scenario.h"
#include "support/SimFixture.h"

#include <cmath>

namespace
{
using Capture = sim::SimMicrophone::ScriptedCapture;

/** Two devices on the simulated network, the microphone's captures scripted per device. */
class SimCaptureScript : public SimFixture
{
protected:
    // Sets the sine as well as the ids, because it is what gets recorded when a device has no
    // script entry left.
    SimCaptureScript()
    {
        addDevice (0x0C0101, 2);
        addDevice (0x0C0102, 3);
        engine.setNodeId (2, 0x0C0101);
        engine.setNodeId (3, 0x0C0102);
        microphone().setSine (-20.0, 1000.0);
        engine.setCaptureFilePath (wav.getFile().getFullPathName());
    }

    // Returns a reference into the network, so a script set through it applies to the captures the
    // engine makes afterwards.
    sim::SimMicrophone& microphone() { return network->getAdapter().getMicrophone(); }

    // The outcome of one attempt, copied out so that it survives the next capture.
    struct Taken
    {
        bool acknowledged = false;
        double peak = 0.0, average = 0.0;
        bool longEnough = false;
    };

    /** The measurement's signal state to the device: its reply is the recording. */
    Taken capture (uint8_t address)
    {
        KNetTransaction t;
        t.startRequest (address, 0x05);
        t.putByte (0x05);
        t.putByte (0x00);
        t.finishRequest();
        t.expectCaptureStream();
        engine.transact (t);
        // The levels and the sample count belong to the engine's capture, so they are read before
        // another one starts.
        Taken taken;
        taken.acknowledged = t.isAcknowledged();
        engine.getCaptureLevel (taken.peak, taken.average);
        // The limit lies between a capture of 200 reports, which must fall short, and one of the
        // default length, which must pass.
        taken.longEnough = engine.getCapturedSampleCount() > 200000;
        return taken;
    }

    juce::TemporaryFile wav{".wav"};
};
} // namespace

TEST_F (SimCaptureScript, EachDeviceTakesItsOwnScriptAttemptByAttempt)
{
    microphone().scriptCaptures (0x0C0101, {Capture{-3.0, -9.0}, Capture{-8.0, -14.0}});
    microphone().scriptCaptures (0x0C0102, {Capture{-40.0, -46.0}});

    // The second device goes first: had the scripts been one shared queue, this capture would have
    // come out at -3 dB instead of -40.
    const auto second = capture (3);
    EXPECT_NEAR (second.peak, -40.0, 0.1);
    EXPECT_NEAR (second.average, -46.0, 0.1);

    // Two captures of the same device must follow the order of its script, -3 dB and then -8 dB.
    for (const double expected : {-3.0, -8.0})
    {
        const auto first = capture (2);
        EXPECT_TRUE (first.acknowledged);
        EXPECT_NEAR (first.peak, expected, 0.1);
        EXPECT_TRUE (first.longEnough);
    }

    EXPECT_EQ (microphone().countScriptedCaptures (0x0C0101), 0u);

    // The script used up: the microphone's own sine (-20 dBFS peak, its RMS 3 dB lower).
    const auto after = capture (2);
    // A sine's RMS is its peak divided by the square root of 2, or 3.01 dB less, which turns -20
    // into about -23.
    EXPECT_NEAR (after.peak, -20.0, 0.1);
    EXPECT_NEAR (after.average, -23.0, 0.1);
}

TEST_F (SimCaptureScript, AnAttemptMayBeShortOrGoWithoutAcknowledge)
{
    // An entry lists peak, average, number of reports and whether the attempt is acknowledged. The
    // first is short but acknowledged, the second has full length but is refused.
    microphone().scriptCaptures (0x0C0101, {Capture{-20.0, -26.0, 200, true},
                                            Capture{-20.0, -26.0, sim::SimMicrophone::defaultSampleReports, false}});

    const auto shortOne = capture (2);
    EXPECT_TRUE (shortOne.acknowledged);
    EXPECT_FALSE (shortOne.longEnough);

    const auto refused = capture (2);
    EXPECT_FALSE (refused.acknowledged);
    // The refusal belongs to the script entry and must not switch the microphone's general refusal
    // on, so the third capture, with the script empty, succeeds again.
    EXPECT_FALSE (microphone().refusesCapture()) << "only that attempt";
    EXPECT_TRUE (capture (2).acknowledged);
}

TEST (SimScriptedCapture, APeakBelowTheAverageReadsAsTheAverageAndNonFiniteLevelsAsSilence)
{
    // A peak of -70 dB under an average of -50 dB cannot exist in a signal, so the average has to
    // count for both.
    const Capture quiet{-70.0, -50.0};
    const int values = quiet.sampleReports * sim::SimMicrophone::samplesPerReport;
    int16_t largest = 0;

    // Steps of 97 cover the whole capture without reading each value. Sample 0 is expected to be
    // as large as any of those visited.
    for (int i = 0; i < values; i += 97)
        largest = std::max (largest, sim::SimMicrophone::scriptedSampleAt (i, quiet));

    EXPECT_EQ (largest, sim::SimMicrophone::scriptedSampleAt (0, quiet));
    // Neither NaN nor minus infinity may reach the conversion to an integer sample, so the result
    // has to be 0.
    EXPECT_EQ (sim::SimMicrophone::scriptedSampleAt (0, Capture{std::nan (""), -HUGE_VAL}), 0);
}

TEST (SimScriptedCapture, AScenarioScriptsADevicesAttemptsAndRefusesBadOnes)
{
    sim::SimCatalogue catalogue;
    ASSERT_TRUE (catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json")).wasOk());
    // Wraps the given text as the "captures" value of one device, so good and bad scripts differ
    // in that value alone.
    const auto device = [&catalogue] (const juce::String& captures)
    {
        return R"({"devices": [{"model": ")" + catalogue.getModels()[0] + R"(", "uniqueId": 17, "captures": )" +
               captures + "}]}";
    };

    sim::Scenario scenario;
    // The first entry leaves out the length and the acknowledge, the second the levels, so both
    // rely on defaults for what is missing.
    const auto loaded = scenario.loadFromJson (
        device (R"([{"peakDb": -3, "averageDb": -9}, {"reports": 100, "acknowledge": false}])"), catalogue);
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    auto network = scenario.makeNetwork();
    auto& microphone = network->getAdapter().getMicrophone();
    ASSERT_EQ (microphone.countScriptedCaptures (17), 2u);

    // Taking an entry removes it and returns an optional. The first two are dereferenced without a
    // check, which the count of 2 asserted above permits; the third must be empty.
    const auto first = microphone.takeScriptedCapture (17);
    EXPECT_DOUBLE_EQ (first->peakDb, -3.0);
    EXPECT_EQ (first->sampleReports, sim::SimMicrophone::defaultSampleReports);
    EXPECT_TRUE (first->acknowledged);
    const auto second = microphone.takeScriptedCapture (17);
    EXPECT_EQ (second->sampleReports, 100);
    EXPECT_FALSE (second->acknowledged);
    EXPECT_FALSE (microphone.takeScriptedCapture (17).has_value());

    // An object in place of the list, a negative count, a count that is too large, text as a
    // level, and an entry that is no object.
    for (const auto* bad :
         {R"({"peakDb": -3})", R"([{"reports": -1}])", R"([{"reports": 100000}])", R"([{"peakDb": "loud"}])", R"([3])"})
    {
        sim::Scenario refused;
        const auto result = refused.loadFromJson (device (bad), catalogue);
        EXPECT_TRUE (result.failed()) << bad;
        // The message must name "captures", which shows that loading failed over the script and
        // not over something else in the JSON.
        EXPECT_TRUE (result.getErrorMessage().contains ("captures")) << bad << ": " << result.getErrorMessage();
    }
}
