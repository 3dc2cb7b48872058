/*
 * Pins what a first-generation filter bank sends to a device for its shelves and notches, and what
 * it keeps. A set call stores the values, reads the filter back to learn its sample rate, and
 * builds the coefficient request only once that rate is known, because the coefficients depend on
 * it. The online tests script the simulated device's replies and compare the requests it received;
 * the state tests need no device and look at setup text and graph sections. The Layout steers all
 * of this: number of filters, notch form, limits, read-back habits and graph rates.
 */
#include "devices/Gen1FilterBank.h"
#include "common/TestStreams.h"
#include "devices/record/DeviceLink.h"
#include "devices/sections/SetupSectionTable.h"
#include "network/KNetRequests.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

namespace
{
using Kind = FilterKind;
using Form = Gen1FilterBank::NotchForm;
using Bytes = std::vector<uint8_t>;

/** The reply of a rate read: bytes 2 to 4 anything, 5 to 7 the rate. */
Bytes rateReply (uint32_t rate)
{
    // The rate is a 24-bit big-endian number: 48000 is 0x00BB80, sent as 00 BB 80. Bits above the
    // 24th are dropped.
    return {0x00,
            0x00,
            0x00,
            static_cast<uint8_t> (rate >> 16),
            static_cast<uint8_t> (rate >> 8),
            static_cast<uint8_t> (rate)};
}

// With these two settings a low shelf is read back at every set call, and a notch rate found in a
// setup file is not taken over as the filter's rate.
Gen1FilterBank::Layout twoWayLayout()
{
    Gen1FilterBank::Layout layout;
    layout.lowShelfReadEveryCall = true;
    layout.notchRateLine = FilterSet::NotchRateLine::resetOnRead;
    return layout;
}

Gen1FilterBank::Layout notchOnlyLayout (Form form, int notches)
{
    Gen1FilterBank::Layout layout;
    layout.numShelves = 0;
    layout.numNotches = notches;
    layout.notchForm = form;
    layout.notchQLimited = false;
    layout.graphNotchSampleRate = 0;

    // Without this the +3 dB asked for in the notch tests would be cut to 0 dB, as happens with
    // the monitor and subwoofer forms.
    if (form == Form::tkOutput)
        layout.notchMaxGainDb = static_cast<float> (ValueLimits::unlimited);

    return layout;
}

class Gen1FilterBankOnline : public ModelFixture
{
protected:
    // The body runs after the member link has been constructed, so connect() gets a finished
    // object.
    Gen1FilterBankOnline() { connect (link); }

    DeviceLink link;
};

TEST (Gen1FilterBankRequests, TheShelfRequestCarriesTheFirstOrderTerms)
{
    KNetTransaction t;
    Gen1FilterBank::buildShelfRequest (t, 0x07, 0x01, 100.0f, -6.0f, 48000);
    EXPECT_EQ (BuiltRequests::withoutTail (t),
               (Bytes{0x07, 0x10, 0x06, 0x01, 0x81, 0xAA, 0x28, 0x00, 0xBB, 0x80, 0x20, 0x13, 0x73, 0x14, 0x93, 0x7E}));

    Gen1FilterBank::buildShelfRequest (t, 0x07, 0x82, 6000.0f, 0.0f, 48000);
    EXPECT_EQ (t.request.at (3), 0x82);
    // 24-bit full scale is 8388607; halved and cut to an integer it is 4194303, which is 0x3FFFFF.
    EXPECT_EQ ((Bytes{t.request.at (10), t.request.at (11), t.request.at (12)}), (Bytes{0x3F, 0xFF, 0xFF}))
        << "0 dB is the halved full scale";

    // With w = 2π · 30000 / 48000 = 3.93 the limit is exceeded. In 24-bit two's complement
    // -8388606 is 16777216 - 8388606 = 8388610, which is 0x800002.
    Gen1FilterBank::buildShelfRequest (t, 0x07, 0x01, 30000.0f, -6.0f, 48000);
    EXPECT_EQ ((Bytes{t.request.at (4), t.request.at (5), t.request.at (6)}), (Bytes{0x80, 0x00, 0x02}))
        << "above w = 2.03444 the coefficient is -0.9999999 (-8388606)";
}

TEST_F (Gen1FilterBankOnline, NothingIsSentUntilTheDeviceToldItsRate)
{
    Gen1FilterBank bank (twoWayLayout());
    device->setAcknowledgeAll (false); // the device answers no read-back

    float f = 100.0f, g = -6.0f;
    // One read-back is due to lowShelfReadEveryCall, the other to the unknown rate. As neither is
    // answered, no request can be built and the call returns false, yet the new values stay
    // stored.
    EXPECT_FALSE (bank.setShelf (link, Kind::lowShelf, 0, f, g, false));
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::lowShelf, 0)->gain, -6.0f) << "stored all the same";
    EXPECT_EQ (received(), (std::vector<Bytes>{{deviceAddress, 0x10, 0x86, 0x01}, {deviceAddress, 0x10, 0x86, 0x01}}))
        << "two read-backs while the rate is unknown, no shelf request";
    EXPECT_EQ (bank.getActiveFilters()[0].sampleRate, 0.0) << "the graph shows the unknown rate";
}

TEST_F (Gen1FilterBankOnline, AReportedRateIsTakenAndUsed)
{
    device->script (0x10, 0x86, rateReply (48000));
    Gen1FilterBank bank (twoWayLayout());

    float f = 100.0f, g = -6.0f;
    EXPECT_TRUE (bank.setShelf (link, Kind::lowShelf, 0, f, g, false));
    EXPECT_EQ (bank.getFilter (Kind::lowShelf, 0)->sampleRate, 48000);

    const auto requests = received();
    // The two read-backs come first, so the shelf request sits at index 2.
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[2], built ([] (KNetTransaction& t)
                                   { Gen1FilterBank::buildShelfRequest (t, deviceAddress, 1, 100.0f, -6.0f, 48000); }));

    clearLogs();
    bank.setShelf (link, Kind::lowShelf, 0, f, g, false);
    EXPECT_EQ (received().size(), 2u) << "a two-way monitor reads a low shelf back at every call";
    clearLogs();
    // Each filter keeps its own rate: the high shelf has to ask once although the low shelf
    // already knows 48000, and its second call sends the request alone.
    bank.setShelf (link, Kind::highShelf, 0, f, g, false);
    EXPECT_EQ (received().size(), 2u) << "high shelf: one read-back, then the request";
    clearLogs();
    bank.setShelf (link, Kind::highShelf, 0, f, g, false);
    EXPECT_EQ (received().size(), 1u);
}

TEST_F (Gen1FilterBankOnline, AThreeWayReadsALowShelfOnlyWhileItsRateIsUnknown)
{
    device->script (0x10, 0x86, rateReply (44100));
    Gen1FilterBank::Layout layout;
    Gen1FilterBank bank (layout);

    float f = 100.0f, g = -3.0f;
    bank.setShelf (link, Kind::lowShelf, 1, f, g, false);
    EXPECT_EQ (received().size(), 2u);
    clearLogs();
    // Once the rate is known, getShelf() answers from the stored filter, so the single request
    // counted for both calls is the one from setShelf().
    bank.setShelf (link, Kind::lowShelf, 1, f, g, false);
    bank.getShelf (link, Kind::lowShelf, 1, f, g);
    EXPECT_EQ (received().size(), 1u);
    EXPECT_EQ (received()[0][3], 0x02);
}

TEST_F (Gen1FilterBankOnline, AnAbsurdRateIsNotBelieved)
{
    // Zero, one above a million, and the largest value 24 bits can hold. A fresh bank for each
    // keeps an earlier rate from carrying over, and each refusal leaves one log entry.
    for (const uint32_t rate : {0u, 1000001u, 0xFFFFFFu})
    {
        device->script (0x10, 0x87, rateReply (rate));
        Gen1FilterBank bank (twoWayLayout());
        float f = 0.0f, g = 0.0f, q = 0.0f;
        bank.getNotch (link, 2, f, g, q);
        EXPECT_EQ (bank.getFilter (Kind::notch, 2)->sampleRate, 0) << rate;
    }

    EXPECT_EQ (logs.count ("sample rate of"), 3);
}

TEST_F (Gen1FilterBankOnline, LimitsOfTheMonitorsApplyThroughTheCallersValues)
{
    device->script (0x10, 0x87, rateReply (48000));
    device->script (0x10, 0x86, rateReply (48000));
    Gen1FilterBank bank (twoWayLayout());

    // The arguments are passed by reference and the limited values are written back: gain 4
    // becomes 0 and Q 0 becomes 0.1, so the caller sees what was really sent.
    float f = 1000.0f, g = 4.0f, q = 0.0f;
    bank.setNotch (link, 3, f, g, q, false);
    EXPECT_FLOAT_EQ (g, 0.0f);
    EXPECT_FLOAT_EQ (q, 0.1f);
    EXPECT_EQ (received().back(),
               built ([] (KNetTransaction& t)
                      { KNetRequests::setNotchGen1 (t, deviceAddress, 4, 1000.0f, 0.0f, 0.1f, 48000); }));

    g = -15.0f, q = 45.0f;
    bank.setNotch (link, 3, f, g, q, false);
    EXPECT_FLOAT_EQ (g, -15.0f);
    EXPECT_FLOAT_EQ (q, 30.0f);

    struct ShelfCase
    {
        Kind kind;
        int index;
        float gain, expected;
    };
    // Only the first high shelf may boost, up to 3 dB; the other shelves stop at 0 dB. The cut of
    // -20 dB passes unchanged.
    for (const auto& c : {ShelfCase{Kind::lowShelf, 0, 2.0f, 0.0f}, ShelfCase{Kind::lowShelf, 1, 2.0f, 0.0f},
                          ShelfCase{Kind::highShelf, 0, 5.0f, 3.0f}, ShelfCase{Kind::highShelf, 1, 1.0f, 0.0f},
                          ShelfCase{Kind::highShelf, 1, -20.0f, -20.0f}})
    {
        float shelfGain = c.gain;
        bank.setShelf (link, c.kind, c.index, f, shelfGain, false);
        EXPECT_FLOAT_EQ (shelfGain, c.expected);
    }
}

TEST_F (Gen1FilterBankOnline, TheThreeNotchFormsAddressTheirNotchesEachTheirOwnWay)
{
    struct Case
    {
        Form form;
        int tkOutput;
        int index;
        uint8_t readSub;
        int selector;
    };
    // A monitor selector is index + 1. A TK selector is (index + 1) * 16 + output - 1: output 8
    // with index 1 gives 32 + 7 = 0x27, and output 0 with index 1 gives 32 - 1 = 31.
    const Case cases[] = {{Form::monitor, 0, 3, 0x87, 4},     {Form::tkOutput, 3, 0, 0x8D, 0x12},
                          {Form::tkOutput, 3, 1, 0x8D, 0x22}, {Form::tkOutput, 8, 0, 0x8D, 0x17},
                          {Form::tkOutput, 8, 1, 0x8D, 0x27}, {Form::tkOutput, 0, 1, 0x8D, 31}};

    for (const auto& c : cases)
    {
        clearLogs();
        device->script (0x10, c.readSub, rateReply (48000));
        Gen1FilterBank bank (notchOnlyLayout (c.form, 4));
        // The output is part of the selector, so it has to be set before the notch is addressed.
        bank.setTkOutput (c.tkOutput);
        EXPECT_EQ (bank.selector (Kind::notch, c.index), c.selector);

        float f = 250.0f, g = 3.0f, q = 2.0f;
        bank.setNotch (link, c.index, f, g, q, false);
        const auto requests = received();
        ASSERT_EQ (requests.size(), 2u);
        EXPECT_EQ (requests[0], (Bytes{deviceAddress, 0x10, c.readSub, static_cast<uint8_t> (c.selector)}));
        EXPECT_EQ (requests[1],
                   built (
                       [&] (KNetTransaction& t)
                       {
                           if (c.form == Form::monitor)
                               KNetRequests::setNotchGen1 (t, deviceAddress, c.selector, 250.0f, 0.0f, 2.0f, 48000);
                           else
                               KNetRequests::setNotchTk (t, deviceAddress, c.selector, 250.0f, 3.0f, 2.0f, 48000);
                       }));
    }
}

TEST_F (Gen1FilterBankOnline, ASubwooferNotchLearnsItsRateFromTheNotchReply)
{
    // c, rate 48000, half-gain: the reply of a notch read.
    device->script (0x10, 0x85, {0x40, 0x00, 0x00, 0x00, 0xBB, 0x80, 0x3F, 0xFF, 0xFF});
    Gen1FilterBank bank (notchOnlyLayout (Form::subwoofer, 4));

    float f = 40.0f, g = 3.0f, q = -2.0f;
    // The gain of +3 dB is cut to 0 dB, while the negative Q passes because notchOnlyLayout()
    // switches the Q limit off.
    bank.setNotch (link, 1, f, g, q, false);
    EXPECT_EQ (bank.getFilter (Kind::notch, 1)->sampleRate, 48000);
    EXPECT_FLOAT_EQ (q, -2.0f) << "a subwoofer's Q is not limited";

    const auto requests = received();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0], (Bytes{deviceAddress, 0x10, 0x85, 0x02}));
    EXPECT_EQ (requests[1],
               built ([] (KNetTransaction& t)
                      { KNetRequests::setNotchSubGen1 (t, deviceAddress, 2, 40.0f, 0.0f, -2.0f, 48000); }));
}

TEST (Gen1FilterBankState, TheNotchRateLineIsReadOrResetAsTheLayoutSays)
{
    for (const auto line : {FilterSet::NotchRateLine::read, FilterSet::NotchRateLine::resetOnRead})
    {
        auto layout = twoWayLayout();
        layout.notchRateLine = line;
        Gen1FilterBank bank (layout);
        int64_t serial = 0;
        SetupSectionTable table ("Probe", serial);
        bank.addSetupBlocks (table, line);

        // Numbers in the text start at 1: LP_Shelve:1 fills low shelf 0 and Notch:4 fills notch 3.
        // Both carry an SR line, but the layout's choice affects only the notch.
        auto stream = TestStreams::streamOf ("LP_Shelve:1\r\nFrequency:80\r\nGain:-2\r\nSR:48000\r\n"
                                             "Notch:4\r\nFrequency:900\r\nGain:-4\r\nQ_Value:3\r\nSR:48000\r\n"
                                             "Notch:5\r\nFrequency:1\r\nGain:1\r\nQ_Value:1\r\nSR:1\r\n"
                                             "Data_End:\r\n");
        EXPECT_TRUE (table.read (stream));
        EXPECT_EQ (bank.getFilter (Kind::lowShelf, 0)->sampleRate, 48000);
        EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 3)->q, 3.0f);
        // After a reset the rate is 0, which counts as unknown, so the next set call asks the
        // device again.
        EXPECT_EQ (bank.getFilter (Kind::notch, 3)->sampleRate, line == FilterSet::NotchRateLine::read ? 48000 : 0);
    }
}

TEST (Gen1FilterBankState, TheGraphUsesTheLayoutsRates)
{
    auto layout = twoWayLayout();
    Gen1FilterBank monitor (layout);
    auto sections = monitor.getActiveFilters();
    // Two low shelves, two high shelves and four notches, with the shelves first and the notches
    // last; the index checked below counts from 0 across all of them.
    ASSERT_EQ (sections.size(), 8u);
    EXPECT_DOUBLE_EQ (sections[0].sampleRate, 0.0) << "shelves at their own (unknown) rate";
    EXPECT_DOUBLE_EQ (sections[7].sampleRate, 48000.0) << "notches at 48 kHz";

    layout.numNotches = 6;
    layout.graphShelfSampleRate = 48000;
    sections = Gen1FilterBank (layout).getActiveFilters();
    ASSERT_EQ (sections.size(), 10u) << "two and two shelves, six notches";
    EXPECT_DOUBLE_EQ (sections[0].sampleRate, 48000.0);
    EXPECT_EQ (sections[9].index, 9);
}
} // namespace
