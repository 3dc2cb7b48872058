// The simulated room gives each device the response of a loudspeaker in a room (its model's
// roll-off, a room mode or two, its distance), the measurement takes it as the program measures
// (a capture through the adapter, judged by the program's level checks), and the optimiser
// stand-ins' correction flattens it.
#include "sim/SimLoudspeakerInRoom.h"
#include "calibration/MeasurementAcceptance.h"
#include "network/KNetRequests.h"
#include "sim/optimisers/Correction.h"
#include "support/ScenarioDevices.h"
#include "support/SimDevicesFixture.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
using sim::optimisers::Band;
using sim::optimisers::Correction;
using sim::optimisers::RecordingAnalysis::meanOver;

TEST_F (SimDevicesFixture, EachModelRollsOffWhereItsCatalogueSaysAndExcitesARoomModeOrTwo)
{
    struct Case
    {
        const char* model;
        double passbandHz; // where the loudspeaker plays at full level
        double stopbandHz; // where it has rolled off
    };

    const Case cases[] = {
        {"Q201A", 1000.0, 0.0}, {"Q207B", 1000.0, 0.0}, {"Q401A", 60.0, 400.0}, {"R602A", 200.0, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        const auto identity = *catalogue().find (c.model);
        const sim::SimLoudspeakerInRoom loudspeaker (identity, 0x10D004);
        EXPECT_DOUBLE_EQ (loudspeaker.getLowCutHz(), identity.lowCutHz) << "the catalogue's cut-off";
        const auto passband = loudspeaker.magnitudeDb (c.passbandHz);
        EXPECT_NEAR (passband, 0.0, 1.5);
        EXPECT_LT (loudspeaker.magnitudeDb (identity.lowCutHz / 2.0), passband - 20.0) << "below its cut-off";

        if (c.stopbandHz > 0.0)
        {
            EXPECT_LT (loudspeaker.magnitudeDb (c.stopbandHz), passband - 20.0) << "above its crossover";
        }

        ASSERT_GE (loudspeaker.getModes().size(), 1u);
        ASSERT_LE (loudspeaker.getModes().size(), 2u);

        for (const auto& mode : loudspeaker.getModes())
            EXPECT_GT (loudspeaker.magnitudeDb (mode.frequencyHz) - loudspeaker.magnitudeDb (mode.frequencyHz * 1.26),
                       2.0)
                << "a peak at the mode of " << mode.frequencyHz << " Hz";
    }

    // A TK subwoofer asked for one of its monitor outputs plays that monitor.
    auto& tk = addModel ("RAZ503I", 2);
    KNetTransaction own, output;
    KNetRequests::setSignalStateSubGen1 (own, 2, false, false, 0, false, true, false, false, false, false, 0.0f, 0);
    KNetRequests::setSignalStateTk (output, 2, 4, false, false, 0, false, true, false, false, false, false, 0.0f, 0);
    const auto requestOf = [] (const KNetTransaction& t)
    {
        return sim::SimRequest{
            t.request.at (0), t.request.at (1), {t.request.getData() + 2, t.request.getData() + t.request.length - 3}};
    };
    EXPECT_LT (sim::SimLoudspeakerInRoom::playing (tk, requestOf (own)).magnitudeDb (1000.0), -20.0) << "the subwoofer";
    EXPECT_NEAR (sim::SimLoudspeakerInRoom::playing (tk, requestOf (output)).magnitudeDb (1000.0), 0.0, 1.5)
        << "its third output's monitor";

    // Devices at other places excite other modes.
    std::set<double> firstModes;

    for (uint32_t id = 1; id <= 20; ++id)
        firstModes.insert (sim::SimLoudspeakerInRoom (*catalogue().find ("Q201A"), id).getModes()[0].frequencyHz);

    EXPECT_GE (firstModes.size(), 3u);
}

/** Devices of a scenario measured through the simulated adapter as the program measures them,
    the microphone hearing them in the room. */
class RoomMeasurement : public ScenarioDevices
{
protected:
    /** The scenario's network, its devices given addresses, the captures written to the file. */
    void startMeasuring()
    {
        start();
        ASSERT_TRUE (engine->discoverNodes());
        engine->setCaptureFilePath (wav.getFile().getFullPathName());
    }

    /** The device measured: the capture's verdict by the program's checks and the stand-in's
        analysis of the recording. */
    std::optional<sim::optimisers::Analysis> measure (const sim::SimDevice& device, Band band, bool& accepted)
    {
        // The measurement signal state in the layout of the device's family.
        KNetTransaction t;
        const auto& personality = device.getIdentity().personality;
        const int address = device.getAddress();

        if (personality == "gen1")
            KNetRequests::setSignalStateGen1 (t, address, false, false, 0, false, true, false, false, false, false, 0,
                                              0);
        else if (personality == "gen1Subwoofer" || personality == "tkSubwoofer")
            KNetRequests::setSignalStateSubGen1 (t, address, false, false, 0, false, true, false, false, false, false,
                                                 0.0f, 0);
        else
            KNetRequests::setSignalStateGen2 (t, address, false, false, 0, false, true, false, false, false, false, 0,
                                              false, 0, 0);

        engine->transact (t);

        MeasurementCapture capture;
        capture.samples = engine->getCapturedSampleCount();
        capture.played = t.isAcknowledged();
        engine->getCaptureLevel (capture.peakDb, capture.averageDb);
        accepted = MeasurementAcceptance::judge (capture, 0.0f).accepted;

        juce::String error;
        const auto recording = sim::optimisers::WavFile::read (wav.getFile(), error);
        EXPECT_TRUE (recording.has_value()) << error;
        return recording.has_value() ? sim::optimisers::RecordingAnalysis::analyse (*recording, band, error)
                                     : std::nullopt;
    }

    /** How far a response strays from flat over a range: the RMS of its values in dB. */
    static double strayDb (const sim::optimisers::Response& response, float lowHz, float highHz)
    {
        const auto& axis = FlatResponse::frequencies();
        double sum = 0.0;
        int count = 0;

        for (size_t i = 0; i < axis.size(); ++i)
            if (axis[i] >= lowHz && axis[i] <= highHz)
            {
                sum += response[i] * response[i];
                ++count;
            }

        return std::sqrt (sum / std::max (1, count));
    }

    /** The response's value at the axis point nearest a frequency. */
    static float at (const sim::optimisers::Response& response, double hz)
    {
        const auto& axis = FlatResponse::frequencies();
        size_t nearest = 0;

        for (size_t i = 0; i < axis.size(); ++i)
            if (std::abs (std::log (axis[i] / hz)) < std::abs (std::log (axis[nearest] / hz)))
                nearest = i;

        return response[nearest];
    }

    juce::TemporaryFile wav{".wav"};
};

TEST_F (RoomMeasurement, TheMeasuredResponseHasTheRollOffAndModesAndTheStandInFlattensIt)
{
    struct Case
    {
        const char* model;
        Band band;
        float flatLowHz, flatHighHz;    // the range the correction is judged over
        double timeOfFlightToleranceMs; // a subwoofer rises slowly: its low-pass delays it a little
    };

    const Case cases[] = {{"Q207B", Band::monitor(), 60.0f, 12000.0f, 0.1},
                          {"Q401A", Band::subwoofer(), 25.0f, 100.0f, 0.3}};
    constexpr double delayMs = 4.0; // 1.4 m away

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);

        // A device whose first mode lies well in the band.
        const auto identity = *catalogue().find (c.model);
        uint32_t id = 1;

        while (sim::SimLoudspeakerInRoom (identity, id).getModes().front().frequencyHz < c.flatLowHz * 1.2)
            ++id;

        const sim::SimLoudspeakerInRoom loudspeaker (identity, id);
        loadScenario (R"({"adapter": {"microphone": {"waveform": "room", "levelDb": -20}},
                          "devices": [{"model": ")" +
                      juce::String (c.model) + R"(", "uniqueId": )" + juce::String (id) +
                      R"(, "room": {"delayMs": 4, "levelDb": -6}}]})");
        startMeasuring();

        bool accepted = false;
        const auto analysis = measure (network->getDevice (0), c.band, accepted);
        ASSERT_TRUE (analysis.has_value());
        EXPECT_TRUE (accepted) << "the program's level checks take the recording";
        EXPECT_NEAR (analysis->timeOfFlightSeconds * 1000.0, delayMs, c.timeOfFlightToleranceMs) << "its distance";

        const auto& measured = analysis->responseDb;
        EXPECT_LT (at (measured, identity.lowCutHz / 2.0), -15.0f) << "the roll-off is measured";

        for (const auto& mode : loudspeaker.getModes())
        {
            const auto designed =
                loudspeaker.magnitudeDb (mode.frequencyHz) - loudspeaker.magnitudeDb (mode.frequencyHz * 1.26);
            EXPECT_NEAR (at (measured, mode.frequencyHz) - at (measured, mode.frequencyHz * 1.26), designed, 2.0)
                << "the mode of " << mode.frequencyHz << " Hz is measured as it is";
        }

        const auto correction = Correction::choose (measured, c.band, 6, c.band.highHz > 1000.0f);

        for (const auto& mode : loudspeaker.getModes())
        {
            const bool corrected =
                std::any_of (correction.notches.begin(), correction.notches.end(),
                             [&] (const Correction::Notch& n)
                             { return std::abs (std::log2 (n.frequencyHz / mode.frequencyHz)) < 1.0 / 6.0; });
            EXPECT_TRUE (corrected || mode.frequencyHz < c.band.lowHz)
                << "a notch takes back the mode of " << mode.frequencyHz << " Hz";
        }

        const auto before = strayDb (measured, c.flatLowHz, c.flatHighHz);
        const auto after = strayDb (correction.corrected (measured), c.flatLowHz, c.flatHighHz);
        EXPECT_LT (after, before * 0.7) << "flatter after the correction: " << before << " dB, then " << after << " dB";
    }
}

TEST_F (RoomMeasurement, EveryLoudspeakerOfTheDefaultScenarioIsAcceptedByTheProgramsLevelChecks)
{
    ASSERT_TRUE (
        scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/all-models.json")).wasOk());
    startMeasuring();
    ASSERT_TRUE (network->getAdapter().getMicrophone().hearsRoomSound())
        << "the default scenario's microphone hears the room";

    for (int i = 0; i < network->getNumDevices(); ++i)
    {
        auto& device = network->getDevice (i);

        if (device.getIdentity().type == "9")
            continue; // the interfaces are never measured

        SCOPED_TRACE (device.getModel());
        bool accepted = false;
        const auto band = device.getIdentity().type == "1" ? Band::subwoofer() : Band::monitor();
        EXPECT_TRUE (measure (device, band, accepted).has_value());
        EXPECT_TRUE (accepted);
    }
}
} // namespace
