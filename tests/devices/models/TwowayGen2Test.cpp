/*
 * Drives a TwowayGen2 model connected to a simulated device and compares the request bytes that
 * device receives with bytes built separately from the same values. Most tests set values on the
 * model, clear the request log, run one operation, and then check both the log and what the
 * getters return, because stored and sent values often differ. Further tests pass the model's
 * state through its setup text, copies, a backup and two kinds of calibration import. The log
 * keeps growing until it is cleared, so a test that counts requests must clear it after its own
 * preparation.
 */
#include "devices/models/TwowayGen2.h"
#include "common/TestStreams.h"
#include "network/KNetRequests.h"
#include "support/Gen2MonitorTesting.h"
#include "support/ModelFixture.h"
#include "support/ModelImports.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

namespace
{
using Bytes = std::vector<uint8_t>;
using Kind = FilterKind;
using Slope = Gen2FilterBank::ShelfSlope;

// Leads every expected request addressed to this one device. It must equal the fixture's address,
// which the constructor checks at compile time.
constexpr uint8_t addr = 7;

// Each test gets a new fixture with its own connected model, so values set in one test don't reach
// the next. Tests that loop over cases either build a further model per case or set the values
// again.
class TwowayGen2Test : public ModelFixture
{
protected:
    TwowayGen2Test()
    {
        static_assert (addr == deviceAddress, "the requests below are built for the fixture's device");
        connect (model);
    }

    // The number counts through all twenty filters from 0: low shelves 0 and 1, high shelves 2 and
    // 3, notches 4 to 19. The notch that getNotch knows as index 15 is therefore number 19 here.
    static Bytes filterRequest (int number, Kind kind, float frequency, float gain, float q)
    {
        return requests.filter (number, kind, frequency, gain, q);
    }

    static Bytes delayRequest (float ms) { return requests.delay (ms); }
    static Bytes levelRequest (float dB) { return requests.level (dB); }

    /** The requests received since the last call. */
    Gen2MonitorTesting::TakeReceived takeReceived()
    {
        // The log is copied before it is cleared, so consecutive calls return separate batches.
        // The callable holds a pointer to the fixture and must not be used after the test has
        // ended.
        return [this]
        {
            auto taken = received();
            clearLogs();
            return taken;
        };
    }

    void setEveryValue() { Gen2MonitorTesting::setEveryCommonValue (model); }

    // The two-way monitor's filters: 48 kHz, the high shelves with the plain slope.
    static inline const Gen2MonitorTesting::Requests requests{addr, 48000, Slope::plain};

    TwowayGen2 model;
};

//==============================================================================
TEST_F (TwowayGen2Test, StartsWithTheDefaultsOfItsClass)
{
    // Left unconnected on purpose of the check: defaults have to be there without a device, and
    // none of these getters needs one.
    TwowayGen2 fresh;
    EXPECT_EQ (fresh.getClassName(), "TwowayGen2");
    int hz = 0;
    EXPECT_EQ (fresh.getCrossover (hz), 85);
    EXPECT_EQ (fresh.getInputSelect(), 4);
    EXPECT_DOUBLE_EQ (fresh.getCalibrationLevel(), 0.0) << "-999 reads as 0";

    ModelTesting::expectDefaultFilters (fresh, 15);

    // The class's own part starts at position 20 with two low shelves, two high shelves and
    // sixteen notches, which puts the last notch at 20 + 4 + 15 = 39. The index in this list
    // counts from 1 within each type.
    const auto list = fresh.getFilters();
    ASSERT_EQ (list.size(), 40u) << "the base's twenty, then the class's own";
    EXPECT_EQ (list[20].type, "LPS");
    EXPECT_EQ (list[20].index, 1);
    EXPECT_EQ (list[23].type, "HPS");
    EXPECT_DOUBLE_EQ (list[23].frequency, 6000.0);
    EXPECT_EQ (list[39].type, "NOTCH");
    EXPECT_EQ (list[39].index, 16);
    EXPECT_DOUBLE_EQ (list[39].frequency, 1600.0);
    EXPECT_DOUBLE_EQ (list[39].b0, 1.0) << "gain 0: the identity";
}

TEST_F (TwowayGen2Test, FiltersAreClampedStoredAndSentAsTheDeviceExpects)
{
    Gen2MonitorTesting::expectFilterCases (model, Gen2MonitorTesting::sharedFilterCases(), requests, takeReceived());
}

TEST_F (TwowayGen2Test, ZeroGainAndLowShelfFrequenciesSendTheIdentity)
{
    // The first four bytes are 1.0 as a little-endian float, and sixteen zero bytes and the
    // closing zero follow. A filter with these coefficients passes the signal unchanged.
    const Bytes identityBytes{0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};

    // Two different ways lead to the same bytes: the shelf has a real gain of -6 dB but a
    // frequency of only 8 Hz, while the notch has an ordinary frequency and a gain of 0.
    float f = 8.0f, g = -6.0f;
    model.setLowShelf (0, f, g, false);
    float q = 1.0f, notchGain = 0.0f, notchFrequency = 700.0f;
    model.setNotch (3, notchFrequency, notchGain, q, false);

    const auto sent = received();
    ASSERT_EQ (sent.size(), 2u);

    for (const auto& request : sent)
    {
        EXPECT_EQ (request.size(), 25u) << "address to the closing zero";
        // The first four bytes are left out because the two requests are for different filters.
        // The remaining 21 of the 25 bytes must be equal.
        EXPECT_EQ (Bytes (request.begin() + 4, request.end()), identityBytes);
    }

    float storedF = 0.0f, storedG = 0.0f;
    model.getLowShelf (0, storedF, storedG);
    EXPECT_FLOAT_EQ (storedG, -6.0f) << "stored with its gain";
}

TEST_F (TwowayGen2Test, TheDelayIsStoredClampedAndSentWithTheVideoDelay)
{
    // A requested delay has two results: the value the getter returns afterwards, and the total
    // that goes to the device once the video delay has been added.
    struct Case
    {
        double videoMs, ms;
        bool flat;
        double stored;
        float sent;
    };
    // The stored delay is limited to 0 to 200 ms, but the sum uses the requested value before that
    // limit: -5 with a video delay of 10 stores 0 and sends 5. The sum is limited as well, so 195
    // + 10 = 205 goes out as 200. While flat, 20 is stored and 0 is sent. NaN counts as 0 and
    // infinity ends at the upper limit.
    const Case cases[] = {{10.0, 250.0, false, 200.0, 200.0f},
                          {10.0, -5.0, false, 0.0, 5.0f},
                          {0.0, -5.0, false, 0.0, 0.0f},
                          {10.0, 20.0, true, 20.0, 0.0f},
                          {195.0, 10.0, false, 10.0, 200.0f},
                          {0.0, std::numeric_limits<double>::quiet_NaN(), false, 0.0, 0.0f},
                          {0.0, std::numeric_limits<double>::infinity(), false, 200.0, 200.0f}};

    for (const auto& c : cases)
    {
        TwowayGen2 m;
        connect (m);
        m.setVideoDelay (static_cast<int> (c.videoMs), true);
        m.setVideoDelay (static_cast<int> (c.videoMs), false);

        if (c.flat)
            m.setFlat (true);

        // The video delay and flat calls send requests of their own. Clearing here makes the last
        // logged request one that setDelay caused.
        clearLogs();
        EXPECT_TRUE (m.setDelay (c.ms, false));
        EXPECT_DOUBLE_EQ (m.getDelay(), c.stored) << c.ms;
        EXPECT_EQ (received().back(), delayRequest (c.sent)) << c.ms;
    }

    // Ties the request builder to fixed bytes, so that model and builder can't agree on a wrong
    // encoding. 200 ms at 48 kHz is 0.2 * 48000 = 9600 = 0x2580, sent high byte first.
    EXPECT_EQ (delayRequest (200.0f), (Bytes{addr, 0x10, 0x02, 0x00, 0x00, 0x25, 0x80})) << "9600 samples";
}

TEST_F (TwowayGen2Test, TheVideoDelayReSendsTheStoredDelay)
{
    model.setDelay (30.5, false);
    clearLogs();
    EXPECT_TRUE (model.setVideoDelay (15, false));
    // One request carries the sum, 30.5 + 15 = 45.5. The device is given a single delay, so a
    // change to either part has to send the total again.
    EXPECT_EQ (received(), (std::vector<Bytes>{delayRequest (45.5f)}));
    EXPECT_EQ (model.getVideoDelay(), 15);
    // The headroom counts the stored delay alone: 200 - 30.5 = 169.5 becomes 169, and the 15 ms of
    // video delay are not subtracted.
    EXPECT_EQ (model.getDelayHeadroom(), 169) << "200 minus 30.5, truncated";
}

TEST_F (TwowayGen2Test, TheLevelIsSentWithTheGroupSensitivityUnlessFlat)
{
    struct Case
    {
        float sensitivity;
        double dB;
        bool flat;
        float sent;
    };
    // The group sensitivity is added on sending: -5 + -2 = -7, and 3 + -2 = 1. In the flat state
    // it is left out, yet a level set during that state still goes out as itself, -5 and not 0.
    // The getter returns the level without the sensitivity in each case.
    const Case cases[] = {{-2.0f, -5.0, false, -7.0f}, {-2.0f, -5.0, true, -5.0f}, {-2.0f, 3.0, false, 1.0f}};

    for (const auto& c : cases)
    {
        TwowayGen2 m;
        connect (m);
        m.setGroupSensitivity (c.sensitivity);

        if (c.flat)
            m.setFlat (true);

        clearLogs();
        m.setLevel (c.dB, false);
        EXPECT_DOUBLE_EQ (m.getLevel(), c.dB);
        EXPECT_EQ (received().back(), levelRequest (c.sent));
    }

    // 0x7FFFFF is the largest positive 24-bit value. A level of +1 dB would exceed it, so the
    // request stays at full scale.
    EXPECT_EQ (levelRequest (1.0f), (Bytes{addr, 0x10, 0x01, 0x00, 0x7F, 0xFF, 0xFF})) << "capped at 0 dB";
}

TEST_F (TwowayGen2Test, InputSelectionFollowsTheTable)
{
    Gen2MonitorTesting::expectInputSelectTable (model, addr, false, takeReceived());

    clearLogs();
    // The first call stores 1 without sending it. The second stores 9, which then reads back
    // although the table has no entry to send for it, so a stored selection is no proof that the
    // device was told.
    model.setInputSelect (1, false, false, false, true);
    model.setInputSelect (9, false, true, true, false);
    EXPECT_EQ (model.getInputSelect(), 9);
    EXPECT_TRUE (received().empty()) << "send off, and a mask beyond the table";
}

TEST_F (TwowayGen2Test, PowerSavingSendsTheThresholdOnlyAfterTheDelayWasTaken)
{
    struct Case
    {
        int sensitivity, threshold;
    };
    // Sensitivities 0, 1 and 2 map to -75, -68 and -61. Values outside that range, here 7 and -1,
    // end at -61 as well instead of being refused.
    for (const auto& c : {Case{0, -75}, Case{1, -68}, Case{2, -61}, Case{7, -61}, Case{-1, -61}})
    {
        clearLogs();
        EXPECT_TRUE (model.setPowerSaving (30, c.sensitivity));
        EXPECT_EQ (received(), (std::vector<Bytes>{
                                   built ([] (KNetTransaction& t) { KNetRequests::setPowerSavingDelay (t, addr, 30); }),
                                   built ([&] (KNetTransaction& t)
                                          { KNetRequests::setPowerSavingThreshold (t, addr, c.threshold); })}));
    }

    // With the delay request refused, the log still shows that one request, and the threshold that
    // would follow it is missing. The call reports failure, so the device is not left with a new
    // threshold beside its old delay.
    device->refuse (0x3A, 0x01);
    clearLogs();
    EXPECT_FALSE (model.setPowerSaving (30, 0));
    EXPECT_EQ (received().size(), 1u);
    int delayMinutes = 5, sensitivity = 5;
    EXPECT_FALSE (model.getPowerSaving (delayMinutes, sensitivity));
}

TEST_F (TwowayGen2Test, TheStatusGivesItsBytesTheLevelAndTheStoredSwitch)
{
    struct Case
    {
        uint8_t byte0, byte3;
        bool storedSwitch;
    };
    // The switch reads as on when the top bit of byte 0 or the lowest bit of byte 3 is set. The
    // third case sets all the other bits of both bytes, 0x7F and 0xFE, and must give off.
    for (const auto& c : {Case{0x80, 0x00, true}, Case{0x00, 0x01, true}, Case{0x7F, 0xFE, false}})
    {
        // The first eight bytes come back unchanged as the status. The expected level of -25.5
        // equals 255 tenths below zero, and 255 is the value of the last scripted byte.
        device->script (0x55, 0x84, {c.byte0, 1, 2, c.byte3, 4, 5, 6, 7, 0xAA, 0xBB, 0xCC, 0xFF});
        DeviceModel::StatusBytes status{};
        double levelDb = 1.0;
        EXPECT_TRUE (model.readStatus (status, levelDb));
        EXPECT_EQ (status, (DeviceModel::StatusBytes{c.byte0, 1, 2, c.byte3, 4, 5, 6, 7}));
        EXPECT_DOUBLE_EQ (levelDb, -25.5);
        EXPECT_EQ (model.isStoredSwitchOn(), c.storedSwitch);
    }

    device->refuse (0x55, 0x84);
    // The outputs start with values the device never scripted, so a refused read that wrote to
    // them would show.
    DeviceModel::StatusBytes status{9, 9, 9, 9, 9, 9, 9, 9};
    double levelDb = 1.0;
    EXPECT_FALSE (model.readStatus (status, levelDb));
    EXPECT_EQ (status[0], 9) << "outputs unchanged";
    EXPECT_DOUBLE_EQ (levelDb, 1.0);
    EXPECT_FALSE (model.isStoredSwitchOn());
}

TEST_F (TwowayGen2Test, AStatusReplyCutShortIsNotRead)
{
    // Three bytes arrive where the complete reply above has twelve. The first byte is not copied
    // either: status[0] stays 0 instead of becoming 0x80, so a caller never sees a half-filled
    // status.
    device->script (0x55, 0x84, {0x80, 1, 2});
    DeviceModel::StatusBytes status{};
    double levelDb = 1.0;
    EXPECT_FALSE (model.readStatus (status, levelDb));
    EXPECT_EQ (status[0], 0);
    EXPECT_EQ (logs.count ("status reply too short"), 1);
}

TEST_F (TwowayGen2Test, StoringResettingLightAndStartUpLevelSendTheirRequests)
{
    EXPECT_TRUE (model.storeSettings());
    EXPECT_TRUE (model.factoryReset());
    EXPECT_TRUE (model.setLedDisabled (true));
    EXPECT_TRUE (model.setLedDisabled (false));
    EXPECT_TRUE (model.setStartupLevel (2.0));
    EXPECT_TRUE (model.setStartupLevel (-6.0));
    // Neither this getter nor initializeNode has an entry in the expected list below: eight calls
    // give six requests, so both must answer without contacting the device.
    EXPECT_FALSE (model.getLedDisabled());
    EXPECT_TRUE (model.initializeNode());

    // The start-up level is a fraction of 0x7FFFFF: +2 dB is held at full scale, and -6 dB is
    // 10^(-6/20) = 0.50119 of it, which gives 0x4026E6 once the remainder is dropped.
    const std::vector<Bytes> expected{{addr, 0x15, 0x33, 0x00},
                                      {addr, 0x15, 0x34, 0xFF},
                                      {addr, 0x3A, 0x06, 0x01},
                                      {addr, 0x3A, 0x06, 0x00},
                                      {addr, 0x10, 0x01, 0x05, 0x7F, 0xFF, 0xFF},
                                      {addr, 0x10, 0x01, 0x05, 0x40, 0x26, 0xE6}};
    EXPECT_EQ (received(), expected);

    double seconds = 0.0;
    EXPECT_TRUE (model.getLatency (seconds));
    EXPECT_DOUBLE_EQ (seconds, 0.01521);
}

TEST_F (TwowayGen2Test, StoringWithAnOffsetSendsTheLevelUnstoredThenStores)
{
    model.setLevel (-3.0, false);
    clearLogs();
    EXPECT_TRUE (model.storeSettingsWithLevelOffset (0, -2.5f));
    // The level sent is -3 + -2.5 = -5.5. It has to go first because the store request carries no
    // level of its own. The model keeps -3, so the offset affects the device alone.
    EXPECT_EQ (received(), (std::vector<Bytes>{levelRequest (-5.5f), {addr, 0x15, 0x33, 0x00}}));
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.0);
}

TEST_F (TwowayGen2Test, AnOfflineModelStoresButSendsNothing)
{
    // Address 0 takes the model offline. The setters then return false, which means that nothing
    // was sent and not that the value was rejected: the level of -8 is in place afterwards.
    model.setAddress (0);
    float f = 300.0f, g = -4.0f, q = 2.0f;

    EXPECT_FALSE (model.setNotch (2, f, g, q, false));
    EXPECT_FALSE (model.setLevel (-8.0, false));
    EXPECT_FALSE (model.setCrossover (60, false));
    EXPECT_FALSE (model.storeSettings());
    EXPECT_FALSE (model.setTestSignal (true, false, 0, false, false, false, false, false, false, 0, 0));
    EXPECT_FALSE (model.prepareForMeasurement (-20.0f, 0, true, true));
    EXPECT_FALSE (model.isFlat()) << "nothing happens before the online check";
    EXPECT_DOUBLE_EQ (model.getLevel(), -8.0);

    EXPECT_FALSE (model.sendAllSettings());
    // The log is not cleared anywhere in this test, so a single frame at the end also proves that
    // none of the calls before sendAllSettings reached the network.
    const auto frames = network->getReceivedFrames();
    ASSERT_EQ (frames.size(), 1u) << "only the refresh broadcast";
    EXPECT_EQ (frames[0].request, (Bytes{0xFF, 0x04}));
}

TEST_F (TwowayGen2Test, SendAllSettingsSendsEveryStoredValueInItsOrder)
{
    setEveryValue();
    // Starts from the flat state to show that sending everything leaves it: the requests must
    // carry the stored values, not the neutral ones.
    model.setFlat (true);
    clearLogs();

    model.sendAllSettings();
    EXPECT_FALSE (model.isFlat());

    // The delay is 12.5 plus the video delay of 20, and the level is -4.5 plus the group
    // sensitivity of -3. These five leading requests put filter number n at position 5 + n, which
    // the import test below relies on too.
    std::vector<Bytes> expected{{addr, 0x17, 0x01}, {0xFF, 0x04}, delayRequest (32.5f), levelRequest (-7.5f)};
    expected.push_back (built ([] (KNetTransaction& t) { KNetRequests::setOptionalGainGen2 (t, addr, 6.0f); }));
    for (const auto& filter : Gen2MonitorTesting::everyStoredFilter (requests))
        expected.push_back (filter);

    expected.push_back (built ([] (KNetTransaction& t) { KNetRequests::setCrossover (t, addr, 100); }));
    expected.push_back ({addr, 0x3D, 0x00, 0x00});

    const auto sent = received();
    // Five requests, twenty filters, the crossover and one closing request make 27. Checking this
    // first keeps the loop below inside the list.
    ASSERT_EQ (sent.size(), 27u);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (sent[i], expected[i]) << "request " << i;

    EXPECT_EQ (device->getRefreshCount(), 1);
}

TEST_F (TwowayGen2Test, FlatSendsNeutralSettingsWithoutStoringThem)
{
    setEveryValue();
    clearLogs();
    model.setFlat (true);

    auto sent = received();
    // Delay, level and optional gain come first, then the twenty filters, so filter number n is at
    // position 3 + n. The filters keep their frequency and Q, and only the gain becomes 0.
    ASSERT_EQ (sent.size(), 23u);
    EXPECT_EQ (sent[0], delayRequest (0.0f));
    EXPECT_EQ (sent[1], levelRequest (0.0f));
    EXPECT_EQ (sent[2], built ([] (KNetTransaction& t) { KNetRequests::setOptionalGainGen2 (t, addr, 0.0f); }));
    EXPECT_EQ (sent[3], filterRequest (0, Kind::lowShelf, 80.0f, 0.0f, 1.0f));
    EXPECT_EQ (sent[22], filterRequest (19, Kind::notch, 850.0f, 0.0f, 4.25f));

    EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);
    EXPECT_DOUBLE_EQ (model.getDelay(), 12.5);
    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getNotch (15, f, g, q);
    EXPECT_FLOAT_EQ (g, -16.0f);
    float optionalGain = 0.0f;
    // The getter fills its output even though it returns false, so the value has to be read from
    // the output and not judged by the result.
    EXPECT_FALSE (model.getOptionalGain (optionalGain));
    EXPECT_FLOAT_EQ (optionalGain, 6.0f);

    // Leaving the flat state does not bring the stored sound back: the filters go out neutral
    // again, the delay is sent without the stored 12.5 ms, and no level or optional gain follows.
    // To put the stored values on the device, sendAllSettings has to run.
    clearLogs();
    model.setFlat (false);
    sent = received();
    ASSERT_EQ (sent.size(), 21u) << "the delay and the twenty neutral filters";
    EXPECT_EQ (sent[0], delayRequest (20.0f)) << "the video delay alone";
}

TEST_F (TwowayGen2Test, PreparingAMeasurementLeavesTheDeviceInTheMeasurementState)
{
    model.setCrossover (90, false);
    clearLogs();

    EXPECT_TRUE (model.prepareForMeasurement (-20.0f, 0, true, true));
    EXPECT_TRUE (model.isFlat());

    const auto sent = received();
    // Only the end of the sequence is fixed here. The size check comes first because size() - 3
    // would wrap around on a shorter list.
    ASSERT_GE (sent.size(), 4u);
    // Crossover 1 stands for the full band and is sent past the model's own value, so the 90 set
    // above is still there for later.
    EXPECT_EQ (sent[sent.size() - 3], built ([] (KNetTransaction& t) { KNetRequests::setCrossover (t, addr, 1); }));
    EXPECT_EQ (sent[sent.size() - 2][0], 0xFF) << "the master level broadcast";
    EXPECT_EQ (sent[sent.size() - 2][1], 0x1F);
    EXPECT_EQ (sent.back(), built (
                                [] (KNetTransaction& t)
                                {
                                    KNetRequests::setSignalStateGen2 (t, addr, false, false, 0, false, true, false,
                                                                      false, false, false, 0, false, 0, 0);
                                }));
    EXPECT_EQ (device->getSignalMode(), 5);
    EXPECT_FLOAT_EQ (engine.getMasterLevel(), -20.0f);
    int hz = 0;
    EXPECT_EQ (model.getCrossover (hz), 90) << "the full band is not stored";
}

TEST_F (TwowayGen2Test, NoiseIsPlayedWithTheOptionalGainNeutralised)
{
    model.setOptionalGain (12.0f, false);
    clearLogs();

    EXPECT_TRUE (model.setTestSignal (true, false, 0, false, false, false, true, false, false, 0, 0));
    EXPECT_TRUE (model.setReferenceNoise (true));

    const auto sent = received();
    // The first call sends the neutral gain before the signal state, so the noise never starts
    // with the 12 dB applied. The second call adds just its signal state, since the gain is
    // already neutral.
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0], built ([] (KNetTransaction& t) { KNetRequests::setOptionalGainGen2 (t, addr, 0.0f); }));
    EXPECT_EQ (sent[1], built (
                            [] (KNetTransaction& t)
                            {
                                KNetRequests::setSignalStateGen2 (t, addr, true, false, 0, false, false, false, true,
                                                                  false, false, 0, false, 0, 0);
                            }));
    EXPECT_EQ (sent[2], built (
                            [] (KNetTransaction& t)
                            {
                                KNetRequests::setSignalStateGen2 (t, addr, false, true, 0, false, false, false, false,
                                                                  false, false, 0, false, 6, 0);
                            }));
    float optionalGain = 0.0f;
    model.getOptionalGain (optionalGain);
    EXPECT_FLOAT_EQ (optionalGain, 12.0f);
}

TEST_F (TwowayGen2Test, AnUnknownShelfRateIsReadFromTheDeviceAndAnUnknownNotchRateAssumed)
{
    // SR:0 marks a sample rate that isn't known. The section counts filters from 1 and the getters
    // from 0, so these blocks are low shelf index 1 and notch index 2.
    ASSERT_TRUE (
        ModelTesting::readSection (model, "LP_Shelve:2\r\nFrequency:90\r\nGain:-1\r\nSR:0\r\n"
                                          "Notch:3\r\nFrequency:90\r\nGain:-1\r\nQ_Value:2\r\nSR:0\r\nData_End:\r\n"));
    // The last four bytes are 0x0000BB80, which is 48000.
    device->script (0x10, 0x8E, {0x00, 0x00, 0x00, 0x00, 0xBB, 0x80});

    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getLowShelf (1, f, g);
    model.getLowShelf (1, f, g);
    model.getNotch (2, f, g, q);
    model.getNotch (2, f, g, q);
    EXPECT_FLOAT_EQ (f, 90.0f);

    // Each getter ran twice but asked once, so the rate is settled by the first call. The closing
    // byte is the filter number: 1 for the shelf, and 4 + 2 = 6 for the notch.
    EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x10, 0x8E, 0x01}, {addr, 0x10, 0x8E, 0x06}}));
    const auto sections = model.getActiveFilters();
    EXPECT_DOUBLE_EQ (sections[1].sampleRate, 48000.0);
    EXPECT_DOUBLE_EQ (sections[6].sampleRate, 48000.0);
}

TEST_F (TwowayGen2Test, TheSetupSectionListsItsKeysInOrder)
{
    setEveryValue();
    model.setSerialNumber (1193046);
    const auto text = writtenSection (model);

    const auto lines = ModelTesting::sectionLines (text);
    ASSERT_EQ (lines.size(), 114) << "113 lines and the nothing after the last CR LF";
    EXPECT_EQ (lines[113], "");
    EXPECT_EQ (lines.joinIntoString ("|").upToFirstOccurrenceOf ("|LP_Shelve", false, false),
               "Class:TwowayGen2|----------------------------------------------|Serial:1193046|Group_ON:0|"
               "Level_Sensitivity:-4.5|Calibration_Level:-1.25|Optional_Gain:6|"
               "Time-of-flight_Compensation:12.5|Video_Delay:20|Group_Sensitivity:-3|CalibrationGroupID:2|"
               "CalibrationStatusFlag:3|Input:1|Input1_AES_EBUChannel:2|CrossoverFrequency(Hz):100");
    EXPECT_EQ (lines[15], "LP_Shelve:1");
    EXPECT_EQ (lines[16], "Frequency:80");
    EXPECT_EQ (lines[18], "SR:48000");
    EXPECT_EQ (lines[23], "HP_Shelve:1");
    EXPECT_EQ (lines[31], "Notch:1");
    EXPECT_EQ (lines[34], "Q_Value:0.5");
    EXPECT_EQ (lines[106], "Notch:16");
    EXPECT_EQ (lines[111], "Data_End:");
    EXPECT_EQ (lines[112], " ");
    EXPECT_FALSE (juce::String (text).contains ("SubwooferGroupID"));
    EXPECT_FALSE (juce::String (text).contains ("GroupDelayCompensation"));
}

TEST_F (TwowayGen2Test, TheSetupSectionReadsBackIntoAFreshModel)
{
    setEveryValue();
    model.setSerialNumber (1193046);
    const auto text = writtenSection (model);

    TwowayGen2 copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, text));
    // Writing the copy again and comparing the texts covers every key in the section at once,
    // including those without a getter check below.
    EXPECT_EQ (writtenSection (copy), text);
    EXPECT_EQ (copy.getSerialNumber(), 1193046);
    EXPECT_FALSE (copy.isGroupOn());
    EXPECT_EQ (copy.getAesChannel (3), 2);
}

TEST_F (TwowayGen2Test, APositionalBlockWithANumberOutOfRangeChangesNothing)
{
    const auto before = writtenSection (model);
    // The numbers lie just outside the valid ranges of 1 to 2 for shelves and 1 to 16 for notches.
    // The lines after such a number must be dropped with it, or they would land on another filter.
    // The read still counts as successful.
    EXPECT_TRUE (ModelTesting::readSection (model, "LP_Shelve:3\r\nFrequency:1\r\nGain:-9\r\nSR:1\r\n"
                                                   "HP_Shelve:0\r\nFrequency:1\r\nGain:-9\r\nSR:1\r\n"
                                                   "Notch:17\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\n"
                                                   "Data_End:\r\n"));
    EXPECT_EQ (writtenSection (model), before);
}

TEST_F (TwowayGen2Test, CopiesTakeFiltersOnlyWithCalibrationAndNeverTheOptionalGain)
{
    setEveryValue();

    for (const bool withCalibration : {true, false})
    {
        TwowayGen2 copy (model, withCalibration);
        EXPECT_EQ (copy.getClassName(), "TwowayGen2");
        // A copy starts offline, so changing it can't send anything to the device of the model it
        // was made from.
        EXPECT_EQ (copy.getAddress(), 0);
        int hz = 0;
        EXPECT_EQ (copy.getCrossover (hz), 100) << "the crossover is always copied";
        float optionalGain = 1.0f;
        copy.getOptionalGain (optionalGain);
        EXPECT_FLOAT_EQ (optionalGain, 0.0f);

        float f = 0.0f, g = 0.0f, q = 0.0f;
        copy.getNotch (4, f, g, q);
        EXPECT_FLOAT_EQ (g, withCalibration ? -5.0f : 0.0f);
        copy.getLowShelf (0, f, g);
        EXPECT_FLOAT_EQ (f, withCalibration ? 80.0f : 100.0f);
        EXPECT_DOUBLE_EQ (copy.getLevel(), withCalibration ? -4.5 : 0.0);

        const auto list = copy.getFilters();
        // The length depends on how the model was made: 40 for a fresh one, 24 for a copy with
        // calibration and 20 for one without. Code that walks this list can't assume fixed
        // positions.
        ASSERT_EQ (list.size(), withCalibration ? 24u : 20u);
        EXPECT_EQ (list[withCalibration ? 20 : 0].type, "LPS");
    }
}

TEST_F (TwowayGen2Test, RestoreBringsBackTheBackupAndNothingBeforeOne)
{
    // Without a backup the call must do nothing, so the level stays at its default.
    model.restoreSettings();
    EXPECT_DOUBLE_EQ (model.getLevel(), 0.0);

    setEveryValue();
    model.backupSettings();
    model.setLevel (-20.0, false);
    model.setDelay (99.0, false);
    model.setOptionalGain (18.0f, false);
    model.setCrossover (1, false);
    float f = 50.0f, g = -20.0f, q = 9.0f;
    model.setNotch (0, f, g, q, false);
    clearLogs();

    model.restoreSettings();
    // Restoring changes the model alone. The device keeps the values sent before until they are
    // sent again.
    EXPECT_TRUE (received().empty()) << "nothing is sent";
    EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);
    EXPECT_DOUBLE_EQ (model.getDelay(), 12.5);
    int hz = 0;
    EXPECT_EQ (model.getCrossover (hz), 100);
    model.getNotch (0, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (100.0f, -1.0f, 0.5f));
}

TEST_F (TwowayGen2Test, ValuesThatAreNotFiniteAreStoredAsDefinedValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Each kind of value has its own replacement: an infinite level becomes the largest float,
    // while a NaN delay or optional gain becomes 0.
    model.setLevel (inf, false);
    model.setDelay (nan, false);
    model.setOptionalGain (static_cast<float> (nan), false);
    float f = static_cast<float> (nan), g = static_cast<float> (-inf), q = static_cast<float> (nan);
    model.setNotch (0, f, g, q, false);

    EXPECT_DOUBLE_EQ (model.getLevel(), FLT_MAX);
    EXPECT_DOUBLE_EQ (model.getDelay(), 0.0);
    float optionalGain = 1.0f;
    model.getOptionalGain (optionalGain);
    EXPECT_FLOAT_EQ (optionalGain, 0.0f);

    // The search covers key names too, so a new key containing "nan" or "inf" would make this fail
    // without any bad value.
    const auto text = juce::String (writtenSection (model));
    EXPECT_FALSE (text.containsIgnoreCase ("nan"));
    EXPECT_FALSE (text.containsIgnoreCase ("inf"));

    TwowayGen2 copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, text.toStdString()));
    // The huge level is written as text and must not overflow to infinity on the way back.
    EXPECT_TRUE (std::isfinite (copy.getLevel()));
}

TEST_F (TwowayGen2Test, TheGraphListsTheTwentyFilters)
{
    setEveryValue();
    const auto sections = model.getActiveFilters();
    ASSERT_EQ (sections.size(), 20u);
    // The graph uses other type names than getFilters, and its index is the position among all
    // twenty filters, counted from 0.
    EXPECT_EQ (sections[0].type, "LOWSHELF");
    EXPECT_DOUBLE_EQ (sections[0].q, 0.5);
    EXPECT_EQ (sections[3].type, "HISHELF");
    EXPECT_EQ (sections[19].type, "NOTCH");
    EXPECT_EQ (sections[19].index, 19);
    // At its centre frequency a notch reaches exactly its gain, whatever its Q, which makes the
    // expected value known without calculating the curve.
    EXPECT_NEAR (sections[19].getMagnitudeDb (850.0f), -16.0f, 0.01f);
}

TEST_F (TwowayGen2Test, OperationsItDoesNotHaveKeepTheBaseBodies)
{
    // Starting at 3 shows that the outputs are really written with 0 and not just left alone.
    int mode = 3, hz = 3;
    model.getBassExtension (mode, hz);
    EXPECT_EQ (std::make_pair (mode, hz), std::make_pair (0, 0));
    EXPECT_FALSE (model.setPhase (90, false));
    EXPECT_FALSE (model.setGroupDelayCompensation (1, false));
    EXPECT_FALSE (model.setMultiChannelAes (1, false));
    EXPECT_FALSE (model.prepareWooferSystemMeasurement (-20.0f, 0, true, true, false, false, false));
    EXPECT_FALSE (model.setAesChannels8 (1, 2, 3, 4, 5, 6, 7, 8, true, false));
    EXPECT_EQ (model.getPhaseCalibratedWith(), "");
    EXPECT_EQ (model.getTkOutput(), 0);
    EXPECT_FALSE (model.importRoomFit2Result (*std::make_unique<juce::MemoryInputStream> (nullptr, 0, false)));
    EXPECT_TRUE (received().empty());
}

//==============================================================================
class TwowayGen2Import : public TwowayGen2Test
{
protected:
    bool importText (const std::string& text) { return ModelImports::importText (model, text); }
    bool importJson (const juce::String& json) { return ModelImports::importJson (model, json); }

    /** Known values everywhere (notch i at -1 - i dB), the status flag at none. */
    void fill()
    {
        // Notch frequencies start at 100 Hz and Qs at 0.5, rising by 50 Hz and 0.25 per notch.
        // Index 5 is thus 350 Hz, -6 dB and Q 1.75, which explains the expected values in the
        // tests below.
        setEveryValue();
        float f = 110.0f, g = -2.0f;
        model.setLowShelf (1, f, g, false);
        f = 6500.0f, g = 1.0f;
        model.setHighShelf (0, f, g, false);
        // No import ends with -1, so the 1 after a text import and the 3 after a room fit must
        // have been written by the import itself.
        model.setCalibrationStatusFlag (-1);
        clearLogs();
    }

    std::tuple<float, float, float> notch (int index)
    {
        float f = -1.0f, g = -1.0f, q = -1.0f;
        model.getNotch (index, f, g, q);
        return {f, g, q};
    }

    std::pair<float, float> shelf (Kind kind, int index)
    {
        float f = -1.0f, g = -1.0f;
        kind == Kind::lowShelf ? model.getLowShelf (index, f, g) : model.getHighShelf (index, f, g);
        return {f, g};
    }

    static juce::String sos (std::initializer_list<std::tuple<const char*, double, double, double>> filters)
    {
        // The delay is in seconds and the level is a correction, so an import of this text gives 2
        // ms and -3 dB: the sign is turned round.
        juce::String text = R"({"delayrel": 0.002, "levelcorrdb": 3, "filter": {"sos": [)";
        bool first = true;

        for (const auto& [type, fc, g, q] : filters)
        {
            text << (first ? "" : ", ") << R"({"type": ")" << type << R"(", "fc": )" << fc << R"(, "g": )" << g
                 << R"(, "q": )" << q << "}";
            first = false;
        }

        return text + "]}}";
    }
};

TEST_F (TwowayGen2Import, TheTextSetsDelayLevelSixNotchesAndTheFourShelves)
{
    fill();
    // Shelves 1 and 2 of the text are the model's high shelves, 3 and 4 its low shelves. The time
    // is in seconds, so 0,0042 becomes 4.2 ms. The tab before a tag is ignored, and a value the
    // text doesn't mention, such as the frequency of notch 6, stays as it was.
    EXPECT_TRUE (importText ("[Model] 8351B\r\n[Time_of_Flight_s] 0,0042\r\n\t[Level_dB] -2.5\r\n"
                             "[Shelf_Offset_dB] 4\r\n"
                             "[Notch_1_Frequency_Hz] 63,5\r\n[Notch_1_Gain_dB] 8\r\n[Notch_1_Q] 45\r\n"
                             "[Notch_6_Gain_dB] -7\r\n[Notch_7_Gain_dB] -4\r\n[Notch_7_Frequency_Hz] 99\r\n"
                             "[Shelf_1_Frequency_Hz] 5000\r\n[Shelf_1_Gain_dB] 5\r\n[Shelf_2_Gain_dB] -1\r\n"
                             "[Shelf_3_Frequency_Hz] 80\r\n[Shelf_3_Gain_dB] -3\r\n"
                             "[Shelf_4_Frequency_Hz] 120\r\n[Shelf_4_Gain_dB] 2\r\n"));

    EXPECT_NEAR (model.getDelay(), 4.2, 1e-6) << "a comma is a decimal point";
    EXPECT_DOUBLE_EQ (model.getLevel(), -2.5) << "the shelf offset is not the monitor's";
    EXPECT_EQ (model.getCalibrationStatusFlag(), 1);
    EXPECT_EQ (notch (0), std::make_tuple (63.5f, 8.0f, 45.0f)) << "stored as read, not limited";
    EXPECT_EQ (notch (5), std::make_tuple (350.0f, -7.0f, 1.75f));
    EXPECT_EQ (notch (6), std::make_tuple (400.0f, 0.0f, 2.0f)) << "notch 7 is not taken, and its gain is 0";
    EXPECT_EQ (std::get<1> (notch (15)), 0.0f);
    EXPECT_EQ (shelf (Kind::highShelf, 0), std::make_pair (5000.0f, 5.0f));
    EXPECT_EQ (shelf (Kind::highShelf, 1), std::make_pair (7000.0f, -1.0f));
    EXPECT_EQ (shelf (Kind::lowShelf, 0), std::make_pair (80.0f, -3.0f));
    EXPECT_EQ (shelf (Kind::lowShelf, 1), std::make_pair (120.0f, 2.0f));
    EXPECT_TRUE (received().empty()) << "an import sends nothing";

    // The setters limit what is sent: +6 dB and Q 30 for the notch, +3 dB and 0 dB for the shelves.
    model.sendAllSettings();
    const auto sent = received();
    ASSERT_EQ (sent.size(), 27u);
    EXPECT_EQ (sent[5], filterRequest (0, Kind::lowShelf, 80.0f, -3.0f, 1.0f));
    EXPECT_EQ (sent[6], filterRequest (1, Kind::lowShelf, 120.0f, 0.0f, 1.0f));
    EXPECT_EQ (sent[7], filterRequest (2, Kind::highShelf, 5000.0f, 3.0f, 1.0f));
    EXPECT_EQ (sent[9], filterRequest (4, Kind::notch, 63.5f, 6.0f, 30.0f));
}

TEST_F (TwowayGen2Import, TextLinesThatSayNothingChangeNothing)
{
    struct Case
    {
        const char* text;
        double level;
    };
    // A known tag without a readable number counts as 0 and replaces the old level. A tag with
    // another case, an extra space or no closing bracket isn't recognised and leaves -4.5 or the
    // earlier value. When a tag is repeated the last one wins, -6 here, and a byte order mark
    // before the first tag is skipped.
    const Case cases[] = {{"[Level_dB]\r\n", 0.0},
                          {"[Level_dB ] -3\r\n", -4.5},
                          {"[Level_dB] abc\r\n", 0.0},
                          {"[level_db] -3\r\n[Unknown] 1\r\n", -4.5},
                          {"[Level_dB] -1\n[Level_dB] -6\n", -6.0},
                          {"", -4.5},
                          {"\xEF\xBB\xBF[Level_dB] -1", -1.0},
                          {"[Level_dB] -1\r\n[Notch_6_Gain", -1.0}};

    for (const auto& c : cases)
    {
        fill();
        EXPECT_TRUE (importText (c.text)) << c.text;
        EXPECT_DOUBLE_EQ (model.getLevel(), c.level) << c.text;
        EXPECT_DOUBLE_EQ (model.getDelay(), 12.5);
        // Notches 1 to 6 can be set by the text and stay when it says nothing about them. The
        // later ones get gain 0 in any case.
        EXPECT_EQ (std::get<1> (notch (5)), -6.0f);
        EXPECT_EQ (std::get<1> (notch (6)), 0.0f) << "the closing steps run for any text";
        EXPECT_EQ (model.getCalibrationStatusFlag(), 1);
    }

    fill();
    const auto before = writtenSection (model);
    // The stream has to be read to its end before the first value is stored, since a failure must
    // leave even the status flag as it was.
    TestStreams::FailingStream failing ("[Level_dB] -1\r\n", 50);
    EXPECT_FALSE (model.importCalibrationText (failing));
    EXPECT_EQ (writtenSection (model), before) << "a stream that fails part-way changes nothing";
}

TEST_F (TwowayGen2Import, RoomFitPutsTheBoostingNotchFirstAndTheFirstShelvesSecond)
{
    struct Case
    {
        juce::String json;
        std::vector<std::tuple<float, float, float>> notches; // notches 1, 2, ...; the rest have gain 0
        std::pair<float, float> lowShelf2, highShelf2;
    };
    // In the second case the order arises by swapping step by step: 300 Hz at +4 dB changes places
    // with 100 Hz, then 400 Hz at +5 dB with 300 Hz, giving 400, 200, 100, 300. A single swap of
    // the strongest with the first would give 400, 200, 300, 100. In the third case the second
    // shelf of each type and the lower-case type are ignored.
    const Case cases[] = {
        {sos ({{"NOTCH", 100, -3, 1}, {"NOTCH", 200, 2, 2}, {"NOTCH", 300, -5, 3}}),
         {{200.0f, 2.0f, 2.0f}, {100.0f, -3.0f, 1.0f}, {300.0f, -5.0f, 3.0f}},
         {110.0f, 0.0f},
         {7000.0f, 0.0f}},
        {sos ({{"NOTCH", 100, 1, 1}, {"NOTCH", 200, -2, 2}, {"NOTCH", 300, 4, 3}, {"NOTCH", 400, 5, 4}}),
         {{400.0f, 5.0f, 4.0f}, {200.0f, -2.0f, 2.0f}, {100.0f, 1.0f, 1.0f}, {300.0f, 4.0f, 3.0f}},
         {110.0f, 0.0f},
         {7000.0f, 0.0f}},
        {sos ({{"LPS", 60, -4, 9}, {"HPS", 8000, -1, 9}, {"LPS", 70, -6, 9}, {"HPS", 9000, -2, 9}, {"lps", 1, 1, 1}}),
         {},
         {60.0f, -4.0f},
         {8000.0f, -1.0f}},
        {"{}", {}, {110.0f, 0.0f}, {7000.0f, 0.0f}},
    };

    for (const auto& c : cases)
    {
        fill();
        EXPECT_TRUE (importJson (c.json)) << c.json;

        for (size_t i = 0; i < 16; ++i)
        {
            if (i < c.notches.size())
                EXPECT_EQ (notch (static_cast<int> (i)), c.notches[i]) << c.json << " notch " << i;
            else
                EXPECT_EQ (std::get<1> (notch (static_cast<int> (i))), 0.0f) << c.json << " notch " << i;
        }

        EXPECT_EQ (shelf (Kind::lowShelf, 1), c.lowShelf2) << c.json;
        EXPECT_EQ (shelf (Kind::highShelf, 1), c.highShelf2) << c.json;
        EXPECT_EQ (shelf (Kind::lowShelf, 0), std::make_pair (80.0f, 0.0f)) << "shelf 1 of each kind is off";
        EXPECT_EQ (shelf (Kind::highShelf, 0), std::make_pair (6500.0f, 0.0f));
        EXPECT_EQ (model.getCalibrationStatusFlag(), 3);
    }

    // Relies on the empty object being the last case above, because the model still holds the
    // result of that import. A case added after it would change the delay seen here.
    EXPECT_NEAR (model.getDelay(), 0.0, 1e-9) << "a missing member is 0";
    fill();
    importJson (sos ({}));
    EXPECT_NEAR (model.getDelay(), 2.0, 1e-6);
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.0);
    EXPECT_EQ (std::get<0> (notch (3)), 250.0f) << "frequencies stay when a gain is set to 0";
    EXPECT_TRUE (received().empty());
}

TEST_F (TwowayGen2Import, RoomFitTakesSixteenNotchesAndRefusesWhatIsNoObject)
{
    fill();
    juce::String many = R"({"filter": {"sos": [)";
    // Twenty notches with frequencies 100 to 119 are offered. None has a positive gain, so none
    // moves to the front and index 15 must hold 115 Hz.
    for (int i = 0; i < 20; ++i)
        many << (i > 0 ? "," : "") << R"({"type": "NOTCH", "fc": ")" << 100 + i << R"(", "g": -1, "q": "2,5"})";
    EXPECT_TRUE (importJson (many + "]}}"));
    EXPECT_EQ (notch (15), std::make_tuple (115.0f, -1.0f, 2.5f)) << "the first sixteen; strings hold numbers too";

    const auto before = writtenSection (model);
    // The string holds valid JSON text but is still refused, as the import takes an object that
    // has already been parsed. The refusal must come before any gain is reset.
    for (const auto& value : {juce::var(), juce::var ("{}"), juce::var (1), juce::var (juce::Array<juce::var>{})})
    {
        EXPECT_FALSE (model.importRoomFitResult (value));
        EXPECT_EQ (writtenSection (model), before);
    }
}
} // namespace
