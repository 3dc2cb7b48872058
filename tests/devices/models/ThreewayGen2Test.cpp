/*
 * Exercises a three-way monitor model connected to a simulated device at address 5. A typical test
 * stores values, clears the logs, makes one call, and then checks three things: the requests
 * received, the values the device ended up with, and the setup section the model writes. That
 * section doubles as a snapshot, so comparing its text before and after shows whether a call
 * changed anything. The later tests cover imports, which store without sending, and then copies,
 * backups and the operations left to the base class.
 */
#include "devices/models/ThreewayGen2.h"
#include "common/TestStreams.h"
#include "devices/models/TwowayGen2.h"
#include "network/KNetRequests.h"
#include "support/Gen2MonitorTesting.h"
#include "support/SimModelFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>

namespace
{
using Bytes = std::vector<uint8_t>;
using Kind = FilterKind;
using Slope = Gen2FilterBank::ShelfSlope;

// Used both for the fixture's device and in the expected requests. The two have to agree, or the
// device would not be the one addressed.
constexpr int address = 5;
constexpr uint8_t addr = static_cast<uint8_t> (address);

using Gen2MonitorTesting::built;

// The three-way monitor's filters: 96 kHz, the high shelves with the widened slope.
const Gen2MonitorTesting::Requests wire{addr, 96000, Slope::widened};

// Uses the same request builder as KNetRequests offers to the model, so it does not prove the byte
// layout. The crossover test compares one such request with its raw bytes for that.
Bytes bassExtensionRequest (int hz)
{
    return built ([hz] (KNetTransaction& t) { KNetRequests::setBassExtensionXo (t, addr, hz); });
}

const Bytes initRequest{addr, 0x17, 0x01};
const Bytes bypassOffRequest{addr, 0x3D, 0x00, 0x00};

// Written out as raw bytes; the last one is the mode that is sent, which is not necessarily the
// mode that was stored.
Bytes groupDelayRequest (uint8_t v)
{
    return {addr, 0x43, 0x00, v};
}

/** The cookbook high shelf with the widened slope, in double precision throughout: b0, b1, b2, -a1, -a2. */
std::array<double, 5> wideHighShelf (double frequency, double gainDb, double sampleRate)
{
    // The angle per sample and the square root of the linear gain. For 6000 Hz, 2 dB and 96 kHz, w
    // is pi / 8 or about 0.3927, and A is 10 to the power 0.05, about 1.122.
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const double A = std::pow (10.0, gainDb / 40.0);
    const double s = std::sin (w), c = std::cos (w);
    // The 0.6 is what widens the slope; in the cookbook's terms it equals a Q of 0.3. For the same
    // 6000 Hz and 2 dB, beta comes to about 1.351 and a0 to about 3.360.
    const double beta = 2.0 * std::sqrt (A) * s / 0.6;
    const double a0 = (A + 1) - (A - 1) * c + beta;
    // The terms are divided by a0, and the two feedback terms are negated, because the device's
    // fields hold -a1 and -a2. Dropping the minus signs would make the comparison fail.
    return {A * ((A + 1) + (A - 1) * c + beta) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
            A * ((A + 1) + (A - 1) * c - beta) / a0, -(2 * ((A - 1) - (A + 1) * c)) / a0,
            -((A + 1) - (A - 1) * c - beta) / a0};
}

std::unique_ptr<juce::MemoryInputStream> jsonStream (const char* text)
{
    // The last argument makes the stream keep its own copy of the text. The length comes from
    // strlen, so text with an embedded zero byte would be cut short here.
    return std::make_unique<juce::MemoryInputStream> (text, std::strlen (text), true);
}

class ThreewayGen2Test : public SimModelFixture<ThreewayGen2>
{
protected:
    ThreewayGen2Test() : SimModelFixture ("Q207B", address) {}

    /** The requests addressed to the device, as built (broadcasts left out). */
    std::vector<Bytes> received() const { return SimModelFixture::received (Logged::addressed); }
    std::vector<Bytes> broadcasts() const { return SimModelFixture::received (Logged::broadcasts); }

    /** The value of a key as the model's setup section writes it. */
    juce::String sectionValue (ThreewayGen2& m, const juce::String& key)
    {
        juce::StringArray lines;
        lines.addLines (juce::String (writtenSection (m)));

        for (const auto& line : lines)
        {
            // The colon is part of the match, so a key that is the beginning of a longer one is
            // not mistaken for it. Only the first colon is cut off, which leaves a value such as
            // "12: 34 " whole.
            if (line.startsWith (key + ":"))
                return line.fromFirstOccurrenceOf (":", false, false);
        }

        // Tells an absent key apart from a key with an empty value, which returns an empty string.
        return "(missing)";
    }

    void setNotch (int index, float frequency, float gain, float q)
    {
        model.setNotch (index, frequency, gain, q, false);
    }

    /** Every value the monitors share, and the three-way monitor's own: compensation off,
        bass-extension crossover 60 Hz, ratings 81.5 and 64.25, partner "1193047". */
    void setEveryValue()
    {
        // The setters run on a connected model and therefore send. Tests that compare requests
        // clear the logs after this call.
        Gen2MonitorTesting::setEveryCommonValue (model);
        model.setGroupDelayCompensation (1, false);
        model.setBassExtensionCrossover (60, false);
        model.setPhaseCalibratedWith ("1193047");
        // The ratings are put in through an import, which also writes the crossover. XO_to_main
        // has to repeat the 60 set above, because an import without it would set the crossover to
        // 0.
        auto result = jsonStream (R"({"XO_to_main": 60, "RateFlatness": 81.5, "RateCorrelated": 64.25})");
        model.importRoomFit2Result (*result);
    }

    static std::vector<Bytes> everyStoredFilter() { return Gen2MonitorTesting::everyStoredFilter (wire); }

    /** The requests received since the last call, each checked as taken by the device. */
    Gen2MonitorTesting::TakeReceived takeReceived()
    {
        // The returned function captures the fixture, so it must not outlive the test. It copies
        // the requests, checks them and clears the logs in that order; clearing first would leave
        // nothing to check.
        return [this]
        {
            auto taken = received();
            expectAllTaken();
            clearLogs();
            return taken;
        };
    }
};

//==============================================================================
TEST_F (ThreewayGen2Test, StartsWithTheDefaultsOfItsClass)
{
    ThreewayGen2 fresh;
    EXPECT_EQ (fresh.getClassName(), "ThreewayGen2");
    // The starting mode of 7 differs from the expected results, so an output that is left
    // unwritten is noticed.
    int hz = 0, mode = 7;
    EXPECT_EQ (fresh.getCrossover (hz), 85);
    fresh.getBassExtension (mode, hz);
    EXPECT_EQ (std::make_pair (mode, hz), std::make_pair (0, 1)) << "full band, no woofer extension";
    EXPECT_TRUE (fresh.getGroupDelayCompensation (mode));
    EXPECT_EQ (mode, 2);
    EXPECT_EQ (fresh.getPhaseCalibratedWith(), "0");
    EXPECT_EQ (fresh.getDelayHeadroom(), 100);
    EXPECT_EQ (fresh.getInputSelect(), 4);
    EXPECT_EQ (sectionValue (fresh, "RateFlatness"), "0");
    EXPECT_EQ (sectionValue (fresh, "RateCorrelated"), "0");

    // Four shelves and sixteen notches make the twenty sections counted below; 15 is the index of
    // the last notch.
    ModelTesting::expectDefaultFilters (fresh, 15);

    const auto sections = fresh.getActiveFilters();
    ASSERT_EQ (sections.size(), 20u);
    for (const auto& section : sections)
        EXPECT_DOUBLE_EQ (section.sampleRate, 96000.0);
    EXPECT_EQ (fresh.getFilters().size(), 20u) << "the base's list and nothing of its own";

    double seconds = 0.0;
    EXPECT_TRUE (fresh.getLatency (seconds));
    EXPECT_DOUBLE_EQ (seconds, 0.01521);
}

TEST_F (ThreewayGen2Test, TheThirdCoefficientGroupStartsWithFourIdentitySections)
{
    const auto& groups = model.getCoeffGroups();

    for (size_t group = 0; group < groups.size(); ++group)
    {
        EXPECT_EQ (groups[group].delayA, 0.0f);
        EXPECT_EQ (groups[group].delayB, 0.0f);

        for (size_t entry = 0; entry < CoeffFilterGroup::numSections; ++entry)
        {
            const auto& s = groups[group].sections[entry];
            // Entries 16 to 19 of the third group start with b0 = 1 and the other coefficients 0,
            // which passes a signal through unchanged. The remaining entries start with all
            // coefficients at 0 and no sample rate.
            const bool preset = group == 2 && entry >= 16 && entry <= 19;
            EXPECT_EQ (s.sampleRate, preset ? 96000 : 0) << group << "/" << entry;
            EXPECT_FLOAT_EQ (s.frequency, preset ? 40.0f : 0.0f);
            EXPECT_FLOAT_EQ (s.q, preset ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ (s.gain, 0.0f);
            EXPECT_EQ (s.getCoefficients(), (CoeffSection::Coefficients{preset ? 1.0f : 0.0f, 0, 0, 0, 0}));
        }
    }
}

//==============================================================================
TEST_F (ThreewayGen2Test, FiltersAreClampedStoredAndSentFor96kHz)
{
    auto cases = Gen2MonitorTesting::sharedFilterCases();
    // The notch at index 15 is asked for 8 dB and Q 0, and is limited to 6 dB and Q 0.1. Its
    // section number is 4 + 15 = 19, since the four shelves come first.
    cases.push_back ({Kind::notch, 15, 500.0f, 8.0f, 0.0f, 6.0f, 0.1f, 19});
    cases.push_back ({Kind::highShelf, 0, 6000.0f, 2.0f, 1.0f, 2.0f, 1.0f, 2});
    Gen2MonitorTesting::expectFilterCases (model, cases, wire, takeReceived());
}

TEST_F (ThreewayGen2Test, TheHighShelfTakesTheWidenedSlopeAt96kHz)
{
    float f = 6000.0f, g = 2.0f;
    ASSERT_TRUE (model.setHighShelf (0, f, g, false));

    const auto expected = wideHighShelf (6000.0, 2.0, 96000.0);
    const char* fields[] = {"b0", "b1", "b2", "negA1", "negA2"};

    // Compares what the device holds with the independent calculation above. The request builder
    // could not serve as the reference, because a wrong slope inside it would appear on both
    // sides.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (static_cast<double> (device.getValue ("filter 2", fields[i])), expected[i], 2e-6) << fields[i];

    // The two-way monitor sends other coefficients for the same call (48 kHz, plain slope).
    TwowayGen2 twoway;
    connect (twoway);
    clearLogs();
    // Both are set again because the setter takes them by reference and may write back limited
    // values.
    f = 6000.0f, g = 2.0f;
    twoway.setHighShelf (0, f, g, false);
    const auto twowayRequest = received();
    ASSERT_EQ (twowayRequest.size(), 1u);
    EXPECT_NE (twowayRequest[0], wire.filter (2, Kind::highShelf, 6000.0f, 2.0f, 1.0f));
}

TEST_F (ThreewayGen2Test, ANotchIndexBeyondTheBankChangesNothing)
{
    const auto before = writtenSection();

    // Besides the first index past the bank, the list has a negative one and INT_MAX. The largest
    // int would overflow if an offset such as the 4 for the shelves were added before the range
    // check.
    for (int index : {16, 17, -1, INT_MAX})
    {
        float f = 300.0f, g = 8.0f, q = 0.0f;
        EXPECT_FALSE (model.setNotch (index, f, g, q, false)) << index;
        // With a valid index, the 8 dB and Q 0 would come back as 6 and 0.1. Unchanged arguments
        // show that the index is checked before the values are limited.
        EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (300.0f, 8.0f, 0.0f)) << "nothing clamped";
        EXPECT_FALSE (model.setLowShelf (index, f, g, false));
        EXPECT_FALSE (model.setHighShelf (index, f, g, false));
    }

    EXPECT_TRUE (received().empty());
    EXPECT_EQ (writtenSection(), before);
}

//==============================================================================
TEST_F (ThreewayGen2Test, TheDelayIsKeptTo100MsWithItsHeadroom)
{
    struct Case
    {
        int videoMs;
        double ms;
        bool flat;
        double stored;
        float sent;
        int headroom;
    };
    // The stored delay is held between 0 and 100 ms, and the headroom is what remains, cut to a
    // whole number: 100 - 30.75 gives 69. The sent delay adds the video delay to the requested
    // value before limiting, so 10 with -5 sends 5 although 0 is stored, and 95 with 10 sends 100.
    // NaN counts as 0, and the flat state sends 0.
    const Case cases[] = {{10, 150.0, false, 100.0, 100.0f, 0},
                          {10, 30.0, false, 30.0, 40.0f, 70},
                          {10, -5.0, false, 0.0, 5.0f, 100},
                          {0, -5.0, false, 0.0, 0.0f, 100},
                          {95, 10.0, false, 10.0, 100.0f, 90},
                          {10, 20.0, true, 20.0, 0.0f, 80},
                          {0, 30.75, false, 30.75, 30.75f, 69},
                          {0, std::numeric_limits<double>::quiet_NaN(), false, 0.0, 0.0f, 100},
                          {0, std::numeric_limits<double>::infinity(), false, 100.0, 100.0f, 0}};

    for (const auto& c : cases)
    {
        // A new model per case keeps the video delay and the flat state of one case out of the
        // next.
        ThreewayGen2 m;
        expectDelayStored (m, c.videoMs, c.flat, c.ms, c.stored);
        EXPECT_EQ (m.getDelayHeadroom(), c.headroom) << c.ms;
        EXPECT_EQ (received(), (std::vector<Bytes>{wire.delay (c.sent)})) << c.ms;
        EXPECT_NEAR (static_cast<double> (device.getValue ("delay", "delayMs")), c.sent, 0.03);
    }
}

TEST_F (ThreewayGen2Test, GroupDelayCompensationIsSentAsOnOrOffButStoredAsGiven)
{
    struct Case
    {
        int mode;
        uint8_t sent;
    };

    // Only 2 goes out as 2; the other modes go out as 1. The stored mode stays as given, so -2 is
    // sent as 1 but returned and written to the setup section as -2.
    for (const auto& c : {Case{2, 2}, Case{1, 1}, Case{0, 1}, Case{3, 1}, Case{-2, 1}})
    {
        clearLogs();
        EXPECT_TRUE (model.setGroupDelayCompensation (c.mode, false));
        int mode = 99;
        EXPECT_TRUE (model.getGroupDelayCompensation (mode));
        EXPECT_EQ (mode, c.mode);
        EXPECT_EQ (received(), (std::vector<Bytes>{groupDelayRequest (c.sent)}));
        EXPECT_EQ (static_cast<int> (device.getValue ("groupDelayCompensation", "mode")), c.sent);
        EXPECT_EQ (sectionValue (model, "GroupDelayCompensation"), juce::String (c.mode));
    }

    // The last case of the loop left -2 in the model. Finding it still there shows that the second
    // argument keeps the value out of storage.
    EXPECT_TRUE (model.setGroupDelayCompensation (2, true));
    int mode = 0;
    model.getGroupDelayCompensation (mode);
    EXPECT_EQ (mode, -2) << "noStore";

    device.failRequests ("setGroupDelayCompensation", sim::RequestFault::notAcknowledged);
    // The value is stored whether or not the device accepts it, so the return value reports the
    // transfer and not the stored state. The same holds offline, as the checks below show.
    EXPECT_FALSE (model.setGroupDelayCompensation (1, false));
    model.getGroupDelayCompensation (mode);
    EXPECT_EQ (mode, 1) << "stored although the device refused it";

    model.setAddress (0);
    clearLogs();
    EXPECT_FALSE (model.setGroupDelayCompensation (2, false));
    model.getGroupDelayCompensation (mode);
    EXPECT_EQ (mode, 2);
    EXPECT_TRUE (device.getRequestLog().empty());
}

TEST_F (ThreewayGen2Test, TheBassExtensionCrossoverIsStoredSentAndReported)
{
    EXPECT_TRUE (model.setBassExtensionCrossover (120, false));
    // The crossover travels as four bytes with the highest first, so 120 Hz ends in 0x78. A
    // byte-order mistake would not show in a comparison with a request made by the builder.
    EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x4B, 0x00, 0x00, 0x00, 0x78}}));
    EXPECT_EQ (static_cast<int> (device.getValue ("bassExtensionXo", "hz")), 120);

    EXPECT_TRUE (model.setBassExtensionCrossover (80, true));
    int mode = 5, hz = 0;
    model.getBassExtension (mode, hz);
    EXPECT_EQ (std::make_pair (mode, hz), std::make_pair (0, 120)) << "noStore";

    // Refused without changing the mode: this model has a bass extension crossover but no mode of
    // its own, and the mode still reads 0 afterwards.
    EXPECT_FALSE (model.setBassExtensionMode (3, false)) << "the mode is the woofer extension's";
    model.getBassExtension (mode, hz);
    EXPECT_EQ (mode, 0);

    device.failRequests ("setBassExtensionXo", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model.setBassExtensionCrossover (90, false));
    model.getBassExtension (mode, hz);
    EXPECT_EQ (hz, 90);
}

TEST_F (ThreewayGen2Test, InputSelectionFollowsTheTableWithModeAFirst)
{
    Gen2MonitorTesting::expectInputSelectTable (model, addr, true, takeReceived());
}

//==============================================================================
TEST_F (ThreewayGen2Test, SendAllSettingsSendsTwentyEightRequestsInItsOrder)
{
    setEveryValue();
    // Starting from the flat state shows that sendAllSettings leaves it and sends the stored
    // values, not the neutral ones.
    model.setFlat (true);
    clearLogs();

    EXPECT_TRUE (model.sendAllSettings());
    EXPECT_FALSE (model.isFlat());

    // The delay is 12.5 + 20 = 32.5 ms and the level -4.5 + -3 = -7.5 dB. These five requests,
    // twenty filters and three closing ones make the 28 checked below.
    std::vector<Bytes> expected{initRequest, wire.delay (32.5f), wire.level (-7.5f), wire.optionalGain (6.0f),
                                groupDelayRequest (1)};
    for (const auto& filter : everyStoredFilter())
        expected.push_back (filter);
    expected.push_back (wire.crossover (100));
    expected.push_back (bassExtensionRequest (60));
    expected.push_back (bypassOffRequest);

    const auto requests = received();
    // Asserted, not just expected, because the loop below indexes the requests and the log by
    // position and would read past the end of a shorter list.
    ASSERT_EQ (requests.size(), 28u);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (requests[i], expected[i]) << "request " << i << " " << device.getRequestLog()[i].name;

    expectAllTaken();
    EXPECT_TRUE (broadcasts().empty()) << "no refresh broadcast";
    EXPECT_EQ (device.getRefreshCount(), 0);
    EXPECT_EQ (static_cast<int> (device.getValue ("bassExtensionXo", "hz")), 60);
    EXPECT_EQ (static_cast<int> (device.getValue ("groupDelayCompensation", "mode")), 1);
}

TEST_F (ThreewayGen2Test, SendAllSettingsReportsARefusedSetting)
{
    // The refusal applies to one request. The first call reports it but goes on to the end, and
    // the second call finds the device accepting again and succeeds.
    device.failRequests ("setBassExtensionXo", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model.sendAllSettings());
    EXPECT_EQ (received().size(), 28u) << "the rest is still sent";
    EXPECT_TRUE (model.sendAllSettings());
}

TEST_F (ThreewayGen2Test, AnOfflineModelStoresButSendsNothingAtAll)
{
    model.setAddress (0);
    clearLogs();

    EXPECT_FALSE (model.sendAllSettings());
    EXPECT_FALSE (model.setLevel (-8.0, false));
    EXPECT_FALSE (model.setBassExtensionCrossover (70, false));
    EXPECT_FALSE (model.prepareForMeasurement (-20.0f, 0, true, true));
    // The measurement was asked for with the flat state on. Because the model is offline, the call
    // returns before touching that state.
    EXPECT_FALSE (model.isFlat()) << "nothing happens before the online check";
    EXPECT_DOUBLE_EQ (model.getLevel(), -8.0);
    int mode = 0, hz = 0;
    model.getBassExtension (mode, hz);
    EXPECT_EQ (hz, 70);

    EXPECT_TRUE (network->getReceivedFrames().empty()) << "not even a broadcast";
    EXPECT_TRUE (device.getRequestLog().empty());
}

TEST_F (ThreewayGen2Test, FlatSendsNeutralSettingsAfterAPauseWithoutStoringThem)
{
    setEveryValue();
    clearLogs();
    model.setFlat (true);

    auto requests = received();
    // Delay, compensation, level and optional gain make four requests, and the twenty filters
    // follow.
    ASSERT_EQ (requests.size(), 24u);
    EXPECT_EQ (requests[0], wire.delay (0.0f));
    EXPECT_EQ (requests[1], groupDelayRequest (1)) << "the stored mode again";
    EXPECT_EQ (requests[2], wire.level (0.0f));
    EXPECT_EQ (requests[3], wire.optionalGain (0.0f));
    // A neutral filter keeps its frequency and Q and loses just its gain. The last one is notch 16
    // at 100 + 50 * 15 = 850 Hz with Q 0.5 + 0.25 * 15 = 4.25.
    EXPECT_EQ (requests[4], wire.filter (0, Kind::lowShelf, 80.0f, 0.0f, 1.0f));
    EXPECT_EQ (requests[23], wire.filter (19, Kind::notch, 850.0f, 0.0f, 4.25f));
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{50}));
    expectAllTaken();

    EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);
    EXPECT_DOUBLE_EQ (model.getDelay(), 12.5);
    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getNotch (15, f, g, q);
    // The stored gains are untouched, so the stored state can still be sent afterwards.
    EXPECT_FLOAT_EQ (g, -16.0f);
    float optionalGain = 0.0f;
    model.getOptionalGain (optionalGain);
    EXPECT_FLOAT_EQ (optionalGain, 6.0f);

    clearLogs();
    model.setFlat (false);
    requests = received();
    // Leaving the flat state does not bring the stored sound back: the level and the optional gain
    // are not sent, and the filters go out neutral again. It takes a later sendAllSettings to send
    // the stored values.
    ASSERT_EQ (requests.size(), 22u) << "delay, compensation and the twenty neutral filters";
    EXPECT_EQ (requests[0], wire.delay (20.0f)) << "the video delay alone";
    EXPECT_EQ (requests[1], groupDelayRequest (1));
    EXPECT_EQ (requests[2], wire.filter (0, Kind::lowShelf, 80.0f, 0.0f, 1.0f));
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{50}));
}

TEST_F (ThreewayGen2Test, PreparingAMeasurementResendsAndSwitchesSomeFiltersOff)
{
    setEveryValue();
    clearLogs();

    EXPECT_TRUE (model.prepareForMeasurement (-20.0f, 0, false, false));
    EXPECT_FALSE (model.isFlat());

    // The sequence opens with the same 28 requests as sendAllSettings. The filters switched off
    // for the measurement follow after that, so the neutral values are the last ones the device
    // receives for them.
    std::vector<Bytes> expected{initRequest, wire.delay (32.5f), wire.level (-7.5f), wire.optionalGain (6.0f),
                                groupDelayRequest (1)};
    for (const auto& filter : everyStoredFilter())
        expected.push_back (filter);
    expected.insert (expected.end(), {wire.crossover (100), bassExtensionRequest (60), bypassOffRequest,
                                      wire.optionalGain (0.0f), wire.filter (0, Kind::lowShelf, 80.0f, 0.0f, 1.0f),
                                      wire.filter (1, Kind::lowShelf, 100.0f, 0.0f, 1.0f),
                                      wire.filter (2, Kind::highShelf, 6000.0f, 0.0f, 1.0f)});
    // Notches 13 to 16 are switched off, which are sections 16 to 19. The first eleven notches and
    // the twelfth keep their gains, as does the second high shelf.
    for (int i = 12; i < 16; ++i)
        expected.push_back (wire.filter (4 + i, Kind::notch, 100.0f + 50.0f * i, 0.0f, 0.5f + 0.25f * i));
    // The signal state comes last, when the levels and filters it is to play through are already
    // in place.
    expected.push_back (wire.measurementState());

    EXPECT_EQ (received(), expected);
    expectAllTaken();
    // The master level goes to the whole network and not to this address, so it is missing from
    // the expected list above and is checked here.
    ASSERT_EQ (broadcasts().size(), 1u);
    EXPECT_EQ (broadcasts()[0][1], 0x1F) << "the master level";
    EXPECT_FLOAT_EQ (engine.getMasterLevel(), -20.0f);
    EXPECT_EQ (device.getSignalMode(), 5);

    // The switched-off filters are stored with gain 0, so the model itself is changed by the
    // preparation. The optional gain is different: it is sent as 0 but remains stored as 6.
    float f = 0.0f, g = 1.0f, q = 0.0f;
    model.getLowShelf (0, f, g);
    EXPECT_FLOAT_EQ (g, 0.0f) << "stored so";
    model.getHighShelf (1, f, g);
    EXPECT_FLOAT_EQ (g, -1.5f);
    model.getNotch (11, f, g, q);
    EXPECT_FLOAT_EQ (g, -12.0f);
    model.getNotch (12, f, g, q);
    EXPECT_FLOAT_EQ (g, 0.0f);
    float optionalGain = 0.0f;
    model.getOptionalGain (optionalGain);
    EXPECT_FLOAT_EQ (optionalGain, 6.0f) << "not stored";
}

TEST_F (ThreewayGen2Test, AFlatFullBandMeasurementSendsBothFullBandRequests)
{
    setEveryValue();
    clearLogs();

    EXPECT_TRUE (model.prepareForMeasurement (-30.0f, 0, true, true));
    EXPECT_TRUE (model.isFlat());

    const auto requests = received();
    // In the flat case the stored settings are not sent first; the 24 neutral requests take their
    // place, and 24 + 2 + 1 gives 27.
    ASSERT_EQ (requests.size(), 27u) << "24 of the flat state, the two full-band requests, the signal state";
    EXPECT_EQ (requests[0], wire.delay (0.0f));
    EXPECT_EQ (requests[24], (Bytes{addr, 0x3B, 0x00, 0x01}));
    // A crossover of 1 Hz stands for full band in both requests. The model keeps its stored 100
    // and 60 Hz, while the device is left at 1.
    EXPECT_EQ (requests[25], (Bytes{addr, 0x4B, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ (requests[26], wire.measurementState());
    expectAllTaken();

    int hz = 0, mode = 0;
    EXPECT_EQ (model.getCrossover (hz), 100);
    model.getBassExtension (mode, hz);
    EXPECT_EQ (hz, 60) << "neither full band is stored";
    EXPECT_EQ (static_cast<int> (device.getValue ("bassExtensionXo", "hz")), 1);
}

TEST_F (ThreewayGen2Test, AnUnknownShelfRateIsAskedForEveryTimeAndANotchRateAssumed)
{
    // An SR of 0 marks the rate as unknown. The blocks reach low shelf 2, high shelf 1 and notch
    // 3, so low shelf 1 keeps its known rate and serves as the contrast.
    ASSERT_TRUE (
        ModelTesting::readSection (model, "LP_Shelve:2\r\nFrequency:90\r\nGain:-1\r\nSR:0\r\n"
                                          "HP_Shelve:1\r\nFrequency:9000\r\nGain:-1\r\nSR:0\r\n"
                                          "Notch:3\r\nFrequency:90\r\nGain:-1\r\nQ_Value:2\r\nSR:0\r\nData_End:\r\n"));

    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getLowShelf (1, f, g);
    model.getLowShelf (1, f, g);
    model.getHighShelf (0, f, g);
    model.getLowShelf (0, f, g);
    model.getNotch (2, f, g, q);
    model.getNotch (2, f, g, q);
    EXPECT_FLOAT_EQ (f, 90.0f);

    // The last byte is the section number: 1 for low shelf 2, asked twice, 2 for high shelf 1, and
    // 6 for notch 3, which is 4 + 2. Reading low shelf 1 adds nothing, and neither does the second
    // reading of the notch.
    EXPECT_EQ (
        received(),
        (std::vector<Bytes>{
            {addr, 0x10, 0x8E, 0x01}, {addr, 0x10, 0x8E, 0x01}, {addr, 0x10, 0x8E, 0x02}, {addr, 0x10, 0x8E, 0x06}}));
    expectAllTaken();
    const auto sections = model.getActiveFilters();
    EXPECT_DOUBLE_EQ (sections[1].sampleRate, 0.0) << "the reply is not read";
    // After the one request, the notch is taken to run at 96 kHz whatever the reply was, while the
    // shelf's rate stays 0 and is therefore asked for again.
    EXPECT_DOUBLE_EQ (sections[6].sampleRate, 96000.0);

    clearLogs();
    model.setAddress (0);
    model.getLowShelf (1, f, g);
    EXPECT_TRUE (device.getRequestLog().empty()) << "offline";
}

//==============================================================================
TEST_F (ThreewayGen2Test, TheSetupSectionListsItsKeysInOrder)
{
    setEveryValue();
    model.setSerialNumber (1193046);
    const auto text = writtenSection();

    const auto lines = ModelTesting::sectionLines (text);
    // Twenty lines of settings, 4 shelf blocks of 4 lines, 16 notch blocks of 5 lines, Data_End, a
    // line with a blank and the empty end give 20 + 16 + 80 + 3 = 119.
    ASSERT_EQ (lines.size(), 119) << "118 lines and the nothing after the last CR LF";
    EXPECT_EQ (lines.joinIntoString ("|").upToFirstOccurrenceOf ("|LP_Shelve", false, false),
               "Class:ThreewayGen2|----------------------------------------------|Serial:1193046|Group_ON:0|"
               "Level_Sensitivity:-4.5|Calibration_Level:-1.25|Optional_Gain:6|"
               "Time-of-flight_Compensation:12.5|Video_Delay:20|Group_Sensitivity:-3|GroupDelayCompensation:1|"
               "CalibrationGroupID:2|CalibrationStatusFlag:3|Input:1|Input1_AES_EBUChannel:2|"
               "CrossoverFrequency(Hz):100|BassExtensionXO(Hz):60|RateFlatness:81.5|RateCorrelated:64.25|"
               "PhaseCalibratedWith:1193047");
    EXPECT_EQ (lines[20], "LP_Shelve:1");
    EXPECT_EQ (lines[21], "Frequency:80");
    EXPECT_EQ (lines[23], "SR:96000");
    EXPECT_EQ (lines[28], "HP_Shelve:1");
    EXPECT_EQ (lines[36], "Notch:1");
    EXPECT_EQ (lines[39], "Q_Value:0.5");
    EXPECT_EQ (lines[111], "Notch:16");
    EXPECT_EQ (lines[115], "SR:96000");
    EXPECT_EQ (lines[116], "Data_End:");
    EXPECT_EQ (lines[117], " ");
    EXPECT_FALSE (juce::String (text).contains ("SubwooferGroupID"));
    EXPECT_FALSE (juce::String (text).contains ("BassExtensionMode"));
}

TEST_F (ThreewayGen2Test, TheSetupSectionReadsBackIntoAFreshModel)
{
    setEveryValue();
    model.setSerialNumber (1193046);
    const auto text = writtenSection();

    ThreewayGen2 copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, text));
    // The text comparison catches any key that is written but not read. The getters below confirm
    // the main values separately, in case the same mistake were made in both directions.
    EXPECT_EQ (writtenSection (copy), text);

    EXPECT_EQ (copy.getSerialNumber(), 1193046);
    EXPECT_FALSE (copy.isGroupOn());
    EXPECT_EQ (copy.getAesChannel (1), 2);
    EXPECT_EQ (copy.getPhaseCalibratedWith(), "1193047");
    int mode = 0, hz = 0;
    copy.getBassExtension (mode, hz);
    EXPECT_EQ (hz, 60);
    copy.getGroupDelayCompensation (mode);
    EXPECT_EQ (mode, 1);
    EXPECT_DOUBLE_EQ (copy.getDelay(), 12.5);
    float f = 0.0f, g = 0.0f, q = 0.0f;
    copy.getNotch (15, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (850.0f, -16.0f, 4.25f));
}

TEST_F (ThreewayGen2Test, SetupKeysItAddsAreReadByTheirRules)
{
    struct Case
    {
        const char* lines;
        const char* key;
        const char* written;
    };
    // A number is read from the front of the text and whole-number keys are cut, so 1.9 gives 1
    // and "72 Hz" gives 72. A comma counts as a decimal point, and text without a number gives 0.
    // For the partner, leading blanks go, while later colons and trailing blanks stay.
    const Case cases[] = {
        {"Level_Sensitivity:-2\r\n", "GroupDelayCompensation", "2"}, // missing: the constructor's value
        {"GroupDelayCompensation:1.9\r\n", "GroupDelayCompensation", "1"},
        {"BassExtensionXO(Hz):150\r\n", "BassExtensionXO(Hz)", "150"},
        {"BassExtensionXO(Hz):  72 Hz\r\n", "BassExtensionXO(Hz)", "72"},
        {"RateFlatness:81,5\r\n", "RateFlatness", "81.5"},
        {"RateCorrelated:abc\r\n", "RateCorrelated", "0"},
        {"PhaseCalibratedWith:  12: 34 \r\n", "PhaseCalibratedWith", "12: 34 "},
        {"PhaseCalibratedWith:\r\n", "PhaseCalibratedWith", ""},
    };

    for (const auto& c : cases)
    {
        // A fresh model per case, so that a value which is still the default cannot come from an
        // earlier case.
        ThreewayGen2 m;
        EXPECT_TRUE (ModelTesting::readSection (m, std::string (c.lines) + "Data_End:\r\n"));
        EXPECT_EQ (sectionValue (m, c.key), c.written) << c.lines;
    }

    ThreewayGen2 m;
    ModelTesting::readSection (m, "BassExtensionXO(Hz):150\r\nData_End:\r\n");
    int mode = 9, hz = 0;
    m.getBassExtension (mode, hz);
    EXPECT_EQ (std::make_pair (mode, hz), std::make_pair (0, 150));
}

TEST_F (ThreewayGen2Test, APositionalBlockWithANumberOutOfRangeChangesNothing)
{
    const auto before = writtenSection();
    // Shelf blocks are numbered 1 and 2 and notch blocks 1 to 16. The reader accepts the section
    // and passes over the lines of a block outside that range without letting them land in a
    // neighbouring filter.
    EXPECT_TRUE (ModelTesting::readSection (model, "LP_Shelve:3\r\nFrequency:1\r\nGain:-9\r\nSR:1\r\n"
                                                   "HP_Shelve:0\r\nFrequency:1\r\nGain:-9\r\nSR:1\r\n"
                                                   "Notch:17\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\n"
                                                   "Notch:-1\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\n"
                                                   "Data_End:\r\n"));
    EXPECT_EQ (writtenSection(), before);

    // A section that ends without Data_End is reported as failed, but what was read up to then
    // stays: the crossover is 99 afterwards. A caller must not take false to mean an unchanged
    // model.
    EXPECT_FALSE (ModelTesting::readSection (model, "BassExtensionXO(Hz):99\r\nNotch:2\r\nFrequency:1\r\n"))
        << "no Data_End";
    int mode = 0, hz = 0;
    model.getBassExtension (mode, hz);
    EXPECT_EQ (hz, 99);
}

TEST_F (ThreewayGen2Test, APhaseTextWithLineBreaksCannotBreakTheSection)
{
    model.setPhaseCalibratedWith ("123\r\nData_End:\n");
    // The carriage return and both line feeds each become a blank. Left in, they would put a
    // Data_End line into the middle of the written section, and reading would stop there.
    EXPECT_EQ (model.getPhaseCalibratedWith(), "123  Data_End: ");

    const auto text = writtenSection();
    ThreewayGen2 copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, text));
    EXPECT_EQ (writtenSection (copy), text);
}

//==============================================================================
TEST_F (ThreewayGen2Test, TheMainResultGivesTheCrossoverAndTheRatingsOnly)
{
    struct Case
    {
        const char* json;
        int crossover;
        const char* flatness;
        const char* correlation;
    };
    // The crossover is cut toward zero and limited to the int range: 62.7 gives 62, -62.7 gives
    // -62 and 1e300 gives INT_MAX. Numbers in text count too, with a comma allowed. A missing or
    // unsuitable value sets 0, which differs from the starting crossover of 1, and of two equal
    // keys the last one wins.
    const Case cases[] = {
        {R"({"XO_to_main": 62.7, "RateFlatness": 81.5})", 62, "81.5", "0"},
        {R"({"XO_to_main": -62.7, "RateFlatness": 1, "RateCorrelated": 99.25})", -62, "1", "99.25"},
        {R"({"XO_to_main": "75,9", "RateCorrelated": "12.5"})", 75, "0", "12.5"},
        {R"({"XO_to_main": 1e300, "RateFlatness": -1e300})", INT_MAX, "-3.40282e+38", "0"},
        {R"({"XO_to_main": null, "RateFlatness": [1], "RateCorrelated": {"a": 1}})", 0, "0", "0"},
        {R"([62, 81.5])", 0, "0", "0"},
        {R"({"targetuid": "x", "cal_mode": 2, "XO_to_main": 80, "XO_to_main": 90})", 90, "0", "0"},
    };

    for (const auto& c : cases)
    {
        ThreewayGen2 m;
        connect (m);
        clearLogs();
        auto stream = jsonStream (c.json);
        // True means that the text was valid JSON, even when it is an array without a single
        // usable key.
        EXPECT_TRUE (m.importRoomFit2Result (*stream)) << "read and applied";
        int mode = 0, hz = 0;
        m.getBassExtension (mode, hz);
        EXPECT_EQ (hz, c.crossover) << c.json;
        EXPECT_EQ (sectionValue (m, "RateFlatness"), c.flatness) << c.json;
        EXPECT_EQ (sectionValue (m, "RateCorrelated"), c.correlation) << c.json;
        EXPECT_TRUE (device.getRequestLog().empty()) << "nothing is sent";
    }
}

TEST_F (ThreewayGen2Test, TheMainResultFillsNoCoefficientGroupOrFilter)
{
    setEveryValue();
    const auto before = juce::String (writtenSection());
    const auto groupsBefore = model.getCoeffGroups()[2].sections[16].getCoefficients();

    // The object also holds filter groups with coefficients. They are there to be ignored, so
    // their numbers must not turn up in any filter or group afterwards.
    auto stream = jsonStream (R"({"XO_to_main": 70, "RateFlatness": 50, "RateCorrelated": 40, "filtergroups": [
        {"name": "room_trim", "filters": [{"fx": 50, "db": -3, "q": 2, "ndx": 4, "coeffs": [0.5, 0.1, 0.1, 0.1, 0.1]},
                                          {"fx": 60, "db": -3, "q": 2, "ndx": 20, "coeffs": [0.5, 0.1, 0.1, 0.1, 0.1]}]},
        {"name": "bs_trim", "filters": {"fx": 50, "db": -3, "q": 2, "ndx": 0, "coeffs": [0.5, 0.1, 0.1, 0.1, 0.1]}},
        {"name": "lowallpass_trim", "filters": [{"ndx": 25, "coeffs": [0.5, 0.1, 0.1, 0.1, 0.1]}]}]})");
    EXPECT_TRUE (model.importRoomFit2Result (*stream));

    const auto after = juce::String (writtenSection());
    // The expected text is the old one with three values replaced. Any further change in the
    // section, in a filter for example, makes the comparison fail.
    const auto expected = before.replace ("BassExtensionXO(Hz):60", "BassExtensionXO(Hz):70")
                              .replace ("RateFlatness:81.5", "RateFlatness:50")
                              .replace ("RateCorrelated:64.25", "RateCorrelated:40");
    EXPECT_EQ (after, expected);

    for (const auto& group : model.getCoeffGroups())
        for (size_t entry = 0; entry < 16; ++entry)
            EXPECT_EQ (group.sections[entry].getCoefficients(), (CoeffSection::Coefficients{}));
    EXPECT_EQ (model.getCoeffGroups()[2].sections[16].getCoefficients(), groupsBefore);
}

TEST_F (ThreewayGen2Test, AMainResultThatIsNotJsonChangesNothing)
{
    setEveryValue();
    const auto before = writtenSection();
    clearLogs();

    // A hundred thousand open brackets would exhaust the stack of a parser that recurses without a
    // limit on depth.
    std::string deep (100000, '[');
    // The length is given because the first byte is zero; without it the string would be empty.
    std::string binary ("\x00\xff\x7b\x22\x01", 5);
    // The last entry is well formed, but its whole number has thirty digits. It is refused as a
    // whole, unlike the 1e300 in the test above, which is limited.
    const std::string inputs[] = {"",
                                  "   ",
                                  "{\"XO_to_main\": 62.7, \"RateFl",
                                  "not json at all",
                                  binary,
                                  deep,
                                  "{\"XO_to_main\": 123456789012345678901234567890}"};

    for (const auto& input : inputs)
    {
        auto stream = TestStreams::streamOf (input);
        EXPECT_FALSE (model.importRoomFit2Result (stream));
        EXPECT_EQ (writtenSection(), before) << input.substr (0, 40);
    }

    TestStreams::FailingStream failing ("{\"XO_to_main\": 1", 1000);
    EXPECT_FALSE (model.importRoomFit2Result (failing));
    EXPECT_EQ (writtenSection(), before);
    EXPECT_TRUE (device.getRequestLog().empty()) << "nothing is sent";
}

//==============================================================================
TEST_F (ThreewayGen2Test, TheOptimiserTextMapsAsForTheTwoWayMonitor)
{
    // Notch 7 gets a gain beforehand so that the import has something to switch off.
    float f = 500.0f, g = -2.0f, q = 3.0f;
    model.setNotch (6, f, g, q, false);
    model.setLevel (-6.0, false);
    clearLogs();

    // Several rules meet in this text: the time is in seconds with a decimal comma, so 0,0042
    // gives 4.2 ms; Shelf_1 and Shelf_2 are the high shelves and Shelf_3 and Shelf_4 the low ones;
    // a repeated key replaces the earlier value.
    auto stream = TestStreams::streamOf ("[Model] Q207B\r\n"
                                         "[Time_of_Flight_s] 0,0042\r\n"
                                         "[Notch_1_Frequency_Hz] 120\r\n[Notch_1_Gain_dB] 8\r\n[Notch_1_Q] 0\r\n"
                                         "[Notch_6_Gain_dB] -4\r\n"
                                         "[Notch_7_Gain_dB] -4\r\n[Notch_7_Frequency_Hz] 77\r\n"
                                         "[Shelf_1_Frequency_Hz] 7000\r\n[Shelf_1_Gain_dB] 2\r\n"
                                         "[Shelf_2_Gain_dB] -1\r\n"
                                         "[Shelf_3_Frequency_Hz] 80\r\n[Shelf_3_Gain_dB] -2\r\n"
                                         "[Shelf_4_Gain_dB] 5\r\n"
                                         "[Shelf_Offset_dB] 3\r\n"
                                         "[Level_dB] -3\r\n[Level_dB] -2.5\r\n");
    EXPECT_TRUE (model.importCalibrationText (stream));

    EXPECT_NEAR (model.getDelay(), 4.2, 1e-4) << "comma accepted";
    EXPECT_DOUBLE_EQ (model.getLevel(), -2.5) << "the last line wins";
    EXPECT_EQ (model.getCalibrationStatusFlag(), 1);

    model.setAddress (0); // the getters below ask nothing
    float nf = 0.0f, ng = 0.0f, nq = 0.0f;
    model.getNotch (0, nf, ng, nq);
    EXPECT_EQ (std::make_tuple (nf, ng, nq), std::make_tuple (120.0f, 8.0f, 0.0f)) << "stored as read";
    model.getNotch (5, nf, ng, nq);
    EXPECT_EQ (std::make_tuple (nf, ng, nq), std::make_tuple (1000.0f, -4.0f, 1.0f));
    model.getNotch (6, nf, ng, nq);
    // The text's values for notch 7 are ignored. Its frequency and Q stay as set before, and its
    // gain goes to 0.
    EXPECT_EQ (std::make_tuple (nf, ng, nq), std::make_tuple (500.0f, 0.0f, 3.0f)) << "notch 7 is not taken; off";

    float sf = 0.0f, sg = 0.0f;
    model.getHighShelf (0, sf, sg);
    EXPECT_EQ (std::make_pair (sf, sg), std::make_pair (7000.0f, 2.0f));
    model.getHighShelf (1, sf, sg);
    EXPECT_EQ (std::make_pair (sf, sg), std::make_pair (6000.0f, -1.0f));
    model.getLowShelf (0, sf, sg);
    EXPECT_EQ (std::make_pair (sf, sg), std::make_pair (80.0f, -2.0f));
    model.getLowShelf (1, sf, sg);
    EXPECT_EQ (std::make_pair (sf, sg), std::make_pair (100.0f, 5.0f));
    EXPECT_TRUE (received().empty()) << "nothing is sent";

    // Sent, the values are clamped as every setter does.
    model.setAddress (address);
    // Connecting may leave requests in the log, and the positions below count from the first
    // request of sendAllSettings. Five requests come before the filters, so position 5 is section
    // 0 and position 9 is section 4, the first notch.
    clearLogs();
    model.sendAllSettings();
    EXPECT_EQ (received()[5], wire.filter (0, Kind::lowShelf, 80.0f, -2.0f, 1.0f));
    // The import stored 5 dB for this low shelf, and sending limits it to 0. The notch below it
    // goes from 8 dB and Q 0 to 6 dB and Q 0.1.
    EXPECT_EQ (received()[6], wire.filter (1, Kind::lowShelf, 100.0f, 0.0f, 1.0f));
    EXPECT_EQ (received()[9], wire.filter (4, Kind::notch, 120.0f, 6.0f, 0.1f));
}

TEST_F (ThreewayGen2Test, AnOptimiserTextThatCannotBeReadChangesNothing)
{
    setEveryValue();
    const auto before = writtenSection();

    // The text holds a complete level line, yet the level does not change. The values are applied
    // only once the stream has been read without an error.
    TestStreams::FailingStream failing ("[Level_dB] -9\r\n", 1000);
    EXPECT_FALSE (model.importCalibrationText (failing));
    EXPECT_EQ (writtenSection(), before);

    // A readable text without any key still switches notches 7 on off.
    auto binary = TestStreams::streamOf (std::string ("\x00\x01\xff]]\r\n[Level_dB -3\r\n", 20));
    EXPECT_TRUE (model.importCalibrationText (binary));
    // The key in the text lacks its closing bracket and is not recognised, so the level stays at
    // -4.5 dB.
    EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);
    EXPECT_EQ (model.getCalibrationStatusFlag(), 1);
    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getNotch (6, f, g, q);
    EXPECT_FLOAT_EQ (g, 0.0f);
    model.getNotch (5, f, g, q);
    EXPECT_FLOAT_EQ (g, -6.0f);
}

TEST_F (ThreewayGen2Test, ARoomFitObjectPutsABoostingNotchFirst)
{
    // The first low shelf gets its own frequency and gain, so the test can tell a shelf that is
    // switched off from one that is reset to its defaults.
    float f = 5000.0f, g = -4.0f;
    model.setLowShelf (0, f, g, false);
    model.setAddress (0);

    // The notch with a positive gain is fourth in the list but has to come out first; the others
    // keep their order behind it. The type in lower case and the element that is not an object are
    // skipped, as are the second LPS and the second HPS.
    const auto object = juce::JSON::parse (R"({"delayrel": "0.0031", "levelcorrdb": 3, "filter": {"sos": [
        {"type": "NOTCH", "fc": 100, "g": -3, "q": 2},
        {"type": "LPS", "fc": 90, "g": -2},
        {"type": "notch", "fc": 1, "g": -1, "q": 1},
        {"type": "NOTCH", "fc": 200, "g": 2, "q": 3},
        {"type": "HPS", "fc": 7000, "g": -1, "q": 9},
        {"type": "LPS", "fc": 50, "g": -9},
        {"type": "NOTCH", "fc": 300, "g": -5, "q": 4},
        {"type": "HPS", "fc": 8000, "g": -6},
        "not an object"]}})");
    EXPECT_TRUE (model.importRoomFitResult (object));

    EXPECT_NEAR (model.getDelay(), 3.1, 1e-4);
    // The correction is stored with its sign turned, so 3 becomes -3 dB. The delay is given as
    // text in seconds, and 0.0031 becomes 3.1 ms.
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.0);
    EXPECT_EQ (model.getCalibrationStatusFlag(), 3);

    const std::tuple<float, float, float> notches[] = {
        {200.0f, 2.0f, 3.0f}, {100.0f, -3.0f, 2.0f}, {300.0f, -5.0f, 4.0f}};
    for (int i = 0; i < 16; ++i)
    {
        float nf = 0.0f, ng = 1.0f, nq = 0.0f;
        model.getNotch (i, nf, ng, nq);

        if (i < 3)
            EXPECT_EQ (std::make_tuple (nf, ng, nq), notches[i]) << "notch " << i + 1;
        else
            EXPECT_EQ (std::make_tuple (nf, ng, nq), std::make_tuple (1000.0f, 0.0f, 1.0f)) << "notch " << i + 1;
    }

    float sf = 0.0f, sg = 1.0f;
    model.getLowShelf (0, sf, sg);
    // The imported shelves go to the second low and the second high shelf. The first of each pair
    // has its gain set to 0 but keeps its frequency, here the 5000 Hz from above.
    EXPECT_EQ (std::make_pair (sf, sg), std::make_pair (5000.0f, 0.0f)) << "shelf 1 off, its frequency stays";
    model.getLowShelf (1, sf, sg);
    EXPECT_EQ (std::make_pair (sf, sg), std::make_pair (90.0f, -2.0f)) << "the first LPS";
    model.getHighShelf (0, sf, sg);
    EXPECT_FLOAT_EQ (sg, 0.0f);
    model.getHighShelf (1, sf, sg);
    EXPECT_EQ (std::make_pair (sf, sg), std::make_pair (7000.0f, -1.0f)) << "the first HPS";
}

TEST_F (ThreewayGen2Test, ARoomFitObjectFillsAtMostSixteenNotches)
{
    juce::Array<juce::var> sos;
    for (int i = 0; i < 20; ++i)
    {
        // Created with new but not deleted here: the var that wraps it below holds a reference and
        // frees it with the last one.
        auto* element = new juce::DynamicObject();
        element->setProperty ("type", "NOTCH");
        element->setProperty ("fc", 100 + i);
        element->setProperty ("g", -1 - i);
        element->setProperty ("q", 2);
        sos.add (juce::var (element));
    }
    auto* filter = new juce::DynamicObject();
    filter->setProperty ("sos", sos);
    auto* root = new juce::DynamicObject();
    root->setProperty ("filter", juce::var (filter));

    EXPECT_TRUE (model.importRoomFitResult (juce::var (root)));
    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getNotch (15, f, g, q);
    // Element i has 100 + i Hz and -1 - i dB, so the last of the sixteen is 115 Hz at -16 dB.
    // Elements 16 to 19 are dropped and the import still succeeds. With cuts only, the order stays
    // as given.
    EXPECT_EQ (std::make_pair (f, g), std::make_pair (115.0f, -16.0f));

    // Without "filter": every gain off, status 3; not an object: nothing changes.
    EXPECT_TRUE (model.importRoomFitResult (juce::JSON::parse (R"({"levelcorrdb": -1})")));
    model.getNotch (15, f, g, q);
    // Without a filter list the gains are cleared all the same, while the frequency from the first
    // import stays.
    EXPECT_EQ (std::make_pair (f, g), std::make_pair (115.0f, 0.0f));
    EXPECT_DOUBLE_EQ (model.getLevel(), 1.0);

    // Imports set the status flag to 3, so -1 would be overwritten if one of the calls below got
    // that far. The text "{}" is a string and is not parsed as an object.
    model.setCalibrationStatusFlag (-1);
    for (const auto& notAnObject : {juce::var(), juce::var (3), juce::var ("{}")})
    {
        EXPECT_FALSE (model.importRoomFitResult (notAnObject));
        EXPECT_EQ (model.getCalibrationStatusFlag(), -1);
        EXPECT_DOUBLE_EQ (model.getLevel(), 1.0);
    }
}

//==============================================================================
TEST_F (ThreewayGen2Test, CopiesCarryTheirPartnerAlwaysAndTheCalibrationOnlyWhenAsked)
{
    setEveryValue();
    // The two gains mark one entry inside the range that copies carry and one outside it, so the
    // checks below can tell the two apart.
    model.getCoeffGroups()[2].sections[17].gain = -7.0f;
    model.getCoeffGroups()[0].sections[3].gain = -5.0f;

    for (const bool withCalibration : {true, false})
    {
        ThreewayGen2 copy (model, withCalibration);
        EXPECT_EQ (copy.getClassName(), "ThreewayGen2");
        // A copy starts offline and does not share the address of its source, so changing it sends
        // nothing to the device.
        EXPECT_EQ (copy.getAddress(), 0);
        int hz = 0, mode = 0;
        EXPECT_EQ (copy.getCrossover (hz), 100);
        copy.getBassExtension (mode, hz);
        EXPECT_EQ (hz, 60);
        EXPECT_EQ (copy.getPhaseCalibratedWith(), "1193047");
        copy.getGroupDelayCompensation (mode);
        EXPECT_EQ (mode, 1);
        float optionalGain = 1.0f;
        copy.getOptionalGain (optionalGain);
        EXPECT_FLOAT_EQ (optionalGain, 0.0f);

        EXPECT_EQ (sectionValue (copy, "RateFlatness"), withCalibration ? "81.5" : "0");
        EXPECT_EQ (sectionValue (copy, "RateCorrelated"), withCalibration ? "64.25" : "0");

        float f = 0.0f, g = 0.0f, q = 0.0f;
        copy.getNotch (4, f, g, q);
        // Notch 5 holds -1 - 4 = -5 dB in the source. Without the calibration the copy has the
        // defaults: gain 0, low shelf 1 at 100 Hz and level 0.
        EXPECT_FLOAT_EQ (g, withCalibration ? -5.0f : 0.0f);
        copy.getLowShelf (0, f, g);
        EXPECT_FLOAT_EQ (f, withCalibration ? 80.0f : 100.0f);
        EXPECT_DOUBLE_EQ (copy.getLevel(), withCalibration ? -4.5 : 0.0);

        EXPECT_FLOAT_EQ (copy.getCoeffGroups()[2].sections[17].gain, withCalibration ? -7.0f : 0.0f);
        // The frequency of 40 Hz is the preset of a fresh model, so it is the same in both kinds
        // of copy and only the gain shows whether the entry was taken.
        EXPECT_FLOAT_EQ (copy.getCoeffGroups()[2].sections[17].frequency, 40.0f);
        EXPECT_FLOAT_EQ (copy.getCoeffGroups()[0].sections[3].gain, 0.0f) << "only entries 16 to 19 of the third";
        EXPECT_EQ (copy.getActiveFilters().size(), 20u);
    }
}

TEST_F (ThreewayGen2Test, RestoreBringsBackTheBackupAndNothingBeforeOne)
{
    setEveryValue();
    const auto before = writtenSection();
    // Without an earlier backup, restoring must leave the model as it is and not fall back to
    // empty or default values.
    model.restoreSettings();
    EXPECT_EQ (writtenSection(), before) << "no backup yet";

    // Changed before the backup, while 456 and the delay of 7 are set after it. Restoring has to
    // bring back 123 and the delay of 0, which shows that the coefficient groups are part of the
    // backup.
    model.getCoeffGroups()[1].sections[5].frequency = 123.0f;
    model.backupSettings();
    model.setLevel (-20.0, false);
    model.setOptionalGain (18.0f, false);
    model.setCrossover (1, false);
    model.setBassExtensionCrossover (200, false);
    model.setGroupDelayCompensation (2, false);
    float f = 50.0f, g = -20.0f, q = 9.0f;
    model.setNotch (0, f, g, q, false);
    model.getCoeffGroups()[1].sections[5].frequency = 456.0f;
    model.getCoeffGroups()[1].delayA = 7.0f;
    clearLogs();

    model.restoreSettings();
    // Restoring changes the model and not the device. Its settings have to be sent afterwards if
    // the device is to follow.
    EXPECT_TRUE (received().empty()) << "nothing is sent";
    EXPECT_EQ (writtenSection(), before);
    EXPECT_FLOAT_EQ (model.getCoeffGroups()[1].sections[5].frequency, 123.0f);
    EXPECT_EQ (model.getCoeffGroups()[1].delayA, 0.0f) << "the whole group comes back";
}

TEST_F (ThreewayGen2Test, OperationsItDoesNotHaveKeepTheBaseBodies)
{
    float flatness = 1.0f, correlation = 1.0f;
    // Returns false although this model does store two ratings; they are reachable through the
    // setup section, as sectionValue reads them.
    EXPECT_FALSE (model.getCalibrationRatings (flatness, correlation));
    EXPECT_FALSE (model.setPhase (90, false));
    EXPECT_FALSE (model.setMultiChannelAes (1, false));
    EXPECT_FALSE (model.setPolarityInverted (true, false));
    EXPECT_FALSE (model.prepareWooferSystemMeasurement (-20.0f, 0, true, true, false, false, false));
    EXPECT_FALSE (model.setAesChannels8 (1, 2, 3, 4, 5, 6, 7, 8, true, false));
    // The one call in this list that returns true, and it does so without sending a request even
    // though the model is online.
    EXPECT_TRUE (model.initializeNode());
    model.applyDefaultRouting();
    EXPECT_TRUE (received().empty());
}

TEST_F (ThreewayGen2Test, StoringAndTheStatusWorkAsOnTheTwoWayMonitor)
{
    // Here the switch follows the highest bit of the first status byte, 0x80.
    device.getStatus().setStatusByte (0, 0x80);
    EXPECT_TRUE (model.isStoredSwitchOn());
    device.getStatus().setStatusByte (0, 0x00);
    EXPECT_FALSE (model.isStoredSwitchOn());

    model.setLevel (-3.0, false);
    clearLogs();
    EXPECT_TRUE (model.storeSettingsWithLevelOffset (0, -2.5f));
    // The offset is added to the stored level, -3 + -2.5 = -5.5 dB, and sent before the store
    // request, so that the device stores the shifted level.
    EXPECT_EQ (received(), (std::vector<Bytes>{wire.level (-5.5f), {addr, 0x15, 0x33, 0x00}}));
    EXPECT_TRUE (model.factoryReset());
    expectAllTaken();
}
} // namespace
