/*
 * Runs the TKMonitorGen1 channel model against a simulated subwoofer and checks both sides: what
 * the model stores and which request bytes reach the device. A setter keeps its value, adds what
 * else counts towards it (video delay, group sensitivity, flat state), limits the result and sends
 * it to one of outputs 1 to 8. The expected requests come from small builders and are compared as
 * whole lists, so an extra, missing or reordered request fails too. Setup sends requests of its
 * own, so tests call clearLogs just before the step they check. Later tests cover the setup text,
 * copies and calibration imports, which store values without sending.
 */
#include "devices/models/TKMonitorGen1.h"
#include "common/TestStreams.h"
#include "network/KNetEncoding.h"
#include "network/KNetRequests.h"
#include "support/SubwooferSimFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using Bytes = std::vector<uint8_t>;
namespace R = KNetRequests;

// The builders below put this address in front of each request, so it has to be the one the
// fixture's subwoofer answers at.
constexpr uint8_t addr = SubwooferSimFixture::address;

// Gives each test a subwoofer and one channel, already connected at output 3. That is why the
// expected bytes of most tests show index 0x02, notch codes 0x12 and 0x22, and mask 0x04.
class TKMonitorGen1Test : public SubwooferSimFixture
{
protected:
    TKMonitorGen1Test()
    {
        addSubwoofer ("RAZ503I");
        // The member model is declared further down but is already constructed here, since members
        // are built before the constructor body runs. The subwoofer is added first so that the
        // channel has a device to talk to.
        connectAt (model, 3);
    }

    // Sets the output before connecting. Tests that need another output, or a channel with no
    // learnt rates, call this on a local channel of their own.
    void connectAt (TKMonitorGen1& channel, int output)
    {
        channel.setTkOutput (output);
        connect (channel);
    }

    // Outputs count from 1 but the request carries them from 0, so output 3 is sent as 0x02. The
    // gain follows as a 24-bit number; 0 dB gives 0x7FFFFF, the largest positive value.
    static Bytes levelRequest (int output, double dB)
    {
        const auto g = KNetEncoding::toField24 (static_cast<uint32_t> (KNetEncoding::gainQ23 (dB)));
        return {addr, 0x10, 0x0A, static_cast<uint8_t> (output - 1), g[0], g[1], g[2]};
    }

    // Takes samples, not milliseconds. At the 48 kHz these tests use, one millisecond is 48
    // samples, so 41 ms is 1968.
    static Bytes delayRequest (int output, int samples)
    {
        const auto s = KNetEncoding::toField24 (static_cast<uint32_t> (samples));
        return {addr, 0x10, 0x0B, static_cast<uint8_t> (output - 1), s[0], s[1], s[2]};
    }

    // The channel argument is the combined code of notch and output: 0x10 plus the zero-based
    // output for the first notch, 0x20 plus it for the second. Output 3 thus has 0x12 and 0x22.
    static Bytes notchRequest (int channel, float frequency, float gain, float q, int rate = 48000)
    {
        return built ([=] (KNetTransaction& t, int a) { R::setNotchTk (t, a, channel, frequency, gain, q, rate); });
    }

    // Goes through the same request builder as the product code, so it checks the chosen arguments
    // rather than the byte layout. The mask has one bit for each output, 0x04 for output 3. Flags
    // that no test here expects to be set are fixed at off.
    static Bytes signalState (int mask, bool noise, bool pink, bool sine, bool measurement, int levelDb, int hz)
    {
        return built (
            [=] (KNetTransaction& t, int a)
            {
                R::setSignalStateTk (t, a, mask, noise, pink, 0, sine, measurement, false, false, false, false,
                                     static_cast<float> (levelDb), hz);
            });
    }

    // Four tests spell out requests, setup lines or copied values from these numbers, so changing
    // one means changing their expectations. It also leaves both notches with a learnt rate of
    // 48000, because the model is connected and setNotch reads the rate back before sending.
    void setEveryValue()
    {
        model.setGroupOn (false);
        model.setLevel (-4.5, false);
        model.setCalibrationLevel (-1.25);
        model.setDelay (12.5, false);
        model.setVideoDelay (3, false);
        model.setGroupSensitivity (-2.0f);
        model.setCalibrationGroupId (4);
        model.setCalibrationStatusFlag (3);
        model.setInputSelect (2, false, false, false, false);
        model.setAesChannels (2, 0, 0, 0, false, true);

        for (int i = 0; i < TKMonitorGen1::numNotches; ++i)
        {
            // Notch 1 becomes 200 Hz, 2 dB, Q 0.5 and notch 2 becomes 300 Hz, -3 dB, Q 1.5. Both
            // differ from the starting values of 100 Hz, 0 dB and Q 1, so a value that gets lost
            // shows up. The values are named variables because setNotch can hand them back.
            float f = 200.0f + 100.0f * i, g = 2.0f - 5.0f * i, q = 0.5f + i;
            model.setNotch (i, f, g, q, false);
        }
    }

    TKMonitorGen1 model;
};

//==============================================================================
TEST_F (TKMonitorGen1Test, StartsWithTwoNotchesAt100HzAndTheBaseListReplaced)
{
    TKMonitorGen1 fresh;
    EXPECT_EQ (fresh.getClassName(), "TKMonitorGen1");
    EXPECT_EQ (fresh.getTkOutput(), 0);

    // The starting values differ from the expected 100, 0 and 1, so the check passes only if
    // getNotch writes all three.
    float f = 0.0f, g = 1.0f, q = 0.0f;
    fresh.getNotch (1, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (100.0f, 0.0f, 1.0f));

    // The two lists number the notches differently: getFilters counts from 1 and states 48000 Hz
    // from the start, while getActiveFilters counts from 0 and keeps 0 Hz until the subwoofer has
    // reported its rate.
    const auto list = fresh.getFilters();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].index, 1);
    EXPECT_EQ (list[1].index, 2);
    EXPECT_DOUBLE_EQ (list[1].frequency, 100.0);
    EXPECT_DOUBLE_EQ (list[1].sampleRate, 48000.0);

    const auto sections = fresh.getActiveFilters();
    ASSERT_EQ (sections.size(), 2u);
    EXPECT_EQ (sections[1].index, 1);
    EXPECT_DOUBLE_EQ (sections[1].sampleRate, 0.0) << "not learnt yet";
}

TEST_F (TKMonitorGen1Test, EveryRequestCarriesTheOutputItsWayAndTheSerialTextItsSuffix)
{
    struct Case
    {
        int output;
        uint8_t index, notch1, notch2, mask;
        const char* suffix;
    };
    // Each column follows from the output. For output 8 the index is 7, the notch codes are 0x10 +
    // 7 = 0x17 and 0x20 + 7 = 0x27, the mask is 1 shifted left by 7 = 0x80, and the suffix is pair
    // 4, side B.
    const Case cases[] = {{3, 0x02, 0x12, 0x22, 0x04, "_TK_2A"},
                          {8, 0x07, 0x17, 0x27, 0x80, "_TK_4B"},
                          {1, 0x00, 0x10, 0x20, 0x01, "_TK_1A"}};

    for (const auto& c : cases)
    {
        TKMonitorGen1 channel;
        connectAt (channel, c.output);
        clearLogs();

        channel.setLevel (-6.0, false);
        float f = 250.0f, g = -4.0f, q = 3.0f;
        channel.setNotch (0, f, g, q, false);
        channel.setNotch (1, f, g, q, false);
        EXPECT_TRUE (channel.setTestSignal (false, true, 0, false, false, false, false, false, false, 0, 0));

        // A new channel knows no sample rate, so each notch is read back once (0x8D) before its
        // own request goes out. The rate is learnt for each notch separately, which is why the
        // read appears twice.
        const std::vector<Bytes> expected{levelRequest (c.output, -6.0),
                                          {addr, 0x10, 0x8D, c.notch1},
                                          notchRequest (c.notch1, 250.0f, -4.0f, 3.0f),
                                          {addr, 0x10, 0x8D, c.notch2},
                                          notchRequest (c.notch2, 250.0f, -4.0f, 3.0f),
                                          signalState (c.mask, false, true, false, false, 0, 0)};
        EXPECT_EQ (received(), expected) << "output " << c.output;
        // levelRequest works out the index in its own way, so the literal from the table pins it
        // independently.
        EXPECT_EQ (received()[0][3], c.index);
        EXPECT_EQ (unknownRequests(), 0);

        channel.setSerialNumber (123);
        EXPECT_EQ (channel.getSerialText(), juce::String ("123") + c.suffix);

        // The simulated device names its values by one-based output and notch, so this shows that
        // the bytes landed at the right output and not just that they match the builder.
        const auto key = juce::String (c.output);
        EXPECT_NEAR (static_cast<double> (device->getValue ("tkLevel " + key, "levelDb")), -6.0, 0.01);
        EXPECT_NEAR (static_cast<double> (device->getValue ("tkNotch " + key + " 2", "gainDb")), -4.0, 0.01);
    }
}

TEST_F (TKMonitorGen1Test, TheSerialTextNamesThePairAndItsSide)
{
    // Odd outputs are side A and even ones side B, and the pair is (output + 1) / 2 in whole
    // numbers: output 5 gives 3A, output 6 gives 3B. Output 0, the value before one is set, gives
    // 0B by the same rule.
    const char* endings[] = {"_TK_0B", "_TK_1A", "_TK_1B", "_TK_2A", "_TK_2B", "_TK_3A", "_TK_3B", "_TK_4A", "_TK_4B"};
    model.setSerialNumber (4711);

    for (int output = 0; output <= 8; ++output)
    {
        model.setTkOutput (output);
        EXPECT_EQ (model.getSerialText(), juce::String ("4711") + endings[output]);
    }
}

TEST_F (TKMonitorGen1Test, TheDelayIsKeptTo41Milliseconds)
{
    struct Case
    {
        int videoMs;
        double ms;
        bool flat;
        double stored;
        int samples;
    };
    // The stored delay and the sent delay are limited separately. With 10 ms of video delay, 35 ms
    // is stored as it is, but the sum of 45 is cut to 41 ms = 1968 samples. With 5 ms of video
    // delay, -3 is stored as 0, yet 5 - 3 = 2 ms = 96 samples goes out. 15.2083 ms is 729.998
    // samples and must round to 730. Not-a-number counts as 0 and infinity as the maximum.
    const Case cases[] = {{0, 50.0, false, 41.0, 1968},
                          {0, 10.0, false, 10.0, 480},
                          {10, 35.0, false, 35.0, 1968},
                          {5, -3.0, false, 0.0, 96},
                          {0, 20.0, true, 20.0, 0},
                          {0, 15.2083, false, 15.2083, 730},
                          {0, std::numeric_limits<double>::quiet_NaN(), false, 0.0, 0},
                          {0, std::numeric_limits<double>::infinity(), false, 41.0, 1968}};

    for (const auto& c : cases)
    {
        TKMonitorGen1 channel;
        connectAt (channel, 3);
        // Setting a video delay sends a delay request too. The helper is therefore handed
        // clearLogs, as the check below expects exactly one request.
        ModelTesting::expectDelayStored (channel, c.videoMs, c.flat, c.ms, c.stored, [this] { clearLogs(); });
        EXPECT_EQ (received(), (std::vector<Bytes>{delayRequest (3, c.samples)})) << c.ms;
    }

    // Checks the builder itself against literal bytes, high byte first: 1968 = 7 * 256 + 176,
    // which is 0x0007B0.
    EXPECT_EQ (delayRequest (3, 1968), (Bytes{addr, 0x10, 0x0B, 0x02, 0x00, 0x07, 0xB0}));

    model.setDelay (50.0, false);
    EXPECT_EQ (model.getDelayHeadroom(), 0);
    // The headroom is given in whole milliseconds: 41 - 12.7 = 28.3 becomes 28.
    model.setDelay (12.7, false);
    EXPECT_EQ (model.getDelayHeadroom(), 28);

    device->failRequests ("setTkDelay", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model.setDelay (5.0, false));
}

TEST_F (TKMonitorGen1Test, TheLevelWithTheGroupSensitivityNeverExceedsUnity)
{
    struct Case
    {
        float sensitivity;
        double dB;
        bool flat;
        double sent;
    };
    // The level is first limited to -120 to 0 dB, then the sensitivity is added, then the sum is
    // held at 0 dB or below. So 5 dB with -3 sends -3, not 0; -150 with -3 sends -123, because the
    // lower limit is not applied again; -1 with 4 would be 3 and sends 0. While the channel is
    // flat the sensitivity is left out.
    const Case cases[] = {{-3.0f, 5.0, false, -3.0},     {0.0f, -150.0, false, -120.0}, {-3.0f, -150.0, false, -123.0},
                          {-3.0f, -150.0, true, -120.0}, {4.0f, -1.0, false, 0.0},      {4.0f, -1.0, true, -1.0},
                          {-2.0f, -6.0, false, -8.0}};

    for (const auto& c : cases)
    {
        TKMonitorGen1 channel;
        connectAt (channel, 3);
        channel.setGroupSensitivity (c.sensitivity);

        // setFlat sends requests of its own, so it has to come before clearLogs. The setLevel call
        // below passes false, which shows that the channel's flat state is enough to drop the
        // sensitivity.
        if (c.flat)
            channel.setFlat (true);

        clearLogs();
        EXPECT_TRUE (channel.setLevel (c.dB, false));
        EXPECT_DOUBLE_EQ (channel.getLevel(), c.dB) << "stored as asked";
        EXPECT_EQ (received(), (std::vector<Bytes>{levelRequest (3, c.sent)})) << c.sensitivity << " " << c.dB;
        EXPECT_LE (static_cast<double> (device->getValue ("tkLevel 3", "levelDb")), 0.0);
    }

    // Pins full scale to literal bytes, since the table above compares against the builder's own
    // encoding.
    EXPECT_EQ (levelRequest (3, 0.0), (Bytes{addr, 0x10, 0x0A, 0x02, 0x7F, 0xFF, 0xFF}));
}

TEST_F (TKMonitorGen1Test, ANotchIsStoredButNotSentBeforeTheSubwooferReportsItsRate)
{
    // A fault set this way hits one request only: the same setNotch call succeeds further down
    // without the fault being removed.
    device->failRequests ("readTkNotch", sim::RequestFault::notAcknowledged);
    float f = 300.0f, g = 4.0f, q = 45.0f;
    EXPECT_FALSE (model.setNotch (1, f, g, q, false));
    EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x10, 0x8D, 0x22}}));
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (300.0f, 4.0f, 45.0f)) << "no limits";

    clearLogs();
    // The failed attempt left no rate behind, so the notch is read again, and the reply now lets
    // the filter request go out.
    EXPECT_TRUE (model.setNotch (1, f, g, q, false));
    EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x10, 0x8D, 0x22}, notchRequest (0x22, 300.0f, 4.0f, 45.0f)}));
    EXPECT_DOUBLE_EQ (model.getActiveFilters()[1].sampleRate, 48000.0);
    EXPECT_NEAR (model.getActiveFilters()[1].getMagnitudeDb (300.0f), 4.0f, 0.01f);

    // A second channel is needed here because the first has already learnt the rate for this notch
    // and would not ask again.
    TKMonitorGen1 other;
    connectAt (other, 3);
    clearLogs();
    // 48000 is 0x00BB80, sent as three bytes. Without the final 0x80 the reply is too short, and a
    // rate must not be put together from the part that arrived.
    device->scriptReply ("readTkNotch", {0x0D, 0x12, 0x00, 0xBB}); // cut before the rate's last byte
    other.setNotch (0, f, g, q, false);
    device->setSampleRate (0);
    other.setNotch (0, f, g, q, false);
    EXPECT_EQ (device->countRequests ("setTkNotch"), 0) << "a short reply and a rate of 0 are not taken";
    EXPECT_EQ (device->countRequests ("readTkNotch"), 2);
    // The first of the two lines was logged before clearLogs was called twice, so clearing empties
    // the request record but not these log lines. The counts cover the whole test.
    EXPECT_EQ (logs.count ("did not report its sample rate"), 2) << "the refused read-back and the short one";
    EXPECT_EQ (logs.count ("sample rate of 0 Hz"), 1);

    EXPECT_FALSE (model.setNotch (2, f, g, q, false)) << "there is no third notch";
}

TEST_F (TKMonitorGen1Test, AnOutputTheSubwooferDoesNotHaveSendsNothing)
{
    // The largest and smallest whole numbers come from damaged setup files.
    for (const int output : {0, 9, -1, 16, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
    {
        TKMonitorGen1 channel;
        connectAt (channel, output);
        clearLogs();

        float f = 300.0f, g = -4.0f, q = 2.0f;
        EXPECT_FALSE (channel.setLevel (-5.0, false));
        EXPECT_FALSE (channel.setDelay (7.0, false));
        EXPECT_FALSE (channel.setNotch (0, f, g, q, false));
        // Reading a notch whose rate is unknown normally asks the subwoofer for it, so a plain
        // getter also has to stay silent here.
        channel.getNotch (1, f, g, q);
        EXPECT_FALSE (channel.setTestSignal (true, false, 0, false, false, false, false, false, false, 0, 0));
        EXPECT_FALSE (channel.setReferenceNoise (true));
        EXPECT_FALSE (channel.prepareForMeasurement (-20.0f, 0, true, false));
        EXPECT_FALSE (channel.sendAllSettings());
        EXPECT_FALSE (channel.storeSettingsWithLevelOffset (0, -2.0f)) << "its level cannot go out";
        channel.setFlat (false);

        EXPECT_TRUE (received().empty()) << "output " << output;
        EXPECT_TRUE (network->getReceivedFrames().empty()) << "not even the master level";
        // Values are still stored although nothing could be sent, so they are there once a valid
        // output is set.
        EXPECT_DOUBLE_EQ (channel.getLevel(), -5.0);
        EXPECT_DOUBLE_EQ (channel.getDelay(), 7.0);
        channel.getNotch (0, f, g, q);
        EXPECT_FLOAT_EQ (f, 300.0f);
    }

    EXPECT_GT (logs.count ("is not one of the subwoofer's outputs 1 to 8"), 0);
}

TEST_F (TKMonitorGen1Test, TestSignalsGoToTheOutputsMask)
{
    // The noise is expected twice in the list below, the other signals once each.
    EXPECT_TRUE (model.setTestSignal (true, false, 0, false, false, false, false, false, false, -10, 0));
    EXPECT_TRUE (model.setTestSignal (false, false, 0, true, false, false, false, false, false, -5, 1000));
    EXPECT_TRUE (model.setTestSignal (false, false, 0, false, true, false, false, false, false, 0, 0));
    EXPECT_TRUE (model.setTestSignal (false, false, 0, false, false, false, false, false, false, 0, 0));
    // Reference noise goes out as the pink noise state with a level of 0.
    EXPECT_TRUE (model.setReferenceNoise (true));

    const auto noise = signalState (0x04, true, false, false, false, -10, 0);
    EXPECT_EQ (received(), (std::vector<Bytes>{noise, noise, signalState (0x04, false, false, true, false, -5, 1000),
                                               signalState (0x04, false, false, false, true, 0, 0),
                                               signalState (0x04, false, false, false, false, 0, 0),
                                               signalState (0x04, false, true, false, false, 0, 0)}));
    EXPECT_EQ (received()[0].size(), 9u) << "12 bytes with CRC and flag";
    EXPECT_EQ (received()[2].size(), 12u) << "15 bytes with CRC and flag";
    EXPECT_EQ (received()[4][5], 0x00) << "the idle form: no output";
    EXPECT_EQ (unknownRequests(), 0);

    // Faults last for one request, so the single pink noise request fails the call. White noise is
    // sent twice, and there only the first is refused, so the call still succeeds.
    device->failRequests ("setSignalState", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model.setTestSignal (false, true, 0, false, false, false, false, false, false, 0, 0));
    device->failRequests ("setSignalState", sim::RequestFault::notAcknowledged);
    EXPECT_TRUE (model.setTestSignal (true, false, 0, false, false, false, false, false, false, 0, 0))
        << "the second noise request counts";
}

TEST_F (TKMonitorGen1Test, PreparingAMeasurementDelaysTheOutputAndEndsInTheMeasurementState)
{
    // Setting the notches beforehand also learns their rates, so no read requests appear among the
    // expected ones.
    model.setLevel (-6.0, false);
    model.setDelay (10.0, false);
    float f = 250.0f, g = -3.0f, q = 2.0f;
    model.setNotch (0, f, g, q, false);
    model.setNotch (1, f, g, q, false);
    clearLogs();

    EXPECT_TRUE (model.prepareForMeasurement (-20.0f, 0, true, true));
    EXPECT_TRUE (model.isFlat());

    // The order matters: the channel is first made flat (no delay, 0 dB, notch gains 0 with
    // frequency and Q kept), then gets its measurement delay of 0x0002DA = 730 samples, or 15.2083
    // ms. A sine at -120 dB runs between the two master level frames, and the measurement state
    // comes last.
    const std::vector<Bytes> expected{delayRequest (3, 0),
                                      levelRequest (3, 0.0),
                                      notchRequest (0x12, 250.0f, 0.0f, 2.0f),
                                      notchRequest (0x22, 250.0f, 0.0f, 2.0f),
                                      {addr, 0x10, 0x0B, 0x02, 0x00, 0x02, 0xDA},
                                      {addr, 0x2D, 0x01},
                                      Bytes{0xFF, 0x1F},
                                      signalState (0x04, false, false, true, false, -120, 80),
                                      Bytes{0xFF, 0x1F},
                                      signalState (0x04, false, false, false, true, 0, 0)};
    const auto requests = received();
    // Stops the test on a wrong count, because the loop below indexes requests by the length of
    // the expected list.
    ASSERT_EQ (requests.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i].size() == 2)
            EXPECT_EQ (Bytes (requests[i].begin(), requests[i].begin() + 2), expected[i]) << "master level " << i;
        else
            EXPECT_EQ (requests[i], expected[i]) << "request " << i;

    EXPECT_FLOAT_EQ (engine.getMasterLevel(), -20.0f);
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{200}));
    EXPECT_EQ (device->getSignalMode(), 5);
    EXPECT_DOUBLE_EQ (model.getDelay(), 10.0) << "the measurement delay is not stored";

    // A refused delay request ends the preparation at once: one request is recorded and no level
    // or signal follows.
    device->failRequests ("setTkDelay", sim::RequestFault::notAcknowledged);
    clearLogs();
    EXPECT_FALSE (model.prepareForMeasurement (-20.0f, 0, false, false));
    EXPECT_EQ (received().size(), 1u);
}

TEST_F (TKMonitorGen1Test, SendAllSettingsAndFlat)
{
    setEveryValue();
    model.setFlat (true);
    clearLogs();

    // Sending everything also ends the flat state. The delay is 12.5 + 3 = 15.5 ms = 744 samples,
    // and the level is -4.5 with the sensitivity of -2 added, so -6.5.
    EXPECT_TRUE (model.sendAllSettings());
    EXPECT_FALSE (model.isFlat());
    EXPECT_EQ (received(),
               (std::vector<Bytes>{delayRequest (3, 744), levelRequest (3, -6.5),
                                   notchRequest (0x12, 200.0f, 2.0f, 0.5f), notchRequest (0x22, 300.0f, -3.0f, 1.5f)}));

    clearLogs();
    // Flat sends neutral values but keeps the stored ones: the later checks still find a gain of 2
    // dB and a level of -4.5.
    model.setFlat (true);
    EXPECT_EQ (received(),
               (std::vector<Bytes>{delayRequest (3, 0), levelRequest (3, 0.0), notchRequest (0x12, 200.0f, 0.0f, 0.5f),
                                   notchRequest (0x22, 300.0f, 0.0f, 1.5f)}));
    clearLogs();
    model.setFlat (false);
    // 3 ms of video delay is 144 samples; the stored 12.5 ms is not part of it. The three requests
    // are this delay and the two notches, so the stored level needs a setLevel or sendAllSettings
    // call to go out again.
    EXPECT_EQ (received().front(), delayRequest (3, 144)) << "the video delay alone; no level";
    EXPECT_EQ (received().size(), 3u);

    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getNotch (0, f, g, q);
    EXPECT_FLOAT_EQ (g, 2.0f);
    EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);
}

TEST_F (TKMonitorGen1Test, TheChannelHasNoStoreStatusCrossoverOrStartUpOfItsOwn)
{
    model.setLevel (-3.0, false);
    clearLogs();

    // These three report success without sending anything while the subwoofer is online. The end
    // of this test shows the first two failing once it is offline.
    EXPECT_TRUE (model.storeSettings());
    EXPECT_TRUE (model.factoryReset());
    EXPECT_TRUE (model.initializeNode());
    EXPECT_TRUE (received().empty());

    // The offset is added to the sent level only: -3 - 2 = -5 goes out and -3 stays stored.
    EXPECT_TRUE (model.storeSettingsWithLevelOffset (0, -2.0f));
    EXPECT_EQ (received(), (std::vector<Bytes>{levelRequest (3, -5.0)})) << "only the level";
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.0);

    DeviceModel::StatusBytes status{};
    double levelDb = 1.0;
    EXPECT_FALSE (model.readStatus (status, levelDb));
    EXPECT_FALSE (model.isStoredSwitchOn());
    // 77 is just a marker that shows getCrossover leaves the variable alone. The seconds further
    // down start at 1.0 for the opposite reason: getLatency has to write the 0.
    int hz = 77;
    model.getCrossover (hz);
    EXPECT_EQ (hz, 77);
    EXPECT_FALSE (model.setCrossover (60, false));
    EXPECT_FALSE (model.setStartupLevel (-3.0));
    EXPECT_FALSE (model.setPowerSaving (1, 1));
    double seconds = 1.0;
    EXPECT_TRUE (model.getLatency (seconds));
    EXPECT_DOUBLE_EQ (seconds, 0.0);

    engine.clearNodeId (addr);
    EXPECT_FALSE (model.storeSettings()) << "offline with its subwoofer";
    EXPECT_FALSE (model.factoryReset());
    EXPECT_FALSE (model.storeSettingsWithLevelOffset (0, -2.0f));
}

TEST_F (TKMonitorGen1Test, ChannelsOfOneSubwooferShareItsAddressAndItsOnlineState)
{
    TKMonitorGen1 other;
    connectAt (other, 6);
    model.setLevel (-10.0, false);
    other.setLevel (-20.0, false);
    EXPECT_NEAR (static_cast<double> (device->getValue ("tkLevel 3", "levelDb")), -10.0, 0.01);
    EXPECT_NEAR (static_cast<double> (device->getValue ("tkLevel 6", "levelDb")), -20.0, 0.01);

    // Being online means that the expected device is at the address. A different node id there
    // counts as offline, so settings cannot reach a device that has taken the address over.
    engine.setNodeId (addr, 0x123456);
    EXPECT_FALSE (model.setLevel (-1.0, false));
    EXPECT_FALSE (model.isOnline()) << "another device at the subwoofer's address";
    EXPECT_EQ (model.getAddress(), addr) << "the online test changes nothing";
}

TEST_F (TKMonitorGen1Test, AChannelWhoseSubwooferIsOfflineStoresButSendsNothing)
{
    engine.clearNodeId (addr);
    float f = 300.0f, g = -4.0f, q = 2.0f;

    EXPECT_FALSE (model.setLevel (-5.0, false));
    EXPECT_FALSE (model.setDelay (7.0, false));
    EXPECT_FALSE (model.setNotch (0, f, g, q, false));
    EXPECT_FALSE (model.setTestSignal (false, true, 0, false, false, false, false, false, false, 0, 0));
    EXPECT_FALSE (model.prepareForMeasurement (-20.0f, 0, true, false));
    EXPECT_FALSE (model.sendAllSettings());
    // Going flat has no result to check, so the empty frame list below covers it.
    model.setFlat (true);

    EXPECT_TRUE (network->getReceivedFrames().empty());
    EXPECT_DOUBLE_EQ (model.getLevel(), -5.0);
    EXPECT_DOUBLE_EQ (model.getDelay(), 7.0);
    EXPECT_EQ (logs.count ("is not one of the subwoofer's outputs"), 0) << "output 3 is one";
}

TEST_F (TKMonitorGen1Test, InputAndChannelAreStoredOnly)
{
    // A false result here means that nothing was sent, not that nothing was stored; the getters
    // show what was kept.
    EXPECT_FALSE (model.setAesChannels (2, 1, 1, 1, true, true));
    EXPECT_EQ (model.getAesChannel (1), 2) << "stored whatever noStore says";
    EXPECT_EQ (model.getAesChannel (4), 2) << "input 1's channel for every input";
    EXPECT_FALSE (model.setInputSelect (1, true, false, true, false));
    EXPECT_EQ (model.getInputSelect(), 1);
    // The last argument, noStore, is true this time, so input 2 is not taken and 1 remains.
    // setAesChannels above stores in spite of the same flag.
    EXPECT_FALSE (model.setInputSelect (2, true, false, true, true));
    EXPECT_EQ (model.getInputSelect(), 1);
    EXPECT_TRUE (received().empty());
}

//==============================================================================
TEST_F (TKMonitorGen1Test, TheSetupSectionListsItsKeysInOrder)
{
    setEveryValue();
    model.setSerialNumber (1193046);

    juce::StringArray lines;
    lines.addTokens (juce::String (writtenSection (model)), "\r\n", "");
    // Splitting at both \r and \n leaves an empty entry between them, which is removed here.
    // Passing false keeps entries made of blanks, and the section's last line is a single space
    // that has to be found.
    lines.removeEmptyStrings (false);

    const juce::StringArray expected{"Class:TKMonitorGen1",
                                     "----------------------------------------------",
                                     "Serial:1193046",
                                     "TK_Output:3",
                                     "Group_ON:0",
                                     "Level_Sensitivity:-4.5",
                                     "Calibration_Level:-1.25",
                                     "Time-of-flight_Compensation:12.5",
                                     "Video_Delay:3",
                                     "Group_Sensitivity:-2",
                                     "CalibrationGroupID:4",
                                     "CalibrationStatusFlag:3",
                                     "Input:2",
                                     "Input1_AES_EBUChannel:2",
                                     "Notch:1",
                                     "Frequency:200",
                                     "Gain:2",
                                     "Q_Value:0.5",
                                     "SR:48000",
                                     "Notch:2",
                                     "Frequency:300",
                                     "Gain:-3",
                                     "Q_Value:1.5",
                                     "SR:48000",
                                     "Data_End:",
                                     " "};
    EXPECT_EQ (lines, expected);
}

TEST_F (TKMonitorGen1Test, TheSetupSectionReadsBackWithTheRatesToLearnAgain)
{
    setEveryValue();
    model.setSerialNumber (1193046);
    const auto text = writtenSection (model);

    TKMonitorGen1 copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, text));
    // The copy is not connected yet, so the rates it writes can come only from the text. They
    // serve for writing alone: the active filters still show 0 Hz and wait for the subwoofer.
    EXPECT_EQ (writtenSection (copy), text) << "the file's rates are written back until the subwoofer tells them";
    EXPECT_EQ (copy.getTkOutput(), 3);
    EXPECT_EQ (copy.getSerialNumber(), 1193046);
    EXPECT_DOUBLE_EQ (copy.getActiveFilters()[0].sampleRate, 0.0) << "the rates are learnt from the subwoofer again";

    // Uses connect and not connectAt, which would set the output and hide whether it was read from
    // the text.
    connect (copy);
    clearLogs();
    float f = 0.0f, g = 0.0f, q = 0.0f;
    copy.getNotch (1, f, g, q);
    EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x10, 0x8D, 0x22}})) << "the output came with the file";
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (300.0f, -3.0f, 1.5f));
}

TEST_F (TKMonitorGen1Test, ReadingTheSetupSectionFollowsItsLineRules)
{
    // The lines after Notch:3 must not spill into a real notch, so its values are all unlike the
    // ones checked below. The text also covers the short keys F, G and Q, decimal commas, a key
    // this class does not know and a switch whose value is no number.
    EXPECT_TRUE (
        ModelTesting::readSection (model, "TK_Output:7\r\nNotch:3\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\n"
                                          "Notch:1\r\nF:150,5\r\nG:-2\r\nQ:4\r\nSR:48000\r\nLevel_Sensitivity:-3,5\r\n"
                                          "SubwooferGroupID:9\r\nGroup_ON:x\r\nData_End:\r\n"));
    EXPECT_EQ (model.getTkOutput(), 7);
    EXPECT_EQ (model.getSerialText().fromFirstOccurrenceOf ("_", true, false), "_TK_4A");
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.5);
    EXPECT_EQ (model.getSubwooferGroupId(), 0) << "not a key of this class";
    EXPECT_TRUE (model.isGroupOn());

    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getNotch (0, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (150.5f, -2.0f, 4.0f));
    model.getNotch (1, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (100.0f, 0.0f, 1.0f)) << "notch 3 stores nothing";
    // The SR line in the text does not count as a learnt rate, so the first getNotch asks the
    // subwoofer. The code is 0x10 + (7 - 1) = 0x16, which shows that the new output is already in
    // use.
    EXPECT_EQ (received().front(), (Bytes{addr, 0x10, 0x8D, 0x16})) << "output 7's notch 1 read back";
}

TEST_F (TKMonitorGen1Test, CopiesKeepTheOutputAndTakeTheNotchesOnlyWithCalibration)
{
    setEveryValue();

    for (const bool withCalibration : {true, false})
    {
        // Output and input belong to the installation and are copied either way. Level, notches
        // and their learnt rates count as calibration; without it the copy has the starting values
        // and a rate of 0. The list from getFilters, which a new channel fills with two entries,
        // is empty in both cases.
        TKMonitorGen1 copy (model, withCalibration);
        EXPECT_EQ (copy.getClassName(), "TKMonitorGen1");
        EXPECT_EQ (copy.getTkOutput(), 3);
        EXPECT_EQ (copy.getInputSelect(), 2);
        EXPECT_TRUE (copy.getFilters().empty());

        float f = 0.0f, g = 0.0f, q = 0.0f;
        copy.getNotch (1, f, g, q);
        EXPECT_EQ (std::make_tuple (f, g, q),
                   withCalibration ? std::make_tuple (300.0f, -3.0f, 1.5f) : std::make_tuple (100.0f, 0.0f, 1.0f));
        EXPECT_DOUBLE_EQ (copy.getActiveFilters()[1].sampleRate, withCalibration ? 48000.0 : 0.0);
        EXPECT_DOUBLE_EQ (copy.getLevel(), withCalibration ? -4.5 : 0.0);
    }
}

// Backup and restore: EveryModelTest's EveryLoudspeaker table.

//==============================================================================
TEST_F (TKMonitorGen1Test, TheOptimiserTextSetsNotchTwoFromTheThirdNotch)
{
    struct Case
    {
        const char* text;
        float notch2Hz;
    };
    // The text's third notch feeds the channel's second one, and the text's second notch is passed
    // over. The first notch stays at 100 Hz in both cases, and any import that succeeds sets the
    // status flag to 1.
    const Case cases[] = {{"[Notch_2_Frequency_Hz] 250\r\n", 100.0f}, {"[Notch_3_Frequency_Hz] 250\r\n", 250.0f}};

    for (const auto& c : cases)
    {
        TKMonitorGen1 channel;
        auto stream = TestStreams::streamOf (c.text);
        EXPECT_TRUE (channel.importCalibrationText (stream));
        float f = 0.0f, g = 0.0f, q = 0.0f;
        channel.getNotch (1, f, g, q);
        EXPECT_FLOAT_EQ (f, c.notch2Hz) << c.text;
        channel.getNotch (0, f, g, q);
        EXPECT_FLOAT_EQ (f, 100.0f);
        EXPECT_EQ (channel.getCalibrationStatusFlag(), 1);
    }

    // Keys may repeat and the last one wins: 0.0042 s is replaced by 0.5 s, which is stored as 500
    // ms although the delay line ends at 41. Decimal commas and unknown keys must not stop the
    // import.
    auto stream = TestStreams::streamOf ("[Time_of_Flight_s] 0,0042\r\n[Level_dB] -2.5\r\n[Shelf_Offset_dB] 3\r\n"
                                         "[Notch_1_Gain_dB] -6\r\n[Notch_1_Q] 5\r\n[Notch_3_Gain_dB] 4\r\n"
                                         "[Model] TK\r\n[Time_of_Flight_s] 0.5\r\n");
    EXPECT_TRUE (model.importCalibrationText (stream));
    EXPECT_TRUE (received().empty()) << "nothing is sent";
    EXPECT_DOUBLE_EQ (model.getDelay(), 500.0) << "the last time of flight, as it stands";
    EXPECT_DOUBLE_EQ (model.getLevel(), -2.5) << "the shelf offset changes nothing";
    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getNotch (0, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (100.0f, -6.0f, 5.0f));
    model.getNotch (1, f, g, q);
    EXPECT_FLOAT_EQ (g, 4.0f);

    // An import that fails while reading must leave the level from the previous import in place.
    TestStreams::FailingStream failing ("[Level_dB] -9\r\n", 50);
    EXPECT_FALSE (model.importCalibrationText (failing));
    EXPECT_DOUBLE_EQ (model.getLevel(), -2.5);
}

TEST_F (TKMonitorGen1Test, TheRoomFitResultFillsTwoNotchesByPosition)
{
    // An entry fills the notch at its own place in the list. The low-pass in first place therefore
    // leaves notch 1 alone, the second entry goes to notch 2, and the third has no place and is
    // logged as left out. The delay turns from 0.0042 s into 4.2 ms, and the level correction
    // changes sign, from -1.5 to 1.5.
    const auto object = juce::JSON::parse (R"({"delayrel": 0.0042, "levelcorrdb": -1.5, "filter": {"sos": [
        {"type": "LPS", "fc": 45, "g": -6},
        {"type": "NOTCH", "fc": 500, "g": 3, "q": 7},
        {"type": "NOTCH", "fc": 900, "g": -3, "q": 1}]}})");
    EXPECT_TRUE (model.importRoomFitResult (object));
    EXPECT_NEAR (model.getDelay(), 4.2, 1e-5);
    EXPECT_DOUBLE_EQ (model.getLevel(), 1.5);
    EXPECT_EQ (model.getCalibrationStatusFlag(), 3);

    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getNotch (0, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (100.0f, 0.0f, 1.0f)) << "not a notch: unchanged";
    model.getNotch (1, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (500.0f, 3.0f, 7.0f));
    EXPECT_EQ (logs.count ("TKMonitorGen1: 1 notches of the calibration result left out"), 1);

    // A result that is not a JSON object is refused before anything changes; -1 is a marker that
    // would be overwritten otherwise.
    model.setCalibrationStatusFlag (-1);
    EXPECT_FALSE (model.importRoomFitResult (juce::JSON::parse ("[1]")));
    EXPECT_EQ (model.getCalibrationStatusFlag(), -1);
    // An object without the delay and level keys is accepted and sets both to 0, replacing the 4.2
    // ms and 1.5 dB of the first import.
    EXPECT_TRUE (model.importRoomFitResult (juce::JSON::parse (R"({"filter": 7})")));
    EXPECT_DOUBLE_EQ (model.getDelay(), 0.0);
    EXPECT_DOUBLE_EQ (model.getLevel(), 0.0);
}
TEST_F (TKMonitorGen1Test, ImportedDelaysAreStoredAsGivenAndLimitedOnlyWhenSent)
{
    model.setVideoDelay (10, false);
    EXPECT_TRUE (model.importRoomFitResult (juce::JSON::parse (R"({"delayrel": -0.004})")));
    EXPECT_NEAR (model.getDelay(), -4.0, 1e-4) << "the result's delay as it stands";

    clearLogs();
    // The sum uses the delay as imported, 10 - 4 = 6 ms = 288 samples, and only the stored value
    // is then raised to 0. Limiting it before adding would send 10 ms.
    model.sendAllSettings();
    EXPECT_DOUBLE_EQ (model.getDelay(), 0.0) << "kept to the delay line once it is sent";
    ASSERT_FALSE (received().empty());
    EXPECT_EQ (received().front(), delayRequest (3, 6 * 48)) << "10 - 4 ms";

    auto stream = TestStreams::streamOf ("[Time_of_Flight_s] 0.06\r\n");
    EXPECT_TRUE (model.importCalibrationText (stream));
    EXPECT_NEAR (model.getDelay(), 60.0, 1e-4);
    clearLogs();
    // Changing the video delay sends the total delay again, and that also cuts the stored 60 ms to
    // 41.
    model.setVideoDelay (0, false);
    EXPECT_DOUBLE_EQ (model.getDelay(), 41.0);
    EXPECT_EQ (received(), (std::vector<Bytes>{delayRequest (3, 41 * 48)}));
}
} // namespace
