/*
 * Checks the level a simulated microphone reports, first from the static pair formula, then from a
 * room that is pinged with no device playing, and last from rooms configured through scenario
 * JSON. A room counts its listen calls, and its noise, freezing and pulling depend on that count
 * or on the seed, so the order and number of calls matter in these tests.
 */
#include "sim/SimListeningRoom.h"
#include "sim/Scenario.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
sim::SimCatalogue loadCatalogue()
{
    sim::SimCatalogue catalogue;
    // A helper that returns a value cannot use ASSERT, so a failed load is recorded here and the
    // test goes on with whatever the catalogue holds.
    EXPECT_TRUE (catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json")).wasOk());
    return catalogue;
}

// With no device playing, only the background and the noise are left in the reading.
std::vector<const sim::SimDevice*> none()
{
    return {};
}
} // namespace

TEST (SimListeningRoom, ThePairSumsInPhaseAndCancelsHalfATurnAway)
{
    const double inPhase = sim::SimListeningRoom::pairLevelDb (-20.0, 0.0);
    const double cancelled = sim::SimListeningRoom::pairLevelDb (-20.0, 180.0);

    // Two equal signals double the amplitude, and the residue of 10^-1.5, about 0.032, is added to
    // that: -20 + 20 log10(2.032) is about -13.8 dB. At half a turn only the residue is left,
    // which is 30 dB down, hence -50. The residue also keeps the logarithm finite.
    EXPECT_NEAR (inPhase, -20.0 + 20.0 * std::log10 (2.0 + std::pow (10.0, -1.5)), 1e-9);
    EXPECT_NEAR (cancelled, -50.0, 1e-9) << "what is left at full cancellation";
    EXPECT_NEAR (sim::SimListeningRoom::pairLevelDb (-20.0, -180.0), cancelled, 1e-9);
    EXPECT_LT (sim::SimListeningRoom::pairLevelDb (-20.0, 165.0), sim::SimListeningRoom::pairLevelDb (-20.0, 150.0));
}

TEST (SimListeningRoom, TheBackgroundIsHeardWithoutTheReferenceOffsetAndTheCorrections)
{
    sim::SimListeningRoom::Settings settings;
    settings.backgroundDb = 40.0;
    settings.correction1Db = 1.5;
    settings.correction2Db = 0.5;
    sim::SimListeningRoom room (settings);

    // Both corrections are subtracted together with the offset of 114: 40 - 114 - 1.5 - 0.5 = -76.
    // levelOf gives the exact value, listen the whole number that is reported.
    EXPECT_NEAR (room.levelOf (none()), 40.0 - 114.0 - 2.0, 1e-9);
    const auto heard = room.listen (none());
    EXPECT_TRUE (heard.present);
    EXPECT_EQ (heard.levelDb, -76);
}

TEST (SimListeningRoom, SeededNoiseRepeatsAndStaysWithinItsRange)
{
    sim::SimListeningRoom::Settings settings;
    settings.noiseDb = 3.0;
    settings.seed = 7;
    // Two rooms with the same settings must give the same sequence, since each starts from the
    // same seed.
    sim::SimListeningRoom first (settings), second (settings);
    bool varied = false;

    for (int i = 0; i < 50; ++i)
    {
        const auto a = first.listen (none()), b = second.listen (none());
        EXPECT_EQ (a.levelDb, b.levelDb);
        // The background keeps its default of 35, so readings centre on 35 - 114 = -79 and may run
        // from -82 to -76.
        EXPECT_LE (std::abs (a.levelDb - (35 - 114)), 3);
        varied = varied || a.levelDb != 35 - 114;
    }

    EXPECT_TRUE (varied);
}

TEST (SimListeningRoom, PulledAndFrozenMicrophones)
{
    sim::SimListeningRoom::Settings settings;
    settings.noiseDb = 5.0;
    settings.frozenAfterPings = 2;
    settings.pulledAfterPings = 6;
    sim::SimListeningRoom room (settings);

    // The first ping only advances the count. The second is the last live reading, and pings 3 to
    // 6 repeat it although the noise is 5 dB; ping 7 is the first one past the pull limit.
    room.listen (none());
    const auto frozenAt = room.listen (none());

    for (int ping = 3; ping <= 6; ++ping)
        EXPECT_EQ (room.listen (none()).levelDb, frozenAt.levelDb) << ping;

    const auto pulled = room.listen (none());
    EXPECT_FALSE (pulled.present);
    EXPECT_EQ (pulled.levelDb, sim::SimListeningRoom::pulledLevelDb);
}

TEST (SimListeningRoom, ScenarioKeysSetTheRoom)
{
    const juce::String json = R"({
        "listeningRoom": { "background": 30, "sensitivity": 92, "noiseDb": 1, "seed": 9,
                           "microphonePulledAfterPings": 40, "frozenAfterPings": 20, "pairBaseDb": -25 },
        "devices": [ { "model": "Q402A", "uniqueId": "0x402A01", "phaseOffset": -165 },
                     { "model": "Q201A", "uniqueId": "0x201A01", "sensitivity": 97.5 } ] })";
    sim::Scenario scenario;
    const auto loaded = scenario.loadFromJson (json, loadCatalogue());
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    ASSERT_TRUE (scenario.getListeningRoom().has_value());
    const auto& room = *scenario.getListeningRoom();

    EXPECT_EQ (room.backgroundDb, 30.0);
    EXPECT_EQ (room.defaultSensitivityDb, 92.0);
    EXPECT_EQ (room.noiseDb, 1.0);
    EXPECT_EQ (room.seed, 9);
    EXPECT_EQ (room.pulledAfterPings, 40);
    EXPECT_EQ (room.frozenAfterPings, 20);
    EXPECT_EQ (room.pairBaseDb, -25.0);
    // The per-device values are keyed by the numeric unique id, parsed from the hexadecimal string
    // in the JSON.
    EXPECT_EQ (room.phaseOffsets.at (0x402A01), -165.0);
    EXPECT_EQ (room.sensitivities.at (0x201A01), 97.5);
    EXPECT_NE (scenario.makeNetwork()->getListeningRoom(), nullptr);
}

TEST (SimListeningRoom, ScenarioWithoutRoomKeysHasNoRoomAndBadValuesAreRefused)
{
    sim::Scenario scenario;
    ASSERT_TRUE (
        scenario.loadFromJson (R"({ "devices": [ { "model": "Q402A", "uniqueId": "0x402A01" } ] })", loadCatalogue())
            .wasOk());
    EXPECT_FALSE (scenario.getListeningRoom().has_value());
    EXPECT_EQ (scenario.makeNetwork()->getListeningRoom(), nullptr) << "the microphone stays as the adapter says";

    // A room that is not an object, a background that is not a number and a phase offset that is
    // not a number must each fail the load.
    for (const auto* json :
         {R"({ "listeningRoom": 3, "devices": [] })", R"({ "listeningRoom": { "background": "loud" }, "devices": [] })",
          R"({ "devices": [ { "model": "Q402A", "uniqueId": "0x402A01", "phaseOffset": "x" } ] })"})
    {
        SCOPED_TRACE (json);
        EXPECT_TRUE (scenario.loadFromJson (json, loadCatalogue()).failed());
    }
}
