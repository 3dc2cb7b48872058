/*
 * Drives SubwooferGen1 and its subclass TKSubwooferGen1 against a simulated subwoofer and checks
 * the exact requests that arrive, their order, the pauses and the values the model keeps. A test
 * puts a twin online through the fixture, clears the logs after its preparation and then compares
 * the received bytes with requests built by KNetRequests. Parameterised tests run once per twin
 * and branch on tk where the two differ; the two small fixtures hold behaviour of one twin alone.
 * The device's log and scripted faults are shared within a test, so clearing and scripting must
 * come just before the step under test.
 */
#include "devices/models/SubwooferGen1.h"
#include "common/TestStreams.h"
#include "devices/models/TKSubwooferGen1.h"
#include "network/KNetRequests.h"
#include "support/SubwooferSimFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
using Bytes = std::vector<uint8_t>;
namespace R = KNetRequests;

// Requests to the device start with this byte; the literal byte rows below use it so that the
// fixture alone fixes the address.
constexpr uint8_t addr = SubwooferSimFixture::address;

// The model number chooses the simulated device and tk chooses the class. The two must fit
// together, as the device answers in the way of its own model.
struct TwinCase
{
    const char* modelNumber;
    bool tk;
};

// Without this operator a failing parameterised test would print the raw bytes of the struct
// instead of the model number.
std::ostream& operator<< (std::ostream& out, const TwinCase& c)
{
    return out << c.modelNumber;
}

// The twin is held through a pointer to the base, so the tests call the same interface for both
// classes and the overrides decide what is sent.
std::unique_ptr<SubwooferGen1> makeTwin (bool tk)
{
    if (tk)
        return std::make_unique<TKSubwooferGen1>();

    return std::make_unique<SubwooferGen1>();
}

// The copy constructor has to be picked by the real class: copying a TK model through the base
// constructor would give a plain SubwooferGen1. The static cast is valid only when tk matches the
// flag the source was made with.
std::unique_ptr<SubwooferGen1> copyTwin (SubwooferGen1& source, bool tk, bool copyCalibration)
{
    if (tk)
        return std::make_unique<TKSubwooferGen1> (static_cast<TKSubwooferGen1&> (source), copyCalibration);

    return std::make_unique<SubwooferGen1> (source, copyCalibration);
}

class SubwooferFixture : public SubwooferSimFixture
{
protected:
    // The device is added before the model is connected, so the model never points at an address
    // that is still empty. Derived fixtures call this from their constructors, and the test body
    // then starts with a connected model.
    void use (const TwinCase& twinCase)
    {
        tk = twinCase.tk;
        addSubwoofer (twinCase.modelNumber);
        model = makeTwin (tk);
        connect (*model);
    }

    // Expected requests are built with the KNetRequests functions, so a comparison checks which
    // request the model chose and which value it put in. The literal byte rows in some tests pin
    // the layout itself.
    static Bytes delayRequest (float ms)
    {
        return built ([ms] (KNetTransaction& t, int a) { R::setDelaySamples (t, a, ms); });
    }

    static Bytes levelRequest (float dB)
    {
        return built ([dB] (KNetTransaction& t, int a) { R::setLevelGain (t, a, dB); });
    }

    static Bytes crossoverRequest (int hz)
    {
        return built ([hz] (KNetTransaction& t, int a) { R::setSubCrossoverGen1 (t, a, hz); });
    }

    // The notch number in a request counts from 1 while the model's index counts from 0. The rate
    // is part of the request, and 48000 is what the simulated device reports unless a test changes
    // it.
    static Bytes notchRequest (int number, float frequency, float gain, float q, int rate = 48000)
    {
        return built ([=] (KNetTransaction& t, int a) { R::setNotchSubGen1 (t, a, number, frequency, gain, q, rate); });
    }

    // The first input goes out as pair 4 and the fourth as pair 1, in that order. The list keeps
    // the sending order, so it can be put straight into an expected sequence.
    static std::vector<Bytes> channelPairs (int ch1, int ch2, int ch3, int ch4)
    {
        return {built ([=] (KNetTransaction& t, int a) { R::setAesChannelPair4 (t, a, ch1); }),
                built ([=] (KNetTransaction& t, int a) { R::setAesChannelPair3 (t, a, ch2); }),
                built ([=] (KNetTransaction& t, int a) { R::setAesChannelPair2 (t, a, ch3); }),
                built ([=] (KNetTransaction& t, int a) { R::setAesChannelPair1 (t, a, ch4); })};
    }

    static Bytes inputMask (int a1, int b, int c, int d)
    {
        return built ([=] (KNetTransaction& t, int a) { R::setSubInputMask (t, a, a1, b, c, d); });
    }

    // The state with nothing switched on, at 0 dB and 0 Hz. Leaving a refused measurement state
    // sends a different one, with 85 in the last field.
    static Bytes idleSignalState()
    {
        return built (
            [] (KNetTransaction& t, int a)
            { R::setSignalStateSubGen1 (t, a, false, false, 0, false, false, false, false, false, false, 0.0f, 0); });
    }

    /** A value of every kind; the notches learn the device's rate on the way. */
    void setEveryValue()
    {
        // The numbers are chosen so that their effects can be told apart: level -4.5 and group
        // sensitivity -3 give -7.5 on the wire, and 45 degrees at 90 Hz adds 1.389 ms to the delay
        // of 12.5. The LFE call asks for 80 Hz, but 120 is what is stored.
        model->setGroupOn (true);
        model->setLevel (-4.5, false);
        model->setCalibrationLevel (-1.25);
        model->setDelay (12.5, false);
        model->setGroupSensitivity (-3.0f);
        model->setSubwooferGroupId (2);
        model->setCalibrationStatusFlag (3);
        model->setInputSelect (1, false, false, false, false);
        model->setAesChannels (1, 2, 3, 0, false, false);
        model->setCrossover (90, false);
        model->setPhase (45, false);
        model->setPhaseCalibratedWith ("4711");
        model->setLfeRouting (7, 80, true, false, 3, false);
        model->setPassThrough (false, false);
        model->setRollOff (-12, false);

        // This gives 30, 40, 50 and 60 Hz with gains from -2 to -5 dB and Q from 1.5 to 4.5. The
        // gains are cuts on purpose, as SubwooferGen1 turns a boost into 0 dB.
        for (int i = 0; i < SubwooferGen1::numNotches; ++i)
        {
            float f = 30.0f + 10.0f * i, g = -2.0f - i, q = 1.5f + i;
            model->setNotch (i, f, g, q, false);
        }
    }

    // Set by use, and from then on the switch for each expectation in which the twins differ.
    bool tk = false;
    std::unique_ptr<SubwooferGen1> model;
};

/** The behaviour both twins share. */
class SubwooferTwins : public SubwooferFixture, public ::testing::WithParamInterface<TwinCase>
{
protected:
    // The test parameter is already available in the constructor, so the twin can be built here
    // without a SetUp.
    SubwooferTwins() { use (GetParam()); }
};

INSTANTIATE_TEST_SUITE_P (BothTwins, SubwooferTwins,
                          ::testing::Values (TwinCase{"Q502A", false}, TwinCase{"RAZ503I", true}));

// For behaviour that TKSubwooferGen1 does not share. It runs on a Q504A, so a second plain model
// number is exercised as well.
class SubwooferGen1Only : public SubwooferFixture
{
protected:
    SubwooferGen1Only() { use ({"Q504A", false}); }
};

class TkSubwooferOnly : public SubwooferFixture
{
protected:
    TkSubwooferOnly() { use ({"RAZ503I", true}); }
};

//==============================================================================
TEST_P (SubwooferTwins, StartsWithTheDefaultsOfItsTwin)
{
    EXPECT_EQ (model->getClassName(), tk ? "TKSubwooferGen1" : "SubwooferGen1");
    EXPECT_EQ (model->getInputSelect(), 3);
    EXPECT_FALSE (model->isGroupOn());
    bool passThrough = !tk;
    EXPECT_TRUE (model->getPassThrough (passThrough));
    EXPECT_EQ (passThrough, !tk);
    EXPECT_EQ (model->getPhaseCalibratedWith(), tk ? "" : "0");

    int hz = 0, channel = -1, lfeHz = 0, plus10 = -1, redirect = -1, redirectChannel = -1;
    EXPECT_EQ (model->getCrossover (hz), 85);
    model->getLfeRouting (channel, lfeHz, plus10, redirect, redirectChannel);
    EXPECT_EQ (std::make_tuple (channel, lfeHz, plus10, redirect, redirectChannel), std::make_tuple (0, 120, 0, 0, 0));

    // This model has no engine, so its notch can be read without asking a device for the rate.
    // What comes back is the pure default: 40 Hz, 0 dB, Q 1.
    SubwooferGen1 offline;
    float f = 0.0f, g = 1.0f, q = 0.0f;
    offline.getNotch (3, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (40.0f, 0.0f, 1.0f));

    const auto sections = offline.getActiveFilters();
    ASSERT_EQ (sections.size(), 4u);
    EXPECT_EQ (sections[3].index, 3);
    EXPECT_DOUBLE_EQ (sections[3].sampleRate, 0.0) << "not learnt yet";
    EXPECT_EQ (offline.getFilters().size(), 20u) << "the base list, left as it is";

    // It starts at 1 so that the zero below proves the call wrote its result.
    double seconds = 1.0;
    EXPECT_TRUE (model->getLatency (seconds));
    EXPECT_DOUBLE_EQ (seconds, 0.0);
}

// The device has no phase setting of its own here: the phase becomes extra delay, taken as a share
// of one period at the crossover. At 85 Hz a period is 11.765 ms, so 90 degrees add 2.941 ms, and
// -90 degrees count as 270 and add 8.824 ms.
TEST_P (SubwooferTwins, ThePhaseIsSentAsDelayAtTheAppliedCrossover)
{
    struct Case
    {
        int crossover, phase;
        double addedMs;
        bool inverted;
    };
    // The last three rows set the limits. A crossover of 1 adds nothing, nor do 180 degrees at 40
    // Hz, though half a period there would be 12.5 ms; at 100 Hz the same 180 degrees add 5 ms.
    const Case cases[] = {{85, 90, 2.941, false}, {85, -90, 8.824, true}, {85, 0, 0.0, false},
                          {1, 90, 0.0, false},    {40, 180, 0.0, false},  {100, 180, 5.0, false}};

    for (const auto& c : cases)
    {
        model->setDelay (10.0, false);
        model->setCrossover (c.crossover, false);
        clearLogs();
        EXPECT_TRUE (model->setPhase (c.phase, false));

        const auto sent = device->findLastRequest ("setDelaySamples");
        ASSERT_NE (sent, nullptr);
        EXPECT_NEAR (static_cast<double> (sent->fields["delayMs"]), 10.0 + c.addedMs, 0.011)
            << c.crossover << " Hz, " << c.phase << " degrees";
        // The whole log is compared, so setting the phase must cause this one delay request and
        // nothing else.
        EXPECT_EQ (received(), (std::vector<Bytes>{delayRequest (
                                   static_cast<float> (DeviceModel::phaseToDelayMs (c.phase, c.crossover) + 10.0))}));

        // Starting from the opposite of the expected answer makes a getter that writes nothing
        // fail.
        bool inverted = !c.inverted;
        model->getPolarityInverted (inverted);
        EXPECT_EQ (inverted, c.inverted);
        EXPECT_DOUBLE_EQ (model->getDelay(), 10.0) << "the phase is not stored as delay";
    }
}

// The delay on the wire is a sum that is limited to 200 ms after the parts are added. A change of
// phase, crossover or video delay must therefore send the delay again, or the device would keep
// the old sum.
TEST_P (SubwooferTwins, TheRequestedDelayIsClampedAgainWhenPhaseOrCrossoverResendIt)
{
    EXPECT_TRUE (model->setDelay (250.0, false));
    EXPECT_DOUBLE_EQ (model->getDelay(), 200.0);
    EXPECT_EQ (received().back(), delayRequest (200.0f));

    model->setPhase (90, false);
    model->setCrossover (100, false);
    EXPECT_EQ (received().back(), delayRequest (200.0f)) << "250 + 2.5 ms, clamped";

    model->setDelay (150.0, false);
    model->setPhase (180, false);
    // Half a period at 100 Hz is 5 ms, so 200 - 150 - 5 leaves 45 ms of room.
    EXPECT_EQ (model->getDelayHeadroom(), 45);

    model->setVideoDelay (20, false);
    // The sum is 150 + 5 + 20 ms. The headroom above was asked before the video delay was set.
    EXPECT_EQ (received().back(), delayRequest (175.0f)) << "stored delay + phase delay + video delay";
    EXPECT_EQ (model->getVideoDelay(), 20);

    model->setFlat (true);
    model->setDelay (30.0, false);
    // Flat sends plain zero: neither the 30 ms nor the shares of phase and video delay are added,
    // although they are still set.
    EXPECT_EQ (received().back(), delayRequest (0.0f)) << "flat";
}

// A crossover of 1 means full band. The plain subwoofer gets 100 Hz instead while the TK twin gets
// the 1, yet both models store 1 and use it for the phase. Taking the sent 100 Hz for the phase
// would add 2.5 ms of delay.
TEST_P (SubwooferTwins, AFullBandCrossoverIsSentAsTheTwinSendsIt)
{
    model->setPhase (90, false);
    clearLogs();
    EXPECT_TRUE (model->setCrossover (1, false));
    EXPECT_EQ (received(), (std::vector<Bytes>{crossoverRequest (tk ? 1 : 100), delayRequest (0.0f)}))
        << "the applied crossover is 1: the phase adds nothing";
    EXPECT_EQ (device->getValue ("crossover", "hz"), juce::var (tk ? 1 : 100));

    int hz = 0;
    EXPECT_EQ (model->getCrossover (hz), 1);

    // The refusal shows in the return value, and noStore keeps 70 out of the model, so the next
    // send-all still starts from 1.
    device->failRequests ("setSubCrossoverGen1", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model->setCrossover (70, true));
    EXPECT_EQ (model->getCrossover (hz), 1) << "noStore";
}

// A notch can be sent only for a known sample rate. The first set therefore reads the notch back
// to learn the rate and then sends; later sets of the same notch go out directly. Each notch
// learns its own rate.
TEST_P (SubwooferTwins, NotchesWaitForTheRateTheDeviceReports)
{
    float f = 63.0f, g = 3.0f, q = 2.0f;
    EXPECT_TRUE (model->setNotch (2, f, g, q, false));
    // SubwooferGen1 allows no boost, so +3 dB becomes 0, while the TK twin sends it as given. The
    // corrected gain is written back into the caller's variable.
    const float sentGain = tk ? 3.0f : 0.0f;
    EXPECT_FLOAT_EQ (g, sentGain) << "through the caller's value";
    EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x10, 0x85, 0x03}, notchRequest (3, 63.0f, sentGain, 2.0f)}));

    clearLogs();
    f = 70.0f, g = -6.0f, q = 40.0f;
    EXPECT_TRUE (model->setNotch (2, f, g, q, false));
    EXPECT_EQ (received(), (std::vector<Bytes>{notchRequest (3, 70.0f, -6.0f, 40.0f)})) << "Q not limited";
    EXPECT_NEAR (static_cast<double> (device->getValue ("notch 3", "gainDb")), -6.0, 0.01);

    const auto sections = model->getActiveFilters();
    EXPECT_DOUBLE_EQ (sections[2].sampleRate, 48000.0);
    EXPECT_NEAR (sections[2].getMagnitudeDb (70.0f), -6.0f, 0.01f);

    f = 1.0f, g = 1.0f, q = 1.0f;
    // Valid indexes run from 0 to 3. A wrong one is refused on both sides of the range.
    EXPECT_FALSE (model->setNotch (4, f, g, q, false)) << "there is no fifth notch";
    EXPECT_FALSE (model->setNotch (-1, f, g, q, false));
}

// The device could use a notch wrongly if it were sent for a rate nobody knows, so a refused or
// short reply, a rate of 0 and one of 2 MHz all hold it back. The value is stored all the same,
// and the failure is logged once.
TEST_P (SubwooferTwins, ANotchIsStoredButNotSentWhileTheRateIsNotBelievable)
{
    const auto rateLogLines = [this]
    { return logs.count ("not taken") + logs.count ("too short") + logs.count ("did not report"); };

    struct Case
    {
        const char* what;
        std::function<void (sim::SimDevice&)> script;
        int logLines;
    };
    const Case cases[] = {
        {"refused", [] (sim::SimDevice& d) { d.failRequests ("readNotchSubGen1", sim::RequestFault::notAcknowledged); },
         1},
        {"short", [] (sim::SimDevice& d) { d.failRequests ("readNotchSubGen1", sim::RequestFault::shortReply); }, 1},
        {"rate 0", [] (sim::SimDevice& d) { d.setSampleRate (0); }, 1},
        {"2 MHz", [] (sim::SimDevice& d) { d.setSampleRate (2000000); }, 1},
    };

    for (const auto& c : cases)
    {
        // A new model per case starts without a learnt rate. Reusing one would skip the read-back
        // after the first success and the scripted fault would not be met.
        auto fresh = makeTwin (tk);
        connect (*fresh);
        c.script (*device);
        clearLogs();
        // The count is taken as a difference, so lines logged by earlier cases do not matter.
        const int logsBefore = rateLogLines();

        float f = 50.0f, g = -3.0f, q = 1.0f;
        fresh->setNotch (0, f, g, q, false);
        EXPECT_EQ (device->countRequests ("setNotchSubGen1"), 0) << c.what;
        EXPECT_EQ (rateLogLines() - logsBefore, c.logLines) << c.what;

        float storedF = 0.0f, storedG = 0.0f, storedQ = 0.0f;
        // The faults have to go before getNotch, because that call asks the device again for a
        // rate it still lacks. It returns the stored values and learns 48000 on the way.
        device->clearRequestFaults();
        device->setSampleRate (48000);
        fresh->getNotch (0, storedF, storedG, storedQ);
        EXPECT_FLOAT_EQ (storedF, 50.0f) << c.what;
        EXPECT_DOUBLE_EQ (fresh->getActiveFilters()[0].sampleRate, 48000.0) << "learnt at the next read";
    }
}

TEST_P (SubwooferTwins, PassThroughRollOffAndLfeRoutingSendTheirBytes)
{
    struct PassCase
    {
        bool groupOn, on;
        uint8_t sent;
    };
    // With the group off the byte is 1 whatever was asked, as the third row shows, but the model
    // still stores the false. The wire value therefore cannot be used to find out what is stored.
    for (const auto& c : {PassCase{true, false, 0x00}, PassCase{true, true, 0x01}, PassCase{false, false, 0x01}})
    {
        model->setGroupOn (c.groupOn);
        clearLogs();
        EXPECT_TRUE (model->setPassThrough (c.on, false));
        EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x16, c.sent}}));
        bool on = !c.on;
        model->getPassThrough (on);
        EXPECT_EQ (on, c.on);
    }

    struct RollOffCase
    {
        int value;
        uint8_t sent;
    };
    // The byte is half the roll-off as a positive whole number, rounded down: -24 gives 12 and -5
    // gives 2. A positive value sends 0, though the model stores the 6 as it came.
    for (const auto& c : {RollOffCase{-24, 12}, RollOffCase{-5, 2}, RollOffCase{0, 0}, RollOffCase{6, 0}})
    {
        clearLogs();
        EXPECT_TRUE (model->setRollOff (c.value, false));
        EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x10, 0x08, 0x00, 0x00, 0x00, c.sent}})) << c.value;
        int value = 99;
        EXPECT_EQ (model->getRollOff (value), c.value);
    }

    struct LfeCase
    {
        int channel;
        bool plus10, redirect;
        Bytes sent;
    };
    // The first data byte holds the flags, 2 for the +10 dB and 1 for the redirect. The second is
    // one half of the channel value: with 0x38 the redirect sends the upper part, 0x30, and
    // without it the lower part, 0x08, goes out.
    const LfeCase lfeCases[] = {{7, true, false, {addr, 0x11, 0x02, 0x07}},
                                {8, false, false, {addr, 0x11, 0x00, 0x08}},
                                {0x38, false, true, {addr, 0x11, 0x01, 0x30}},
                                {0x38, false, false, {addr, 0x11, 0x00, 0x08}}};

    for (const auto& c : lfeCases)
    {
        clearLogs();
        EXPECT_TRUE (model->setLfeRouting (c.channel, 80, c.plus10, c.redirect, 5, true));
        // The call asks for 80 Hz, but 0x78 is 120: the LFE crossover is sent as that fixed value
        // each time.
        EXPECT_EQ (received(), (std::vector<Bytes>{c.sent, {addr, 0x10, 0x03, 0x04, 0x00, 0x00, 0x78}}));

        int channel = 0, hz = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
        model->getLfeRouting (channel, hz, plus10, redirect, redirectChannel);
        EXPECT_EQ (std::make_tuple (channel, hz, plus10, redirect, redirectChannel),
                   std::make_tuple (c.channel, 120, c.plus10 ? 1 : 0, c.redirect ? 1 : 0, 5))
            << "stored whatever noStore says; the crossover stays 120";
    }

    EXPECT_EQ (unknownRequests(), 0);
}

TEST_P (SubwooferTwins, TheDigitalChannelsGoToPairsFourToOne)
{
    EXPECT_TRUE (model->setAesChannels (1, 2, 3, 0, true, false));
    EXPECT_EQ (received(), channelPairs (1, 2, 3, 0));
    EXPECT_EQ (received()[0], (Bytes{addr, 0x0D, 0x11, 0x01}));
    // Inputs count from 1 here. The numbers 0 and 5 lie outside the four inputs and give 0, the
    // same answer as for an input without a channel.
    EXPECT_EQ (model->getAesChannel (3), 3);
    EXPECT_EQ (model->getAesChannel (5), 0);
    EXPECT_EQ (model->getAesChannel (0), 0);

    clearLogs();
    // False means here that nothing was sent, since send is off; with noStore as well the call
    // leaves no trace.
    EXPECT_FALSE (model->setAesChannels (2, 2, 2, 2, false, true));
    EXPECT_TRUE (received().empty()) << "send off";
    EXPECT_EQ (model->getAesChannel (1), 1) << "noStore";
    // The eight-channel form is refused even with send on, as this class has four inputs.
    EXPECT_FALSE (model->setAesChannels8 (1, 1, 1, 1, 1, 1, 1, 1, true, false));
}

//==============================================================================
TEST_P (SubwooferTwins, TestRoutingLowersTheLevelAndNormalRoutingRestoresIt)
{
    model->setGroupOn (true);
    model->setGroupSensitivity (-2.0f);
    model->setLevel (-4.0, false);
    model->setAesChannels (1, 2, 0, 0, false, false);
    model->setLfeRouting (8, 120, false, false, 0, false);
    clearLogs();

    EXPECT_TRUE (model->setTestSignal (false, true, 0, false, false, false, false, false, false, 0, 0));

    std::vector<Bytes> expected{{addr, 0x2D, 0x00}};
    for (const auto& pair : channelPairs (3, 3, 3, 1))
        expected.push_back (pair);
    expected.push_back (inputMask (3, 3, 3, 3));
    // The level on the wire is -4 stored, -2 group sensitivity and -17 test offset, so -23. After
    // the return the offset is gone and -6 goes out.
    expected.push_back (levelRequest (-23.0f));
    expected.push_back (built (
        [] (KNetTransaction& t, int a)
        { R::setSignalStateSubGen1 (t, a, false, true, 0, false, false, false, false, false, false, 0.0f, 0); }));
    EXPECT_EQ (received(), expected);
    EXPECT_EQ (received()[4], (Bytes{addr, 0x0D, 0x41, 0x01})) << "LFE on channel 8";
    EXPECT_DOUBLE_EQ (model->getLevel(), -4.0) << "the lowered level is not stored";

    clearLogs();
    EXPECT_TRUE (model->setTestSignal (false, false, 0, false, false, false, false, false, false, 0, 0));
    expected = channelPairs (1, 2, 0, 0);
    expected.push_back (inputMask (1, 2, 0, 0));
    expected.push_back (levelRequest (-6.0f));
    expected.push_back (idleSignalState());
    EXPECT_EQ (received(), expected);
    EXPECT_EQ (unknownRequests(), 0);
}

TEST_P (SubwooferTwins, TheTestLevelOffsetFollowsTheSignalAndTheLfeChannel)
{
    struct Case
    {
        bool noise, sine, measurement, muteAll;
        int lfeChannel;
        float offset;
        uint8_t lastPair;
    };
    // Group sensitivity and stored level are 0 here, so the level request shows the offset alone.
    // It is -17 with the LFE on channel 7 or 8 and -18 without an LFE channel; muting gives -200,
    // unless noise plays, which takes the offset to 0. The last column is the channel pair that
    // input 4 ends up with: 2 for channel 7, 1 for channel 8, 3 for none, and 0 when muted without
    // a signal.
    const Case cases[] = {{false, true, false, false, 7, -17.0f, 0x02},
                          {false, true, false, false, 0, -18.0f, 0x03},
                          {false, false, true, true, 8, -200.0f, 0x01},
                          {true, false, false, true, 8, 0.0f, 0x01},
                          {false, false, false, true, 7, -200.0f, 0x00}};

    model->setGroupOn (true);

    for (const auto& c : cases)
    {
        model->setLfeRouting (c.lfeChannel, 120, false, false, 0, false);
        clearLogs();
        model->setTestSignal (c.noise, false, 0, c.sine, c.measurement, c.muteAll, false, false, false, -10, 100);

        const auto requests = received();
        // The level is looked up anywhere in the log because the requests around it differ from
        // case to case.
        const auto levelAt = std::find (requests.begin(), requests.end(), levelRequest (c.offset));
        EXPECT_NE (levelAt, requests.end()) << "offset " << c.offset;
        // Input 4's pair (pair 1) as the device holds it: a pair it already has is not sent again.
        EXPECT_EQ (device->getValue ("aesPair 1", "c"), juce::var (int (c.lastPair))) << "offset " << c.offset;
    }

    // Noise goes out with the 85 Hz tone field and stops there.
    clearLogs();
    model->setTestSignal (true, false, 0, false, false, false, false, false, false, -10, 100);
    // The call asks for 100 Hz, yet the request carries 85 in its last field; the -10 dB go
    // through unchanged.
    EXPECT_EQ (received().back(), built (
                                      [] (KNetTransaction& t, int a) {
                                          R::setSignalStateSubGen1 (t, a, true, false, 0, false, false, false, false,
                                                                    false, false, -10.0f, 85);
                                      }));
    EXPECT_EQ (device->countRequests ("setSignalState"), 1);
}

// If the measurement state is refused, the model sends one more state to bring the device out of
// it, so a refusal does not leave it half way. The twins report it differently: the TK twin
// answers true, the plain one false.
TEST_P (SubwooferTwins, ARefusedMeasurementStateIsLeftOnce)
{
    device->failRequests ("setSignalState", sim::RequestFault::notAcknowledged);
    clearLogs();

    EXPECT_EQ (model->setTestSignal (false, false, 0, false, true, false, false, false, false, 0, 0), tk);

    const auto states = device->findRequests ("setSignalState");
    ASSERT_EQ (states.size(), 2u);
    EXPECT_EQ (states[1].bytes(), built (
                                      [] (KNetTransaction& t, int a) {
                                          R::setSignalStateSubGen1 (t, a, false, false, 0, false, false, false, false,
                                                                    false, false, 0.0f, 85);
                                      }));
    EXPECT_EQ (device->getSignalMode(), 0) << "the device left the measurement state";

    device->failRequests ("setSignalState", sim::RequestFault::notAcknowledged);
    EXPECT_EQ (model->setTestSignal (false, true, 0, false, false, false, false, false, false, 0, 0), tk)
        << "pink noise is not repeated";
    // Two requests from the measurement and one from the pink noise: the log was not cleared in
    // between.
    EXPECT_EQ (device->countRequests ("setSignalState"), 3);
}

//==============================================================================
TEST_P (SubwooferTwins, SendAllSettingsSendsEveryStoredValueInItsOrder)
{
    setEveryValue();
    model->setFlat (true);
    clearLogs();

    const bool taken = model->sendAllSettings();
    EXPECT_TRUE (taken);
    EXPECT_FALSE (model->isFlat());

    // The delay goes out once, with the crossover's and the phase's share already in it.
    const auto delay = delayRequest (static_cast<float> (DeviceModel::phaseToDelayMs (45, 90) + 12.5));
    std::vector<Bytes> expected{{addr, 0x17, 0x01}};

    if (tk)
        expected.push_back ({addr, 0x10, 0x09, 0x00, 0x00, 0x00, 0xFF});

    expected.push_back (delay);
    // Level -4.5 and group sensitivity -3 make -7.5. The calibration level of -1.25 is stored but
    // has no part in it.
    expected.push_back (levelRequest (-7.5f));
    for (const auto& pair : channelPairs (1, 2, 3, 0))
        expected.push_back (pair);
    expected.push_back (crossoverRequest (90));
    expected.push_back ({addr, 0x11, 0x02, 0x07});
    expected.push_back ({addr, 0x10, 0x03, 0x04, 0x00, 0x00, 0x78});
    expected.push_back ({addr, 0x16, 0x00});
    expected.push_back (built ([] (KNetTransaction& t, int a) { R::setRollOffGen1 (t, a, -12); }));

    for (int i = 0; i < 4; ++i)
        expected.push_back (notchRequest (i + 1, 30.0f + 10.0f * i, -2.0f - i, 1.5f + i));

    // Only the plain subwoofer goes back to normal routing at this point, and it does so twice.
    // Each round brings channels, input mask, level and idle state again.
    if (!tk)
    {
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            for (const auto& pair : channelPairs (1, 2, 3, 0))
                expected.push_back (pair);
            expected.push_back (inputMask (1, 2, 3, 0));
            expected.push_back (levelRequest (-7.5f));
            expected.push_back (idleSignalState());
        }
    }

    expected.push_back ({addr, 0x3D, 0x00, 0x00});

    const auto requests = received();
    // The loop below indexes both lists, so unequal lengths must end the test before it.
    ASSERT_EQ (requests.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (requests[i], expected[i]) << "request " << i;

    EXPECT_EQ (unknownRequests(), 0);
    EXPECT_NEAR (static_cast<double> (device->getValue ("level", "levelDb")), -7.5, 0.01);
    EXPECT_EQ (device->getValue ("crossover", "hz"), juce::var (90));
}

TEST_F (SubwooferGen1Only, SendAllSettingsClearsTheTestLevelOffset)
{
    model->setGroupOn (true);
    model->setTestSignal (false, true, 0, false, false, false, false, false, false, 0, 0);
    model->sendAllSettings();
    clearLogs();
    model->setLevel (-1.0, false);
    // The test signal had set an offset of -18 dB. Had send-all kept it, this level would go out
    // as -19 instead of -1.
    EXPECT_EQ (received(), (std::vector<Bytes>{levelRequest (-1.0f)}));
}

// The TK twin does not touch the signal state in a send-all, so the test signal goes on playing
// and its lowered level has to stay. Its channels are switched on only once the start-up request
// is accepted; a refusal must leave them off.
TEST_F (TkSubwooferOnly, SendAllSettingsKeepsTheTestLevelOffsetAndSwitchesOnOnlyAfterTheStartUp)
{
    model->setTestSignal (false, true, 0, false, false, false, false, false, false, 0, 0);
    device->failRequests ("requestInit", sim::RequestFault::notAcknowledged);
    clearLogs();

    model->sendAllSettings();
    EXPECT_EQ (device->countRequests ("setTkChannelsOn"), 0) << "the start-up was refused";
    // The level keeps the test offset (the device has it already, so it need not go out again).
    EXPECT_NEAR (static_cast<double> (device->getValue ("level", "levelDb")), -18.0, 0.01);
    for (const auto& request : device->findRequests ("setLevelGain"))
        EXPECT_EQ (request.bytes(), levelRequest (-18.0f));
    EXPECT_EQ (device->countRequests ("setSignalState"), 0);
}

TEST_P (SubwooferTwins, AnOfflineModelStoresButSendsNothing)
{
    // Address 0 is enough to take the model offline, even with the engine and the device still
    // there.
    model->setAddress (0);
    float f = 50.0f, g = -4.0f, q = 2.0f;

    EXPECT_FALSE (model->setNotch (1, f, g, q, false));
    EXPECT_FALSE (model->setLevel (-8.0, false));
    EXPECT_FALSE (model->setDelay (20.0, false));
    EXPECT_FALSE (model->setCrossover (60, false));
    EXPECT_FALSE (model->setPhase (90, false));
    EXPECT_FALSE (model->setLfeRouting (7, 120, true, false, 0, false));
    EXPECT_FALSE (model->setPassThrough (true, false));
    EXPECT_FALSE (model->setRollOff (-6, false));
    EXPECT_FALSE (model->setTestSignal (true, false, 0, false, false, false, false, false, false, 0, 0));
    EXPECT_FALSE (model->prepareForMeasurement (-20.0f, 0, true, false));
    EXPECT_FALSE (model->storeSettings());
    EXPECT_FALSE (model->storeSettingsWithLevelOffset (0, -1.0f));
    EXPECT_FALSE (model->factoryReset());
    EXPECT_FALSE (model->initializeNode());
    EXPECT_FALSE (model->setStartupLevel (-3.0));
    EXPECT_FALSE (model->isStoredSwitchOn());
    model->sendAllSettings();
    model->setFlat (true);

    EXPECT_TRUE (received().empty());
    // The first check looks at the subwoofer's own requests; this one covers the whole network, so
    // a broadcast would show here.
    EXPECT_TRUE (network->getReceivedFrames().empty());
    EXPECT_DOUBLE_EQ (model->getLevel(), -8.0);
    EXPECT_DOUBLE_EQ (model->getDelay(), 20.0);
    int hz = 0, degrees = 0;
    EXPECT_EQ (model->getCrossover (hz), 60);
    model->getPhase (degrees);
    EXPECT_EQ (degrees, 90);
    model->getNotch (1, f, g, q);
    EXPECT_FLOAT_EQ (f, 50.0f);
}

// Flat works on the device only. It sends zero delay, level and roll-off, and notches with zero
// gain that keep their frequency and Q, while the model's values stay for the next send-all.
TEST_P (SubwooferTwins, FlatSendsNeutralSettingsWithoutStoringThem)
{
    setEveryValue();
    clearLogs();
    model->setFlat (true);

    std::vector<Bytes> expected{delayRequest (0.0f), levelRequest (0.0f),
                                built ([] (KNetTransaction& t, int a) { R::setRollOffGen1 (t, a, 0); })};
    for (int i = 0; i < 4; ++i)
        expected.push_back (notchRequest (i + 1, 30.0f + 10.0f * i, 0.0f, 1.5f + i));
    EXPECT_EQ (received(), expected);

    EXPECT_DOUBLE_EQ (model->getLevel(), -4.5);
    int rollOff = 0;
    EXPECT_EQ (model->getRollOff (rollOff), -12);
    float f = 0.0f, g = 0.0f, q = 0.0f;
    model->getNotch (3, f, g, q);
    EXPECT_FLOAT_EQ (g, -5.0f);

    clearLogs();
    model->setFlat (false);
    EXPECT_EQ (received()[0], delayRequest (static_cast<float> (DeviceModel::phaseToDelayMs (45, 90))))
        << "the phase delay alone";
    // The six are the delay, the roll-off and the four notches. The delay carries only the 1.389
    // ms of the phase, without the stored 12.5, so a caller who wants the full settings back has
    // to run a send-all.
    EXPECT_EQ (received().size(), 6u) << "no level: leaving flat does not resend the stored values";
}

// Preparing runs in steps: a test signal at -100 dB, the measurement level, flat, a pause, and
// last the measurement state, in which the device remains. The model is flat afterwards, which the
// caller has to undo.
TEST_P (SubwooferTwins, PreparingAMeasurementLeavesTheDeviceInTheMeasurementState)
{
    model->setGroupOn (true);
    model->setLevel (-6.0, false);
    clearLogs();

    EXPECT_TRUE (model->prepareForMeasurement (-25.0f, 0, true, false));
    EXPECT_TRUE (model->isFlat());
    EXPECT_EQ (device->getSignalMode(), 5);
    EXPECT_DOUBLE_EQ (model->getLevel(), -6.0) << "the level is stored again at the end";
    EXPECT_FLOAT_EQ (engine.getMasterLevel(), 0.0f) << "the master level is not the caller's";
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{200}));

    const auto states = device->findRequests ("setSignalState");
    ASSERT_EQ (states.size(), 2u);
    EXPECT_EQ (states[0].bytes(), built (
                                      [] (KNetTransaction& t, int a) {
                                          R::setSignalStateSubGen1 (t, a, false, false, 0, true, false, false, false,
                                                                    false, false, -100.0f, 85);
                                      }));

    const auto levels = device->findRequests ("setLevelGain");
    ASSERT_EQ (levels.size(), 5u) << "test level, measurement level, flat, measurement state, stored level";
    // The test offset of -18 applies to both twins, and the TK subwoofer adds the caller's -25 to
    // it, which makes -43.
    EXPECT_EQ (levels[1].bytes(), levelRequest (tk ? -43.0f : -18.0f)) << "at -25 dB for the TK subwoofer, else 0 dB";
    // The last level is the stored -6 with the offset of -18 still on top, so the device does not
    // jump to its normal level while it is being measured.
    EXPECT_EQ (levels[4].bytes(), levelRequest (-24.0f)) << "flat: offset and stored level";
}

// The device stores whatever is live, so the default crossover of 85 has to be live during the
// store request. The user's 100 Hz is sent again afterwards, and the model itself keeps 100
// throughout.
TEST_P (SubwooferTwins, FactoryResetStoresTheDefaultCrossoverAndBringsTheLiveOneBack)
{
    model->setCrossover (100, false);
    float f = 50.0f, g = -3.0f, q = 1.0f;
    model->setNotch (0, f, g, q, false);
    clearLogs();

    EXPECT_TRUE (model->factoryReset());

    std::vector<Bytes> expected;

    if (!tk)
    {
        expected.push_back (delayRequest (0.0f));
        expected.push_back (built ([] (KNetTransaction& t, int a) { R::setRollOffGen1 (t, a, 0); }));
        expected.push_back (notchRequest (1, 50.0f, 0.0f, 1.0f));
        // These reads fetch the rate for notches 2 to 4. Notch 1 learnt its rate when it was set
        // above, so it goes out without one.
        expected.push_back ({addr, 0x10, 0x85, 0x02});
        expected.push_back (notchRequest (2, 40.0f, 0.0f, 1.0f));
        expected.push_back ({addr, 0x10, 0x85, 0x03});
        expected.push_back (notchRequest (3, 40.0f, 0.0f, 1.0f));
        expected.push_back ({addr, 0x10, 0x85, 0x04});
        expected.push_back (notchRequest (4, 40.0f, 0.0f, 1.0f));
        expected.push_back ({addr, 0x15, 0x23, 0x7F, 0xFF, 0xFF, 0x01});
    }
    else
    {
        expected.push_back ({addr, 0x10, 0x01, 0x05, 0x7F, 0xFF, 0xFF});
    }

    expected.push_back (crossoverRequest (85));
    expected.push_back (delayRequest (0.0f));
    expected.push_back ({addr, 0x15, 0x17, 0x02});
    expected.push_back (crossoverRequest (100));
    expected.push_back (delayRequest (0.0f));
    EXPECT_EQ (received(), expected);
    // The 100 ms follow the start-up level of the plain subwoofer; the 50 and 200 ms stand around
    // the store request.
    EXPECT_EQ (sleeper.getPauses(), tk ? (std::vector<int>{50, 200}) : (std::vector<int>{100, 50, 200}));

    EXPECT_EQ (device->getStoredValue ("crossover", "hz"), juce::var (85));
    EXPECT_EQ (device->getValue ("crossover", "hz"), juce::var (100));
    int hz = 0;
    EXPECT_EQ (model->getCrossover (hz), 100);

    device->failRequests ("storeSettingsGen1", sim::RequestFault::notAcknowledged);
    clearLogs();
    EXPECT_FALSE (model->factoryReset());
    // The sequence ends at the refused store. The device then runs at 85 Hz while the model still
    // says 100, so after a false the settings need to be sent again.
    EXPECT_EQ (received().back(), (Bytes{addr, 0x15, 0x17, 0x02})) << "the live crossover is left at 85";
}

// The start-up level comes before the store, so a refusal there means that neither the store nor a
// crossover change is tried. The device's stored values stay as they were.
TEST_P (SubwooferTwins, ARefusedStartUpLevelEndsTheFactoryReset)
{
    device->failRequests (tk ? "setStartupLevel" : "setStartupLevelSubGen1", sim::RequestFault::notAcknowledged);
    clearLogs();
    EXPECT_FALSE (model->factoryReset());
    EXPECT_EQ (device->countRequests ("storeSettingsGen1"), 0);
    EXPECT_EQ (device->countRequests ("setSubCrossoverGen1"), 0);
}

// The plain subwoofer broadcasts a request first and pauses before and after the store; the TK
// twin sends the store alone, with only the pause before it. Storing with a level offset follows
// one path for both.
TEST_P (SubwooferTwins, StoringWaitsAroundTheStoreRequest)
{
    model->setLevel (-3.0, false);
    clearLogs();
    EXPECT_TRUE (model->storeSettings());

    if (tk)
    {
        EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x15, 0x17, 0x02}}));
        EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{50}));
    }
    else
    {
        EXPECT_EQ (received(), (std::vector<Bytes>{{0xFF, 0x04}, {addr, 0x15, 0x17, 0x02}}));
        EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{50, 200}));
    }

    clearLogs();
    EXPECT_TRUE (model->storeSettingsWithLevelOffset (0, -2.5f));
    // The offset reaches the device as -3 - 2.5 = -5.5 and is stored there. The model's own level
    // stays -3, so the next level it sends is again without the offset.
    EXPECT_EQ (received(), (std::vector<Bytes>{levelRequest (-5.5f), {addr, 0x15, 0x17, 0x02}}));
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{50, 200}));
    EXPECT_DOUBLE_EQ (model->getLevel(), -3.0);
    EXPECT_NEAR (static_cast<double> (device->getStoredValue ("level", "levelDb")), -5.5, 0.01);

    device->failRequests ("storeSettingsGen1", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model->storeSettings());
}

TEST_P (SubwooferTwins, StartUpRequestsAndLevel)
{
    EXPECT_TRUE (model->initializeNode());
    EXPECT_EQ (received(),
               tk ? std::vector<Bytes>{} : (std::vector<Bytes>{{addr, 0x17, 0x01}, {addr, 0x15, 0x31, 0x01}}));

    struct Case
    {
        double dB;
        Bytes gain;
    };
    // The gain is a 24-bit fraction of 0x7FFFFF. Anything from 0 dB up is held at full scale, so 3
    // dB gives the same bytes as 0; -6 dB is a factor of about 0.501, which gives 0x4026E6.
    for (const auto& c : {Case{0.0, {0x7F, 0xFF, 0xFF}}, Case{3.0, {0x7F, 0xFF, 0xFF}}, Case{-6.0, {0x40, 0x26, 0xE6}}})
    {
        clearLogs();
        EXPECT_TRUE (model->setStartupLevel (c.dB));
        Bytes expected = tk ? Bytes{addr, 0x23} : Bytes{addr, 0x15, 0x23};
        expected.insert (expected.end(), c.gain.begin(), c.gain.end());

        if (!tk)
            expected.push_back (0x01);

        EXPECT_EQ (received(), (std::vector<Bytes>{expected})) << c.dB;
        EXPECT_EQ (sleeper.getPauses(), tk ? std::vector<int>{} : std::vector<int>{100});
    }

    // The return value also says whether the class has the function: reference noise exists only
    // for the TK twin. Power saving, optional gain and LED control answer false for both, and no
    // unknown request reaches the device.
    EXPECT_EQ (model->setReferenceNoise (true), tk);
    EXPECT_FALSE (model->setPowerSaving (10, 1));
    EXPECT_FALSE (model->setOptionalGain (6.0f, false));
    EXPECT_FALSE (model->setLedDisabled (true));
    EXPECT_EQ (unknownRequests(), 0);
}

TEST_P (SubwooferTwins, TheStatusGivesFourBytesAndTheStoredSwitch)
{
    device->getStatus().setStoredSwitchOn (true);
    device->getStatus().setStatusByte (1, 0x5A);
    device->getStatus().setStatusByte (2, 64);
    DeviceModel::StatusBytes status{};
    // Filled with -1 so that bytes the reply does not reach can be told from real ones.
    status.fill (-1);
    double levelDb = 1.0;

    ASSERT_TRUE (model->readStatus (status, levelDb));
    EXPECT_EQ (status[0] & 0x04, 0x04);
    EXPECT_EQ (status[1], 0x5A);
    EXPECT_EQ (status[4], -1) << "four bytes only";
    EXPECT_TRUE (model->isStoredSwitchOn());

    if (tk)
        EXPECT_NEAR (levelDb, 20.0 * std::log10 (59.0 / 255.0), 1e-9) << "from the level table";
    else
        EXPECT_DOUBLE_EQ (levelDb, 1.0) << "not written";

    device->getStatus().setStoredSwitchOn (false);
    // No status was read in between, so the switch is asked from the device with each call and not
    // remembered.
    EXPECT_FALSE (model->isStoredSwitchOn());

    device->failRequests ("requestStatusGen1", sim::RequestFault::shortReply);
    status.fill (-1);
    EXPECT_FALSE (model->readStatus (status, levelDb));
    // A reply that is too short is dropped as a whole; the caller's bytes are not partly
    // overwritten.
    EXPECT_EQ (status[0], -1);
    EXPECT_EQ (logs.count ("status reply too short"), 1);

    device->failRequests ("requestStatusGen1", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model->readStatus (status, levelDb));
}

TEST (TkSubwooferLevelTable, HoldsTheDevicesRowsAndNeverFalls)
{
    struct Row
    {
        int index, entry;
    };
    for (const auto& row : {Row{0, 31}, Row{1, 31}, Row{2, 32}, Row{64, 59}, Row{128, 91}, Row{192, 140}, Row{240, 227},
                            Row{249, 254}, Row{250, 255}, Row{255, 255}})
        EXPECT_EQ (TKSubwooferGen1::levelTable[static_cast<size_t> (row.index)], row.entry) << row.index;

    // A falling step would make a louder signal show as a lower level, so each entry must be at
    // least as high as the one before it.
    for (size_t i = 1; i < TKSubwooferGen1::levelTable.size(); ++i)
        EXPECT_LE (TKSubwooferGen1::levelTable[i - 1], TKSubwooferGen1::levelTable[i]) << i;

    // Entry 31 of 255 is about -18.3 dB, the lowest level the table can give; silence is not shown
    // as minus infinity.
    EXPECT_NEAR (TKSubwooferGen1::levelOfIndex (0), -18.3, 0.05);
    EXPECT_DOUBLE_EQ (TKSubwooferGen1::levelOfIndex (255), 0.0);
    EXPECT_DOUBLE_EQ (TKSubwooferGen1::levelOfIndex (999), 0.0) << "beyond the table: its last row";
}

//==============================================================================
TEST_F (SubwooferGen1Only, TheSetupSectionListsItsKeysInOrder)
{
    setEveryValue();
    model->setSerialNumber (1193046);
    model->setVideoDelay (7, false);

    juce::StringArray lines;
    lines.addTokens (juce::String (writtenSection (*model)), "\r\n", "");
    // The split at \r and \n leaves empty pieces to remove. False keeps lines of blanks, which
    // matters because the section ends with a line of one space.
    lines.removeEmptyStrings (false);

    const juce::StringArray expected{"Class:SubwooferGen1",
                                     "----------------------------------------------",
                                     "Serial:1193046",
                                     "Group_ON:1",
                                     "Level_Sensitivity:-4.5",
                                     "Calibration_Level:-1.25",
                                     "Time-of-flight_Compensation:12.5",
                                     "Video_Delay:7",
                                     "Group_Sensitivity:-3",
                                     "SubwooferGroupID:2",
                                     "CalibrationStatusFlag:3",
                                     "Input:1",
                                     "Input1_AES_EBUChannel:1",
                                     "Input2_AES_EBUChannel:2",
                                     "Input3_AES_EBUChannel:3",
                                     "Input4_AES_EBUChannel:0",
                                     "PassThrough:0",
                                     "Crossover_Frequency:90",
                                     "Phase(degrees):45",
                                     "PhaseCalibratedWith:4711",
                                     "LFE_+10dB:1",
                                     "LFE_Redirect:0",
                                     "LFE_Channel:7",
                                     "LFE_RedirectChannel:3",
                                     "LFE_CrossoverFrequency(Hz):120",
                                     "Roll-off:-12",
                                     "Notch:1",
                                     "Frequency:30",
                                     "Gain:-2",
                                     "Q_Value:1.5",
                                     "SR:48000"};

    // The list covers the 31 lines up to the first notch. Three more notches of five lines and the
    // two closing lines make 48, so notch 4 starts at 26 + 3 * 5 = 41.
    ASSERT_EQ (lines.size(), expected.size() + 15 + 2);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (lines[i], expected[i]) << i;

    EXPECT_EQ (lines[41], "Notch:4");
    EXPECT_EQ (lines[46], "Data_End:");
    EXPECT_EQ (lines[47], " ");
    EXPECT_TRUE (juce::String (writtenSection (*model)).endsWith ("Data_End:\r\n \r\n"));
}

// The read values must also take effect, not just be stored: the delay sent afterwards already
// holds 1.389 ms for 45 degrees at 90 Hz, and the notch uses the rate from the file.
TEST_P (SubwooferTwins, TheSetupSectionReadsBackIntoAFreshModel)
{
    setEveryValue();
    model->setSerialNumber (1193046);
    const auto text = writtenSection (*model);

    auto copy = makeTwin (tk);
    EXPECT_TRUE (ModelTesting::readSection (*copy, text));
    EXPECT_EQ (writtenSection (*copy), text);

    EXPECT_EQ (copy->getSerialNumber(), 1193046);
    EXPECT_TRUE (copy->isGroupOn());
    EXPECT_EQ (copy->getPhaseCalibratedWith(), "4711");
    EXPECT_EQ (copy->getAesChannel (2), 2);
    EXPECT_DOUBLE_EQ (copy->getActiveFilters()[1].sampleRate, 48000.0) << "the rate comes with the file";

    // The applied crossover and phase come from the file: the delay is sent with them, and the
    // notch goes out without a read-back.
    connect (*copy);
    clearLogs();
    copy->setDelay (10.0, false);
    float f = 33.0f, g = -1.0f, q = 1.0f;
    copy->setNotch (1, f, g, q, false);
    EXPECT_EQ (received(),
               (std::vector<Bytes>{delayRequest (static_cast<float> (DeviceModel::phaseToDelayMs (45, 90) + 10.0)),
                                   notchRequest (2, 33.0f, -1.0f, 1.0f)}));
}

// The reader takes keys in any order and passes over unknown ones. After a Notch line it takes the
// next four lines by position, whatever their keys say, and this also holds for a number outside 1
// to 4, whose values are then dropped.
TEST_P (SubwooferTwins, ReadingTheSetupSectionFollowsItsLineRules)
{
    EXPECT_TRUE (ModelTesting::readSection (*model,
                                            "Notch:6\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\n"
                                            "Notch:0\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\n"
                                            "Notch:2\r\nFreq:55,5\r\nG:-2,5\r\nQ:3\r\nRate:44100\r\n"
                                            "Level_Sensitivity:-3,5\r\nGroup_Sensitivity:-1,5\r\nVideo_Delay:12.9\r\n"
                                            "Crossover_Frequency:70.9\r\nPhase(degrees):-45\r\nPassThrough:no\r\n"
                                            "Group_ON:0\r\nUnknownKey:1\r\nData_End:\r\nLevel_Sensitivity:-20\r\n"));

    float f = 0.0f, g = 0.0f, q = 0.0f;
    model->getNotch (0, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (40.0f, 0.0f, 1.0f)) << "numbers 6 and 0 store nothing";
    model->getNotch (1, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (55.5f, -2.5f, 3.0f)) << "four lines, whatever their keys";
    EXPECT_DOUBLE_EQ (model->getActiveFilters()[1].sampleRate, 44100.0);
    // Reading stops at the end mark, so the -20 behind it is not seen.
    EXPECT_DOUBLE_EQ (model->getLevel(), -3.5);
    // A decimal comma is understood for the level and the notches, but this key stops at it, so
    // -1,5 becomes -1.
    EXPECT_FLOAT_EQ (model->getGroupSensitivity(), -1.0f);
    EXPECT_EQ (model->getVideoDelay(), 12);
    int hz = 0, degrees = 0;
    // Whole-number keys drop the fraction without rounding: 70.9 becomes 70 and the video delay of
    // 12.9 becomes 12.
    EXPECT_EQ (model->getCrossover (hz), 70);
    model->getPhase (degrees);
    EXPECT_EQ (degrees, -45);
    bool on = false;
    model->getPassThrough (on);
    EXPECT_TRUE (on);
    EXPECT_FALSE (model->isGroupOn());

    EXPECT_FALSE (ModelTesting::readSection (*model, "Level_Sensitivity:-2\r\nNotch:1\r\nFrequency:90\r\n"))
        << "no Data_End";
    EXPECT_DOUBLE_EQ (model->getLevel(), -2.0);
}

// Input, crossover, LFE routing and pass-through describe the installation and come along in both
// kinds of copy. Level, phase, roll-off, the notches and their learnt rate belong to the
// calibration; without it they start at their defaults.
TEST_P (SubwooferTwins, CopiesTakeTheCalibrationOnlyWhenAsked)
{
    setEveryValue();

    for (const bool withCalibration : {true, false})
    {
        auto copy = copyTwin (*model, tk, withCalibration);
        EXPECT_EQ (copy->getClassName(), model->getClassName());
        EXPECT_EQ (copy->getAddress(), 0);
        EXPECT_EQ (copy->getInputSelect(), 1);
        EXPECT_EQ (copy->getPhaseCalibratedWith(), "4711");

        int hz = 0, degrees = -1, rollOff = -1, channel = 0, lfeHz = 0, plus10 = 0, redirect = 0, redirectChannel = 0;
        EXPECT_EQ (copy->getCrossover (hz), 90);
        copy->getLfeRouting (channel, lfeHz, plus10, redirect, redirectChannel);
        EXPECT_EQ (std::make_tuple (channel, plus10, redirectChannel), std::make_tuple (7, 1, 3));
        copy->getPhase (degrees);
        EXPECT_EQ (degrees, withCalibration ? 45 : 0);
        EXPECT_EQ (copy->getRollOff (rollOff), withCalibration ? -12 : 0);
        bool passThrough = true;
        copy->getPassThrough (passThrough);
        EXPECT_FALSE (passThrough);
        bool inverted = true;
        copy->getPolarityInverted (inverted);
        EXPECT_FALSE (inverted);

        float f = 0.0f, g = 0.0f, q = 0.0f;
        copy->getNotch (2, f, g, q);
        EXPECT_EQ (std::make_tuple (f, g, q),
                   withCalibration ? std::make_tuple (50.0f, -4.0f, 3.5f) : std::make_tuple (40.0f, 0.0f, 1.0f));
        EXPECT_DOUBLE_EQ (copy->getActiveFilters()[2].sampleRate, withCalibration ? 48000.0 : 0.0);
        EXPECT_DOUBLE_EQ (copy->getLevel(), withCalibration ? -4.5 : 0.0);
        EXPECT_TRUE (copy->getFilters().empty());

        // The copy's applied values are its own: the phase delay at its crossover, no requested delay.
        connect (*copy);
        clearLogs();
        // This sends with noStore so that the request alone shows the copy's state: 1.389 ms for
        // 45 degrees at 90 Hz, or 0 without the calibration. The source's 12.5 ms would show here
        // if it had come along.
        copy->setPhase (degrees, true);
        EXPECT_EQ (received(),
                   (std::vector<Bytes>{delayRequest (static_cast<float> (DeviceModel::phaseToDelayMs (degrees, 90)))}));
    }
}

// Before a first backup a restore must do nothing, otherwise it would overwrite the settings with
// an empty backup. A later restore changes only the model; bringing the device back takes a
// send-all.
TEST_P (SubwooferTwins, RestoreBringsBackTheBackupAndNothingBeforeOne)
{
    model->restoreSettings();
    EXPECT_DOUBLE_EQ (model->getLevel(), 0.0);

    setEveryValue();
    model->backupSettings();
    model->setLevel (-20.0, false);
    model->setDelay (99.0, false);
    model->setCrossover (150, false);
    model->setPhase (-90, false);
    model->setRollOff (-30, false);
    float f = 70.0f, g = -9.0f, q = 9.0f;
    model->setNotch (0, f, g, q, false);
    clearLogs();

    model->restoreSettings();
    EXPECT_TRUE (received().empty()) << "nothing is sent";
    EXPECT_DOUBLE_EQ (model->getLevel(), -4.5);
    EXPECT_DOUBLE_EQ (model->getDelay(), 12.5);
    int hz = 0, degrees = 0, rollOff = 0;
    EXPECT_EQ (model->getCrossover (hz), 90);
    model->getPhase (degrees);
    EXPECT_EQ (degrees, 45);
    EXPECT_EQ (model->getRollOff (rollOff), -12);
    model->getNotch (0, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (30.0f, -2.0f, 1.5f));
}

// NaN passes ordinary limit checks because its comparisons are false, so it needs a rule of its
// own: it becomes the default, 0 for level and delay and 40 Hz, 0 dB, Q 1 for a notch. Infinity is
// simply limited, here to 200 ms.
TEST_P (SubwooferTwins, ValuesThatAreNotFiniteAreStoredAsDefinedValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    model->setLevel (nan, false);
    EXPECT_DOUBLE_EQ (model->getLevel(), 0.0);
    model->setDelay (inf, false);
    EXPECT_DOUBLE_EQ (model->getDelay(), 200.0);
    EXPECT_EQ (received().back(), delayRequest (200.0f));
    model->setDelay (nan, false);
    EXPECT_DOUBLE_EQ (model->getDelay(), 0.0);
    model->setCalibrationLevel (nan);
    EXPECT_DOUBLE_EQ (model->getCalibrationLevel(), 0.0) << "none";

    float f = static_cast<float> (nan), g = static_cast<float> (nan), q = static_cast<float> (nan);
    model->setNotch (0, f, g, q, false);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (40.0f, 0.0f, 1.0f));

    // The written text must hold plain numbers only, or the section could not be read back to the
    // same values.
    const auto text = juce::String (writtenSection (*model));
    EXPECT_FALSE (text.containsIgnoreCase ("nan"));
    EXPECT_FALSE (text.containsIgnoreCase ("inf"));
}

//==============================================================================
TEST_P (SubwooferTwins, TheOptimiserTextSetsLevelRollOffAndFourNotches)
{
    model->setDelay (30.0, false);
    model->setLevel (-1.0, false);
    auto stream = TestStreams::streamOf ("[Model] Q502A\r\n[Time_of_Flight_s] 0,004\r\n[Shelf_Offset_dB] 1\r\n"
                                         "[Level_dB] -2,5\r\n[Shelf_Offset_dB] 1.5\r\n[Bass_Roll_Off] -12.7\r\n"
                                         "[Notch_1_Frequency_Hz] 45\r\n[Notch_1_Gain_dB] -4\r\n[Notch_1_Q] 3\r\n"
                                         "[Notch_4_Gain_dB] -7\r\n[Notch_5_Frequency_Hz] 99\r\n"
                                         "[Notch_6_Gain_dB] -1\r\n[Unknown] 5\r\n");
    EXPECT_TRUE (model->importCalibrationText (stream));
    EXPECT_TRUE (received().size() == 2u) << "only the two setters above sent";

    EXPECT_DOUBLE_EQ (model->getDelay(), 0.0) << "the time of flight is not used";
    // The TK twin first takes 3 dB off the level, so -2.5 becomes -5.5. The offset of 1.5 is then
    // subtracted, giving -7 and -4.
    EXPECT_NEAR (model->getLevel(), (tk ? -5.5 : -2.5) - 1.5, 1e-6) << "the offset after the level line";
    int rollOff = 0;
    EXPECT_EQ (model->getRollOff (rollOff), -12);
    EXPECT_EQ (model->getCalibrationStatusFlag(), 1);

    float f = 0.0f, g = 0.0f, q = 0.0f;
    model->getNotch (0, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (45.0f, -4.0f, 3.0f));
    model->getNotch (3, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (40.0f, -7.0f, 1.0f)) << "only the gain line";
    // Notches 5 and 6 have no place in this class. They are counted and reported in a single line,
    // and the import still succeeds.
    EXPECT_EQ (logs.count ("2 notches of the calibration result left out"), 1);
}

TEST_P (SubwooferTwins, AnOptimiserTextWithoutKeysOnlySetsTheStatusFlag)
{
    model->setDelay (30.0, false);
    model->setLevel (-1.0, false);

    // The second text holds a zero byte, so its length is given; without it the string would end
    // there. The keys in the third are broken, one without its closing bracket and one with a
    // space before it, and must not be recognised.
    for (const auto& text : {std::string(), std::string ("\x01\xFF\xFE\x00garbage]]", 12),
                             std::string ("[Level_dB -3\r\n[Shelf_Offset_dB ] 2\r\n")})
    {
        model->setCalibrationStatusFlag (-1);
        auto stream = TestStreams::streamOf (text);
        EXPECT_TRUE (model->importCalibrationText (stream));
        EXPECT_DOUBLE_EQ (model->getDelay(), 30.0);
        EXPECT_DOUBLE_EQ (model->getLevel(), -1.0);
        // A readable text counts as a finished import even when nothing in it is known, so the
        // flag becomes 1 while delay and level stay.
        EXPECT_EQ (model->getCalibrationStatusFlag(), 1);
    }

    // A stream that fails is different from a text without keys: the result is false, and the
    // level already in the text must not reach the model.
    TestStreams::FailingStream failing ("[Level_dB] -9\r\n", 100);
    model->setCalibrationStatusFlag (-1);
    EXPECT_FALSE (model->importCalibrationText (failing));
    EXPECT_DOUBLE_EQ (model->getLevel(), -1.0) << "unchanged";
    EXPECT_EQ (model->getCalibrationStatusFlag(), -1);
}

// The place in the sos list decides the notch, not the count of notches so far. The second entry
// is a shelf, so notch 2 keeps its 60 Hz and the third entry goes to notch 3.
TEST_P (SubwooferTwins, TheRoomFitResultPlacesNotchesByPosition)
{
    float f = 60.0f, g = -1.0f, q = 2.0f;
    model->setNotch (1, f, g, q, false);
    clearLogs();

    const auto object = juce::JSON::parse (R"({"delayrel": 0.0125, "levelcorrdb": 2, "filter": {"sos": [
        {"type": "NOTCH", "fc": 45, "g": -6, "q": 4},
        {"type": "HPS", "fc": 900, "g": 3},
        {"type": "NOTCH", "fc": "70,5", "g": 2.5, "q": 1.5},
        {"type": "NOTCH", "fc": 80, "g": -3, "q": 1},
        {"type": "NOTCH", "fc": 90, "g": -3, "q": 1},
        {"type": "LPS", "fc": 20, "g": -3}]}})");
    EXPECT_TRUE (model->importRoomFitResult (object));
    EXPECT_TRUE (received().empty()) << "nothing is sent";

    EXPECT_NEAR (model->getDelay(), 12.5, 1e-5) << "the seconds are single precision";
    // The level becomes -3 minus the correction, so a correction of 2 gives -5; the next test has
    // 0 and gets -3.
    EXPECT_DOUBLE_EQ (model->getLevel(), -5.0);
    EXPECT_EQ (model->getCalibrationStatusFlag(), 3);

    // The gain of +2.5 stays for both twins. The import writes the stored values directly, so the
    // rule that turns a boost into 0 dB in the plain subwoofer's setter is not applied here.
    const std::tuple<float, float, float> expected[] = {
        {45.0f, -6.0f, 4.0f}, {60.0f, -1.0f, 2.0f}, {70.5f, 2.5f, 1.5f}, {80.0f, -3.0f, 1.0f}};

    for (int i = 0; i < 4; ++i)
    {
        model->getNotch (i, f, g, q);
        EXPECT_EQ (std::make_tuple (f, g, q), expected[i]) << "notch " << i + 1;
    }

    // Only the notch in fifth place is counted. The shelf in sixth place has no place either, but
    // it is no notch.
    EXPECT_EQ (logs.count ("1 notches of the calibration result left out"), 1);
}

TEST_P (SubwooferTwins, ARoomFitDelayIsStoredAsGivenAndLimitedOnlyWhenSent)
{
    model->setVideoDelay (10, false);
    EXPECT_TRUE (model->importRoomFitResult (juce::JSON::parse (R"({"delayrel": -0.004, "levelcorrdb": 0})")));
    EXPECT_NEAR (model->getDelay(), -4.0, 1e-4) << "the result's delay as it stands";
    EXPECT_DOUBLE_EQ (model->getLevel(), -3.0);

    // The next send keeps the stored delay to its line and sends the relative delay with the
    // video delay: 10 - 4 ms.
    clearLogs();
    model->setDelay (model->getDelay(), false);
    EXPECT_DOUBLE_EQ (model->getDelay(), 0.0);
    // The video delay is added to the -4 before the sum is limited. Limiting first would send 0 +
    // 10 instead of 6 ms.
    EXPECT_EQ (received(), (std::vector<Bytes>{delayRequest (6.0f)}));
}

// Only an object can be a result: a list, a text, a number or nothing at all is refused before a
// value changes. Inside an object, a field of the wrong kind is read as far as possible and the
// import counts as done.
TEST_P (SubwooferTwins, ARoomFitObjectOfTheWrongShapeIsReadAsFarAsItGoes)
{
    model->setLevel (-1.0, false);
    model->setCalibrationStatusFlag (-1);

    for (const auto* text : {"[1, 2, 3]", "\"text\"", "12"})
    {
        EXPECT_FALSE (model->importRoomFitResult (juce::JSON::parse (text))) << text;
        EXPECT_DOUBLE_EQ (model->getLevel(), -1.0);
        EXPECT_EQ (model->getCalibrationStatusFlag(), -1);
    }

    EXPECT_FALSE (model->importRoomFitResult (juce::var()));

    // The text "x" gives a delay of 0, and the filter list is an object instead of an array, so no
    // notch is taken from it. For the huge correction the test asks only that the level stays
    // finite.
    EXPECT_TRUE (model->importRoomFitResult (
        juce::JSON::parse (R"({"delayrel": "x", "levelcorrdb": 1e30, "filter": {"sos": {"type": "NOTCH"}}})")));
    EXPECT_DOUBLE_EQ (model->getDelay(), 0.0);
    EXPECT_TRUE (std::isfinite (model->getLevel()));
    EXPECT_EQ (model->getCalibrationStatusFlag(), 3);

    EXPECT_TRUE (model->importRoomFitResult (juce::JSON::parse (R"({"delayrel": 5})")));
    EXPECT_DOUBLE_EQ (model->getDelay(), 5000.0) << "stored as it stands; the setter limits it when sent";
}
} // namespace
