/*
 * Checks a subwoofer model against a simulated device: what its calls store, what they answer, and
 * which request bytes reach the device in which order. A typical test sets the model up, clears
 * the logs, makes the call and compares the recorded requests with frames built by the fixture's
 * static helpers. Setup calls on a connected model send too, so the clearing has to stand between
 * setup and call. Loops that connect a fresh model per case keep the same device, so its values
 * carry over from case to case. A second fixture covers imported calibration results, which change
 * stored values and send nothing.
 */
#include "devices/models/SubwooferGen2.h"
#include "common/TestStreams.h"
#include "network/KNetRequests.h"
#include "support/BuiltRequests.h"
#include "support/ModelImports.h"
#include "support/ModelTesting.h"
#include "support/SimModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <optional>

namespace
{
using Kind = FilterKind;

// Also the first byte of the request frames written out in the tests, so the expected bytes follow
// when the address is changed here.
constexpr int addr = 5;
constexpr double pi = 3.14159265358979323846;

/** A Q401A of the simulated network at address 5, and a SubwooferGen2 online for it. */
class SubwooferGen2Test : public SimModelFixture<SubwooferGen2>
{
protected:
    SubwooferGen2Test() : SimModelFixture ("Q401A", addr) {}

    /** Every request the device received (address, opcode, payload), broadcasts left out; each,
        broadcasts included, must be one it knows. */
    std::vector<Bytes> received() const
    {
        // Runs whenever the log is read, so a test that compares requests makes this check without
        // asking for it.
        ModelTesting::expectAllKnown (device);
        return SimModelFixture::received (Logged::addressed);
    }

    // The coefficients depend on the rate, so a model that computes for a rate other than 12000 Hz
    // gives different bytes and fails the comparison. Gain and Q are the values after limiting,
    // for instance 3 dB where 5 dB was asked for.
    static Bytes notchRequest (int number, float frequency, float gain, float q)
    {
        return BuiltRequests::gen2Filter (addr, number, Kind::notch, frequency, gain, q, 12000);
    }

    static Bytes delayRequest (float ms) { return BuiltRequests::delay (addr, ms); }
    static Bytes levelRequest (float dB) { return BuiltRequests::level (addr, dB); }
    static Bytes optionalGainRequest (float dB) { return BuiltRequests::optionalGainGen2 (addr, dB); }
    // The frequency fills one byte, so the helper holds for 0 to 255 Hz; the tests stay at 120 or
    // below.
    static Bytes crossoverRequest (int hz) { return {addr, 0x3B, 0x00, static_cast<uint8_t> (hz)}; }
    static Bytes highPassRequest (int on) { return {addr, 0x3C, 0x00, static_cast<uint8_t> (on)}; }
    // The value byte is 0x0A, ten, when on, not a 1 as in the high-pass request.
    static Bytes lfePlus10Request (bool on) { return {addr, 0x3E, 0x00, static_cast<uint8_t> (on ? 0x0A : 0x00)}; }

    // One routing is two requests in a fixed order, input 0 for the main input and input 1 for the
    // LFE input. Both arguments must hold at least three bytes, which are read by index.
    static std::vector<Bytes> routing (Bytes main, Bytes lfe)
    {
        return {{addr, 0x40, 0x00, main[0], main[1], main[2]}, {addr, 0x40, 0x01, lfe[0], lfe[1], lfe[2]}};
    }

    // The two vectors must be different objects, because a vector's own range must not be inserted
    // into itself.
    static void append (std::vector<Bytes>& to, const std::vector<Bytes>& more)
    {
        to.insert (to.end(), more.begin(), more.end());
    }

    // Starts from -1 so that an output the getter leaves alone shows in the comparison. Reading
    // has a side effect: for a notch stored with rate 0 the getter also asks a connected device,
    // which adds a request to the log.
    std::tuple<float, float, float> notch (DeviceModel& m, int index)
    {
        float f = -1.0f, g = -1.0f, q = -1.0f;
        m.getNotch (index, f, g, q);
        return {f, g, q};
    }

    /** Sets a value of every kind the section and the copies carry. */
    void setEveryValue (SubwooferGen2& m)
    {
        // Later expectations are worked out from these numbers. The level is sent as -4.5 dB plus
        // the group sensitivity of -3 dB, so -7.5 dB; the calibration level of -1.25 dB is not
        // part of that sum.
        m.setLevel (-4.5, false);
        m.setCalibrationLevel (-1.25);
        m.setOptionalGain (6.0f, false);
        m.setVideoDelay (10, false);
        m.setDelay (12.5, false);
        m.setGroupSensitivity (-3.0f);
        m.setSubwooferGroupId (4);
        m.setCalibrationStatusFlag (3);
        m.setLfeRouting (1, 100, true, false, 0, false);
        m.setInputSelect (1, false, false, false, false);
        // Only the first channel is kept. The sevens for the other inputs appear nowhere in the
        // written section, which lists input 1 with channel 2.
        m.setAesChannels (2, 7, 7, 7, false, false);
        m.setCrossover (80, false);
        m.setPhase (90, false);
        m.setPhaseCalibratedWith ("1193046");
        m.setGroupOn (false);

        // Notch i gets 25 + 5i Hz, -1 - i dB and a Q of 0.5 + 0.25i. No two notches are alike, so
        // a mixed-up index shows: index 19 is 120 Hz, -20 dB, Q 5.25.
        ModelTesting::setNotchRamp (m, SubwooferGen2::numNotches, 25.0f, 5.0f);
    }
};

//==============================================================================
TEST_F (SubwooferGen2Test, StartsWithTheDefaultsOfItsClass)
{
    // Not connected, so its getters answer from the defaults alone. The fixture's model is online
    // and is used below to show that the unsupported setters send nothing.
    SubwooferGen2 fresh;
    EXPECT_EQ (fresh.getClassName(), "SubwooferGen2");
    int hz = 0;
    // The stored crossover is the return value; what lands in hz is not compared.
    EXPECT_EQ (fresh.getCrossover (hz), 85);
    EXPECT_EQ (fresh.getInputSelect(), 4);
    EXPECT_EQ (fresh.getPhaseCalibratedWith(), "0");
    EXPECT_EQ (fresh.getFilters().size(), 20u) << "the base's sections only";

    int channel = -1, lfeHz = -1, plus10 = -1, redirect = 77, redirectChannel = 77;
    fresh.getLfeRouting (channel, lfeHz, plus10, redirect, redirectChannel);
    EXPECT_EQ (std::make_tuple (channel, lfeHz, plus10, redirect, redirectChannel), std::make_tuple (0, 120, 0, 77, 77))
        << "the redirect outputs are not touched";

    int mode = -1;
    EXPECT_TRUE (fresh.getMultiChannelAes (mode));
    EXPECT_EQ (mode, 0);
    EXPECT_EQ (notch (fresh, 19), std::make_tuple (40.0f, 0.0f, 1.0f));

    float f = 5.0f, g = 5.0f;
    fresh.getLowShelf (0, f, g);
    fresh.getHighShelf (1, f, g);
    EXPECT_EQ (std::make_pair (f, g), std::make_pair (5.0f, 5.0f)) << "no shelves: outputs untouched";
    EXPECT_FALSE (model.setLowShelf (0, f, g, false));
    EXPECT_FALSE (model.setHighShelf (0, f, g, false));

    const auto sections = fresh.getActiveFilters();
    ASSERT_EQ (sections.size(), 20u);
    for (size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ (sections[i].type, "NOTCH");
        EXPECT_EQ (sections[i].index, static_cast<int> (i));
        EXPECT_DOUBLE_EQ (sections[i].sampleRate, 12000.0);
    }

    double seconds = 0.0;
    EXPECT_TRUE (fresh.getLatency (seconds));
    EXPECT_DOUBLE_EQ (seconds, 0.01521);
    EXPECT_FALSE (model.setReferenceNoise (true));
    EXPECT_TRUE (received().empty());
}

// The gain is limited from above to 3 dB and written back to the caller. A Q of 0 or less becomes
// 1 in the store and in the request, but the caller's variable keeps it: index 19 with Q -1 is
// stored with Q 1 while q still reads -1. Gains down to -30 dB and a Q of 50 pass unchanged.
TEST_F (SubwooferGen2Test, NotchesAreLimitedToThreeDecibelsAndComputedForTwelveKilohertz)
{
    struct Case
    {
        int index;
        float frequency, gain, q;
        float sentGain, storedQ, callersQAfter;
    };
    const Case cases[] = {
        {0, 100.0f, 5.0f, 2.0f, 3.0f, 2.0f, 2.0f},       {7, 60.0f, -6.0f, 50.0f, -6.0f, 50.0f, 50.0f},
        {19, 45.0f, -12.0f, -1.0f, -12.0f, 1.0f, -1.0f}, {3, 80.0f, -30.0f, 0.0f, -30.0f, 1.0f, 0.0f},
        {11, 70.0f, 3.0f, 4.0f, 3.0f, 4.0f, 4.0f},
    };

    for (const auto& c : cases)
    {
        clearLogs();
        // setNotch takes these by reference and may change them, so it gets copies and the case
        // keeps its values for the checks.
        float f = c.frequency, g = c.gain, q = c.q;
        EXPECT_TRUE (model.setNotch (c.index, f, g, q, false));
        EXPECT_FLOAT_EQ (g, c.sentGain) << "through the caller's value";
        EXPECT_FLOAT_EQ (q, c.callersQAfter) << "the caller's Q is left as it was";
        EXPECT_EQ (notch (model, c.index), std::make_tuple (c.frequency, c.sentGain, c.storedQ));
        EXPECT_EQ (received(), (std::vector<Bytes>{notchRequest (c.index, c.frequency, c.sentGain, c.storedQ)}))
            << "notch " << c.index;

        // What the device now runs peaks at the notch's gain, at its frequency and 12 kHz.
        const auto key = "filter " + juce::String (c.index);
        const double b0 = device.getValue (key, "b0"), b1 = device.getValue (key, "b1"),
                     b2 = device.getValue (key, "b2"), na1 = device.getValue (key, "negA1"),
                     na2 = device.getValue (key, "negA2");
        // Evaluates the filter on the unit circle, z1 being one sample of delay at 12 kHz. The
        // device holds the feedback coefficients with their sign already turned, so they are
        // subtracted from 1 in the denominator. For the case at 60 Hz the result must lie within
        // 0.01 dB of -6 dB.
        const auto z1 = std::polar (1.0, -2.0 * pi * c.frequency / 12000.0);
        const auto h = (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 - na1 * z1 - na2 * z1 * z1);
        EXPECT_NEAR (20.0 * std::log10 (std::abs (h)), c.sentGain, 0.01) << "notch " << c.index;
        EXPECT_NEAR (model.getActiveFilters()[static_cast<size_t> (c.index)].getMagnitudeDb (c.frequency), c.sentGain,
                     0.01);
    }

    clearLogs();
    float f = 50.0f, g = -3.0f, q = 1.0f;
    EXPECT_FALSE (model.setNotch (20, f, g, q, false));
    EXPECT_FALSE (model.setNotch (-1, f, g, q, false));
    EXPECT_TRUE (received().empty()) << "an index outside 0 to 19 changes nothing";
}

// The phase is taken as 0 to 360 degrees and becomes that share of the crossover's period, added
// to the delay and the video delay. At 80 Hz the period is 12.5 ms, so 90 degrees gives 3.125 ms,
// and -90 counts as 270 and gives 9.375 ms. A stored crossover of 0 counts as 85 Hz, while 1 and
// 49 add no phase delay.
TEST_F (SubwooferGen2Test, ThePhaseBecomesDelayAtTheCrossover)
{
    struct Case
    {
        int crossover, phase, video;
        double ms;
        float sent;
        bool inverted;
    };
    // The last two cases reach the limits of the sum: 199 + 3.125 ms is sent as 200 ms, and -20 +
    // 9.375 ms as 0.
    const Case cases[] = {
        {80, 90, 0, 2.0, 2.0f + 3.125f, false},
        {80, -90, 0, 2.0, 2.0f + 9.375f, true},
        {80, 90, 10, 2.0, 15.125f, false},
        {1, 90, 0, 2.0, 2.0f, false},
        {0, 180, 0, 2.0, 2.0f + 500.0f / 85, false},
        {49, 90, 0, 2.0, 2.0f, false},
        {80, 0, 0, 2.0, 2.0f, false},
        {80, 90, 0, 199.0, 200.0f, false},
        {80, -90, 0, -20.0, 0.0f, true},
    };

    for (const auto& c : cases)
    {
        SubwooferGen2 m;
        connect (m);
        m.setVideoDelay (c.video, false);
        m.setCrossover (c.crossover, false);
        m.setDelay (c.ms, false);
        clearLogs();

        EXPECT_TRUE (m.setPhase (c.phase, false));
        const auto requests = received();
        ASSERT_EQ (requests.size(), 2u);
        EXPECT_EQ (requests[0], notchRequest (0, 40.0f, 0.0f, 1.0f)) << "the polarity's notch is sent again";
        EXPECT_EQ (requests[1], delayRequest (c.sent)) << c.crossover << " Hz, " << c.phase << " degrees";

        // Starts at the opposite of the expected value, so the check fails if the call does not
        // write it. The call answers false for both polarities, so the answer has to be taken from
        // the output argument.
        bool inverted = !c.inverted;
        EXPECT_FALSE (m.getPolarityInverted (inverted));
        EXPECT_EQ (inverted, c.inverted);
        int degrees = 0;
        m.getPhase (degrees);
        EXPECT_EQ (degrees, c.phase);
    }
}

// The phase exists twice in the model, stored and applied. With noStore just the applied one moves
// and the headroom follows it: 200 - 30.5 = 169.5, cut to 169, while getPhase still answers -90.
TEST_F (SubwooferGen2Test, HeadroomCountsThePhaseDelay)
{
    model.setCrossover (80, false);
    model.setDelay (30.5, false);
    model.setPhase (-90, false);
    EXPECT_NEAR (model.getPhaseDelayMs(), 9.375, 1e-5);
    EXPECT_EQ (model.getDelayHeadroom(), 160) << "200 - 30.5 - 9.375, truncated";

    model.setPhase (0, true);
    EXPECT_EQ (model.getDelayHeadroom(), 169) << "the applied phase counts, also when not stored";
    int degrees = 0;
    model.getPhase (degrees);
    EXPECT_EQ (degrees, -90);
}

// Address 0 means offline. The setters then still store and answer false because nothing was sent,
// so false is no sign that a value was refused.
TEST_F (SubwooferGen2Test, OfflineOnlyTheValuesAreStored)
{
    model.setAddress (0);
    EXPECT_FALSE (model.setPhase (45, false));
    EXPECT_FALSE (model.setCrossover (60, false));
    EXPECT_FALSE (model.setDelay (10.0, false));
    EXPECT_FALSE (model.setLfeRouting (2, 90, true, false, 0, false));
    EXPECT_FALSE (model.setMultiChannelAes (1, false));
    EXPECT_FALSE (model.setTestSignal (true, false, 0, false, false, false, false, false, false, 0, 0));
    EXPECT_FALSE (model.prepareForMeasurement (-20.0f, 0, true, true));
    EXPECT_FALSE (model.isFlat());

    int degrees = 0, hz = 0;
    model.getPhase (degrees);
    EXPECT_EQ (degrees, 45);
    EXPECT_EQ (model.getCrossover (hz), 60);
    EXPECT_DOUBLE_EQ (model.getDelay(), 10.0);
    // setMultiChannelAes (1) replaced the default of 4 by 3, even without a connection.
    EXPECT_EQ (model.getInputSelect(), 3) << "the multichannel input's routing";

    EXPECT_FALSE (model.sendAllSettings());
    // Reads the raw frames, because received() leaves broadcasts out and could not show one.
    EXPECT_TRUE (network->getReceivedFrames().empty()) << "not even a broadcast";
}

// A new crossover touches more than its own request. The input routing goes first, then the
// crossover and the high-pass, then the first notch and the delay as setPhase sends them, since
// the phase delay depends on the frequency. Two stored values are special: 1 is sent as 120 Hz,
// and 0 as 85 Hz with the high-pass on.
TEST_F (SubwooferGen2Test, TheCrossoverSendsTheRoutingTheHighPassAndTheDelayAgain)
{
    struct Case
    {
        int hz;
        std::vector<Bytes> first; // before the routing
        int sentHz, highPass;
        float delaySent; // with phase 90 and a delay of 2 ms
    };
    // The expected delay is 2 ms plus a quarter of the period: 2.5 ms at 100 Hz, about 2.94 at 85
    // and 4.17 at 60. For the value 1 no phase delay is added although 120 Hz is sent, and an
    // all-zero routing of the main input comes before everything else.
    const Case cases[] = {
        {100, {}, 100, 0, 2.0f + 2.5f},
        {1, {{addr, 0x40, 0x00, 0x00, 0x00, 0x00}}, 120, 0, 2.0f},
        {0, {}, 85, 1, 2.0f + 1000.0f / 85 / 4},
        {60, {}, 60, 0, 2.0f + 1000.0f / 60 / 4},
    };

    for (const auto& c : cases)
    {
        SubwooferGen2 m;
        connect (m);
        m.setInputSelect (4, false, false, false, false);
        m.setDelay (2.0, false);
        m.setPhase (90, false);
        clearLogs();

        EXPECT_TRUE (m.setCrossover (c.hz, false));

        auto expected = c.first;
        append (expected, routing ({0x01, 0x02, 0x00}, {0x01, 0x01, 0x00}));
        expected.push_back (crossoverRequest (c.sentHz));
        expected.push_back (highPassRequest (c.highPass));
        expected.push_back (notchRequest (0, 40.0f, 0.0f, 1.0f));
        expected.push_back (delayRequest (c.delaySent));
        EXPECT_EQ (received(), expected) << c.hz;

        int hz = -1;
        EXPECT_EQ (m.getCrossover (hz), c.hz);
        EXPECT_EQ (m.getAnalogHighPass(), c.highPass);
        EXPECT_EQ (static_cast<int> (device.getValue ("analogHighPass", "on")), c.highPass);
        EXPECT_EQ (static_cast<int> (device.getValue ("crossover", "hz")), c.sentHz);
    }

    device.failRequests ("setAnalogHighPass", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model.setCrossover (90, false)) << "the high-pass's acknowledgement is the result";
}

// The applied crossover decides the phase delay, not the stored one. With 40 Hz applied the
// headroom is 200 - 1 = 199; worked out from the stored 80 Hz it would be 200 - 1 - 3.125, cut to
// 195.
TEST_F (SubwooferGen2Test, ACrossoverNotStoredStillMovesThePhaseDelay)
{
    model.setCrossover (80, false);
    model.setPhase (90, false);
    model.setDelay (1.0, false);
    clearLogs();

    model.setCrossover (40, true);
    EXPECT_EQ (received().back(), delayRequest (1.0f)) << "below 50 Hz there is no phase delay";
    int hz = 0;
    EXPECT_EQ (model.getCrossover (hz), 80);
    EXPECT_EQ (model.getDelayHeadroom(), 199);
}

//==============================================================================
TEST_F (SubwooferGen2Test, TheInputRoutingMovesTheLfeChannelToTheLfeInput)
{
    // Mask bits 1 and 2 are the digital channels, 4 is the analog input. The first byte of both
    // triples is 2 for digital, 1 for analog, 4 for both, 3 with modeA and 0 for nothing. The LFE
    // channel's bit leaves the main input's last byte and goes to the LFE input: mask 3 with LFE 1
    // gives main 2 and LFE input 1. If the LFE channel is not in the mask, main keeps both bits as
    // they are and the LFE input gets 0.
    struct Row
    {
        int mask;
        // With modeA the middle byte of the LFE input is 1 when the mask holds the LFE channel.
        // Masks 1 and 2 drop it to 0 otherwise, but mask 3 keeps the 1 even with LFE channel 0,
        // and so does mask 4.
        bool modeA;
        int lfe; // -1: any LFE channel
        Bytes main, lfeInput;
    };
    // The routing table: main input m b c, LFE input m e d.
    const Row rows[] = {
        {0, false, -1, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}}, {1, false, 1, {0x02, 0x00, 0x00}, {0x02, 0x00, 0x01}},
        {1, false, 0, {0x02, 0x00, 0x01}, {0x02, 0x00, 0x00}},  {1, false, 2, {0x02, 0x00, 0x01}, {0x02, 0x00, 0x00}},
        {2, false, 2, {0x02, 0x00, 0x00}, {0x02, 0x00, 0x02}},  {2, false, 0, {0x02, 0x00, 0x02}, {0x02, 0x00, 0x00}},
        {2, false, 1, {0x02, 0x00, 0x02}, {0x02, 0x00, 0x00}},  {3, false, 1, {0x02, 0x00, 0x02}, {0x02, 0x00, 0x01}},
        {3, false, 2, {0x02, 0x00, 0x01}, {0x02, 0x00, 0x02}},  {3, false, 0, {0x02, 0x00, 0x03}, {0x02, 0x00, 0x00}},
        {4, false, -1, {0x01, 0x02, 0x00}, {0x01, 0x01, 0x00}}, {5, false, 1, {0x04, 0x02, 0x00}, {0x04, 0x01, 0x01}},
        {5, false, 0, {0x04, 0x02, 0x01}, {0x04, 0x01, 0x00}},  {5, false, 2, {0x04, 0x02, 0x01}, {0x04, 0x01, 0x00}},
        {6, false, 2, {0x04, 0x02, 0x00}, {0x04, 0x01, 0x02}},  {6, false, 0, {0x04, 0x02, 0x02}, {0x04, 0x01, 0x00}},
        {6, false, 1, {0x04, 0x02, 0x02}, {0x04, 0x01, 0x00}},  {7, false, 1, {0x04, 0x02, 0x02}, {0x04, 0x01, 0x01}},
        {7, false, 2, {0x04, 0x02, 0x01}, {0x04, 0x01, 0x02}},  {7, false, 0, {0x04, 0x02, 0x03}, {0x04, 0x01, 0x00}},
        {0, true, -1, {0x03, 0x00, 0x00}, {0x03, 0x00, 0x00}},  {1, true, 1, {0x03, 0x02, 0x00}, {0x03, 0x01, 0x01}},
        {1, true, 0, {0x03, 0x02, 0x01}, {0x03, 0x00, 0x00}},   {1, true, 2, {0x03, 0x02, 0x01}, {0x03, 0x00, 0x00}},
        {2, true, 2, {0x03, 0x02, 0x00}, {0x03, 0x01, 0x02}},   {2, true, 0, {0x03, 0x02, 0x02}, {0x03, 0x00, 0x00}},
        {2, true, 1, {0x03, 0x02, 0x02}, {0x03, 0x00, 0x00}},   {3, true, 1, {0x03, 0x02, 0x02}, {0x03, 0x01, 0x01}},
        {3, true, 2, {0x03, 0x02, 0x01}, {0x03, 0x01, 0x02}},   {3, true, 0, {0x03, 0x02, 0x03}, {0x03, 0x01, 0x00}},
        {4, true, -1, {0x03, 0x02, 0x00}, {0x03, 0x01, 0x00}},
    };

    for (const auto& row : rows)
    {
        for (const int lfe : {0, 1, 2, 3})
        {
            // Rows with -1 apply to all four LFE values. For the others, channel 3 is looked up as
            // 0, because both route as if there were no LFE channel.
            if (row.lfe >= 0 && row.lfe != (lfe == 3 ? 0 : lfe))
                continue;

            // The table has no column for modeB: both values must give the same requests.
            for (const bool modeB : {false, true})
            {
                // Comes before the clearing because it may send routings of its own. It is called
                // with noStore, yet the channel is taken over and the next call routes by it.
                model.setLfeRouting (lfe, 120, false, false, 0, true);
                clearLogs();
                EXPECT_TRUE (model.setInputSelect (row.mask, row.modeA, modeB, true, false));
                EXPECT_EQ (received(), routing (row.main, row.lfeInput))
                    << "mask " << row.mask << " modeA " << row.modeA << " LFE " << lfe << " modeB " << modeB;
                EXPECT_EQ (model.getInputSelect(), row.mask);
            }
        }
    }

    // Masks 5 to 7 have no routing with modeA, and 8 and -1 have none without it. The call answers
    // false, but the value replaces the stored one. The order matters: -1 comes last, and the
    // noStore check after the loop expects to find it.
    for (const auto& [mask, modeA] : {std::pair{5, true}, {6, true}, {7, true}, {8, false}, {-1, false}})
    {
        clearLogs();
        EXPECT_FALSE (model.setInputSelect (mask, modeA, false, true, false));
        EXPECT_EQ (model.getInputSelect(), mask) << "stored, though there is no routing for it";
        EXPECT_TRUE (received().empty()) << mask;
    }

    clearLogs();
    EXPECT_FALSE (model.setInputSelect (1, false, false, false, true));
    EXPECT_EQ (model.getInputSelect(), -1) << "noStore";
    EXPECT_TRUE (received().empty()) << "send off";

    // With LFE channel 2, mask 3 splits into channel 1 for the main input and channel 2 for the
    // LFE input, the last byte of each routing.
    model.setLfeRouting (2, 120, false, false, 0, true);
    model.setInputSelect (3, false, false, true, false);
    EXPECT_EQ (static_cast<int> (device.getValue ("inputRouting 0", "c")), 1) << "the device keeps both inputs";
    EXPECT_EQ (static_cast<int> (device.getValue ("inputRouting 1", "c")), 2);
}

// The LFE channel changes the routing just for masks with a digital channel. Input select 4
// therefore gets the plus-10 request alone, while select 3 gets both routings before it. Unlike
// setCrossover, this call keeps its values even when its last argument asks for no storing.
TEST_F (SubwooferGen2Test, LfeRoutingIsStoredAlwaysAndRoutesDigitalInputsAgain)
{
    model.setInputSelect (4, false, false, false, false);
    clearLogs();
    EXPECT_TRUE (model.setLfeRouting (1, 90, true, true, 5, true));
    EXPECT_EQ (received(), (std::vector<Bytes>{lfePlus10Request (true)})) << "the analog input is not routed again";

    int channel = 0, hz = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
    model.getLfeRouting (channel, hz, plus10, redirect, redirectChannel);
    EXPECT_EQ (std::make_tuple (channel, hz, plus10), std::make_tuple (1, 90, 1)) << "stored despite noStore";

    model.setInputSelect (3, false, false, false, false);
    clearLogs();
    EXPECT_TRUE (model.setLfeRouting (2, 120, false, false, 0, false));
    auto expected = routing ({0x02, 0x00, 0x01}, {0x02, 0x00, 0x02});
    expected.push_back (lfePlus10Request (false));
    EXPECT_EQ (received(), expected);
    EXPECT_EQ (static_cast<int> (device.getValue ("lfePlus10Db", "value")), 0);
}

// A stored mode other than 0 brings its own input setup: LFE channel 2, input select 3 and digital
// channel 3. The routings go out first, with channel 1 on the main input and channel 2 on the LFE
// input, and the mode's request comes last.
TEST_F (SubwooferGen2Test, TheMultichannelInputSetsItsRouting)
{
    struct Case
    {
        int mode;
        uint8_t value;
    };
    // Modes 1 and 2 are sent as 0x12 and 0x18. Mode 7 has no value of its own and is sent as 0x00,
    // but it is stored and read back as 7.
    for (const auto& c : {Case{2, 0x18}, Case{1, 0x12}, Case{7, 0x00}})
    {
        SubwooferGen2 m;
        connect (m);
        clearLogs();

        EXPECT_TRUE (m.setMultiChannelAes (c.mode, false));
        auto expected = routing ({0x02, 0x00, 0x01}, {0x02, 0x00, 0x02});
        expected.push_back (lfePlus10Request (false));
        expected.push_back ({addr, 0x42, 0x00, c.value});
        EXPECT_EQ (received(), expected) << c.mode;

        int channel = 0, hz = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
        m.getLfeRouting (channel, hz, plus10, redirect, redirectChannel);
        EXPECT_EQ (channel, 2);
        EXPECT_EQ (m.getInputSelect(), 3);
        EXPECT_EQ (m.getAesChannel (1), 3);
        int mode = -1;
        m.getMultiChannelAes (mode);
        EXPECT_EQ (mode, c.mode);
        EXPECT_EQ (static_cast<int> (device.getValue ("multiChannelAes", "value")), c.value);
    }

    clearLogs();
    // The fixture's model still has its default analog input here, because the loop worked on
    // models of its own.
    EXPECT_TRUE (model.setMultiChannelAes (0, false));
    EXPECT_EQ (received(), (std::vector<Bytes>{lfePlus10Request (false), {addr, 0x42, 0x00, 0x00}}))
        << "mode 0 leaves the analog input alone";
    EXPECT_EQ (model.getInputSelect(), 4);

    // Even for a mode that otherwise changes the inputs, noStore leaves both the stored mode and
    // the input select as they were.
    EXPECT_TRUE (model.setMultiChannelAes (2, true));
    int mode = -1;
    model.getMultiChannelAes (mode);
    EXPECT_EQ (mode, 0) << "noStore";
    EXPECT_EQ (model.getInputSelect(), 4);
}

// Of the channels passed in, the first is kept and the other inputs read 0. The call answers false
// and sends nothing although the model is online, so its result says nothing about whether the
// channel was stored.
TEST_F (SubwooferGen2Test, TheDigitalChannelIsInputOnesOnly)
{
    EXPECT_FALSE (model.setAesChannels (2, 3, 1, 2, true, true));
    EXPECT_EQ (model.getAesChannel (1), 2) << "stored despite noStore";
    EXPECT_EQ (model.getAesChannel (2), 0);
    EXPECT_EQ (model.getInputChannel (2), 0);
    EXPECT_EQ (model.getInputChannel (4), 0);
    EXPECT_TRUE (received().empty());
}

//==============================================================================
TEST_F (SubwooferGen2Test, TestSignalsUseTheSubwoofersOwnNoiseFrame)
{
    // The mode byte is 4 for pink noise and 8 for the other noise. The flags start at 0x80 and add
    // 0x10 for a muted woofer, 0x08 for the middle and 0x04 for the tweeter. Muting all is the
    // three together, 0x9C, so single mutes on top of it change nothing.
    struct Case
    {
        bool pinkNoise;
        int noiseVariant;
        bool muteAll, muteWoofer, muteMiddle, muteTweeter;
        uint8_t mode, flags, l1, l2, l3;
    };
    // The noise variant counts for pink noise alone: 9 without it still gives 0x16, the byte that
    // variant 0 gives too, while 7 with pink noise gives 0x07. The variant -2 fills the three
    // bytes with 0xFF, 0xFF, 0xFE, the low 24 bits of the negative number.
    const Case cases[] = {
        {false, 0, false, false, false, false, 0x08, 0x80, 0x00, 0x00, 0x16},
        {false, 9, false, true, false, false, 0x08, 0x90, 0x00, 0x00, 0x16},
        {true, 0, false, false, false, false, 0x04, 0x80, 0x00, 0x00, 0x16},
        {true, 7, false, false, true, false, 0x04, 0x88, 0x00, 0x00, 0x07},
        {true, 300, false, false, false, true, 0x04, 0x84, 0x00, 0x00, 0x2C},
        {true, -2, true, false, false, false, 0x04, 0x9C, 0xFF, 0xFF, 0xFE},
        {false, 0, true, true, false, true, 0x08, 0x9C, 0x00, 0x00, 0x16}, // "mute all" holds the driver bits
    };

    // A stored gain other than 0 lets the last check tell it from the 0 dB request that goes out
    // before each signal.
    model.setOptionalGain (6.0f, false);

    for (const auto& c : cases)
    {
        clearLogs();
        EXPECT_TRUE (model.setTestSignal (true, c.pinkNoise, 0, false, false, c.muteAll, c.muteWoofer, c.muteMiddle,
                                          c.muteTweeter, c.noiseVariant, 0));
        EXPECT_EQ (received(), (std::vector<Bytes>{optionalGainRequest (0.0f),
                                                   {addr, 0x05, c.mode, c.flags, 0x00, 0x00, c.l1, c.l2, c.l3, 0x00,
                                                    0x00, 0x55, 0x00, 0x02, 0xDA}}))
            << c.pinkNoise << " " << c.noiseVariant;
        EXPECT_EQ (device.getSignalMode(), c.mode);
    }

    float optionalGain = 0.0f;
    model.getOptionalGain (optionalGain);
    EXPECT_FLOAT_EQ (optionalGain, 6.0f) << "neutralised without being stored";
}

// A crossover request precedes each signal state. The measurement state takes 120 Hz, whereas the
// sine and the switched-off state go back to the applied crossover.
TEST_F (SubwooferGen2Test, OtherSignalStatesSetTheCrossoverFirst)
{
    model.setCrossover (0, false);
    clearLogs();

    EXPECT_TRUE (model.setTestSignal (false, false, 0, true, false, false, false, false, false, 0, 1000));
    EXPECT_TRUE (model.setTestSignal (false, false, 0, false, true, false, false, false, false, 0, 0));
    EXPECT_TRUE (model.setTestSignal (false, false, 0, false, false, false, false, false, false, 0, 0));

    // The expected frame comes from KNetRequests itself, so this test checks the order and the
    // arguments, not the byte layout. The noise test spells its frames out in bytes.
    const auto signal = [] (bool sine, bool measurement, int hz)
    {
        return built (
            [=] (KNetTransaction& t)
            {
                KNetRequests::setSignalStateGen2 (t, addr, false, false, 0, sine, measurement, false, false, false,
                                                  false, 0, false, 0, hz);
            });
    };
    EXPECT_EQ (received(),
               (std::vector<Bytes>{crossoverRequest (85), signal (true, false, 1000), crossoverRequest (120),
                                   signal (false, true, 0), crossoverRequest (85), signal (false, false, 0)}))
        << "the applied crossover of 0 is 85 Hz";
}

TEST_F (SubwooferGen2Test, PreparingAMeasurementLeavesTheDeviceInTheMeasurementState)
{
    setEveryValue (model);
    clearLogs();

    EXPECT_TRUE (model.prepareForMeasurement (-20.0f, 0, true, true));
    EXPECT_TRUE (model.isFlat());

    // The indexes follow the sequence: 0 and 1 are the first notch and the delay, 2 and 3 the
    // level and the optional gain, 4 to 23 the neutral notches, 24 and 25 the two crossovers and
    // 26 the signal state. Request 4 is thus notch 0 with its own 25 Hz and Q 0.5 but a gain of 0.
    const auto requests = received();
    ASSERT_EQ (requests.size(), 27u) << "flat (2 + 2 + 20), full band, crossover, measurement state";
    EXPECT_EQ (requests[1], delayRequest (0.0f));
    EXPECT_EQ (requests[4], notchRequest (0, 25.0f, 0.0f, 0.5f));
    EXPECT_EQ (requests[24], crossoverRequest (120)) << "the full band of a subwoofer";
    EXPECT_EQ (requests[25], crossoverRequest (120));
    EXPECT_EQ (requests[26],
               (Bytes{addr, 0x05, 0x05, 0x80, 0x00, 0x00, 0x00, 0x00, 0x16, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA}));
    EXPECT_EQ (device.getSignalMode(), 5);
    EXPECT_FLOAT_EQ (engine.getMasterLevel(), -20.0f);

    // The master level is a broadcast and so is not among the requests above. Counted from the end
    // of the raw frames, the signal state comes first, then the crossover, then the broadcast with
    // opcode 0x1F.
    const auto frames = network->getReceivedFrames();
    ASSERT_GE (frames.size(), 2u);
    EXPECT_EQ (frames[frames.size() - 3].request[1], 0x1F) << "the master level before the crossover";

    int hz = 0;
    EXPECT_EQ (model.getCrossover (hz), 80) << "nothing of it is stored";
    EXPECT_EQ (std::get<1> (notch (model, 0)), -1.0f);
}

//==============================================================================
TEST_F (SubwooferGen2Test, SendAllSettingsSendsEveryStoredValueInItsOrder)
{
    setEveryValue (model);
    // Enters the flat state first, so that the check after the call proves sendAllSettings ends
    // it.
    model.setFlat (true);
    clearLogs();

    EXPECT_TRUE (model.sendAllSettings());
    EXPECT_FALSE (model.isFlat());

    // Delay 12.5 ms + video 10 ms + phase 90 degrees at 80 Hz (3.125 ms).
    const auto polarityNotch = notchRequest (0, 25.0f, -1.0f, 0.5f);
    const auto delay = delayRequest (25.625f);
    const auto inputs = routing ({0x02, 0x00, 0x00}, {0x02, 0x00, 0x01}); // mask 1, LFE on channel A

    // The list is made of the runs that single setters send. A routing followed by crossover,
    // high-pass, first notch and delay is setCrossover's run, the first notch and the delay are
    // setPhase's pair, and a routing with the plus-10 request is setLfeRouting's. If one of these
    // setters sends a request more or less, everything after it in this list shifts.
    std::vector<Bytes> expected{
        {addr, 0x17, 0x01}, polarityNotch, delay, levelRequest (-7.5f), optionalGainRequest (6.0f)};
    append (expected, inputs);
    append (expected, {lfePlus10Request (true), {addr, 0x42, 0x00, 0x00}});
    append (expected, inputs);
    append (expected, {crossoverRequest (80), highPassRequest (0), polarityNotch, delay});
    append (expected, {highPassRequest (0), polarityNotch, delay});
    append (expected, inputs);
    expected.push_back (lfePlus10Request (true));

    for (int i = 0; i < SubwooferGen2::numNotches; ++i)
        expected.push_back (notchRequest (i, 25.0f + 5.0f * i, -1.0f - i, 0.5f + 0.25f * i));

    expected.push_back ({addr, 0x3D, 0x00, 0x00});

    const auto requests = received();
    // Stops the test on a difference in length, because the loop below indexes both vectors.
    // Comparing one by one then names the position of a wrong request.
    ASSERT_EQ (requests.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (requests[i], expected[i]) << "request " << i;

    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{40}));
    EXPECT_EQ (device.getRefreshCount(), 0) << "no refresh broadcast";
    EXPECT_NEAR (static_cast<double> (device.getValue ("delay", "delayMs")), 25.625, 1.0 / 48);
    EXPECT_NEAR (static_cast<double> (device.getValue ("level", "levelDb")), -7.5, 0.001);
}

// Neutral means gain 0, not a default notch: frequency and Q go out as stored, so notch 19 is sent
// with 120 Hz, 0 dB and Q 5.25.
TEST_F (SubwooferGen2Test, FlatSendsNeutralSettingsWithoutStoringThem)
{
    setEveryValue (model);
    clearLogs();
    model.setFlat (true);

    auto requests = received();
    ASSERT_EQ (requests.size(), 24u);
    EXPECT_EQ (requests[0], notchRequest (0, 25.0f, -1.0f, 0.5f)) << "the polarity sends the stored first notch";
    EXPECT_EQ (requests[1], delayRequest (0.0f));
    EXPECT_EQ (requests[2], levelRequest (0.0f));
    EXPECT_EQ (requests[3], optionalGainRequest (0.0f));
    EXPECT_EQ (requests[23], notchRequest (19, 120.0f, 0.0f, 5.25f));

    EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);
    EXPECT_DOUBLE_EQ (model.getDelay(), 12.5);
    EXPECT_EQ (std::get<1> (notch (model, 19)), -20.0f);

    clearLogs();
    // Leaving the flat state does not send the stored settings. The notches go out neutral again,
    // no level is sent, and the delay is 10 + 3.125 ms without the stored 12.5 ms. sendAllSettings
    // is the call that sends the stored values.
    model.setFlat (false);
    requests = received();
    ASSERT_EQ (requests.size(), 22u) << "the first notch, the delay and the twenty neutral notches";
    EXPECT_EQ (requests[1], delayRequest (13.125f)) << "the phase delay and the video delay";
}

// A power cycle brings back what storeSettings put into the device's memory. The start-up level
// needs two requests, the level and then the storing, and the second is left out when the first is
// not acknowledged, so that a refused level does not lead to a store.
TEST_F (SubwooferGen2Test, StoringResettingAndTheStartUpLevelReachTheDevicesMemory)
{
    model.setCrossover (70, false);
    model.setLevel (-6.0, false);
    EXPECT_TRUE (model.storeSettings());
    device.powerCycle (true);
    EXPECT_EQ (static_cast<int> (device.getValue ("crossover", "hz")), 70) << "the stored value after a power cycle";
    EXPECT_NEAR (static_cast<double> (device.getValue ("level", "levelDb")), -6.0, 0.001);

    EXPECT_TRUE (model.factoryReset());
    EXPECT_EQ (static_cast<int> (device.getStoredValue ("crossover", "hz")), 85);

    clearLogs();
    EXPECT_TRUE (model.setStartupLevel (-6.0));
    EXPECT_EQ (device.getRequestNames(), (juce::StringArray{"setStartupLevel", "storeSettings"}));

    device.failRequests ("setStartupLevel", sim::RequestFault::notAcknowledged);
    clearLogs();
    EXPECT_FALSE (model.setStartupLevel (-3.0));
    EXPECT_EQ (device.countRequests ("storeSettings"), 0) << "nothing is stored after a refused level";

    EXPECT_TRUE (model.setPowerSaving (30, 1));
    EXPECT_TRUE (model.setLedDisabled (true));
    EXPECT_TRUE (model.setOptionalGain (6.0f, false));
    EXPECT_TRUE (received().size() >= 4u);
}

TEST_F (SubwooferGen2Test, TheStoredSwitchIsReadFromTheStatus)
{
    auto& switched = addModel ("Q402A", 6);
    SubwooferGen2 other;
    ModelTesting::putOnline (other, engine, uniqueIdFor (6), 6);

    EXPECT_FALSE (other.isStoredSwitchOn());
    switched.getStatus().setStoredSwitchOn (true);
    // The switch is read from the device at each call and not remembered: the status changes after
    // the first answer, and the second answer follows it with no refresh in between.
    EXPECT_TRUE (other.isStoredSwitchOn());

    model.setLevel (-12.5, false);
    DeviceModel::StatusBytes status{};
    double levelDb = 0.0;
    EXPECT_TRUE (model.readStatus (status, levelDb));
    EXPECT_DOUBLE_EQ (levelDb, -12.5);
}

TEST_F (SubwooferGen2Test, AnUnknownNotchRateIsAssumedAndAskedFor)
{
    // SR:0 stands for a rate that is not known. Notch numbers in the text count from 1, so Notch:3
    // is index 2 in the calls below and in the last byte of the request.
    ASSERT_TRUE (
        ModelTesting::readSection (model, "Notch:3\r\nFrequency:90\r\nGain:-1\r\nQ_Value:2\r\nSR:0\r\nData_End:\r\n"));

    // Called for the request the getter sends; the values it returns are dropped.
    notch (model, 2);
    notch (model, 2);
    EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x10, 0x8E, 0x02}})) << "asked once";
    EXPECT_DOUBLE_EQ (model.getActiveFilters()[2].sampleRate, 12000.0);
}

//==============================================================================
TEST_F (SubwooferGen2Test, TheSetupSectionListsItsKeysInOrder)
{
    setEveryValue (model);
    model.setSerialNumber (1193046);
    const juce::String text (writtenSection (model));

    juce::StringArray lines;
    // The text is split at LF alone, so without the replacement a CR would stay at the end of the
    // lines and the comparisons below would fail.
    lines.addTokens (text.replace ("\r\n", "\n"), "\n", "");
    // The 123 lines are 21 head lines, twenty notches of five lines each and two closing lines.
    // Notch n starts at index 21 + 5 (n - 1), which gives 21 for the first and 116 for the
    // twentieth.
    ASSERT_EQ (lines.size(), 124) << "123 lines and the nothing after the last CR LF";
    EXPECT_EQ (lines.joinIntoString ("|").upToFirstOccurrenceOf ("|Notch:1|", false, false),
               "Class:SubwooferGen2|----------------------------------------------|Serial:1193046|Group_ON:0|"
               "Level_Sensitivity:-4.5|Calibration_Level:-1.25|Optional_Gain:6|Time-of-flight_Compensation:12.5|"
               "Video_Delay:10|Group_Sensitivity:-3|SubwooferGroupID:4|CalibrationStatusFlag:3|Input:1|"
               "CrossoverFrequency(Hz):80|Phase(degrees):90|PhaseCalibratedWith:1193046|LFE_+10:1|LFE_Channel:1|"
               "LFE_CrossoverFrequency(Hz):100|Input1_AES_EBUChannel:2|MultiChannel_AES_EBU:0");
    EXPECT_EQ (lines[21], "Notch:1");
    EXPECT_EQ (lines[22], "Frequency:25");
    EXPECT_EQ (lines[24], "Q_Value:0.5");
    EXPECT_EQ (lines[25], "SR:12000");
    EXPECT_EQ (lines[116], "Notch:20");
    EXPECT_EQ (lines[121], "Data_End:");
    EXPECT_EQ (lines[122], " ");
    EXPECT_FALSE (text.contains ("CalibrationGroupID"));
    EXPECT_FALSE (text.contains ("Crossover_Frequency"));
}

TEST_F (SubwooferGen2Test, TheSetupSectionReadsBackIntoAFreshModel)
{
    setEveryValue (model);
    // Changes what setEveryValue stored: the LFE channel goes from 1 to 2, the input select from 1
    // to 3 and the digital channel from 2 to 3. The checks below expect the new values.
    model.setMultiChannelAes (2, false);
    const auto text = writtenSection (model);

    SubwooferGen2 copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, text));
    // Comparing the texts covers the written keys at once: one that is written but not read back
    // gives a different section. The getters below then check that values land in the right place.
    EXPECT_EQ (writtenSection (copy), text);

    int degrees = 0, hz = 0, mode = 0, channel = 0, lfeHz = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
    copy.getPhase (degrees);
    copy.getMultiChannelAes (mode);
    copy.getLfeRouting (channel, lfeHz, plus10, redirect, redirectChannel);
    EXPECT_EQ (std::make_tuple (degrees, copy.getCrossover (hz), mode, channel, lfeHz, plus10),
               std::make_tuple (90, 80, 2, 2, 100, 1));
    EXPECT_EQ (copy.getPhaseCalibratedWith(), "1193046");
    EXPECT_EQ (copy.getSubwooferGroupId(), 4);
    EXPECT_EQ (copy.getAesChannel (1), 3);
    EXPECT_EQ (notch (copy, 19), notch (model, 19));
    EXPECT_EQ (copy.getDelayHeadroom(), model.getDelayHeadroom()) << "the applied crossover and phase are read too";
    EXPECT_NEAR (copy.getPhaseDelayMs(), 3.125, 1e-5);
}

TEST_F (SubwooferGen2Test, ReadingTakesKeysInAnyOrderTheOlderCrossoverKeyAndSkipsBadNotchNumbers)
{
    const auto before = writtenSection (model);
    EXPECT_TRUE (ModelTesting::readSection (model, "Notch:21\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\n"
                                                   "Notch:0\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\n"
                                                   "Data_End:\r\n"));
    EXPECT_EQ (writtenSection (model), before) << "notch numbers outside 1 to 20 store nothing";

    // Without the closing line the result is false, yet the values read up to there stay stored. A
    // decimal comma is accepted, 2.7 is cut to channel 2 and an unknown key is passed over. A text
    // value is everything after the first colon without its leading blank, so it may hold a colon
    // itself.
    EXPECT_FALSE (ModelTesting::readSection (model, "Phase(degrees):-45\r\nNotch:20\r\nFrequency:33\r\nGain:-2,5\r\n"
                                                    "Q_Value:3\r\nSR:12000\r\nCrossover_Frequency:60\r\nUnknown:1\r\n"
                                                    "LFE_Channel:2.7\r\nPhaseCalibratedWith: 42:43\r\n"))
        << "no Data_End";

    int degrees = 0, hz = 0, channel = 0, lfeHz = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
    model.getPhase (degrees);
    model.getLfeRouting (channel, lfeHz, plus10, redirect, redirectChannel);
    EXPECT_EQ (std::make_tuple (degrees, model.getCrossover (hz), channel), std::make_tuple (-45, 60, 2));
    EXPECT_EQ (model.getPhaseCalibratedWith(), "42:43");
    EXPECT_EQ (notch (model, 19), std::make_tuple (33.0f, -2.5f, 3.0f));
    // -45 counts as 315 degrees, which at 60 Hz is 315 / 360 of 16.67 ms, about 14.58 ms. The
    // phase line stands before the crossover line, so the delay must not be left at a value worked
    // out with the earlier crossover.
    EXPECT_NEAR (model.getPhaseDelayMs(), 1000.0 * (315.0 / 360.0) / 60.0, 1e-5);
}

TEST_F (SubwooferGen2Test, APartnerTextStaysOneLine)
{
    // The section is read line by line up to Data_End, so a line break inside this text could end
    // the reading early. With CR and LF each turned into a blank, the text stays the value of its
    // own key and the copy reads the whole section.
    model.setPhaseCalibratedWith ("12\r\nData_End:");
    EXPECT_EQ (model.getPhaseCalibratedWith(), "12  Data_End:") << "the one rule: each CR and LF is a blank";

    SubwooferGen2 copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, writtenSection (model)));
    EXPECT_EQ (writtenSection (copy), writtenSection (model));
}

TEST_F (SubwooferGen2Test, CopiesTakeThePhaseAndNotchesOnlyWithCalibration)
{
    setEveryValue (model);
    model.setMultiChannelAes (1, false);
    model.setAnalogHighPass (1, false);

    for (const bool withCalibration : {true, false})
    {
        // Without calibration the copy has phase 0 and notches at 40 Hz, 0 dB and rate 0, the rate
        // that makes the getter ask the device. Crossover, inputs, LFE settings, high-pass and the
        // partner text are taken over in both cases. The optional gain of 6 dB is taken over in
        // neither and reads 0.
        SubwooferGen2 copy (model, withCalibration);
        EXPECT_EQ (copy.getClassName(), "SubwooferGen2");
        // A copy does not take over the address, so it is offline until connect gives it a device.
        EXPECT_EQ (copy.getAddress(), 0);

        int degrees = -1, hz = 0, mode = 0, channel = 0, lfeHz = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
        copy.getPhase (degrees);
        copy.getMultiChannelAes (mode);
        copy.getLfeRouting (channel, lfeHz, plus10, redirect, redirectChannel);
        EXPECT_EQ (degrees, withCalibration ? 90 : 0);
        EXPECT_EQ (std::make_tuple (copy.getCrossover (hz), mode, channel, lfeHz, plus10, copy.getInputSelect()),
                   std::make_tuple (80, 1, 2, 100, 1, 3))
            << "always copied";
        EXPECT_EQ (copy.getAnalogHighPass(), 1);
        EXPECT_EQ (copy.getPhaseCalibratedWith(), "1193046");
        float optionalGain = 1.0f;
        copy.getOptionalGain (optionalGain);
        EXPECT_FLOAT_EQ (optionalGain, 0.0f);
        EXPECT_NEAR (copy.getPhaseDelayMs(), withCalibration ? 3.125 : 0.0, 1e-5);

        const auto sections = copy.getActiveFilters();
        EXPECT_DOUBLE_EQ (sections[4].sampleRate, withCalibration ? 12000.0 : 0.0);
        EXPECT_DOUBLE_EQ (sections[4].gain, withCalibration ? -5.0 : 0.0);
        EXPECT_DOUBLE_EQ (sections[4].frequency, withCalibration ? 45.0 : 40.0);

        // The copy's notches at rate 0 are asked for once the copy is online.
        connect (copy);
        clearLogs();
        notch (copy, 4);
        EXPECT_EQ (received().size(), withCalibration ? 0u : 1u);
    }
}

TEST_F (SubwooferGen2Test, RestoreBringsBackTheBackupPhaseIncludedAndNothingBeforeOne)
{
    setEveryValue (model);
    // A restore without a backup must leave the current values alone instead of resetting them.
    model.restoreSettings();
    int degrees = 0;
    model.getPhase (degrees);
    EXPECT_EQ (degrees, 90) << "nothing to restore yet";

    model.backupSettings();
    model.setPhase (-30, false);
    model.setCrossover (120, false);
    model.setLevel (-20.0, false);
    float f = 50.0f, g = -20.0f, q = 9.0f;
    model.setNotch (0, f, g, q, false);
    clearLogs();

    // Restoring changes the model alone. The device goes on with the values last sent, here 120 Hz
    // and -20 dB, until the restored ones are sent to it.
    model.restoreSettings();
    EXPECT_TRUE (received().empty()) << "nothing is sent";
    model.getPhase (degrees);
    EXPECT_EQ (degrees, 90);
    int hz = 0;
    EXPECT_EQ (model.getCrossover (hz), 80);
    EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);
    EXPECT_EQ (notch (model, 0), std::make_tuple (25.0f, -1.0f, 0.5f));
}

//==============================================================================
class SubwooferGen2Import : public SubwooferGen2Test
{
protected:
    bool importText (const std::string& text) { return ModelImports::importText (model, text); }
    bool importJson (const juce::String& json) { return ModelImports::importJson (model, json); }

    /** Every notch at -1 - i dB and the level, delay and status at known values. */
    void fill()
    {
        setEveryValue (model);
        // The text import sets this flag to 1 and the room fit import to 3. Starting from -1 lets
        // the checks prove that the import wrote it; the 3 from setEveryValue would hide the
        // second case.
        model.setCalibrationStatusFlag (-1);
        clearLogs();
    }

    float gainOf (int index) { return std::get<1> (notch (model, index)); }
};

TEST_F (SubwooferGen2Import, TheTextIgnoresTheDelayCountsShelfOffsetsAndFillsTwelveNotches)
{
    struct Case
    {
        const char* text;
        double level;
    };
    // Lines act in the order they stand. A level line replaces the level and a shelf offset is
    // subtracted from the level so far: -3 and then 2 gives -5, but in reverse -4.5 - 2 = -6.5 is
    // overwritten by -3. Offsets add up, an empty value reads as 0, and a key with a blank before
    // its bracket is not recognised, so -4.5 stays.
    const Case cases[] = {
        {"[Level_dB] -3\r\n[Shelf_Offset_dB] 2\r\n", -5.0},
        {"[Shelf_Offset_dB] 2\r\n[Level_dB] -3\r\n", -3.0},
        {"[Shelf_Offset_dB] 2,5\r\n", -4.5 - 2.5},
        {"[Level_dB] -3\r\n[Shelf_Offset_dB] 1\r\n[Shelf_Offset_dB] 1\r\n", -5.0},
        {"[Level_dB] -3\r\n[Level_dB] -1\r\n", -1.0},
        {"[Level_dB]\r\n", 0.0},
        {"[Level_dB ] -3\r\n", -4.5},
    };

    for (const auto& c : cases)
    {
        // Puts the level back to -4.5 dB, from which the cases without a usable level line are
        // worked out.
        fill();
        EXPECT_TRUE (importText (std::string ("[Model] Q401A\r\n[Time_of_Flight_s] 0,005\r\n") + c.text));
        EXPECT_DOUBLE_EQ (model.getLevel(), c.level) << c.text;
        EXPECT_DOUBLE_EQ (model.getDelay(), 0.0) << "whatever the time of flight";
        EXPECT_EQ (model.getCalibrationStatusFlag(), 1);
    }

    fill();
    std::string text;
    // Notch n of the text goes to index n - 1, so the twelfth, with 30 + 12 = 42 Hz, is found at
    // index 11. The lines end in a bare LF here and in CR LF in the cases above; both are read.
    for (int n = 1; n <= 12; ++n)
        text += "[Notch_" + std::to_string (n) + "_Frequency_Hz] " + std::to_string (30 + n) + "\n[Notch_" +
                std::to_string (n) + "_Gain_dB] 5\n[Notch_" + std::to_string (n) + "_Q] -2\n";
    // Neither line has a place in this import. Index 12 ends up with gain 0, not with the -6 dB
    // given for notch 13.
    text += "[Shelf_1_Gain_dB] -6\n[Notch_13_Gain_dB] -6\n";

    EXPECT_TRUE (importText (text));
    EXPECT_EQ (notch (model, 0), std::make_tuple (31.0f, 5.0f, -2.0f)) << "stored as read: the setter limits it";
    EXPECT_EQ (notch (model, 11), std::make_tuple (42.0f, 5.0f, -2.0f));
    EXPECT_EQ (notch (model, 12), std::make_tuple (85.0f, 0.0f, 3.5f)) << "notches 13 to 20: gain 0, the rest kept";
    EXPECT_EQ (gainOf (19), 0.0f);
    EXPECT_DOUBLE_EQ (model.getDelay(), 12.5) << "no time of flight line";
    EXPECT_TRUE (received().empty()) << "an import sends nothing";

    // Sent, the imported values are limited as every setter limits them.
    model.sendAllSettings();
    EXPECT_EQ (device.findRequests ("setBiquad").back().bytes(), notchRequest (19, 120.0f, 0.0f, 5.25f));
    // The imported values of notch 0, passed through the setter: 5 dB goes out as 3 dB and the Q
    // of -2 as 1.
    float f = 31.0f, g = 5.0f, q = -2.0f;
    model.setNotch (0, f, g, q, true);
    EXPECT_EQ (device.findRequests ("setBiquad").back().bytes(), notchRequest (0, 31.0f, 3.0f, 1.0f));
}

TEST_F (SubwooferGen2Import, ATextThatCannotBeReadChangesNothing)
{
    fill();
    const auto before = writtenSection (model);
    // Both lines are ones the import knows. If it stored lines as it read them, the level or the
    // first notch could already be changed when the failure comes, so the unchanged section shows
    // that nothing is stored before the text has been read.
    TestStreams::FailingStream failing ("[Level_dB] -1\r\n[Notch_1_Gain_dB] -9\r\n", 100);
    EXPECT_FALSE (model.importCalibrationText (failing));
    EXPECT_EQ (writtenSection (model), before);

    juce::File missing (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no_such_result.txt"));
    juce::FileInputStream file (missing);
    EXPECT_FALSE (model.importCalibrationText (file));
    EXPECT_EQ (writtenSection (model), before);

    // The length is passed because the first byte is zero, where a plain C string would end. A
    // text that is read but holds no known line still counts as an import: notches 13 to 20 go to
    // gain 0 and the status becomes 1, while the level and the first twelve notches stay.
    for (const std::string& bytes : {std::string(), std::string ("\x00\xFF\xFE]]][[\x7F\r\n", 10)})
    {
        fill();
        EXPECT_TRUE (importText (bytes)) << "empty and binary texts are read: they hold nothing";
        EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);
        EXPECT_EQ (gainOf (11), -12.0f);
        EXPECT_EQ (gainOf (12), 0.0f);
        EXPECT_EQ (model.getCalibrationStatusFlag(), 1);
    }
}

TEST_F (SubwooferGen2Import, TheRoomFitObjectFillsNotchesByPosition)
{
    fill();
    // delayrel is in seconds and is stored in milliseconds, and levelcorrdb is stored with its
    // sign turned, so 3 gives -3 dB. An element's position in the list is its notch index, and one
    // of another type uses up its position without changing that notch. Numbers may come as
    // strings, with a decimal comma too.
    EXPECT_TRUE (importJson (R"({"delayrel": 0.0042, "levelcorrdb": 3, "filter": {"sos": [
        {"type": "HPS", "fc": 100, "g": -2, "q": 1},
        {"type": "NOTCH", "fc": 55, "g": -4, "q": 2},
        {"type": "NOTCH", "fc": "66,5", "g": "2", "q": 8}]}})"));

    EXPECT_NEAR (model.getDelay(), 4.2, 1e-6);
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.0);
    EXPECT_EQ (notch (model, 0), std::make_tuple (25.0f, -1.0f, 0.5f)) << "an element of another type keeps its place";
    EXPECT_EQ (notch (model, 1), std::make_tuple (55.0f, -4.0f, 2.0f));
    EXPECT_EQ (notch (model, 2), std::make_tuple (66.5f, 2.0f, 8.0f)) << "no boosting notch goes first";
    for (int i = 3; i < 20; ++i)
        EXPECT_EQ (gainOf (i), 0.0f) << i;
    EXPECT_EQ (std::get<0> (notch (model, 5)), 50.0f) << "frequencies stay";
    EXPECT_EQ (model.getCalibrationStatusFlag(), 3);
    EXPECT_TRUE (received().empty());
}

TEST_F (SubwooferGen2Import, MoreFiltersThanNotchesAndObjectsOfTheWrongShape)
{
    fill();
    juce::String many = R"({"filter": {"sos": [)";
    for (int i = 0; i < 25; ++i)
        many << (i > 0 ? "," : "") << R"({"type": "NOTCH", "fc": )" << 30 + i << R"(, "g": -3, "q": 1})";
    // Element i has 30 + i Hz, so the last one to find a notch is index 19 with 49 Hz; the five
    // after it are dropped.
    EXPECT_TRUE (importJson (many + "]}}"));
    EXPECT_EQ (notch (model, 19), std::make_tuple (49.0f, -3.0f, 1.0f)) << "the first twenty";
    EXPECT_DOUBLE_EQ (model.getLevel(), 0.0) << "missing members read as 0";
    EXPECT_DOUBLE_EQ (model.getDelay(), 0.0);

    // An object without a list at filter.sos is accepted as one with no filters, which sets the
    // gains to 0; a list outside "filter" is not looked at. The last shape does have a list. Its
    // four elements are no objects but hold positions 0 to 3, so notch 0 keeps -1 dB while notch
    // 19 goes to 0. The text "abc" as level reads as 0.
    for (const char* shape :
         {R"({"filter": [1, 2]})", R"({"filter": {"sos": {"type": "NOTCH"}}})", R"({"filter": "sos"})",
          R"({"levelcorrdb": "abc", "sos": [{"type": "NOTCH"}]})", R"({"filter": {"sos": [7, "NOTCH", null, [1]]}})"})
    {
        fill();
        EXPECT_TRUE (importJson (shape)) << shape;
        EXPECT_DOUBLE_EQ (model.getLevel(), 0.0);
        EXPECT_EQ (notch (model, 0), std::make_tuple (25.0f, juce::String (shape).contains ("[7") ? -1.0f : 0.0f, 0.5f))
            << shape;
        EXPECT_EQ (gainOf (19), 0.0f) << shape;
        EXPECT_EQ (model.getCalibrationStatusFlag(), 3);
    }

    fill();
    const auto before = writtenSection (model);
    // The import needs an object at the top. Other values are refused with false and leave the
    // model as it was, while an object with members of the wrong shape is imported as far as it
    // goes.
    for (const auto& notAnObject :
         {juce::var(), juce::var ("text"), juce::var (3.5), juce::var (juce::Array<juce::var>{1, 2})})
    {
        EXPECT_FALSE (model.importRoomFitResult (notAnObject));
        EXPECT_EQ (writtenSection (model), before);
    }
}
} // namespace
