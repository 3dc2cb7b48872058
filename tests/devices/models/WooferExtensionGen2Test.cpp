/*
 * Tests the model of a woofer extension against a simulated network, mostly by comparing the exact
 * request bytes it sends with bytes built independently by the helpers below. The model keeps
 * three coefficient sets: a room set, whose entries map to the device's main filter bank, and the
 * banks bw and fw, filled from preset tables. Setters store a value and send it while the model
 * has an address, so tests clear the logs after their setup and then read what one operation sent.
 * Section text, JSON import, copies and backup are checked through the same getters. Order matters
 * in the setups, because choosing a bass-extension mode rewrites much of what was set before.
 */
#include "devices/models/WooferExtensionGen2.h"
#include "common/TestStreams.h"
#include "devices/WooferExtensionPresets.h"
#include "network/KNetRequests.h"
#include "support/BuiltRequests.h"
#include "support/SimModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
using Bytes = std::vector<uint8_t>;
using Kind = FilterKind;
using Set = WooferExtensionGen2::Set;
using Coefficients = CoeffSection::Coefficients;
using Bank = WooferExtensionPresets::Bank;

constexpr int addr = 5;
// The byte after address and opcode in a section request. It selects the bank that the section
// number refers to.
constexpr uint8_t subRoom = 0x0E, subBw = 0x11, subFw = 0x12;

using BuiltRequests::built;

// The number is the device's filter number: 0 and 1 are the low shelves, 2 and 3 the high shelves,
// 4 to 15 the notches. The rate is fixed at 48000 Hz, which is what the model has to assume too.
Bytes filterRequest (int number, Kind kind, float frequency, float gain, float q)
{
    return BuiltRequests::gen2Filter (addr, number, kind, frequency, gain, q, 48000);
}

// Room entries are shifted by 4 on the way to the device, because its filters 0 to 3 are the
// shelves: entry 12 becomes filter 16 and entry 17 filter 21. Bank entries keep their number. The
// room flag also selects the longer form of the request.
Bytes sectionRequest (uint8_t sub, int n, const Coefficients& c)
{
    const bool room = sub == subRoom;
    return built (
        [&] (KNetTransaction& t)
        { KNetRequests::setBiquadGen2 (t, addr, sub, static_cast<uint8_t> (room ? n + 4 : n), c.data(), room); });
}

// Takes the total delay, so callers add the video delay themselves where it applies: 12.5 + 20
// gives 32.5.
Bytes delayRequest (float ms)
{
    return BuiltRequests::delay (addr, ms);
}

Bytes levelRequest (float dB)
{
    return BuiltRequests::level (addr, dB);
}

Bytes optionalGainRequest (float dB)
{
    return BuiltRequests::optionalGainGen2 (addr, dB);
}

// A value of 1 means full band.
Bytes crossoverRequest (int hz)
{
    return built ([hz] (KNetTransaction& t) { KNetRequests::setCrossover (t, addr, hz); });
}

Bytes bassExtensionXoRequest (int hz)
{
    return built ([hz] (KNetTransaction& t) { KNetRequests::setBassExtensionXo (t, addr, hz); });
}

// Only the three mutes vary. The other arguments are the fixed state that both measurement
// preparations have to send last.
Bytes measurementRequest (bool muteWoofer, bool muteMiddle, bool muteTweeter)
{
    return built (
        [=] (KNetTransaction& t)
        {
            KNetRequests::setSignalStateGen2 (t, addr, false, false, 0, false, true, false, muteWoofer, muteMiddle,
                                              muteTweeter, 0, false, 0, 0);
        });
}

// Narrowed to float because the model and the requests hold floats. Without it a table value such
// as 0.1 would not compare equal.
Coefficients presetRow (Bank bank, int mode, int row)
{
    const auto& r = WooferExtensionPresets::row (bank, mode, row);
    return {static_cast<float> (r[0]), static_cast<float> (r[1]), static_cast<float> (r[2]), static_cast<float> (r[3]),
            static_cast<float> (r[4])};
}

/** The bit patterns, so that a negative zero differs from a positive one. */
std::array<uint32_t, 5> bitsOf (const Coefficients& c)
{
    std::array<uint32_t, 5> bits{};
    // Copying the bytes gives the representation itself. With == on floats, -0.0f and 0.0f are
    // equal, although their patterns are 0x80000000 and 0.
    std::memcpy (bits.data(), c.data(), sizeof (bits));
    return bits;
}

// A section that passes its input through unchanged: b0 is 1 and the other coefficients are 0.
constexpr Coefficients unity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

class WooferExtensionGen2Test : public SimModelFixture<WooferExtensionGen2>
{
protected:
    WooferExtensionGen2Test() : SimModelFixture ("R601A", addr) {}

    // Imports from memory; the stream lives only for this call, so the result has to be taken over
    // completely before it returns.
    bool importResult (const std::string& json)
    {
        auto stream = TestStreams::streamOf (json);
        return model.importRoomFit2Result (stream);
    }

    // Counts entries from 0, while the section text counts from 1: ROOM_FILT:15 is entry 14 here.
    Coefficients coefficientsOf (Set set, int entry) const
    {
        return model.getSet (set).sections[static_cast<size_t> (entry)].getCoefficients();
    }

    /** The device's live coefficients of a filter ("filter 16", "bw 3"). */
    Coefficients deviceCoefficients (const juce::String& key) const
    {
        Coefficients c{};
        // In the order of the model's coefficient array. The default of -99 below makes a value
        // the device never received fail a comparison instead of passing for 0.
        const char* fields[] = {"b0", "b1", "b2", "negA1", "negA2"};

        for (size_t i = 0; i < c.size(); ++i)
            c[i] = static_cast<float> (static_cast<double> (device.getValue (key, fields[i], -99.0)));

        return c;
    }

    /** Values of every kind, so that a copy or a file shows what it carries. */
    void setEveryValue()
    {
        // The false argument in these calls means that the value is stored and not merely sent.
        model.setLevel (-4.5, false);
        model.setCalibrationLevel (-1.25);
        model.setDelay (12.5, false);
        model.setVideoDelay (20, false);
        model.setOptionalGain (6.0f, false);
        model.setGroupSensitivity (-3.0f);
        model.setCalibrationGroupId (2);
        model.setCalibrationStatusFlag (3);
        model.setInputSelect (1, false, false, false, false);
        model.setAesChannels (2, 0, 0, 0, false, false);
        // Has to come before the notches and the room section below: a mode sets the notch gains
        // to 0 and room sections 12 to 17 to unity, which would wipe them out again.
        model.setBassExtensionMode (2, false);
        model.setBassExtensionCrossover (70, false);
        model.setCalibrationRatings (81.5f, 64.25f);
        model.setPhaseCalibratedWith ("1193046");
        model.setGroupOn (false);
        ModelTesting::setShelves (model, 2.0f);
        // Starts at 30 Hz and rises by 10 Hz for each notch, with gain -1 - i and Q 0.5 + 0.25 i.
        // Notch index 3 is therefore at 60 Hz, -4 dB and Q 1.25, figures that several tests rely
        // on.
        ModelTesting::setNotchRamp (model, WooferExtensionGen2::numNotches, 30.0f, 10.0f);

        // Entry 14 lies in the range 12 to 17, which holds free sections rather than notches. The
        // values are sums of powers of two, so they survive both float and text exactly.
        CoeffSection section;
        section.entry = 14;
        section.setCoefficients ({0.5f, -0.25f, 0.125f, 1.5f, -0.5625f});
        model.sendRoomSection (14, section);
    }
};

//==============================================================================
TEST_F (WooferExtensionGen2Test, StartsFullBandWithThePresetsOfMode1)
{
    // A separate object, since the fixture has already given its own model an address and a
    // serial.
    WooferExtensionGen2 fresh;
    EXPECT_EQ (fresh.getClassName(), "WooferExtensionGen2");
    int hz = 0, mode = 0;
    EXPECT_EQ (fresh.getCrossover (hz), 1);
    fresh.getBassExtension (mode, hz);
    // Mode -1 stands for none chosen yet, although the banks are already filled from the tables of
    // mode 1.
    EXPECT_EQ (std::make_pair (mode, hz), std::make_pair (-1, 1));
    float flatness = -1.0f, correlation = -1.0f;
    EXPECT_TRUE (fresh.getCalibrationRatings (flatness, correlation));
    EXPECT_EQ (std::make_pair (flatness, correlation), std::make_pair (0.0f, 0.0f));
    EXPECT_EQ (fresh.getPhaseCalibratedWith(), "0");
    EXPECT_EQ (fresh.getInputSelect(), 4);
    EXPECT_EQ (fresh.getDelayHeadroom(), 100);

    // The start values differ from the expected defaults, so the getter has to write each of them.
    // Index 11 is the last notch.
    float f = 0.0f, g = 1.0f, q = 0.0f;
    fresh.getNotch (11, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (100.0f, 0.0f, 1.0f));

    for (int i = 0; i < WooferExtensionGen2::numBankEntries; ++i)
    {
        // Compared by bits because the unity rows of the tables hold negative zeros, which have to
        // be kept for the text and the requests.
        EXPECT_EQ (bitsOf (fresh.getSet (Set::bw).sections[static_cast<size_t> (i)].getCoefficients()),
                   bitsOf (presetRow (Bank::BW, 1, i)))
            << i;
        EXPECT_EQ (bitsOf (fresh.getSet (Set::fw).sections[static_cast<size_t> (i)].getCoefficients()),
                   bitsOf (presetRow (Bank::FW, 1, i)))
            << i;
        EXPECT_EQ (fresh.getSet (Set::fw).sections[static_cast<size_t> (i)].entry, i);
    }

    const auto room = fresh.getSet (Set::room);

    for (int i = 0; i < WooferExtensionGen2::numRoomEntries; ++i)
    {
        // Each entry carries its own index, which the send methods check later, and neutral
        // defaults that make a section without data pass the signal through.
        const auto& s = room.sections[static_cast<size_t> (i)];
        EXPECT_EQ (std::make_tuple (s.entry, s.sampleRate, s.frequency, s.gain, s.q),
                   std::make_tuple (i, 48000, 100.0f, 0.0f, 1.0f));
        EXPECT_EQ (s.getCoefficients(), unity);
    }

    double seconds = 0.0;
    EXPECT_TRUE (fresh.getLatency (seconds));
    EXPECT_DOUBLE_EQ (seconds, 0.01521);
}

TEST_F (WooferExtensionGen2Test, TheCrossoverIsAlwaysFullBand)
{
    // The call succeeds, but 85 is neither stored nor sent: the model replaces it with 1.
    EXPECT_TRUE (model.setCrossover (85, false));
    int hz = 0;
    EXPECT_EQ (model.getCrossover (hz), 1);
    EXPECT_EQ (received(), (std::vector<Bytes>{crossoverRequest (1)}));
    EXPECT_EQ (static_cast<int> (device.getValue ("crossover", "hz")), 1);

    // Address 0 takes the model offline. The setter then reports false, and the crossover still
    // reads 1.
    model.setAddress (0);
    EXPECT_FALSE (model.setCrossover (60, true));
    EXPECT_EQ (model.getCrossover (hz), 1);
}

TEST_F (WooferExtensionGen2Test, TheDelayIsKeptWithin100MsAndSentWithTheVideoDelayEvenWhenFlat)
{
    // Columns are video delay, requested delay, flat, stored and sent. Storing limits the delay to
    // 0 to 100 ms, while the sum is formed from the requested value and limited afterwards: 80 +
    // 30 = 110 is sent as 100, and -5 + 10 is sent as 5 although 0 is stored. Not-a-number counts
    // as 0. Being flat does not suppress the delay.
    const ModelTesting::DelayCase cases[] = {{0, 150.0, false, 100.0, 100.0f},
                                             {80, 30.0, false, 30.0, 100.0f},
                                             {10, -5.0, false, 0.0, 5.0f},
                                             {10, 20.0, true, 20.0, 30.0f},
                                             {0, std::numeric_limits<double>::quiet_NaN(), false, 0.0, 0.0f}};

    for (const auto& c : cases)
    {
        WooferExtensionGen2 m;
        expectDelayStored (m, c.videoMs, c.flat, c.ms, c.stored);
        EXPECT_EQ (received(), (std::vector<Bytes>{delayRequest (c.sent)})) << c.ms;
        // The headroom ignores the video delay: with 80 ms of video and 30 ms stored it is still
        // 70.
        EXPECT_EQ (m.getDelayHeadroom(), static_cast<int> (100.0 - c.stored));
    }
}

TEST_F (WooferExtensionGen2Test, NotchesHaveNoLimitsAndAreFilters4To15)
{
    // The stored Q has its own column because it can differ from the one passed in.
    struct Case
    {
        int index;
        float frequency, gain, q;
        float storedQ;
    };
    // Only a Q of 0 or below is replaced, by 1. Gains of 12 and -30 dB and a Q of 50 pass
    // unchanged, unlike the gains of the shelves.
    const Case cases[] = {{2, 1000.0f, 12.0f, 50.0f, 50.0f},
                          {0, 40.0f, -30.0f, 0.0f, 1.0f},
                          {11, 250.0f, 3.0f, -2.0f, 1.0f},
                          {5, 90.0f, 0.0f, 4.0f, 4.0f}};

    for (const auto& c : cases)
    {
        clearLogs();
        // Copies, because the setter takes references and could write back a corrected value.
        float f = c.frequency, g = c.gain, q = c.q;
        EXPECT_TRUE (model.setNotch (c.index, f, g, q, false));
        EXPECT_EQ (std::make_pair (g, q), std::make_pair (c.gain, c.q)) << "the caller's values stay";

        float storedF = 0.0f, storedG = 0.0f, storedQ = 0.0f;
        model.getNotch (c.index, storedF, storedG, storedQ);
        EXPECT_EQ (std::make_tuple (storedF, storedG, storedQ), std::make_tuple (c.frequency, c.gain, c.storedQ));
        EXPECT_EQ (received(),
                   (std::vector<Bytes>{filterRequest (c.index + 4, Kind::notch, c.frequency, c.gain, c.storedQ)}))
            << c.index;
    }

    // The last case used index 5, which is filter 9, with a gain of 0.
    expectAllTaken();
    EXPECT_EQ (deviceCoefficients ("filter 9"), unity) << "a gain of 0 is the identity";

    clearLogs();
    // Valid notches are 0 to 11. Room entry 12 exists as a section but is no notch, so both setter
    // and getter refuse it. The sentinel 7 shows that the getter leaves its arguments alone.
    for (int index : {-1, 12, 16})
    {
        float f = 100.0f, g = -3.0f, q = 1.0f;
        EXPECT_FALSE (model.setNotch (index, f, g, q, false));
        float outF = 7.0f, outG = 7.0f, outQ = 7.0f;
        model.getNotch (index, outF, outG, outQ);
        EXPECT_EQ (std::make_tuple (outF, outG, outQ), std::make_tuple (7.0f, 7.0f, 7.0f));
    }
    EXPECT_TRUE (received().empty());
}

TEST_F (WooferExtensionGen2Test, ShelvesAreTheTwoWayMonitorsAndNeverAskForTheirRate)
{
    // A low shelf gain of 5 is cut to 3 and a high shelf gain of 2 to 0. Unlike the notch setter,
    // these write the limited value back to the caller.
    float f = 120.0f, g = 5.0f;
    EXPECT_TRUE (model.setLowShelf (0, f, g, false));
    EXPECT_FLOAT_EQ (g, 3.0f);
    f = 5000.0f, g = 2.0f;
    EXPECT_TRUE (model.setHighShelf (1, f, g, false));
    EXPECT_FLOAT_EQ (g, 0.0f);
    EXPECT_EQ (received(), (std::vector<Bytes>{filterRequest (0, Kind::lowShelf, 120.0f, 3.0f, 1.0f),
                                               filterRequest (3, Kind::highShelf, 5000.0f, 0.0f, 1.0f)}));

    // A rate of 0 is a section without a known rate. LP_Shelve:2 is index 1 and Notch:3 index 2,
    // which are then read to see whether a query goes out.
    ASSERT_TRUE (
        ModelTesting::readSection (model, "LP_Shelve:2\r\nFrequency:90\r\nGain:-1\r\nSR:0\r\n"
                                          "Notch:3\r\nFrequency:90\r\nGain:-1\r\nQ_Value:2\r\nSR:0\r\nData_End:\r\n"));
    clearLogs();
    float q = 0.0f;
    model.getLowShelf (1, f, g);
    EXPECT_EQ (std::make_pair (f, g), std::make_pair (90.0f, -1.0f));
    model.getNotch (2, f, g, q);
    EXPECT_TRUE (received().empty()) << "nothing is asked";
    EXPECT_EQ (model.getSet (Set::room).sections[2].sampleRate, 48000) << "the notch's rate is assumed online";
}

TEST_F (WooferExtensionGen2Test, InputSelectionFollowsItsTableWithModeAFirst)
{
    using Row = std::optional<Bytes>;
    // Columns: modeA, modeB with modeA clear, neither flag.
    const std::array<std::array<Row, 3>, 5> table{{
        {Bytes{0x03, 0x00, 0x00}, Bytes{0x04, 0x00, 0x00}, Bytes{0x00, 0x00, 0x00}},
        {Bytes{0x03, 0x02, 0x01}, Bytes{0x04, 0x02, 0x01}, Bytes{0x02, 0x00, 0x01}},
        {Bytes{0x03, 0x02, 0x02}, Bytes{0x04, 0x02, 0x02}, Bytes{0x02, 0x00, 0x02}},
        {Bytes{0x03, 0x02, 0x03}, Bytes{0x04, 0x02, 0x03}, Bytes{0x02, 0x00, 0x03}},
        {Bytes{0x03, 0x02, 0x00}, Bytes{0x04, 0x02, 0x00}, Bytes{0x01, 0x02, 0x00}},
    }};

    // Runs past both ends of the table on purpose: masks -1 and 5 to 7 are stored as given, but no
    // request goes out for them.
    for (int mask = -1; mask < 8; ++mask)
    {
        for (const auto& [modeA, modeB] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}})
        {
            clearLogs();
            model.setInputSelect (mask, modeA, modeB, true, false);
            EXPECT_EQ (model.getInputSelect(), mask);

            std::vector<Bytes> expected;

            if (mask >= 0 && mask <= 4)
            {
                // Mode A wins if both flags are set, so {true, true} uses the first column. Mask 1
                // with mode B alone takes 04 02 01, sent as 05 40 00 04 02 01. Each table entry is
                // filled, so the dereference always has a value.
                const auto& row = *table[static_cast<size_t> (mask)][modeA ? 0u : (modeB ? 1u : 2u)];
                expected.push_back ({addr, 0x40, 0x00, row[0], row[1], row[2]});
            }

            EXPECT_EQ (received(), expected) << "mask " << mask << " modeA " << modeA << " modeB " << modeB;
        }
    }

    expectAllTaken();
}

//==============================================================================
TEST_F (WooferExtensionGen2Test, AModeFillsBothSetsResetsTheRoomSectionsAndZeroesTheNotchGains)
{
    // Leaves notch gains and a non-neutral section 14 behind, so the first case has something to
    // reset.
    setEveryValue();

    struct Case
    {
        int mode;
        bool noStore;
        int tableMode; // the tables that apply (0: unity)
        int storedMode;
    };
    // Modes outside 0 to 4 use the tables of mode 1 but are stored as given. The third case sets
    // noStore and so expects the 0 stored by the second one: noStore holds back the mode number,
    // not the tables. The cases share one model, so their order matters.
    const Case cases[] = {{7, false, 1, 7},   {0, false, 0, 0}, {2, true, 2, 0},
                          {-1, false, 1, -1}, {4, false, 4, 4}, {5, false, 1, 5}};

    for (const auto& c : cases)
    {
        clearLogs();
        EXPECT_TRUE (model.setBassExtensionMode (c.mode, c.noStore));
        int mode = 99, hz = 0;
        model.getBassExtension (mode, hz);
        EXPECT_EQ (mode, c.storedMode) << c.mode;

        const auto requests = received();
        // Fixes the offsets used below: notches start at 0, room sections at 12, the bw bank at 18
        // and the fw bank at 38. A failure has to stop here, since the indexing below relies on
        // the size.
        ASSERT_EQ (requests.size(), 58u) << "12 notches, 6 room sections, 20 + 20 bank sections";
        expectAllTaken();

        for (int i = 0; i < WooferExtensionGen2::numNotches; ++i)
        {
            // Only the gain has to become 0. Frequency and Q are read back and put into the
            // expected request, so the notch keeps its place for a later gain.
            float f = 0.0f, g = 1.0f, q = 0.0f;
            model.getNotch (i, f, g, q);
            EXPECT_EQ (g, 0.0f);
            EXPECT_EQ (requests[static_cast<size_t> (i)], filterRequest (i + 4, Kind::notch, f, 0.0f, q));
        }

        for (int i = 12; i <= 17; ++i)
        {
            // Request index and entry number coincide here because the twelve notches come first.
            EXPECT_EQ (coefficientsOf (Set::room, i), unity);
            EXPECT_EQ (requests[static_cast<size_t> (i)], sectionRequest (subRoom, i, unity));
        }

        for (int i = 0; i < WooferExtensionGen2::numBankEntries; ++i)
        {
            const auto bw = presetRow (Bank::BW, c.tableMode, i);
            const auto fw = presetRow (Bank::FW, c.tableMode, i);
            // By bits, since a comparison by value would accept a lost negative zero.
            EXPECT_EQ (bitsOf (coefficientsOf (Set::bw, i)), bitsOf (bw)) << c.mode << " " << i;
            EXPECT_EQ (bitsOf (coefficientsOf (Set::fw, i)), bitsOf (fw)) << c.mode << " " << i;
            EXPECT_EQ (requests[static_cast<size_t> (18 + i)], sectionRequest (subBw, i, bw));
            EXPECT_EQ (requests[static_cast<size_t> (38 + i)], sectionRequest (subFw, i, fw));
            EXPECT_EQ (deviceCoefficients ("fw " + juce::String (i)), fw);
        }

        if (c.tableMode == 0)
        {
            // By value on purpose: the unity row holds negative zeros, which equal the zeros of
            // the constant only in this comparison.
            EXPECT_EQ (coefficientsOf (Set::bw, 9), unity);
        }
    }

    // The last case asked for mode 5, so the device ends with the tables of mode 1. Filter 18 is
    // entry 14, the section that held other values before the first case.
    EXPECT_EQ (deviceCoefficients ("bw 16"), presetRow (Bank::BW, 1, 16));
    EXPECT_EQ (deviceCoefficients ("filter 18"), unity);
}

TEST_F (WooferExtensionGen2Test, PresetsAreStoredOfflineToo)
{
    model.setAddress (0);
    float f = 60.0f, g = -8.0f, q = 3.0f;
    // The result says whether the device took the value. Offline it is false, yet the notch is
    // stored, as the read below shows.
    EXPECT_FALSE (model.setNotch (3, f, g, q, false));
    // Returns true even offline, because applying the presets to the model is the result that
    // counts. The notch gain of -8 becomes 0 while 60 Hz and Q 3 stay.
    EXPECT_TRUE (model.setBassExtensionMode (3, false));

    EXPECT_EQ (coefficientsOf (Set::bw, 14), presetRow (Bank::BW, 3, 14));
    model.getNotch (3, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (60.0f, 0.0f, 3.0f));
    EXPECT_TRUE (network->getReceivedFrames().empty());
    EXPECT_FALSE (model.setBassExtensionCrossover (80, false)) << "offline";
    int mode = 0, hz = 0;
    model.getBassExtension (mode, hz);
    // The crossover of 80 was stored although its setter returned false.
    EXPECT_EQ (std::make_pair (mode, hz), std::make_pair (3, 80));
}

TEST_F (WooferExtensionGen2Test, BankSectionsTravelWithoutTheClosingZeroAndOnlyWithinTheBank)
{
    CoeffSection section;
    section.entry = 3;
    section.setCoefficients ({1.25f, -0.5f, 0.25f, 0.75f, -0.125f});

    // The index argument decides the number in the request and the place in the set. The section
    // still says entry 3 when it is sent as 19 and 17, so its own number only has to be within
    // range.
    EXPECT_TRUE (model.sendBwSection (3, section));
    EXPECT_TRUE (model.sendFwSection (19, section));
    EXPECT_TRUE (model.sendRoomSection (17, section));

    const auto requests = received();
    ASSERT_EQ (requests.size(), 3u);
    // Four leading bytes plus five floats of four bytes each give 24. The closing zero of the main
    // bank makes it 25.
    EXPECT_EQ (requests[0].size(), 24u) << "address, opcode, sub, number, 20 coefficient bytes";
    EXPECT_EQ (requests[0], sectionRequest (subBw, 3, section.getCoefficients()));
    EXPECT_EQ (requests[1], sectionRequest (subFw, 19, section.getCoefficients()));
    EXPECT_EQ (requests[2].size(), 25u) << "the main bank's requests end in 0x00";
    EXPECT_EQ (requests[2], sectionRequest (subRoom, 17, section.getCoefficients()));
    expectAllTaken();
    EXPECT_EQ (deviceCoefficients ("bw 3"), section.getCoefficients());
    // Entry 17 shifted by 4 is filter 21.
    EXPECT_EQ (deviceCoefficients ("filter 21"), section.getCoefficients());

    clearLogs();
    // A copy taken before the refused calls, to show at the end that a refused section is not
    // stored either.
    const auto before = model.getSet (Set::bw).sections;
    auto outside = section;
    // Index and entry number are checked separately: index 2 is valid, but entry 20 is one past
    // the bank's last entry, 19.
    outside.entry = 20;
    EXPECT_FALSE (model.sendBwSection (2, outside)) << "its entry number is outside the bank";
    EXPECT_FALSE (model.sendFwSection (20, section));
    EXPECT_FALSE (model.sendBwSection (-1, section));
    EXPECT_FALSE (model.sendRoomSection (18, section)) << "no filter carries entry 18";
    EXPECT_FALSE (model.sendRoomSection (-1, section));
    EXPECT_TRUE (received().empty());
    EXPECT_EQ (model.getSet (Set::bw).sections[2].getCoefficients(), before[2].getCoefficients());
}

TEST_F (WooferExtensionGen2Test, NoisePlaysThePresetsOfMode1WithoutStoringAnything)
{
    // Different from the 6 dB played with the noise, so the stored and the temporary value can be
    // told apart.
    model.setOptionalGain (2.0f, false);
    model.setBassExtensionMode (3, false);
    // Replaces one section of the mode 3 presets with values found in no preset row tested here.
    // It stands for a calibration that the noise must not destroy.
    ASSERT_TRUE (importResult (R"({"filtergroups": [{"name": "bs_trim", "filters":
                                   {"ndx": 6, "coeffs": [0.5, 0.1, 0.2, 0.3, 0.4]}}]})"));
    ASSERT_EQ (coefficientsOf (Set::bw, 6), (Coefficients{0.5f, 0.1f, 0.2f, 0.3f, 0.4f}));
    float frequency = 250.0f, gain = -4.0f, q = 3.0f;
    // Set after the mode, which would otherwise reset the gain to 0.
    model.setNotch (1, frequency, gain, q, false);
    const auto calibrated = model.getSet (Set::bw);
    clearLogs();

    // The noise sends the same sequence as choosing mode 1 but leaves the model untouched, so the
    // stored state is still there to be sent back afterwards.
    EXPECT_TRUE (model.setTestSignal (true, false, 0, false, false, false, true, false, false, 0, 0));

    int mode = 0, hz = 0;
    model.getBassExtension (mode, hz);
    EXPECT_EQ (mode, 3) << "the stored mode stays";
    EXPECT_EQ (coefficientsOf (Set::bw, 6), (Coefficients{0.5f, 0.1f, 0.2f, 0.3f, 0.4f}))
        << "the calibrated set stays in the model";
    float storedFrequency = 0.0f, storedGain = 0.0f, storedQ = 0.0f;
    model.getNotch (1, storedFrequency, storedGain, storedQ);
    EXPECT_FLOAT_EQ (storedGain, -4.0f) << "the notch gain stays";
    float optionalGain = 0.0f;
    model.getOptionalGain (optionalGain);
    EXPECT_FLOAT_EQ (optionalGain, 2.0f);

    auto requests = received();
    // The 58 requests of a mode change, then the optional gain at 58 and the signal state at 59.
    // The state comes last, so the noise starts with the neutral filters already in place.
    ASSERT_EQ (requests.size(), 60u);
    EXPECT_EQ (requests[1], filterRequest (5, Kind::notch, 250.0f, 0.0f, 3.0f)) << "the notch plays at 0 dB";
    EXPECT_EQ (requests[18 + 6], sectionRequest (subBw, 6, presetRow (Bank::BW, 1, 6))) << "the device plays mode 1";
    EXPECT_EQ (requests[58], optionalGainRequest (6.0f));
    EXPECT_EQ (requests[59], built (
                                 [] (KNetTransaction& t)
                                 {
                                     KNetRequests::setSignalStateGen2 (t, addr, true, false, 0, false, false, false,
                                                                       true, false, false, 0, false, 0, 0);
                                 }));
    expectAllTaken();

    // Switching the noise off gives the device the stored sets, notches and optional gain back.
    clearLogs();
    // Mirrors the start: the same 60 requests, now filled from the stored values. The model has to
    // remember that noise was on to know that they are due.
    EXPECT_TRUE (model.setTestSignal (false, false, 0, true, false, false, false, false, false, 0, 1000));
    requests = received();
    ASSERT_EQ (requests.size(), 60u);
    EXPECT_EQ (requests[1], filterRequest (5, Kind::notch, 250.0f, -4.0f, 3.0f));
    EXPECT_EQ (requests[18 + 6], sectionRequest (subBw, 6, calibrated.sections[6].getCoefficients()));
    EXPECT_EQ (requests[58], optionalGainRequest (2.0f));
    EXPECT_EQ (model.getSet (Set::bw).sections[6].getCoefficients(), calibrated.sections[6].getCoefficients());

    clearLogs();
    // Now the noise is already off, so only the signal state is sent.
    EXPECT_TRUE (model.setTestSignal (false, false, 0, true, false, false, false, false, false, 0, 1000));
    EXPECT_EQ (received().size(), 1u) << "only the end of the noise brings the stored sets back";
    EXPECT_FALSE (model.setReferenceNoise (true));
    // Still the single request from before, so the refused reference noise added nothing.
    EXPECT_EQ (received().size(), 1u);

    model.setAddress (0);
    EXPECT_FALSE (model.setTestSignal (true, false, 0, false, false, false, false, false, false, 0, 0));
}

TEST_F (WooferExtensionGen2Test, TheStoredModeRoadStillAppliesThePresetsIntoTheModel)
{
    // The woofer-system measurement sets the group's mode through setBassExtensionMode, which keeps
    // storing the presets (its result is imported over them afterwards).
    ASSERT_TRUE (importResult (R"({"filtergroups": [{"name": "bs_trim", "filters":
                                   {"ndx": 6, "coeffs": [0.5, 0.1, 0.2, 0.3, 0.4]}}]})"));
    // Asks for noStore and yet overwrites the imported section: this argument concerns the mode
    // number only. An import therefore has to follow the mode, not precede it.
    model.setBassExtensionMode (2, true);
    EXPECT_EQ (coefficientsOf (Set::bw, 6), presetRow (Bank::BW, 2, 6));
}

//==============================================================================
TEST_F (WooferExtensionGen2Test, SendAllSettingsSends68RequestsLevelLast)
{
    setEveryValue();
    // Puts the model into the flat state so that the call below has to leave it again.
    model.setFlat (true);
    clearLogs();

    EXPECT_TRUE (model.sendAllSettings());
    EXPECT_FALSE (model.isFlat());

    // The delay is the sum 12.5 + 20. The crossover is 1 whatever was set, as for each request of
    // this kind.
    std::vector<Bytes> expected{
        {addr, 0x17, 0x01}, delayRequest (32.5f), optionalGainRequest (6.0f), crossoverRequest (1)};
    expected.push_back (filterRequest (0, Kind::lowShelf, 80.0f, 2.0f, 1.0f));
    expected.push_back (filterRequest (1, Kind::lowShelf, 100.0f, 0.0f, 1.0f));
    expected.push_back (filterRequest (2, Kind::highShelf, 6000.0f, 0.0f, 1.0f));
    expected.push_back (filterRequest (3, Kind::highShelf, 7000.0f, -1.5f, 1.0f));

    // For i = 3 this gives filter 7 at 60 Hz with -4 dB and Q 1.25.
    for (int i = 0; i < 12; ++i)
        expected.push_back (filterRequest (4 + i, Kind::notch, 30.0f + 10.0f * i, -1.0f - i, 0.5f + 0.25f * i));

    for (int i = 12; i <= 17; ++i)
        expected.push_back (sectionRequest (subRoom, i, coefficientsOf (Set::room, i)));

    for (int i = 0; i < 20; ++i)
        expected.push_back (sectionRequest (subBw, i, presetRow (Bank::BW, 2, i)));

    for (int i = 0; i < 20; ++i)
        expected.push_back (sectionRequest (subFw, i, presetRow (Bank::FW, 2, i)));

    expected.push_back ({addr, 0x3D, 0x00, 0x00});
    // The level -4.5 plus the group sensitivity -3. It goes last, after the filters are in place.
    expected.push_back (levelRequest (-7.5f));

    const auto requests = received();
    // 4 leading requests, 4 shelves, 12 notches, 6 room sections, 20 + 20 bank sections, then 2
    // more. Both sizes are asserted because the loop indexes both lists.
    ASSERT_EQ (requests.size(), 68u);
    ASSERT_EQ (expected.size(), 68u);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (requests[i], expected[i]) << "request " << i;

    // The loop took its expected room values from the model itself. This literal ties entry 14 (4
    // + 4 + 12 + 2 = 22) to what was actually set.
    EXPECT_EQ (requests[22], sectionRequest (subRoom, 14, {0.5f, -0.25f, 0.125f, 1.5f, -0.5625f}));
    expectAllTaken();
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{40}));
    EXPECT_EQ (device.getRefreshCount(), 0) << "no refresh broadcast";
    EXPECT_EQ (device.getRequestNames()[1], "setDelaySamples");
    EXPECT_NEAR (static_cast<double> (device.getValue ("level", "levelDb")), -7.5, 1e-3);
}

TEST_F (WooferExtensionGen2Test, AnOfflineModelSendsNothingAtAll)
{
    // Done while still online, so the model has full content it could send once the address is
    // taken away.
    setEveryValue();
    model.setAddress (0);
    clearLogs();

    EXPECT_FALSE (model.sendAllSettings());
    EXPECT_FALSE (model.prepareForMeasurement (-20.0f, 0, true, true));
    EXPECT_FALSE (model.prepareWooferSystemMeasurement (-20.0f, 0, true, true, false, false, false));
    EXPECT_FALSE (model.isFlat()) << "nothing happens before the online check";
    EXPECT_FALSE (model.storeSettings());
    EXPECT_TRUE (network->getReceivedFrames().empty());
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{40}))
        << "sendAllSettings pauses after its delay in any case; the preparations stop before their pause";
}

TEST_F (WooferExtensionGen2Test, FlatSendsTheShelvesAndFirstNotchesNeutralWithoutStoring)
{
    setEveryValue();

    // Both directions send neutral filters. Leaving the flat state does not bring the stored gains
    // back to the device by itself.
    for (bool shouldBeFlat : {false, true})
    {
        clearLogs();
        model.setFlat (shouldBeFlat);
        EXPECT_EQ (model.isFlat(), shouldBeFlat);

        // The stored 12.5 ms are left out and the 20 ms of video remain.
        std::vector<Bytes> expected{delayRequest (20.0f)}; // the video delay alone

        // Sent only on entering the flat state, at 0 dB each, in place of the stored -4.5 and 6.
        if (shouldBeFlat)
        {
            expected.push_back (levelRequest (0.0f));
            expected.push_back (optionalGainRequest (0.0f));
        }

        // The second high shelf, filter 3, is not part of this set, and of the twelve notches only
        // the first four are.
        expected.push_back (filterRequest (0, Kind::lowShelf, 80.0f, 0.0f, 1.0f));
        expected.push_back (filterRequest (1, Kind::lowShelf, 100.0f, 0.0f, 1.0f));
        expected.push_back (filterRequest (2, Kind::highShelf, 6000.0f, 0.0f, 1.0f));

        for (int i = 0; i < 4; ++i)
            expected.push_back (filterRequest (4 + i, Kind::notch, 30.0f + 10.0f * i, 0.0f, 0.5f + 0.25f * i));

        EXPECT_EQ (received(), expected) << shouldBeFlat;
        expectAllTaken();
    }

    // The neutral gains were sent without being stored, so sendAllSettings can still restore the
    // calibration.
    float f = 0.0f, g = 0.0f;
    model.getLowShelf (0, f, g);
    EXPECT_FLOAT_EQ (g, 2.0f) << "nothing stored";
    EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);
    EXPECT_DOUBLE_EQ (model.getDelay(), 12.5);
}

TEST_F (WooferExtensionGen2Test, PreparingAMeasurementSendsFullBandAndTheMeasurementState)
{
    // A stored value other than 1, so that the full-band request below can be told apart from it.
    model.setBassExtensionCrossover (70, false);
    clearLogs();

    // The third argument leaves the model as it is rather than flat, which keeps the sequence down
    // to four requests.
    EXPECT_TRUE (model.prepareForMeasurement (-20.0f, 0, false, true));

    const auto requests = received();
    ASSERT_EQ (requests.size(), 4u);
    EXPECT_EQ (requests[0], crossoverRequest (1));
    EXPECT_EQ (requests[1], bassExtensionXoRequest (1));
    EXPECT_EQ (requests[2][1], 0x1F) << "the master level broadcast";
    EXPECT_EQ (requests[3], measurementRequest (false, false, false));
    expectAllTaken();
    EXPECT_EQ (device.getSignalMode(), 5);
    EXPECT_FLOAT_EQ (engine.getMasterLevel(), -20.0f);
    int mode = 0, hz = 0;
    model.getBassExtension (mode, hz);
    EXPECT_EQ (hz, 70) << "nothing stored";
}

TEST_F (WooferExtensionGen2Test, AWooferSystemMeasurementZeroesTheFlatFiltersInTheModelToo)
{
    setEveryValue();
    clearLogs();

    EXPECT_TRUE (model.prepareWooferSystemMeasurement (-15.0f, 0, true, true, true, false, true));
    EXPECT_TRUE (model.isFlat());

    const auto requests = received();
    // setFlat: delay, level, optional gain, 7 filters; level, delay; 7 filters; crossover, bass
    // extension; optional gain; master level; measurement state.
    ASSERT_EQ (requests.size(), 24u);
    // The first ten requests come from setFlat. Then the preparation sends the stored level of
    // -4.5, where sendAllSettings would add -3 for the group.
    EXPECT_EQ (requests[10], levelRequest (-4.5f)) << "flat: without the group sensitivity";
    // The full stored sum again, although setFlat had just sent 20 ms alone.
    EXPECT_EQ (requests[11], delayRequest (32.5f));
    EXPECT_EQ (requests[12], filterRequest (0, Kind::lowShelf, 80.0f, 0.0f, 1.0f));
    // The last of the second group of seven filters: the fourth notch, at 30 + 3 x 10 = 60 Hz with
    // Q 0.5 + 3 x 0.25 = 1.25.
    EXPECT_EQ (requests[18], filterRequest (7, Kind::notch, 60.0f, 0.0f, 1.25f));
    EXPECT_EQ (requests[19], crossoverRequest (1));
    EXPECT_EQ (requests[20], bassExtensionXoRequest (1));
    EXPECT_EQ (requests[21], optionalGainRequest (6.0f));
    EXPECT_EQ (requests[22][1], 0x1F);
    EXPECT_EQ (requests[23], measurementRequest (true, false, true));
    expectAllTaken();
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{200}));

    // Here the gains are zeroed in the model as well, unlike setFlat. A caller that needs them
    // later has to back them up first.
    float f = 0.0f, g = 1.0f;
    model.getLowShelf (0, f, g);
    EXPECT_FLOAT_EQ (g, 0.0f);
    model.getHighShelf (1, f, g);
    EXPECT_FLOAT_EQ (g, -1.5f) << "high shelf 2 is not part of it";
    float optionalGain = 0.0f;
    model.getOptionalGain (optionalGain);
    EXPECT_FLOAT_EQ (optionalGain, 6.0f) << "the stored optional gain of setEveryValue";
    EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);

    // Without the flat and full-band parts only these three remain, and the model is not asked to
    // pause for them.
    clearLogs();
    EXPECT_TRUE (model.prepareWooferSystemMeasurement (-15.0f, 0, false, false, false, true, false));
    EXPECT_EQ (received().size(), 3u) << "optional gain, master level, measurement state";
    EXPECT_EQ (received().back(), measurementRequest (false, true, false));
}

TEST_F (WooferExtensionGen2Test, TheStoredSwitchIsBit4OfStatusByte3)
{
    struct Case
    {
        uint8_t byte0, byte3;
        bool on;
    };

    // The mask 0x04 of byte 3 decides: 0x04 has only that bit and reads as on, 0xFB has all the
    // others and reads as off. Byte 0 is varied to show that it has no influence.
    for (const auto& c : {Case{0x80, 0x01, false}, Case{0x00, 0x04, true}, Case{0xFF, 0xFB, false}})
    {
        device.getStatus().setStatusByte (0, c.byte0);
        device.getStatus().setStatusByte (3, c.byte3);
        EXPECT_EQ (model.isStoredSwitchOn(), c.on) << int (c.byte0) << " " << int (c.byte3);
    }

    model.setAddress (0);
    EXPECT_FALSE (model.isStoredSwitchOn());
}

TEST_F (WooferExtensionGen2Test, TheStartUpLevelIsStoredByTheDeviceOnlyWhenItTookIt)
{
    EXPECT_TRUE (model.setStartupLevel (-6.0));
    // The level goes first and the request to store it second. Both are expected as literal bytes
    // rather than through the builders.
    EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x10, 0x01, 0x05, 0x40, 0x26, 0xE6}, {addr, 0x15, 0x33, 0x00}}));

    clearLogs();
    // Without an acknowledgement the store request is held back, so the device does not make an
    // old level permanent.
    device.failRequests ("setStartupLevel", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model.setStartupLevel (-6.0));
    EXPECT_EQ (received().size(), 1u);
}

//==============================================================================
TEST_F (WooferExtensionGen2Test, ASectionWithoutSerialHoldsOnlyItsFrame)
{
    // Serial 0 suppresses everything except the frame, whatever the model holds. Tests that
    // compare written sections therefore need a serial first.
    setEveryValue();
    model.setSerialNumber (0);
    EXPECT_EQ (writtenSection (model),
               "Class:WooferExtensionGen2\r\n----------------------------------------------\r\nSerial:0\r\n"
               "Data_End:\r\n \r\n");
}

TEST_F (WooferExtensionGen2Test, TheSetupSectionListsItsKeysAndCoefficientsInOrder)
{
    setEveryValue();
    const auto text = writtenSection (model);

    const auto lines = ModelTesting::sectionLines (text);
    // 20 lines of keys, 16 shelf lines, 60 notch lines, (6 + 20 + 20) x 2 coefficient lines,
    // "Data_End:", the blank line, and the nothing after the last CR LF.
    ASSERT_EQ (lines.size(), 20 + 16 + 60 + 92 + 3);
    // Compared as one string up to the first shelf, so order and completeness are checked
    // together. Only a first AES channel line appears, and the crossover is written as 1.
    EXPECT_EQ (lines.joinIntoString ("|").upToFirstOccurrenceOf ("|LP_Shelve", false, false),
               "Class:WooferExtensionGen2|----------------------------------------------|Serial:10485765|"
               "Group_ON:0|Level_Sensitivity:-4.5|Calibration_Level:-1.25|Optional_Gain:6|"
               "Time-of-flight_Compensation:12.5|Video_Delay:20|Group_Sensitivity:-3|CalibrationGroupID:2|"
               "CalibrationStatusFlag:3|Input:1|CrossoverFrequency(Hz):1|BassExtensionXO(Hz):70|"
               "BassExtensionMode:2|RateFlatness:81.5|RateCorrelated:64.25|PhaseCalibratedWith:1193046|"
               "Input1_AES_EBUChannel:2");
    // Shelves take 4 lines each from 20, notches 5 each from 36, coefficient sections 2 each from
    // 96. Notch 12 is thus at 36 + 11 x 5 = 91 and FW_FILT:20 at 148 + 19 x 2 = 186.
    EXPECT_EQ (lines[20], "LP_Shelve:1");
    EXPECT_EQ (lines[28], "HP_Shelve:1");
    EXPECT_EQ (lines[36], "Notch:1");
    EXPECT_EQ (lines[37], "Frequency:30");
    EXPECT_EQ (lines[39], "Q_Value:0.5");
    EXPECT_EQ (lines[40], "SR:48000");
    EXPECT_EQ (lines[91], "Notch:12");
    EXPECT_EQ (lines[96], "ROOM_FILT:13");
    EXPECT_EQ (lines[97], "COEFF:1.000000000000000; 0.000000000000000; 0.000000000000000; 0.000000000000000; "
                          "0.000000000000000");
    // Numbers in the text are one higher than the entries: this is entry 14, at 96 + 2 x 2.
    EXPECT_EQ (lines[100], "ROOM_FILT:15");
    EXPECT_EQ (lines[101], "COEFF:0.500000000000000; -0.250000000000000; 0.125000000000000; 1.500000000000000; "
                           "-0.562500000000000");
    EXPECT_EQ (lines[106], "ROOM_FILT:18");
    EXPECT_EQ (lines[108], "BW_FILT:1");
    EXPECT_EQ (lines[109], "COEFF:1.000000000000000; 0.000000000000000; 0.000000000000000; -0.000000000000000; "
                           "-0.000000000000000")
        << "the unity rows of the tables hold negative zeros";
    EXPECT_EQ (lines[148], "FW_FILT:1");
    EXPECT_EQ (lines[186], "FW_FILT:20");
    EXPECT_EQ (lines[188], "Data_End:");
    EXPECT_EQ (lines[189], " ");
    // The two delays of a bank are understood when read but are not written.
    EXPECT_FALSE (juce::String (text).contains ("DELAY"));
}

TEST_F (WooferExtensionGen2Test, TheSetupSectionReadsBackBitForBit)
{
    setEveryValue();
    // Because of noStore the mode number stays 2 while the tables are those of mode 0. The call
    // also sets the notch gains to 0, hence the 0 expected for notch 12 at the end.
    model.setBassExtensionMode (0, true); // unity rows with negative zeros
    CoeffSection odd;
    odd.entry = 7;
    // Small, large and negative-zero values together, to strain the 15 decimals of the text. Entry
    // 7 differs from its table row afterwards.
    odd.setCoefficients ({0.0001115735f, -1.9997337348f, 123456.789f, -0.0f, 3.0e-5f});
    model.sendFwSection (7, odd);
    const auto text = writtenSection (model);

    WooferExtensionGen2 copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, text));
    EXPECT_EQ (writtenSection (copy), text);

    // Equal text alone would not prove equal floats, so the bits are compared as well, over the
    // sets' 22 entries.
    for (auto set : {Set::room, Set::bw, Set::fw})
        for (int i = 0; i < 22; ++i)
            EXPECT_EQ (bitsOf (copy.getSet (set).sections[static_cast<size_t> (i)].getCoefficients()),
                       bitsOf (coefficientsOf (set, i)))
                << static_cast<int> (set) << " " << i;

    // If reading mode 2 applied its presets, the unity rows and entry 7 would be overwritten.
    int mode = 0, hz = 0;
    copy.getBassExtension (mode, hz);
    EXPECT_EQ (std::make_pair (mode, hz), std::make_pair (2, 70)) << "a mode read applies no presets";
    EXPECT_EQ (copy.getPhaseCalibratedWith(), "1193046");
    float flatness = 0.0f, correlation = 0.0f;
    copy.getCalibrationRatings (flatness, correlation);
    EXPECT_EQ (std::make_pair (flatness, correlation), std::make_pair (81.5f, 64.25f));
    EXPECT_FALSE (copy.isGroupOn());
    float f = 0.0f, g = 0.0f, q = 0.0f;
    copy.getNotch (11, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (140.0f, 0.0f, 3.25f));
}

TEST_F (WooferExtensionGen2Test, CoefficientLinesThatAreNotFiveNumbersInRangeAreIgnoredOneByOne)
{
    // Powers of two, exact in float, so the result can be compared without a tolerance.
    const std::string c5 = "COEFF:0.5; 0.25; 0.125; 0.0625; 0.03125\r\n";

    struct Case
    {
        const char* label;
        std::string lines;
        bool changes;
    };
    // A pair of lines is taken or dropped as a whole. Sections are numbered from 1: 0 and -1 are
    // below the range, and ROOM 20 and BW 22 are each one past the highest accepted number, as the
    // 19 and 21 below show.
    const Case cases[] = {
        {"four parts", "BW_FILT:3\r\nCOEFF:0.5; 0.25; 0.125; 0.0625\r\n", false},
        {"six parts", "BW_FILT:3\r\nCOEFF:0.5; 0.25; 0.125; 0.0625; 0.1; 0.2\r\n", false},
        {"a trailing separator", "BW_FILT:3\r\nCOEFF:0.5; 0.25; 0.125; 0.0625; 0.1;\r\n", false},
        {"a word", "FW_FILT:3\r\nCOEFF:0.5; 0.25; abc; 0.0625; 0.1\r\n", false},
        {"an empty part", "FW_FILT:3\r\nCOEFF:0.5; 0.25; ; 0.0625; 0.1\r\n", false},
        {"nan", "FW_FILT:3\r\nCOEFF:nan; 0.25; 0.1; 0.0625; 0.1\r\n", false},
        {"BW 22", "BW_FILT:22\r\n" + c5, false},
        {"BW 0", "BW_FILT:0\r\n" + c5, false},
        {"ROOM 20", "ROOM_FILT:20\r\n" + c5, false},
        {"ROOM -1", "ROOM_FILT:-1\r\n" + c5, false},
        {"another key", "FW_FILT:3\r\nCOEFS:0.5; 0.25; 0.125; 0.0625; 0.03125\r\n", false},
        {"a lone line", c5, false},
        {"BW 3", "BW_FILT:3\r\n" + c5, true},
        {"comma points", "FW_FILT:3\r\nCOEFF:0,5; 0,25; 0,125; 0,0625; 0,03125\r\n", true},
    };

    for (const auto& c : cases)
    {
        WooferExtensionGen2 m;
        // Needed for the comparison: without a serial the written section holds only its frame and
        // would not show a changed coefficient.
        m.setSerialNumber (uniqueIdFor (addr));
        const auto untouched = writtenSection (m);
        // True for each case: a malformed coefficient line is passed over and does not make the
        // section fail.
        EXPECT_TRUE (ModelTesting::readSection (m, c.lines + "Data_End:\r\n")) << c.label;
        EXPECT_EQ (writtenSection (m) != untouched, c.changes) << c.label;

        if (c.changes)
        {
            // Number 3 in the text is index 2. Both accepted cases lead to the same values, since
            // a comma is read as a decimal point.
            const auto set = juce::String (c.lines).startsWith ("BW") ? m.getSet (Set::bw) : m.getSet (Set::fw);
            EXPECT_EQ (set.sections[2].getCoefficients(), (Coefficients{0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f}));
        }
    }

    // Entries that no request carries, still within what the section accepts.
    WooferExtensionGen2 m;
    EXPECT_TRUE (
        ModelTesting::readSection (m, "ROOM_FILT:19\r\n" + c5 + "BW_FILT:21\r\n" + c5 + "ROOM_FILT:1\r\n" + c5 +
                                          "BW_FILT_DELAY_A:1,5\r\nFW_FILT_DELAY_B:-2\r\nCrossover_Frequency:80\r\n"
                                          "Data_End:\r\n"));
    EXPECT_EQ (m.getSet (Set::room).sections[18].getCoefficients()[0], 0.5f);
    // The entry number stays its own index after reading, so the send methods' range check still
    // works on it.
    EXPECT_EQ (m.getSet (Set::room).sections[18].entry, 18);
    EXPECT_EQ (m.getSet (Set::bw).sections[20].getCoefficients()[4], 0.03125f);
    EXPECT_EQ (m.getSet (Set::room).sections[0].getCoefficients()[1], 0.25f) << "ROOM_FILT 1 is the first notch's";
    EXPECT_FLOAT_EQ (m.getSet (Set::bw).delayA, 1.5f);
    EXPECT_FLOAT_EQ (m.getSet (Set::fw).delayB, -2.0f);
    int hz = 0;
    // The setter always stores 1, but reading takes the value from the text as it stands.
    // sendAllSettings is still expected to send its own full-band request.
    EXPECT_EQ (m.getCrossover (hz), 80) << "read like CrossoverFrequency(Hz)";

    // A number line cut short by the end of the section stores nothing and ends it.
    WooferExtensionGen2 cut;
    // The line after BW_FILT:3 belongs to it, and here that line is the end marker. It still ends
    // the section with success, so BW_FILT:4 behind it is not applied.
    EXPECT_TRUE (ModelTesting::readSection (cut, "BW_FILT:3\r\nData_End:\r\nBW_FILT:4\r\n" + c5));
    EXPECT_EQ (cut.getSet (Set::bw).sections[2].getCoefficients(), presetRow (Bank::BW, 1, 2));
    EXPECT_EQ (cut.getSet (Set::bw).sections[3].getCoefficients(), presetRow (Bank::BW, 1, 3));
}

TEST_F (WooferExtensionGen2Test, NotchLinesAreReadByPositionWithTheCommaRule)
{
    // The four lines after Notch are taken by position: the short keys F, G, Q and S work as well
    // as the full names. The rate is read as a whole number, so 44100,9 gives 44100. Numbers 13
    // and 0 lie outside 1 to 12.
    ASSERT_TRUE (ModelTesting::readSection (model,
                                            "Notch:12\r\nF:45,5\r\nG:-3\r\nQ:2,5\r\nS:44100,9\r\n"
                                            "Notch:13\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\n"
                                            "Notch:0\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\nData_End:\r\n"));
    const auto& notch = model.getSet (Set::room).sections[11];
    EXPECT_EQ (std::make_tuple (notch.frequency, notch.gain, notch.q, notch.sampleRate),
               std::make_tuple (45.5f, -3.0f, 2.5f, 44100));

    // The skipped notches carried a gain of -9, which must not turn up in another entry.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (model.getSet (Set::room).sections[static_cast<size_t> (i)].gain, 0.0f) << i;
}

//==============================================================================
TEST_F (WooferExtensionGen2Test, ARoomFit2ResultFillsTheSetsCrossoverAndRatings)
{
    // ROOM_TRIM and lowallpass_trim go to the room set with ndx less 4: 4 becomes entry 0, 16
    // entry 12 and 25 entry 21, while 3 would be negative and is skipped. The names bs_trim and
    // md_trim fill bw and fw with ndx unchanged. "filters" may be an array or a single object.
    const std::string json = R"({"targetuid": "0x10A005", "cal_mode": 2, "XO_to_main": 62.7, "RateFlatness": 81.5,
        "filtergroups": [
          {"name": "ROOM_TRIM", "filters": [
             {"fx": 45.5, "db": -6.5, "q": 4.5, "ndx": 4, "coeffs": [0.9, -1.8, 0.9, 1.7, -0.8]},
             {"fx": 99, "db": -9, "q": 9, "ndx": 3, "coeffs": [1, 2, 3, 4, 5]},
             {"fx": 0, "db": 0, "q": 0, "ndx": 16, "coeffs": [0.5, 0.25, 0.125, 0.0625, 0.03125]}]},
          {"name": "bs_trim", "filters": [
             {"ndx": 20, "coeffs": [1, 2, 3, 4, 5]},
             {"ndx": 0, "coeffs": [0.25, 0.5, 0.25, 0.5, -0.25]},
             {"ndx": 1, "coeffs": [0.25, 0.5, 0.25, 0.5]}]},
          {"name": "lowallpass_trim", "filters": {"ndx": 25, "coeffs": [0.75, 0, 0, 0, 0]}},
          {"name": "md_trim", "filters": {"ndx": 19, "coeffs": [2, 0, 0, 0, 0]}},
          {"name": "unknown", "filters": {"ndx": 5, "coeffs": [3, 0, 0, 0, 0]}}]})";

    EXPECT_TRUE (importResult (json));
    EXPECT_TRUE (received().empty()) << "an import sends nothing";

    int mode = 0, hz = 0;
    model.getBassExtension (mode, hz);
    // The fraction is cut off, not rounded: 62.7 becomes 62.
    EXPECT_EQ (hz, 62);
    EXPECT_EQ (mode, -1) << "the mode is the group's, not the file's";
    float flatness = 0.0f, correlation = -1.0f;
    model.getCalibrationRatings (flatness, correlation);
    // RateCorrelated is absent from the file and is therefore set to 0.
    EXPECT_EQ (std::make_pair (flatness, correlation), std::make_pair (81.5f, 0.0f));

    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getNotch (0, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (45.5f, -6.5f, 4.5f));
    EXPECT_EQ (coefficientsOf (Set::room, 12), (Coefficients{0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f}));
    EXPECT_EQ (coefficientsOf (Set::room, 21)[0], 0.75f);
    EXPECT_EQ (model.getSet (Set::room).sections[21].entry, 21);
    EXPECT_EQ (coefficientsOf (Set::bw, 0), (Coefficients{0.25f, 0.5f, 0.25f, 0.5f, -0.25f}));
    EXPECT_EQ (coefficientsOf (Set::bw, 1), presetRow (Bank::BW, 1, 1)) << "four coefficients change nothing";
    EXPECT_EQ (coefficientsOf (Set::bw, 19), presetRow (Bank::BW, 1, 19)) << "ndx 20 is skipped";
    EXPECT_EQ (coefficientsOf (Set::fw, 19)[0], 2.0f);
    EXPECT_EQ (coefficientsOf (Set::fw, 5), presetRow (Bank::FW, 1, 5));

    // What the device then gets: the notch from its parameters, the sections from the file.
    model.sendAllSettings();
    const auto requests = received();
    ASSERT_EQ (requests.size(), 68u);
    // Index 8 is the first notch, after four leading requests and four shelves. It is built from
    // frequency, gain and Q, not from the file's coefficients.
    EXPECT_EQ (requests[8], filterRequest (4, Kind::notch, 45.5f, -6.5f, 4.5f));
    EXPECT_EQ (requests[20], sectionRequest (subRoom, 12, {0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f}));
    // The room sections occupy 20 to 25, so bw entry 0 follows at 26.
    EXPECT_EQ (requests[26], sectionRequest (subBw, 0, {0.25f, 0.5f, 0.25f, 0.5f, -0.25f}));
    EXPECT_EQ (deviceCoefficients ("fw 19")[0], 2.0f);
    EXPECT_EQ (static_cast<int> (device.getValue ("bassExtensionXo", "hz", 0)), 1)
        << "the bass-extension crossover is never sent as such";
}

TEST_F (WooferExtensionGen2Test, AResultThatIsNotJsonChangesNothing)
{
    setEveryValue();
    const auto before = writtenSection (model);

    // The third text contains a zero byte, so its length is given explicitly; otherwise the string
    // would end there.
    for (const std::string& bad : {std::string(), std::string ("{\"XO_to_main\": 62"), std::string ("\x01\xFF\x00 ", 4),
                                   std::string ("XO_to_main: 62")})
    {
        EXPECT_FALSE (importResult (bad));
        // Comparing the whole written section shows that a failed import leaves no partial change
        // behind.
        EXPECT_EQ (writtenSection (model), before);
    }

    // JSON of another shape is read: the missing members are 0.
    EXPECT_TRUE (importResult ("[1, 2, 3]"));
    int mode = 0, hz = 1;
    model.getBassExtension (mode, hz);
    // The stored 70 was replaced by 0, so a readable document without the members does overwrite
    // values.
    EXPECT_EQ (hz, 0);
    // The number is far beyond an int and is limited to the largest one. The group is a single
    // object without "filters", so the bank keeps the presets of mode 2.
    EXPECT_TRUE (importResult (R"({"XO_to_main": 1e300, "filtergroups": {"name": "bs_trim"}})"));
    model.getBassExtension (mode, hz);
    EXPECT_EQ (hz, std::numeric_limits<int>::max());
    EXPECT_EQ (coefficientsOf (Set::bw, 0), presetRow (Bank::BW, 2, 0));
}

//==============================================================================
TEST_F (WooferExtensionGen2Test, CopiesTakeTheSetsOnlyWithCalibration)
{
    setEveryValue();
    model.setCrossover (85, false);
    clearLogs();

    for (const bool withCalibration : {true, false})
    {
        // The copy has address 0 and so cannot send. The bass-extension crossover and the phase
        // identifier are taken in both cases; mode, ratings, filters and sets depend on the flag.
        WooferExtensionGen2 copy (model, withCalibration);
        EXPECT_EQ (copy.getClassName(), "WooferExtensionGen2");
        EXPECT_EQ (copy.getAddress(), 0);
        EXPECT_EQ (copy.getInputSelect(), 1);
        EXPECT_EQ (copy.getPhaseCalibratedWith(), "1193046");
        // Starts at 1 so that the 0 has to come from the getter. The source model holds 6.
        float optionalGain = 1.0f;
        copy.getOptionalGain (optionalGain);
        EXPECT_FLOAT_EQ (optionalGain, 0.0f) << "never copied";

        int mode = 0, hz = 0;
        copy.getBassExtension (mode, hz);
        EXPECT_EQ (hz, 70);
        // Without calibration the copy has the values of a new model: mode -1, notches at 100 Hz
        // and the tables of mode 1.
        EXPECT_EQ (mode, withCalibration ? 2 : -1);
        float flatness = 0.0f, correlation = 0.0f;
        copy.getCalibrationRatings (flatness, correlation);
        EXPECT_FLOAT_EQ (flatness, withCalibration ? 81.5f : 0.0f);

        float f = 0.0f, g = 0.0f, q = 0.0f;
        copy.getNotch (3, f, g, q);
        EXPECT_FLOAT_EQ (f, withCalibration ? 60.0f : 100.0f);
        copy.getLowShelf (0, f, g);
        EXPECT_FLOAT_EQ (g, withCalibration ? 2.0f : 0.0f);

        const auto room = copy.getSet (Set::room).sections[14].getCoefficients();
        EXPECT_EQ (room, withCalibration ? coefficientsOf (Set::room, 14) : unity);
        EXPECT_EQ (bitsOf (copy.getSet (Set::fw).sections[14].getCoefficients()),
                   bitsOf (withCalibration ? presetRow (Bank::FW, 2, 14) : presetRow (Bank::FW, 1, 14)));
        EXPECT_TRUE (received().empty()) << "a copy sends nothing";
    }
}

TEST_F (WooferExtensionGen2Test, RestoreBringsBackTheSetsAndNothingBeforeABackup)
{
    const auto fresh = writtenSection (model);
    // With no backup taken, restoring must leave the model alone rather than apply empty values.
    model.restoreSettings();
    EXPECT_EQ (writtenSection (model), fresh);

    setEveryValue();
    const auto before = writtenSection (model);
    model.backupSettings();

    // Changes a value of each group the backup should bring back. Mode 0 also rewrites both banks
    // and the room sections and clears the notch gains.
    model.setLevel (-20.0, false);
    model.setBassExtensionMode (0, false);
    model.setBassExtensionCrossover (120, false);
    float f = 50.0f, g = -20.0f;
    model.setLowShelf (1, f, g, false);
    // Replaces the crossover and sets the ratings to 10 and, for the absent one, 0.
    importResult (R"({"XO_to_main": 90, "RateFlatness": 10})");
    clearLogs();

    model.restoreSettings();
    EXPECT_TRUE (received().empty()) << "nothing is sent";
    // The ratings keep the imported 10 and 0 after the restore, so these two lines are patched
    // before the texts are compared. Each other line has to match by itself.
    auto restored = juce::String (writtenSection (model));
    // The ratings are not part of the backup.
    restored =
        restored.replace ("RateFlatness:10", "RateFlatness:81.5").replace ("RateCorrelated:0", "RateCorrelated:64.25");
    EXPECT_EQ (restored.toStdString(), before);
}

TEST_F (WooferExtensionGen2Test, TheGraphShowsTheShelvesAndFourNotches)
{
    setEveryValue();
    const auto sections = model.getActiveFilters();
    // Four shelves and the first four notches. The other eight notches and the free sections are
    // left out.
    ASSERT_EQ (sections.size(), 8u);
    EXPECT_EQ (sections[0].type, "LOWSHELF");
    EXPECT_EQ (sections[3].type, "HISHELF");
    // The graph uses 0.5 for a shelf, while the request for the same shelf carries 1.
    EXPECT_DOUBLE_EQ (sections[3].q, 0.5);
    EXPECT_EQ (sections[4].type, "NOTCH");
    // Index 7 is the fourth notch, with 60 Hz and Q 1.25 from the ramp.
    EXPECT_EQ (sections[7].index, 7);
    EXPECT_DOUBLE_EQ (sections[7].frequency, 60.0);
    EXPECT_DOUBLE_EQ (sections[7].q, 1.25);
    EXPECT_DOUBLE_EQ (sections[7].sampleRate, 48000.0);
}

TEST_F (WooferExtensionGen2Test, OperationsItDoesNotHaveSendNothing)
{
    // An empty stream. The temporary lives until the end of the full expression, so the reference
    // passed on stays valid during the call.
    EXPECT_FALSE (model.importCalibrationText (*std::make_unique<juce::MemoryInputStream> (nullptr, 0, false)));
    EXPECT_FALSE (model.importRoomFitResult (juce::var()));
    EXPECT_FALSE (model.setPhase (90, false));
    EXPECT_FALSE (model.setGroupDelayCompensation (1, false));
    EXPECT_FALSE (model.setAesChannels8 (1, 2, 3, 4, 5, 6, 7, 8, true, false));
    // Reports success although it sends nothing, unlike the refused operations around it.
    EXPECT_TRUE (model.initializeNode());
    int delayMinutes = 0, sensitivity = 0;
    EXPECT_FALSE (model.getPowerSaving (delayMinutes, sensitivity));
    EXPECT_FALSE (model.getLedDisabled());
    // With noStore the value is accepted but not kept, so the crossover still reads 1, and no
    // request goes out for it.
    EXPECT_TRUE (model.setBassExtensionCrossover (90, true));
    int mode = 0, hz = 0;
    model.getBassExtension (mode, hz);
    EXPECT_EQ (hz, 1) << "noStore";
    EXPECT_TRUE (received().empty());
}
} // namespace
