/*
 * Exercises a first-generation two-way monitor model against a simulated device and checks three
 * views of each call: the frames the device received, the values it decoded from them, and the
 * values the model keeps. A call on the model turns into request frames on the simulated network,
 * and clearLogs separates the frames of one step from those of the next. Much of the expected
 * traffic depends on which filter sample rates the model has already learnt, so the order of calls
 * before a check is part of that check. Values set with the store option are expected to survive
 * even when nothing could be sent, and imports, file reads and restores are expected to change the
 * model without any traffic.
 */
#include "devices/models/TwowayGen1.h"
#include "common/TestStreams.h"
#include "support/Gen1MonitorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
using Kind = FilterKind;

// Tests use the inherited model as one that is already connected to the simulated device; a
// TwowayGen1 declared inside a test is offline until connect is called on it. Setting the address
// to 0 takes a model offline again.
class TwowayGen1Test : public Gen1MonitorFixture<TwowayGen1>
{
protected:
    TwowayGen1Test() : Gen1MonitorFixture ("Q302A") {}

    /** Sets a value of every kind, so that a copy or a file shows what it carries. */
    void setEveryValue (DeviceModel& m)
    {
        // The trailing false here and in the calls below is the noStore option, so the value is
        // kept in the model and not only sent. Every number differs from its default, so a value
        // that was not carried over shows up as the default.
        m.setLevel (-4.5, false);
        m.setCalibrationLevel (-1.25);
        m.setDelay (12.5, false);
        m.setVideoDelay (10, false);
        m.setCrossover (100, false);
        m.setGroupSensitivity (-3.0f);
        m.setCalibrationGroupId (2);
        m.setCalibrationStatusFlag (3);
        m.setInputSelect (1, false, false, false, false);
        m.setAesChannels (2, 0, 0, 0, false, false);
        m.setGroupOn (false);
        // Changes only low shelf 1 (80 Hz, -2 dB) and high shelf 2 (7000 Hz, -1.5 dB). The other
        // two shelves keep their defaults, and on a connected model their rates stay unread, which
        // the setup section test relies on.
        ModelTesting::setShelves (m, -2.0f);
        // Notch i, counted from 0, gets 100 + 50 * i Hz, a gain of -1 - i dB and a Q of 0.5 + 0.25
        // * i. The last one, i = 3, is therefore 250 Hz, -4 dB and Q 1.25, the figures that many
        // checks look for.
        ModelTesting::setNotchRamp (m, 4);
    }

    int rateOf (Kind kind, int index)
    {
        // The graph lists the shelves at the rate the device reported.
        const auto sections = model.getActiveFilters();
        // The section list runs low shelves at 0 and 1, high shelves at 2 and 3, notches from 4 to
        // 7. High shelf index 1 thus sits at 2 + 1 = 3. Call this only for the two shelf kinds,
        // since any other kind would be looked up among the high shelves.
        const int position = kind == Kind::lowShelf ? index : 2 + index;
        return static_cast<int> (sections[static_cast<size_t> (position)].sampleRate);
    }
};

//==============================================================================
TEST_F (TwowayGen1Test, StartsWithTheDefaultsOfItsClassAndUnknownRates)
{
    // A separate model that was never connected, so nothing can have been read from a device
    // before the defaults are checked.
    TwowayGen1 fresh;
    EXPECT_EQ (fresh.getClassName(), "TwowayGen1");
    int hz = 0;
    EXPECT_EQ (fresh.getCrossover (hz), 85);
    EXPECT_EQ (fresh.getInputSelect(), 4);
    EXPECT_DOUBLE_EQ (fresh.getCalibrationLevel(), 0.0);
    EXPECT_EQ (fresh.getFilters().size(), 20u) << "the base list, nothing added";

    ModelTesting::expectDefaultFilters (fresh, 3);

    const auto sections = fresh.getActiveFilters();
    ASSERT_EQ (sections.size(), 8u);
    EXPECT_EQ (sections[0].type, "LOWSHELF");
    EXPECT_EQ (sections[3].type, "HISHELF");
    EXPECT_EQ (sections[7].type, "NOTCH");
    EXPECT_EQ (sections[7].index, 7);
    EXPECT_DOUBLE_EQ (sections[0].q, 0.5);
    EXPECT_DOUBLE_EQ (sections[0].sampleRate, 0.0) << "not read back yet";
    // A notch is drawn at 48000 Hz even before its rate was read, while an unread shelf shows 0. A
    // notch's section therefore does not tell whether its rate is known; the SR line of the setup
    // section does.
    EXPECT_DOUBLE_EQ (sections[7].sampleRate, 48000.0);
}

TEST_F (TwowayGen1Test, TheShelfFrameCarriesTheFirstOrderTermsAndTheDevicesRate)
{
    // The setters take these by reference and write the limited values back into them, so they
    // must be variables. Both values lie within the limits here and can be reused unchanged below.
    float f = 100.0f, g = -6.0f;
    EXPECT_TRUE (model.setLowShelf (0, f, g, false));

    // Two separate reasons add up to the two reads: a low shelf is read back at every call, and
    // once more while its rate is unknown. The device's answer then appears in the frame as 0x00
    // 0xBB 0x80, which is 48000.
    const std::vector<Bytes> expected{
        shelfRead (1), shelfRead (1),
        Bytes{addr, 0x10, 0x06, 0x01, 0x81, 0xAA, 0x28, 0x00, 0xBB, 0x80, 0x20, 0x13, 0x73, 0x14, 0x93, 0x7E}};
    EXPECT_EQ (received(), expected) << "two read-backs while the rate was unknown";
    EXPECT_NEAR (static_cast<double> (device.getValue ("lowShelf 1", "frequencyHz")), 100.0, 0.01);
    EXPECT_NEAR (static_cast<double> (device.getValue ("lowShelf 1", "gainDb")), -6.0, 0.01);
    EXPECT_EQ (rateOf (Kind::lowShelf, 0), 48000);

    clearLogs();
    // With the rate known, one read and one shelf frame remain, hence the two requests.
    model.setLowShelf (0, f, g, false);
    EXPECT_EQ (received().size(), 2u) << "a low shelf is read back at every call";
    clearLogs();
    model.setHighShelf (0, f, g, false);
    model.setHighShelf (0, f, g, false);
    // The first call reads the rate and then sends, the second only sends. High shelves are
    // selected by 0x81 plus the index, low shelves by 1 plus the index.
    EXPECT_EQ (received(), (std::vector<Bytes>{shelfRead (0x81), shelfFrame (0x81, 100.0f, -6.0f),
                                               shelfFrame (0x81, 100.0f, -6.0f)}))
        << "a high shelf only while its rate is unknown";
    clearLogs();
    // Getting follows the same rule as setting: low shelf 2 is read on both calls, although the
    // first one already told its rate, while high shelf 1 is answered from the model because the
    // calls above learnt its rate.
    model.getLowShelf (1, f, g);
    model.getLowShelf (1, f, g);
    model.getHighShelf (0, f, g);
    EXPECT_EQ (received(), (std::vector<Bytes>{shelfRead (2), shelfRead (2)}));
}

// Each limit is checked in four places: the caller's variable, the frame on the wire, the value
// read back from the model, and the absence of requests the device did not recognise.
TEST_F (TwowayGen1Test, FiltersAreClampedThroughTheCallersValuesStoredAndSent)
{
    struct Case
    {
        Kind kind;
        int index;
        float gain, q;
        // What the request should become. The same pair is expected in the frame, in the caller's
        // variables and in the model, so a limit applied to just one of them fails the case.
        float sentGain, sentQ;
    };
    // The upper gain limit depends on the filter: 3 dB for high shelf 1, but 0 dB for high shelf
    // 2, the low shelves and the notches. Cuts of -15 and -20 dB pass unchanged. A notch's Q is
    // held between 0.1 and 30, so 0 and -1 both become 0.1 and 45 becomes 30.
    const Case cases[] = {
        {Kind::lowShelf, 0, 2.0f, 1.0f, 0.0f, 1.0f},  {Kind::lowShelf, 1, -20.0f, 1.0f, -20.0f, 1.0f},
        {Kind::highShelf, 0, 5.0f, 1.0f, 3.0f, 1.0f}, {Kind::highShelf, 1, 1.0f, 1.0f, 0.0f, 1.0f},
        {Kind::notch, 0, 4.0f, 2.0f, 0.0f, 2.0f},     {Kind::notch, 1, -15.0f, 0.0f, -15.0f, 0.1f},
        {Kind::notch, 3, -3.0f, 45.0f, -3.0f, 30.0f}, {Kind::notch, 2, -3.0f, -1.0f, -3.0f, 0.1f},
    };

    for (const auto& c : cases)
    {
        // Fresh copies for each case, because the setter overwrites them with the limited values.
        // The shelves have no Q, so q matters only in the notch branch.
        float f = 500.0f, g = c.gain, q = c.q;
        float storedF = 0.0f, storedG = 0.0f, storedQ = 0.0f;

        if (c.kind == Kind::notch)
        {
            model.setNotch (c.index, f, g, q, false);
            model.getNotch (c.index, storedF, storedG, storedQ);
            EXPECT_FLOAT_EQ (q, c.sentQ);
            EXPECT_FLOAT_EQ (storedQ, c.sentQ);
            // The last frame is still the notch frame although getNotch ran after the setter: once
            // the rate is known, getting a notch sends nothing.
            EXPECT_EQ (received().back(), notchFrame (c.index, 500.0f, c.sentGain, c.sentQ));
        }
        else
        {
            c.kind == Kind::lowShelf ? model.setLowShelf (c.index, f, g, false)
                                     : model.setHighShelf (c.index, f, g, false);
            const int selector = (c.kind == Kind::lowShelf ? 1 : 0x81) + c.index;
            // This has to be checked before the getter runs, unlike in the notch branch: getting a
            // low shelf reads it back from the device, and that read would then be the last frame.
            EXPECT_EQ (received().back(), shelfFrame (selector, 500.0f, c.sentGain));
            clearLogs();
            c.kind == Kind::lowShelf ? model.getLowShelf (c.index, storedF, storedG)
                                     : model.getHighShelf (c.index, storedF, storedG);
        }

        EXPECT_FLOAT_EQ (g, c.sentGain) << static_cast<int> (c.kind) << " " << c.index;
        EXPECT_FLOAT_EQ (storedG, c.sentGain);
        clearLogs();
    }

    // Byte 10 is the first one after the rate. In the frame of the previous test the same place
    // starts 0x20 0x13 0x73, which is 10^(-6/20), about 0.501, of the halved full scale 0x3FFFFF.
    EXPECT_EQ (shelfFrame (0x81, 6000.0f, 0.0f)[10], 0x3F) << "0 dB is sent as the halved full scale";
    EXPECT_EQ (logs.count ("unknown"), 0);
}

TEST_F (TwowayGen1Test, AnIndexOutsideTheFiltersChangesNothing)
{
    // The whole written section serves as a snapshot, so a change to any setting that it lists
    // would be noticed, not just one to the filters addressed below.
    const auto before = writtenSection (model);
    float f = 100.0f, g = -3.0f, q = 2.0f;
    // Filter indices count from 0: notches run from 0 to 3 and shelves from 0 to 1, so these calls
    // try the first index past the end and the one before the start.
    EXPECT_FALSE (model.setNotch (4, f, g, q, false));
    EXPECT_FALSE (model.setNotch (-1, f, g, q, false));
    EXPECT_FALSE (model.setLowShelf (2, f, g, false));
    EXPECT_FALSE (model.setHighShelf (-1, f, g, false));
    model.getNotch (4, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (100.0f, -3.0f, 2.0f)) << "outputs left as they were";
    EXPECT_EQ (writtenSection (model), before);
    EXPECT_TRUE (received().empty());
}

TEST_F (TwowayGen1Test, NothingIsSentForAFilterWhoseRateTheDeviceDidNotTell)
{
    struct Case
    {
        const char* what;
        // Puts the device into the state that keeps the model from learning a usable rate.
        std::function<void (sim::SimDevice&)> fault;
    };
    // Two cases answer with a rate that cannot be used, the other three give no usable answer.
    // Those three must last for good, because a low shelf with an unknown rate is read twice and a
    // second, successful read would deliver the rate after all.
    const Case cases[] = {
        {"rate 0", [] (sim::SimDevice& d) { d.setSampleRate (0); }},
        {"absurd rate", [] (sim::SimDevice& d) { d.setSampleRate (2000000); }},
        {"refused", [] (sim::SimDevice& d)
         { d.failRequests ("readShelfGen1", sim::RequestFault::notAcknowledged, sim::SimNode::always); }},
        {"lost", [] (sim::SimDevice& d)
         { d.failRequests ("readShelfGen1", sim::RequestFault::noReply, sim::SimNode::always); }},
        {"too short",
         [] (sim::SimDevice& d) {
             d.scriptReply ("readShelfGen1", {0x06, 0x01, 0x00, 0xBB}, sim::SimNode::acknowledged,
                            sim::SimNode::always);
         }},
    };

    for (const auto& c : cases)
    {
        // A new model for each case, since a rate once learnt would stay with the model and hide
        // the fault.
        TwowayGen1 m;
        connect (m);
        // Undoes what the previous case left behind, a lasting request fault or an unusable rate,
        // before this case's fault is put in place.
        device.clearRequestFaults();
        device.setSampleRate (48000);
        c.fault (device);
        clearLogs();
        // Messages add up over the cases, as clearLogs leaves them in place; the last check of
        // this test depends on that. The count is therefore compared with the one taken just
        // before the call.
        const int logsBefore = logs.count ("not known; stored, not sent");

        float f = 120.0f, g = -4.0f;
        // False reports that nothing reached the device, not that the value was turned down: the
        // section checked below already holds the -4 dB.
        EXPECT_FALSE (m.setLowShelf (1, f, g, false)) << c.what;
        EXPECT_EQ (device.countRequests ("setShelfGen1"), 0) << c.what;
        // One read belongs to every low shelf call and one is due to the unknown rate. After both
        // fail the model gives up, without a further try and without a shelf frame.
        EXPECT_EQ (device.countRequests ("readShelfGen1"), 2) << c.what;
        EXPECT_EQ (logs.count ("not known; stored, not sent"), logsBefore + 1) << c.what << ": the model says so";

        const auto sections = m.getActiveFilters();
        EXPECT_FLOAT_EQ (static_cast<float> (sections[1].gain), -4.0f) << c.what << ": stored all the same";
        EXPECT_DOUBLE_EQ (sections[1].sampleRate, 0.0) << c.what;
        EXPECT_DOUBLE_EQ (sections[1].b0, 1.0) << c.what << ": drawn flat without a rate";
    }

    EXPECT_GE (logs.count ("sample rate of"), 2) << "the rates 0 and 2 MHz are logged when reported";
}

TEST_F (TwowayGen1Test, TheDelayIsStoredWithin85MsAndSentWithTheVideoDelay)
{
    // The fields are video delay, requested delay, flat, stored delay and sent delay. The stored
    // value is limited to 0 to 85 by itself, and the sent value is the requested one plus the
    // video delay, limited afterwards: 80 + 10 = 90 goes out as 85, and -5 + 10 goes out as 5
    // although 0 is stored. Flat sends 0 but still stores the 20. NaN counts as 0, and an infinity
    // ends at the nearer limit.
    const ModelTesting::DelayCase cases[] = {{0, 100.0, false, 85.0, 85.0f},
                                             {10, 80.0, false, 80.0, 85.0f},
                                             {10, -5.0, false, 0.0, 5.0f},
                                             {0, -5.0, false, 0.0, 0.0f},
                                             {10, 20.0, true, 20.0, 0.0f},
                                             {0, std::numeric_limits<double>::quiet_NaN(), false, 0.0, 0.0f},
                                             {0, std::numeric_limits<double>::infinity(), false, 85.0, 85.0f},
                                             {0, -std::numeric_limits<double>::infinity(), false, 0.0, 0.0f}};

    for (const auto& c : cases)
    {
        TwowayGen1 m;
        expectDelayStored (m, c.videoMs, c.flat, c.ms, c.stored);
        EXPECT_EQ (received(), (std::vector<Bytes>{delayFrame (c.sent)})) << c.ms;
        EXPECT_NEAR (static_cast<double> (device.getValue ("delay", "delayMs")), c.sent, 0.03);
    }

    model.setDelay (30.5, false);
    EXPECT_EQ (model.getDelayHeadroom(), 54) << "85 minus 30.5, truncated";
    clearLogs();
    // Changing the video delay sends the combined delay again, 30.5 + 15 = 45.5, since the device
    // has one delay value for both parts.
    EXPECT_TRUE (model.setVideoDelay (15, false));
    EXPECT_EQ (received(), (std::vector<Bytes>{delayFrame (45.5f)}));
    EXPECT_EQ (model.getVideoDelay(), 15);
}

TEST_F (TwowayGen1Test, TheLevelIsSentWithTheGroupSensitivityUnlessFlat)
{
    struct Case
    {
        float sensitivity;
        double dB;
        bool flat;
        float sent;
    };
    // The stored level is always the one given; only the sent level includes the sensitivity. 1 dB
    // and 3 dB both lie above the cap and look alike on the wire, so the sum itself shows in the
    // third case, -5 + -2 = -7.
    const Case cases[] = {{-2.0f, 3.0, false, 1.0f}, {-2.0f, 3.0, true, 3.0f}, {-2.0f, -5.0, false, -7.0f}};

    for (const auto& c : cases)
    {
        TwowayGen1 m;
        connect (m);
        m.setGroupSensitivity (c.sensitivity);

        // Going flat sends a series of frames of its own, so it has to come before clearLogs for
        // the level frame to be the only one left.
        if (c.flat)
            m.setFlat (true);

        clearLogs();
        EXPECT_TRUE (m.setLevel (c.dB, false));
        EXPECT_DOUBLE_EQ (m.getLevel(), c.dB);
        EXPECT_EQ (received(), (std::vector<Bytes>{levelFrame (c.sent)}));
    }

    EXPECT_EQ (levelFrame (1.0f), (Bytes{addr, 0x10, 0x01, 0x00, 0x7F, 0xFF, 0xFF})) << "capped at 0 dB";
    model.setLevel (-8.0, true);
    EXPECT_DOUBLE_EQ (model.getLevel(), 0.0) << "noStore keeps the stored level";
}

TEST_F (TwowayGen1Test, TheStartUpLevelIsCappedAtZeroAndNeverReportedAsTaken)
{
    // The return value is false even though the frame goes out and the device takes it, so callers
    // cannot use it to tell success from failure. The limited 2 dB is stored as 0.
    EXPECT_FALSE (model.setStartupLevel (2.0));
    EXPECT_FLOAT_EQ (model.getStartupLevel(), 0.0f);
    EXPECT_FALSE (model.setStartupLevel (-6.0));
    EXPECT_FLOAT_EQ (model.getStartupLevel(), -6.0f);
    // The level travels as a fraction of 0x7FFFFF: -6 dB is 10^(-6/20), about 0.50119, which
    // truncates to 4204262, or 0x4026E6.
    EXPECT_EQ (received(), (std::vector<Bytes>{startupLevel0dB, {addr, 0x10, 0x01, 0x05, 0x40, 0x26, 0xE6}}));
    EXPECT_NEAR (static_cast<double> (device.getValue ("startupLevel", "levelDb")), -6.0, 0.01);

    // The cap belongs to sending. Without an address the method ends before it, which is why 3 dB
    // is stored here while 2 dB became 0 above.
    model.setAddress (0);
    clearLogs();
    EXPECT_FALSE (model.setStartupLevel (3.0));
    EXPECT_FLOAT_EQ (model.getStartupLevel(), 3.0f) << "kept as given while offline";
    EXPECT_TRUE (received().empty());
}

TEST_F (TwowayGen1Test, InputSelectionUsesOpcode0x0D)
{
    struct Case
    {
        int mask;
        // The two bytes expected after the opcode. Mask 4 gives 0 and 1; masks 1 to 3 give 1 and
        // the mask itself.
        uint8_t x, y;
    };
    // Masks outside 1 to 4, such as 7 and -3, select no input on the wire (1, 0), yet the model
    // stores them exactly as given.
    for (const auto& c : {Case{4, 0, 1}, Case{1, 1, 1}, Case{2, 1, 2}, Case{3, 1, 3}, Case{7, 1, 0}, Case{-3, 1, 0}})
    {
        clearLogs();
        EXPECT_TRUE (model.setInputSelect (c.mask, true, true, true, false)) << c.mask;
        EXPECT_EQ (model.getInputSelect(), c.mask);
        EXPECT_EQ (received(), (std::vector<Bytes>{{addr, 0x0D, c.x, c.y}})) << c.mask;
    }

    clearLogs();
    // The fourth argument decides whether anything is sent and the fifth is noStore. This call
    // stores mask 2 and returns false because nothing was sent; the next one sends mask 1 and
    // leaves the stored 2 alone.
    EXPECT_FALSE (model.setInputSelect (2, false, false, false, false));
    EXPECT_TRUE (model.setInputSelect (1, false, false, true, true));
    EXPECT_EQ (model.getInputSelect(), 2) << "noStore keeps the stored mask";
    EXPECT_EQ (received().size(), 1u) << "send off sends nothing";
}

TEST_F (TwowayGen1Test, NoInputMutesTheDriversAroundTheChange)
{
    // Mask 0 wraps the selection in signal frames: one goes out before the input changes and two
    // after it, ending in the state with the single mute flag. The order matters, as the first
    // frame has to be in force when the input goes away.
    EXPECT_TRUE (model.setInputSelect (0, false, false, true, true));
    EXPECT_EQ (received(), (std::vector<Bytes>{signalFrame (false, true, false, false, false, true, true, true),
                                               {addr, 0x0D, 0x01, 0x00},
                                               signalFrame (false, false, false, false, true, true, true, true),
                                               signalFrame (false, false, false, false, true, false, false, false)}));
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{60}));
    // Unchanged because the call was made with noStore, so the input the user chose can still be
    // found in the model.
    EXPECT_EQ (model.getInputSelect(), 4);

    clearLogs();
    // The refusal hits the selection frame itself. The sequence then ends after two frames, and
    // since no pause was taken either, the pause must come after an acknowledged selection.
    device.failRequests ("setInputSelectGen1", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model.setInputSelect (0, false, false, true, true));
    EXPECT_EQ (received().size(), 2u) << "no mute states after a refusal";
    EXPECT_TRUE (sleeper.getPauses().empty());
}

TEST_F (TwowayGen1Test, TheNormalSignalStateTriesTheShortFormFirst)
{
    // With every signal flag off, the 7, 3 and 440 have no effect: the frame is the same short one
    // that the call with zeros sends first.
    EXPECT_TRUE (model.setTestSignal (false, false, 7, false, false, false, false, false, false, 3, 440));
    EXPECT_EQ (received(), (std::vector<Bytes>{normalSignal}));

    clearLogs();
    device.failRequests ("setSignalState", sim::RequestFault::notAcknowledged);
    // The result is that of the fallback, so a refused short form still counts as success once the
    // long form is acknowledged.
    EXPECT_TRUE (model.setTestSignal (false, false, 0, false, false, false, false, false, false, 0, 0));
    EXPECT_EQ (received(), (std::vector<Bytes>{normalSignal, {addr, 0x05, 0x06, 0x80, 0x00, 0x00}}))
        << "then the idle state of the long form";

    clearLogs();
    EXPECT_TRUE (model.setTestSignal (false, false, 0, true, false, false, false, false, false, 0, 1000));
    EXPECT_EQ (received(),
               (std::vector<Bytes>{signalFrame (false, false, true, false, false, false, false, false, 1000)}))
        << "a tone goes straight to the long form";
    EXPECT_NEAR (static_cast<double> (device.getSignalState()["frequencyHz"]), 1000.0, 1.0);

    clearLogs();
    EXPECT_TRUE (model.setReferenceNoise (true));
    EXPECT_TRUE (model.setReferenceNoise (false));
    // Switching the noise on first sends -8 dB and then the noise, so the noise never starts at
    // the listening level. Switching it off sends the stored level and then the normal state. The
    // -8 dB is not stored, as the level checked next shows.
    EXPECT_EQ (received(), (std::vector<Bytes>{levelFrame (-8.0f),
                                               signalFrame (false, true, false, false, false, false, false, false),
                                               levelFrame (0.0f), normalSignal}));
    EXPECT_DOUBLE_EQ (model.getLevel(), 0.0);
}

TEST_F (TwowayGen1Test, TheStatusGivesItsBytesTheLevelAndTheStoredSwitch)
{
    device.scriptReply ("requestStatusGen1", {0x01, 0x00, 0x00, 0x00});
    // The nines mark bytes that were not written. A four-byte reply fills the first four places
    // and leaves the rest alone.
    DeviceModel::StatusBytes status{9, 9, 9, 9, 9, 9, 9, 9};
    double levelDb = 1.0;
    EXPECT_TRUE (model.readStatus (status, levelDb));
    EXPECT_EQ (status, (DeviceModel::StatusBytes{1, 0, 0, 0, 9, 9, 9, 9}));
    // The device's zero level bytes do not mean silence: 8191 is added before scaling, so the
    // logarithm stays finite. 8191 * 256 / 8388607 is about 0.25, or -12.04 dB.
    EXPECT_NEAR (levelDb, 20.0 * std::log10 (8191.0 * 256.0 / 8388607.0), 1.0e-4);
    EXPECT_NEAR (levelDb, -12.04, 0.01);

    model.setLevel (-6.0, false);
    device.getStatus().setStoredSwitchOn (true);
    EXPECT_TRUE (model.readStatus (status, levelDb));
    EXPECT_NEAR (levelDb, -6.0, 0.01) << "the level the device runs at";
    EXPECT_TRUE (model.isStoredSwitchOn());
    device.getStatus().setStoredSwitchOn (false);
    // There is no readStatus between the change on the device and this check, so the method asks
    // the device itself instead of returning what the last status held.
    EXPECT_FALSE (model.isStoredSwitchOn());

    // The largest value the two bytes can hold gives a ratio of about 2.25, roughly 7 dB, so a
    // level read from the status can lie above 0 dB.
    EXPECT_NEAR (Gen1MonitorModel::statusLevelDb (0xFF, 0xFF),
                 20.0 * std::log10 ((65535.0 + 8191.0) * 256.0 / 8388607.0), 1.0e-4);

    for (const auto fault : {sim::RequestFault::notAcknowledged, sim::RequestFault::noReply})
    {
        device.failRequests ("requestStatusGen1", fault);
        // Set back to the marks so that a value written in the earlier part or in the previous
        // pass cannot pass for an untouched one.
        status = {9, 9, 9, 9, 9, 9, 9, 9};
        levelDb = 1.0;
        EXPECT_FALSE (model.readStatus (status, levelDb));
        EXPECT_EQ (status[0], 9) << "outputs unchanged";
        EXPECT_DOUBLE_EQ (levelDb, 1.0);
    }

    // The length is checked before anything is copied: the first byte did arrive, yet the caller's
    // status still holds the nines from the loop above.
    device.scriptReply ("requestStatusGen1", {0x01, 0x00});
    EXPECT_FALSE (model.readStatus (status, levelDb));
    EXPECT_EQ (status[0], 9);
    EXPECT_EQ (logs.count ("status reply too short"), 1);
}

TEST_F (TwowayGen1Test, TheLatencyIsReadFromTheDevice)
{
    struct Case
    {
        const char* what;
        std::function<void (sim::SimDevice&)> script;
        // The latency the caller is expected to get; the method reports success in each case, with
        // or without a usable answer.
        double seconds;
    };
    // 0.01521 s is both the lower limit and the fallback: a reported 10000 us is raised to it,
    // 20000 us is taken as it is, and a lost, short or ordinary refused reply ends there too.
    // Refusals that carry 0x10 or 0x11 are the exception and give 0. In the scripts a third
    // argument of 0x00 turns the reply into a refusal.
    const Case cases[] = {
        {"10000 us", [] (sim::SimDevice& d) { d.setLatencyMicroseconds (10000); }, 0.01521},
        {"20000 us", [] (sim::SimDevice& d) { d.setLatencyMicroseconds (20000); }, 0.02},
        {"15210 us", [] (sim::SimDevice& d) { d.setLatencyMicroseconds (15210); }, 0.01521},
        {"refused with 0x10", [] (sim::SimDevice& d) { d.scriptReply ("readLatencyGen1", {0x10}, 0x00); }, 0.0},
        {"refused with 0x11",
         [] (sim::SimDevice& d) {
             d.scriptReply ("readLatencyGen1", {0x00, 0x11}, 0x00);
         },
         0.0},
        {"refused",
         [] (sim::SimDevice& d) {
             d.scriptReply ("readLatencyGen1", {0x01, 0x02}, 0x00);
         },
         0.01521},
        {"lost", [] (sim::SimDevice& d) { d.failRequests ("readLatencyGen1", sim::RequestFault::noReply); }, 0.01521},
        {"too short",
         [] (sim::SimDevice& d) {
             d.scriptReply ("readLatencyGen1", {0x00, 0x4E});
         },
         0.01521},
    };

    for (const auto& c : cases)
    {
        c.script (device);
        clearLogs();
        // A value the method would not produce in these cases, so the check proves that the output
        // was written.
        double seconds = -1.0;
        EXPECT_TRUE (model.getLatency (seconds)) << c.what;
        EXPECT_DOUBLE_EQ (seconds, c.seconds) << c.what;
        EXPECT_EQ (received(), (std::vector<Bytes>{latencyRead})) << c.what;
    }

    model.setAddress (0);
    double seconds = -1.0;
    EXPECT_TRUE (model.getLatency (seconds));
    EXPECT_DOUBLE_EQ (seconds, 0.01521) << "offline";
}

TEST_F (TwowayGen1Test, StoringSendsTheFirstGenerationStoreRequest)
{
    model.setLevel (-3.0, false);
    clearLogs();
    EXPECT_TRUE (model.storeSettings());
    // The offset is added to the level just for the store: -3 + -2.5 = -5.5 is sent first, because
    // the store request saves what the device is running at. The model keeps -3, and no frame
    // follows to set the device back.
    EXPECT_TRUE (model.storeSettingsWithLevelOffset (0, -2.5f));
    EXPECT_EQ (received(), (std::vector<Bytes>{store, levelFrame (-5.5f), store}));
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.0);
    EXPECT_NEAR (static_cast<double> (device.getStoredValue ("level", "levelDb")), -5.5, 0.01);

    device.failRequests ("storeSettingsGen1", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model.storeSettings());
}

TEST_F (TwowayGen1Test, StartUpRequestsGoOutWhenTheNodeIsFound)
{
    // Either method sends the same pair on its own, which is why the pair is listed twice.
    EXPECT_TRUE (model.initializeNode());
    EXPECT_TRUE (model.sendStartupRequests());
    EXPECT_EQ (received(), (std::vector<Bytes>{startup, dspStartup, startup, dspStartup}));

    // Two refusals cover both requests of one initializeNode call. True therefore means that the
    // requests went out, not that the node accepted them; only a model without an address gets
    // false.
    device.failRequests (sim::SimRequestFaults::anyRequest, sim::RequestFault::notAcknowledged, 2);
    EXPECT_TRUE (model.initializeNode()) << "the replies are not read";

    model.setAddress (0);
    EXPECT_FALSE (model.initializeNode());
}

TEST_F (TwowayGen1Test, SendAllSettingsSendsEveryStoredValueInItsOrder)
{
    // Filled in while offline, so the device has none of these values until the model sends them
    // after connect.
    model.setAddress (0);
    setEveryValue (model);
    float f = 0.0f, g = 3.0f, q = 1.0f;
    model.setNotch (2, f, g, q, true); // a temporary value is not sent again
    connect (model);
    // Going flat already sends the filters and learns their rates. What remains in the list below
    // is the one read that each low shelf always causes.
    model.setFlat (true);
    clearLogs();

    EXPECT_TRUE (model.sendAllSettings());
    EXPECT_FALSE (model.isFlat());

    // Sums on the wire: delay 12.5 + 10 = 22.5 and level -4.5 + -3 = -7.5. The stored input
    // selection is not part of the sequence, although it was changed from its default.
    std::vector<Bytes> expected{startup, dspStartup, delayFrame (22.5f), levelFrame (-7.5f)};
    expected.insert (expected.end(), {shelfRead (1), shelfFrame (1, 80.0f, -2.0f)});
    expected.insert (expected.end(), {shelfRead (2), shelfFrame (2, 100.0f, 0.0f)});
    expected.insert (expected.end(), {shelfFrame (0x81, 6000.0f, 0.0f), shelfFrame (0x82, 7000.0f, -1.5f)});

    for (int i = 0; i < 4; ++i)
        expected.push_back (notchFrame (i, 100.0f + 50.0f * i, -1.0f - i, 0.5f + 0.25f * i));

    expected.push_back (crossoverFrame (100));
    EXPECT_EQ (received(), expected);
    EXPECT_EQ (logs.count ("unknown"), 0);
    EXPECT_EQ (static_cast<int> (device.getValue ("crossover", "hz")), 100);
    // The simulated device numbers its filters from 1, so notch 4 is index 3 with -1 - 3 = -4 dB.
    EXPECT_NEAR (static_cast<double> (device.getValue ("notch 4", "gainDb")), -4.0, 0.01);
}

TEST_F (TwowayGen1Test, SendAllSettingsLearnsTheRatesItDoesNotKnow)
{
    EXPECT_TRUE (model.sendAllSettings());

    // Same order as in the previous test, but with no rate known: low shelves are read twice, high
    // shelves and notches once, each directly before its own frame.
    std::vector<Bytes> expected{startup, dspStartup, delayFrame (0.0f), levelFrame (0.0f)};
    expected.insert (expected.end(), {shelfRead (1), shelfRead (1), shelfFrame (1, 100.0f, 0.0f)});
    expected.insert (expected.end(), {shelfRead (2), shelfRead (2), shelfFrame (2, 100.0f, 0.0f)});
    expected.insert (expected.end(), {shelfRead (0x81), shelfFrame (0x81, 6000.0f, 0.0f)});
    expected.insert (expected.end(), {shelfRead (0x82), shelfFrame (0x82, 6000.0f, 0.0f)});

    for (int i = 0; i < 4; ++i)
        expected.insert (expected.end(), {notchRead (i), notchFrame (i, 1000.0f, 0.0f, 1.0f)});

    expected.push_back (crossoverFrame (85));
    EXPECT_EQ (received(), expected);

    // Learnt rates belong to the model object, so a second model starts without any and picks up
    // the 44100 that the device now reports.
    device.setSampleRate (44100);
    TwowayGen1 other;
    connect (other);
    other.sendAllSettings();
    EXPECT_EQ (static_cast<int> (device.getValue ("notch 2", "sampleRate")), 44100) << "each device's own rate";
}

TEST_F (TwowayGen1Test, AnOfflineModelStoresButSendsNothing)
{
    model.setAddress (0);
    // Set so that the check after sendAllSettings can show the flag being cleared although the
    // call itself fails.
    model.setFlat (true);
    float f = 300.0f, g = -4.0f, q = 2.0f;

    EXPECT_FALSE (model.setNotch (2, f, g, q, false));
    // False from an offline setter still goes with a stored value; the level of -8 and the
    // crossover of 60 are checked at the end.
    EXPECT_FALSE (model.setLevel (-8.0, false));
    EXPECT_FALSE (model.setCrossover (60, false));
    EXPECT_FALSE (model.storeSettings());
    EXPECT_FALSE (model.factoryReset());
    EXPECT_FALSE (model.setTestSignal (true, false, 0, false, false, false, false, false, false, 0, 0));
    EXPECT_FALSE (model.prepareForMeasurement (-20.0f, 0, true, true));
    EXPECT_FALSE (model.sendAllSettings());
    EXPECT_FALSE (model.isFlat()) << "send-all clears the flat flag, online or not";
    DeviceModel::StatusBytes status{};
    double levelDb = 0.0;
    EXPECT_FALSE (model.readStatus (status, levelDb));
    EXPECT_FALSE (model.isStoredSwitchOn());
    EXPECT_DOUBLE_EQ (model.getLevel(), -8.0);
    int hz = 0;
    EXPECT_EQ (model.getCrossover (hz), 60);
    EXPECT_TRUE (network->getReceivedFrames().empty());
}

TEST_F (TwowayGen1Test, FlatSendsNeutralSettingsWithoutStoringThem)
{
    model.sendAllSettings(); // every rate known
    setEveryValue (model);
    clearLogs();
    model.setFlat (true);
    EXPECT_TRUE (model.isFlat());

    // Flat drops the delay, the video delay and the group sensitivity and sets each filter gain to
    // 0, while frequencies and Q values go out as stored. The crossover is not sent, so flat
    // leaves it as it was on the device.
    std::vector<Bytes> expected{delayFrame (0.0f), levelFrame (0.0f)};
    expected.insert (expected.end(), {shelfRead (1), shelfFrame (1, 80.0f, 0.0f)});
    expected.insert (expected.end(), {shelfRead (2), shelfFrame (2, 100.0f, 0.0f)});
    expected.insert (expected.end(), {shelfFrame (0x81, 6000.0f, 0.0f), shelfFrame (0x82, 7000.0f, 0.0f)});

    for (int i = 0; i < 4; ++i)
        expected.push_back (notchFrame (i, 100.0f + 50.0f * i, 0.0f, 0.5f + 0.25f * i));

    EXPECT_EQ (received(), expected);
    EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);
    float f = 0.0f, g = 0.0f, q = 0.0f;
    model.getNotch (3, f, g, q);
    EXPECT_FLOAT_EQ (g, -4.0f);

    clearLogs();
    model.setFlat (false);
    // Of the delay only the video part of 10 comes back, without the stored 12.5.
    EXPECT_EQ (received().front(), delayFrame (10.0f)) << "the video delay alone";
    // One delay frame, two frames for each low shelf, two high shelves and four notches: 1 + 4 + 2
    // + 4 = 11.
    EXPECT_EQ (received().size(), 11u) << "no level: leaving flat does not send the stored values";
}

TEST_F (TwowayGen1Test, FactoryResetStoresTheNeutralStateThenRestoresTheCrossover)
{
    model.setVideoDelay (10, false);
    model.setCrossover (100, false);
    model.sendAllSettings(); // the rates are known now
    // Set after sendAllSettings so that the device runs at a level other than the default; the
    // reset sends no level frame, and this is the level that ends up stored.
    model.setLevel (-6.0, false);
    clearLogs();

    EXPECT_TRUE (model.factoryReset());

    std::vector<Bytes> expected{delayFrame (10.0f)};
    expected.insert (expected.end(), {shelfRead (1), shelfFrame (1, 100.0f, 0.0f)});
    expected.insert (expected.end(), {shelfRead (2), shelfFrame (2, 100.0f, 0.0f)});
    expected.insert (expected.end(), {shelfFrame (0x81, 6000.0f, 0.0f), shelfFrame (0x82, 6000.0f, 0.0f)});

    for (int i = 0; i < 4; ++i)
        expected.push_back (notchFrame (i, 1000.0f, 0.0f, 1.0f));

    // The store comes before the switch to full band, so the device keeps 100 Hz in its memory and
    // never the temporary 1. Only then is the crossover set to 1 and back to the model's own
    // value.
    expected.insert (expected.end(), {startupLevel0dB, store, crossoverFrame (1), crossoverFrame (100)});
    EXPECT_EQ (received(), expected);
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{100}));
    EXPECT_NEAR (static_cast<double> (device.getStoredValue ("level", "levelDb")), -6.0, 0.01)
        << "the level last sent is stored with the neutral filters";
    EXPECT_NEAR (static_cast<double> (device.getStoredValue ("startupLevel", "levelDb")), 0.0, 0.01);
    EXPECT_EQ (static_cast<int> (device.getStoredValue ("crossover", "hz")), 100);
    EXPECT_EQ (static_cast<int> (device.getValue ("crossover", "hz")), 100);

    clearLogs();
    // Lets the reset get as far as the crossover and fail there, so the last frame shows where the
    // sequence stops.
    device.failRequests ("setCrossover", sim::RequestFault::notAcknowledged);
    EXPECT_FALSE (model.factoryReset());
    EXPECT_EQ (received().back(), crossoverFrame (1)) << "the stored crossover follows only an acknowledged full band";
}

TEST_F (TwowayGen1Test, PreparingAMeasurementLeavesTheDeviceInTheMeasurementState)
{
    // Learns the rates first, so that the flat run further down sends no extra reads for them.
    model.sendAllSettings();
    model.setCrossover (90, false);
    clearLogs();

    EXPECT_TRUE (model.prepareForMeasurement (-20.0f, 0, false, true));

    const Bytes noInputMute = signalFrame (false, true, false, false, false, true, true, true);
    const Bytes allMuted = signalFrame (false, false, false, false, true, true, true, true);
    const Bytes muteAll = signalFrame (false, false, false, false, true, false, false, false);
    // The master level goes down to -130 dB before the signal states and the input change, and is
    // raised to the requested -20 dB only after both no-input sequences. Each of these is the same
    // four frames that selecting mask 0 sends.
    const std::vector<Bytes> expected{{addr, 0x3D, 0x00, 0x01},
                                      latencyRead,
                                      {addr, 0x2B, 0x0C},
                                      masterLevelFrame (-130.0f),
                                      noInputMute,
                                      {addr, 0x0D, 0x01, 0x00},
                                      allMuted,
                                      muteAll,
                                      noInputMute,
                                      {addr, 0x0D, 0x01, 0x00},
                                      allMuted,
                                      muteAll,
                                      masterLevelFrame (-20.0f),
                                      signalFrame (false, false, false, true, false, false, false, false)};
    EXPECT_EQ (received(), expected);
    // One 60 for each of the two no-input sequences, then a longer one of 200.
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{60, 60, 200}));
    EXPECT_EQ (device.getSignalMode(), 5);
    EXPECT_FLOAT_EQ (engine.getMasterLevel(), -20.0f);
    EXPECT_EQ (model.getInputSelect(), 4) << "the input is not stored";
    EXPECT_FALSE (model.isFlat());

    clearLogs();
    // The third argument asks for flat and the fourth for the bass management bypass. Turning the
    // bypass off leaves the request out altogether, it does not send a request to disable it.
    EXPECT_TRUE (model.prepareForMeasurement (-20.0f, 0, true, false));
    EXPECT_TRUE (model.isFlat());
    EXPECT_EQ (received()[0], delayFrame (0.0f)) << "flat first";
    EXPECT_EQ (device.countRequests ("setBassManagementBypass"), 0);
}

TEST_F (TwowayGen1Test, TheSetupSectionListsItsKeysInOrder)
{
    setEveryValue (model);
    model.setSerialNumber (1193046);
    const auto text = writtenSection (model);

    const auto lines = ModelTesting::sectionLines (text);
    // The 52 lines are 14 up to the crossover, 4 * 4 for the shelves, 5 * 4 for the notches, then
    // Data_End and a line holding a single space.
    ASSERT_EQ (lines.size(), 53) << "52 lines and the nothing after the last CR LF";
    EXPECT_EQ (lines.joinIntoString ("|").upToFirstOccurrenceOf ("|LP_Shelve", false, false),
               "Class:TwowayGen1|----------------------------------------------|Serial:1193046|Group_ON:0|"
               "Level_Sensitivity:-4.5|Calibration_Level:-1.25|Time-of-flight_Compensation:12.5|Video_Delay:10|"
               "Group_Sensitivity:-3|CalibrationGroupID:2|CalibrationStatusFlag:3|Input:1|"
               "Input1_AES_EBUChannel:2|CrossoverFrequency(Hz):100");
    // SR shows which rates were learnt. The two shelves and the four notches that setEveryValue
    // sent have 48000; low shelf 2 and high shelf 1 were never sent, so their rates are written as
    // 0.
    EXPECT_EQ (lines.joinIntoString ("|").fromFirstOccurrenceOf ("CrossoverFrequency(Hz):100|", false, false),
               "LP_Shelve:1|Frequency:80|Gain:-2|SR:48000|LP_Shelve:2|Frequency:100|Gain:0|SR:0|"
               "HP_Shelve:1|Frequency:6000|Gain:0|SR:0|HP_Shelve:2|Frequency:7000|Gain:-1.5|SR:48000|"
               "Notch:1|Frequency:100|Gain:-1|Q_Value:0.5|SR:48000|Notch:2|Frequency:150|Gain:-2|Q_Value:0.75|SR:48000|"
               "Notch:3|Frequency:200|Gain:-3|Q_Value:1|SR:48000|Notch:4|Frequency:250|Gain:-4|Q_Value:1.25|SR:48000|"
               "Data_End:| |");
    for (const auto* absent : {"Optional_Gain", "SubwooferGroupID", "GroupDelayCompensation"})
        EXPECT_FALSE (juce::String (text).contains (absent)) << absent;
}

TEST_F (TwowayGen1Test, TheSetupSectionReadsBackIntoAFreshModel)
{
    model.setAddress (0); // the rates stay unknown, so every line comes back as it was written
    setEveryValue (model);
    model.setSerialNumber (1193046);
    const auto text = writtenSection (model);

    TwowayGen1 copy;
    EXPECT_TRUE (ModelTesting::readSection (copy, text));
    // Comparing the two texts covers each line of the section at once; the checks after it make
    // sure that the getters agree with the text.
    EXPECT_EQ (writtenSection (copy), text);
    EXPECT_EQ (copy.getSerialNumber(), 1193046);
    EXPECT_FALSE (copy.isGroupOn());
    // Asking for input 2 gives the channel that was set for input 1, the first argument of
    // setAesChannels.
    EXPECT_EQ (copy.getAesChannel (2), 2);
    EXPECT_EQ (copy.getInputSelect(), 1);
    EXPECT_EQ (copy.getVideoDelay(), 10);
    EXPECT_FLOAT_EQ (copy.getGroupSensitivity(), -3.0f);
    float f = 0.0f, g = 0.0f, q = 0.0f;
    copy.getNotch (3, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (250.0f, -4.0f, 1.25f));
}

TEST_F (TwowayGen1Test, ASetupFilesNotchRatesAreLearntFromTheDeviceAgain)
{
    // Number formats differ by key: the level accepts a decimal comma, the group sensitivity stops
    // at it, and the video delay loses its fraction. The blocks numbered 3, 5 and 0 name filters
    // that do not exist; their lines are skipped and reading goes on to Data_End.
    EXPECT_TRUE (ModelTesting::readSection (model,
                                            "Level_Sensitivity:-3,5\r\nGroup_Sensitivity:-1,5\r\nVideo_Delay:12.9\r\n"
                                            "HP_Shelve:2\r\nFrequency:7000\r\nGain:-2\r\nSR:44100\r\n"
                                            "Notch:2\r\nFrequency:900\r\nGain:-4\r\nQ_Value:3\r\nSR:48000\r\n"
                                            "LP_Shelve:3\r\nFrequency:1\r\nGain:-9\r\nSR:1\r\n"
                                            "Notch:5\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\n"
                                            "Notch:0\r\nFrequency:1\r\nGain:-9\r\nQ_Value:1\r\nSR:1\r\nData_End:\r\n"));
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.5);
    EXPECT_FLOAT_EQ (model.getGroupSensitivity(), -1.0f) << "a comma ends the group sensitivity";
    EXPECT_EQ (model.getVideoDelay(), 12);
    EXPECT_TRUE (received().empty()) << "reading sends nothing";

    const auto text = juce::String (writtenSection (model));
    EXPECT_TRUE (text.contains ("Notch:2\r\nFrequency:900\r\nGain:-4\r\nQ_Value:3\r\nSR:48000\r\n"))
        << "the file's rate is written back until the device tells it";
    EXPECT_TRUE (text.contains ("HP_Shelve:2\r\nFrequency:7000\r\nGain:-2\r\nSR:44100\r\n")) << "shelf rates are taken";
    EXPECT_TRUE (text.contains ("LP_Shelve:1\r\nFrequency:100\r\nGain:0\r\nSR:0\r\n"))
        << "numbers out of range store nothing";
    EXPECT_TRUE (text.contains ("Notch:4\r\nFrequency:1000\r\nGain:0\r\nQ_Value:1\r\nSR:0\r\n"));

    float f = 0.0f, g = 0.0f, q = 0.0f;
    // A notch rate from a file is kept for writing but not counted as known, so the first get asks
    // the device. A high shelf takes the file's 44100 as its known rate and asks nothing.
    model.getNotch (1, f, g, q);
    float hf = 0.0f, hg = 0.0f;
    model.getHighShelf (1, hf, hg);
    EXPECT_EQ (received(), (std::vector<Bytes>{notchRead (1)})) << "the notch asks again, the shelf does not";

    EXPECT_FALSE (ModelTesting::readSection (model, "Level_Sensitivity:-2\r\nNotch:1\r\nFrequency:5")) << "no Data_End";
}

TEST_F (TwowayGen1Test, CopiesTakeFiltersAndRatesOnlyWithCalibration)
{
    // Done while connected, so low shelf 1 has learnt its 48000 by the time the copies are made.
    setEveryValue (model);

    for (const bool withCalibration : {true, false})
    {
        TwowayGen1 copy (model, withCalibration);
        EXPECT_EQ (copy.getClassName(), "TwowayGen1");
        // A copy does not take over the address. It starts offline and cannot send to the device
        // that the original controls.
        EXPECT_EQ (copy.getAddress(), 0);
        EXPECT_TRUE (copy.getFilters().empty());
        int hz = 0;
        EXPECT_EQ (copy.getCrossover (hz), 100) << "always copied";
        EXPECT_EQ (copy.getInputSelect(), 1);
        // Level, filters and learnt rates follow the flag and otherwise stay at their defaults;
        // crossover and input selection come along in both cases.
        EXPECT_DOUBLE_EQ (copy.getLevel(), withCalibration ? -4.5 : 0.0);

        float f = 0.0f, g = 0.0f, q = 0.0f;
        copy.getNotch (3, f, g, q);
        EXPECT_FLOAT_EQ (g, withCalibration ? -4.0f : 0.0f);
        const auto sections = copy.getActiveFilters();
        EXPECT_DOUBLE_EQ (sections[0].sampleRate, withCalibration ? 48000.0 : 0.0) << "the learnt rate comes along";
        EXPECT_DOUBLE_EQ (sections[0].frequency, withCalibration ? 80.0 : 100.0);
    }
}

TEST_F (TwowayGen1Test, RestoreBringsBackTheBackupAndNothingBeforeOne)
{
    model.setLevel (-1.0, false);
    // Without a backup the call leaves everything alone; it does not fall back to defaults.
    model.restoreSettings();
    EXPECT_DOUBLE_EQ (model.getLevel(), -1.0);

    setEveryValue (model);
    model.backupSettings();
    model.setLevel (-20.0, false);
    model.setDelay (60.0, false);
    model.setCrossover (1, false);
    float f = 50.0f, g = -20.0f, q = 9.0f;
    model.setNotch (0, f, g, q, false);
    // The setters above did send, so their frames must be gone before the check that restoring
    // sends nothing.
    clearLogs();

    model.restoreSettings();
    // The device therefore still runs with the values set after the backup. A caller who wants it
    // to follow has to send the settings afterwards.
    EXPECT_TRUE (received().empty()) << "nothing is sent";
    EXPECT_DOUBLE_EQ (model.getLevel(), -4.5);
    EXPECT_DOUBLE_EQ (model.getDelay(), 12.5);
    int hz = 0;
    EXPECT_EQ (model.getCrossover (hz), 100);
    model.getNotch (0, f, g, q);
    EXPECT_EQ (std::make_tuple (f, g, q), std::make_tuple (100.0f, -1.0f, 0.5f));
}

// NaN becomes 0 and an infinite level becomes the largest float, so neither requests nor setup
// files ever have to carry something that is not a number.
TEST_F (TwowayGen1Test, ValuesThatAreNotFiniteAreStoredAsDefinedValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    model.setLevel (inf, false);
    model.setStartupLevel (nan);
    model.setCalibrationLevel (nan);
    float f = static_cast<float> (nan), g = static_cast<float> (-inf), q = static_cast<float> (nan);
    model.setNotch (0, f, g, q, false);
    float sf = static_cast<float> (inf), sg = static_cast<float> (nan);
    model.setLowShelf (1, sf, sg, false);

    EXPECT_DOUBLE_EQ (model.getLevel(), FLT_MAX);
    EXPECT_DOUBLE_EQ (model.getCalibrationLevel(), 0.0) << "none";
    EXPECT_FLOAT_EQ (sg, 0.0f);
    EXPECT_EQ (logs.count ("unknown"), 0) << "every request the device got was well formed";

    // Words such as nan or inf in the file could not be read back as the numbers the keys stand
    // for, so the text is searched for them whatever their case.
    const auto text = juce::String (writtenSection (model));
    EXPECT_FALSE (text.containsIgnoreCase ("nan"));
    EXPECT_FALSE (text.containsIgnoreCase ("inf"));
}

TEST_F (TwowayGen1Test, TheOptimiserTextIsStoredAsGivenAndLimitedWhenSent)
{
    // Covers the odd cases of the format in one text: a decimal comma, a key given twice, gains
    // and Q beyond the limits, filters named by only one of their values, and numbers that have no
    // filter.
    auto stream = TestStreams::streamOf ("[Model] Q302A\n[Time_of_Flight_s] 0,0042\n[Level_dB] -2.5\n"
                                         "[Notch_1_Frequency_Hz] 250\n[Notch_1_Gain_dB] 3\n[Notch_1_Q] 45\n"
                                         "[Notch_5_Frequency_Hz] 99\n[Notch_5_Gain_dB] -9\n"
                                         "[Shelf_1_Frequency_Hz] 5000\n[Shelf_1_Gain_dB] 5\n[Shelf_2_Gain_dB] -1\n"
                                         "[Shelf_3_Gain_dB] -4\n[Shelf_4_Frequency_Hz] 120\n"
                                         "[Level_dB] -3\n[Shelf_Offset_dB] 6\n");
    EXPECT_TRUE (model.importCalibrationText (stream));
    EXPECT_TRUE (received().empty()) << "an import sends nothing";

    // The text gives seconds and the model holds milliseconds: 0,0042 s becomes 4.2 ms.
    EXPECT_NEAR (model.getDelay(), 4.2, 1.0e-5);
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.0) << "the last line wins; the shelf offset is not used";
    EXPECT_EQ (model.getCalibrationStatusFlag(), 1);

    const auto sections = model.getActiveFilters();
    EXPECT_DOUBLE_EQ (sections[4].frequency, 250.0);
    EXPECT_DOUBLE_EQ (sections[4].gain, 3.0) << "stored as given";
    EXPECT_DOUBLE_EQ (sections[4].q, 45.0);
    EXPECT_DOUBLE_EQ (sections[2].gain, 5.0) << "shelf 1 is high shelf 1";
    EXPECT_DOUBLE_EQ (sections[2].frequency, 5000.0);
    // Shelves 1 and 2 of the text go to the high shelves and 3 and 4 to the low ones, the reverse
    // of the order in the section list.
    EXPECT_DOUBLE_EQ (sections[3].gain, -1.0);
    EXPECT_DOUBLE_EQ (sections[0].gain, -4.0) << "shelf 3 is low shelf 1";
    EXPECT_DOUBLE_EQ (sections[1].frequency, 120.0);
    for (size_t i = 5; i < 8; ++i)
        EXPECT_DOUBLE_EQ (sections[i].frequency, 1000.0) << "notch 5 has no place here";

    model.sendAllSettings();
    const auto requests = received();
    // The imported 3 dB and Q 45 go out as 0 dB and Q 30. Sending goes through the same limits as
    // the setters, so the stored values change too, which the next check confirms.
    EXPECT_NE (std::find (requests.begin(), requests.end(), notchFrame (0, 250.0f, 0.0f, 30.0f)), requests.end())
        << "limited when sent";
    float f = 0.0f, g = 1.0f, q = 0.0f;
    model.getNotch (0, f, g, q);
    EXPECT_EQ (std::make_pair (g, q), std::make_pair (0.0f, 30.0f)) << "and stored limited";
}

TEST_F (TwowayGen1Test, TheRoomFitResultPlacesNotches2413AndTheSecondShelves)
{
    const auto object = juce::JSON::parse (R"({"delayrel": 0.003, "levelcorrdb": 3, "filter": {"sos": [
        {"type": "NOTCH", "fc": 100, "g": -3, "q": 2},
        {"type": "HPS", "fc": 7000, "g": -2},
        {"type": "NOTCH", "fc": 200, "g": -4, "q": 3},
        {"type": "LPS", "fc": 90, "g": -1},
        {"type": "HPS", "fc": 8000, "g": -5},
        {"type": "PEAK", "fc": 1, "g": 1},
        {"type": "NOTCH", "fc": 300, "g": -5, "q": 4},
        {"type": "NOTCH", "fc": "400", "g": "-6", "q": "5"},
        {"type": "NOTCH", "fc": 500, "g": -7, "q": 6}]}})");
    // Gives high shelf 1 a gain and a frequency of its own, to show below that the import clears
    // the gain and keeps the frequency.
    float f = 80.0f, g = -3.0f;
    model.setHighShelf (0, f, g, false);
    clearLogs();

    // NOTCH entries fill notches 2, 4, 1 and 3 in the order they appear: 100 Hz goes to notch 2,
    // 200 to notch 4, 300 to notch 1 and 400 to notch 3. The fifth finds no place and is logged.
    // HPS and LPS entries go to the second shelf of their kind, where the first entry wins, and
    // PEAK is passed over. Numbers given as text are read as numbers.
    EXPECT_TRUE (model.importRoomFitResult (object));
    EXPECT_TRUE (received().empty());
    EXPECT_NEAR (model.getDelay(), 3.0, 1.0e-5);
    // The result states a correction, so its sign is turned: levelcorrdb 3 becomes a level of -3
    // dB.
    EXPECT_DOUBLE_EQ (model.getLevel(), -3.0);
    EXPECT_EQ (model.getCalibrationStatusFlag(), 3);

    const auto s = model.getActiveFilters();
    EXPECT_EQ (std::make_pair (s[0].frequency, s[0].gain), std::make_pair (100.0, 0.0)) << "low shelf 1 off";
    EXPECT_EQ (std::make_pair (s[1].frequency, s[1].gain), std::make_pair (90.0, -1.0));
    EXPECT_EQ (std::make_pair (s[2].frequency, s[2].gain), std::make_pair (80.0, 0.0)) << "frequency kept";
    EXPECT_EQ (std::make_pair (s[3].frequency, s[3].gain), std::make_pair (7000.0, -2.0)) << "the first HPS";
    EXPECT_EQ (std::make_tuple (s[4].frequency, s[4].gain, s[4].q), std::make_tuple (300.0, -5.0, 4.0));
    EXPECT_EQ (std::make_tuple (s[5].frequency, s[5].gain, s[5].q), std::make_tuple (100.0, -3.0, 2.0));
    EXPECT_EQ (std::make_tuple (s[6].frequency, s[6].gain, s[6].q), std::make_tuple (400.0, -6.0, 5.0));
    EXPECT_EQ (std::make_tuple (s[7].frequency, s[7].gain, s[7].q), std::make_tuple (200.0, -4.0, 3.0));
    EXPECT_EQ (logs.count ("calibration notch 5 has no place"), 1);

    // With just two entries only notches 2 and 4 are filled; the other two are not reset, unlike
    // the first shelf of each kind.
    TwowayGen1 two;
    EXPECT_TRUE (two.importRoomFitResult (juce::JSON::parse (
        R"({"filter": {"sos": [{"type": "NOTCH", "fc": 100, "g": -3, "q": 2}, {"type": "NOTCH", "fc": 200, "g": -4, "q": 3}]}})")));
    const auto t = two.getActiveFilters();
    EXPECT_EQ (std::make_pair (t[5].frequency, t[7].frequency), std::make_pair (100.0, 200.0));
    EXPECT_EQ (std::make_pair (t[4].frequency, t[6].frequency), std::make_pair (1000.0, 1000.0)) << "1 and 3 kept";
}

TEST_F (TwowayGen1Test, ResultsThatCannotBeReadLeaveTheModelAsItWas)
{
    setEveryValue (model);
    const auto before = writtenSection (model);

    // None of these is a JSON object, and that alone makes the import return false before it
    // touches the model.
    for (const auto& value : {juce::var(), juce::var ("text"), juce::JSON::parse ("[1, 2]"), juce::var (3.5)})
        EXPECT_FALSE (model.importRoomFitResult (value)) << juce::JSON::toString (value);

    // The text holds a complete level line, yet the model stays as it was: a stream that fails
    // must not leave half of its values behind.
    TestStreams::FailingStream failing ("[Level_dB] -20\n", 100);
    EXPECT_FALSE (model.importCalibrationText (failing));
    EXPECT_EQ (writtenSection (model), before);

    // Readable but of the wrong shape: what can be read is taken, the rest reads as nothing.
    for (const auto* json : {R"({"filter": 5, "levelcorrdb": "abc"})", R"({"filter": {"sos": {"type": "NOTCH"}}})",
                             R"({"filter": {"sos": [7, "NOTCH", null, {"type": 5}]}})"})
    {
        TwowayGen1 m;
        setEveryValue (m);
        EXPECT_TRUE (m.importRoomFitResult (juce::JSON::parse (json))) << json;
        const auto s = m.getActiveFilters();
        // A level correction that is absent or cannot be read counts as 0 and replaces the stored
        // -4.5, so a successful import always sets the level, even from a nearly empty object.
        EXPECT_DOUBLE_EQ (m.getLevel(), 0.0) << json;
        EXPECT_DOUBLE_EQ (s[0].gain, 0.0) << json;
        EXPECT_DOUBLE_EQ (s[4].gain, -1.0) << json << ": notches that no entry names keep their values";
    }

    // The explicit length is needed because the second text begins with a zero byte, which would
    // otherwise end it at once. The third lacks its closing bracket, so its level line is not
    // recognised.
    for (const auto& text : {std::string(), std::string ("\x00\xFF\xFE]]\x7F[", 8), std::string ("[Level_dB -3\n")})
    {
        TwowayGen1 m;
        setEveryValue (m);
        auto stream = TestStreams::streamOf (text);
        EXPECT_TRUE (m.importCalibrationText (stream));
        EXPECT_DOUBLE_EQ (m.getLevel(), -4.5);
        // Set although no line was understood, replacing the 3 from setEveryValue. The flag tells
        // that a text was imported, not that it held any values.
        EXPECT_EQ (m.getCalibrationStatusFlag(), 1);
    }
}

TEST_F (TwowayGen1Test, OperationsItDoesNotHaveKeepTheirStubs)
{
    EXPECT_FALSE (model.setPowerSaving (30, 1));
    // Both start at 7 so that an output written by the stub would be noticed.
    int delayMinutes = 7, code = 7;
    EXPECT_FALSE (model.getPowerSaving (delayMinutes, code));
    EXPECT_EQ (std::make_pair (delayMinutes, code), std::make_pair (7, 7));
    EXPECT_FALSE (model.setLedDisabled (true));
    EXPECT_FALSE (model.getLedDisabled());
    EXPECT_FALSE (model.setOptionalGain (6.0f, false));
    float optionalGain = 9.0f;
    EXPECT_FALSE (model.getOptionalGain (optionalGain));
    EXPECT_FLOAT_EQ (optionalGain, 9.0f) << "the output is not written";
    // False does not mean without effect here: the first channel is stored although noStore is
    // set, and it is what the getter returns for input 4 too.
    EXPECT_FALSE (model.setAesChannels (3, 4, 5, 6, true, true));
    EXPECT_EQ (model.getAesChannel (4), 3) << "input 1's channel, whatever noStore says";
    EXPECT_FALSE (model.setAesChannels8 (1, 2, 3, 4, 5, 6, 7, 8, true, false));
    auto empty = TestStreams::streamOf ("");
    EXPECT_FALSE (model.importRoomFit2Result (empty));
    EXPECT_FALSE (model.setPhase (90, false));
    // The model is connected throughout, so the empty list shows that the stubs send nothing, not
    // that sending was impossible.
    EXPECT_TRUE (received().empty());
}
} // namespace
