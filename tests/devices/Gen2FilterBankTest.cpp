/*
 * Tests a Gen2FilterBank at three levels. The design tests compare its float coefficients with a
 * double precision design made here and need no device. The online tests connect a DeviceLink to
 * the fixture's scripted device, call the setters and getters, and decode the requests that
 * arrive. The state tests use an unconnected link and look at backup, graph, setup text and
 * import. Two layouts serve the last two groups: four shelves before 16 notches, or 20 notches
 * alone, so the filter numbers run from 0 to 19 in both.
 */
#include "devices/Gen2FilterBank.h"
#include "common/TestStreams.h"
#include "devices/record/DeviceLink.h"
#include "devices/sections/SetupSectionTable.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

namespace
{
using Kind = FilterKind;
using Slope = Gen2FilterBank::ShelfSlope;
using Coefficients = Gen2FilterBank::Coefficients;
using Bytes = std::vector<uint8_t>;

constexpr double pi = 3.14159265358979323846;

/** The cookbook sections in double precision, normalised and in wire order (b0 b1 b2 -a1 -a2),
    with the slope term sin w / (2 S): S = 0.5 for the plain shelf, 0.3 for the widened one. */
std::array<double, 5> referenceDesign (Kind kind, double f, double g, double q, double fs, Slope highSlope)
{
    // A is the square root of the linear gain, because a section reaches A squared at its peak or
    // on its shelf. For g = 6, A is 10^0.15 = 1.41 and A squared is 2.0, which is 6 dB.
    const double A = std::pow (10.0, g / 40.0);
    const double w = 2.0 * pi * f / fs;
    const double c = std::cos (w), s = std::sin (w);
    double b0, b1, b2, a0, a1, a2;

    // At f itself the notch's response comes down to alpha A over alpha / A, that is A squared, so
    // this kind boosts as well as cuts by g. With g = 0, numerator and denominator are equal and
    // the signal passes unchanged.
    if (kind == Kind::notch)
    {
        const double alpha = s / (2.0 * q);
        b0 = 1 + alpha * A, b1 = -2 * c, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a1 = -2 * c, a2 = 1 - alpha / A;
    }
    else if (kind == Kind::lowShelf)
    {
        // The divisor is 2 S = 0.6 whatever highSlope says; that choice reaches the high shelf
        // alone. Neither shelf reads q.
        const double beta = 2.0 * std::sqrt (A) * s / 0.6;
        b0 = A * ((A + 1) - (A - 1) * c + beta), b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - beta), a0 = (A + 1) + (A - 1) * c + beta;
        a1 = -2 * ((A - 1) + (A + 1) * c), a2 = (A + 1) + (A - 1) * c - beta;
    }
    else
    {
        // The divisor is 2 S again: 0.6 for S = 0.3 and 1.0 for S = 0.5, so the widened slope
        // makes beta 1.67 times as large.
        const double beta = 2.0 * std::sqrt (A) * s / (highSlope == Slope::widened ? 0.6 : 1.0);
        b0 = A * ((A + 1) + (A - 1) * c + beta), b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - beta), a0 = (A + 1) - (A - 1) * c + beta;
        a1 = 2 * ((A - 1) - (A + 1) * c), a2 = (A + 1) - (A - 1) * c - beta;
    }

    // Dividing by a0 makes it 1, so five numbers are enough. The feedback terms are negated here,
    // so an evaluation adds them to the output where the textbook form subtracts them.
    return {b0 / a0, b1 / a0, b2 / a0, -a1 / a0, -a2 / a0};
}

/** The magnitude of a wire section at a frequency, in dB. */
double wireMagnitudeDb (const Coefficients& c, double f, double fs)
{
    // z1 is a delay of one sample seen at f, a point on the unit circle: at f = fs / 4 it is -j.
    const auto z1 = std::polar (1.0, -2.0 * pi * f / fs);
    const auto z2 = z1 * z1;
    // The denominator subtracts c[3] and c[4] because they already hold -a1 and -a2; adding them
    // would evaluate a different filter.
    const auto h =
        (double (c[0]) + double (c[1]) * z1 + double (c[2]) * z2) / (1.0 - double (c[3]) * z1 - double (c[4]) * z2);
    return 20.0 * std::log10 (std::abs (h));
}

// One set of inputs for both designs. The reference reads q for notches only and highSlope for
// high shelves only, so other rows carry fillers there.
struct DesignCase
{
    Kind kind;
    float frequency, gain, q;
    int sampleRate;
    Slope highSlope;
};

// The rows spread the rate from 12000 to 96000 Hz and take in boost and cut, a notch as narrow as
// Q 30 and both slopes of the high shelf.
const DesignCase designCases[] = {
    {Kind::notch, 1000.0f, 6.0f, 1.0f, 48000, Slope::plain},
    {Kind::notch, 63.5f, -12.5f, 4.3f, 48000, Slope::plain},
    {Kind::notch, 100.0f, 3.0f, 1.0f, 12000, Slope::plain},
    {Kind::notch, 15000.0f, -30.0f, 30.0f, 96000, Slope::plain},
    {Kind::lowShelf, 100.0f, -6.0f, 1.0f, 48000, Slope::plain},
    {Kind::lowShelf, 250.0f, 3.0f, 1.0f, 96000, Slope::plain},
    {Kind::highShelf, 6000.0f, 2.0f, 1.0f, 48000, Slope::plain},
    {Kind::highShelf, 6000.0f, 2.0f, 1.0f, 96000, Slope::widened},
    {Kind::highShelf, 3000.0f, -9.0f, 1.0f, 48000, Slope::plain},
};

TEST (Gen2FilterBankDesign, WireCoefficientsMatchADoublePrecisionDesign)
{
    for (const auto& d : designCases)
    {
        const auto wire =
            Gen2FilterBank::computeWireCoefficients (d.kind, d.frequency, d.gain, d.q, d.sampleRate, d.highSlope);
        const auto reference = referenceDesign (d.kind, d.frequency, d.gain, d.q, d.sampleRate, d.highSlope);

        // The tolerance is absolute for coefficients up to 1 in size and relative above that: a b1
        // near -2 may be off by 4e-6, a b2 near 0.5 by 2e-6.
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR (wire[i], reference[i], 2e-6 * std::max (1.0, std::abs (reference[i])))
                << static_cast<int> (d.kind) << " " << d.frequency << " Hz, coefficient " << i;
    }
}

// The inputs are equal but for the slope, so a bank that ignored the argument would give two equal
// results and fail here.
TEST (Gen2FilterBankDesign, TheThreeWaySlopeDiffersFromTheTwoWayOne)
{
    const auto plain =
        Gen2FilterBank::computeWireCoefficients (Kind::highShelf, 6000.0f, 2.0f, 1.0f, 96000, Slope::plain);
    const auto widened =
        Gen2FilterBank::computeWireCoefficients (Kind::highShelf, 6000.0f, 2.0f, 1.0f, 96000, Slope::widened);
    EXPECT_NE (plain, widened);
}

TEST (Gen2FilterBankDesign, ZeroGainAndShelvesAtTenHertzOrBelowAreTheIdentity)
{
    // With b0 = 1 and the rest zero, the output is the input.
    const Coefficients identity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

    for (auto kind : FilterKinds::all)
        EXPECT_EQ (Gen2FilterBank::computeWireCoefficients (kind, 1000.0f, 0.0f, 1.0f, 48000, Slope::plain), identity);

    // The shelf rule includes its bound: 10 Hz still gives the identity, although the gain is not
    // zero. The notch at 8 Hz shows that a low frequency alone does not switch a filter off.
    EXPECT_EQ (Gen2FilterBank::computeWireCoefficients (Kind::lowShelf, 8.0f, -6.0f, 1.0f, 48000, Slope::plain),
               identity);
    EXPECT_EQ (Gen2FilterBank::computeWireCoefficients (Kind::highShelf, 10.0f, 3.0f, 1.0f, 48000, Slope::plain),
               identity);
    EXPECT_NE (Gen2FilterBank::computeWireCoefficients (Kind::notch, 8.0f, -6.0f, 1.0f, 48000, Slope::plain), identity)
        << "the rule is the shelves'";
}

TEST (Gen2FilterBankDesign, AGraphSectionGivesTheCoefficientsOfItsKind)
{
    // This overload takes kind, frequency, gain, Q and rate from the section, so its result must
    // equal the direct call bit for bit, with no tolerance.
    const auto section = FilterKinds::makeGraphSection (Kind::notch, 0, 500.0, -4.0, 2.0, 48000.0);
    const auto wire = Gen2FilterBank::computeWireCoefficients (section, Slope::plain);
    ASSERT_TRUE (wire.has_value());
    EXPECT_EQ (*wire, Gen2FilterBank::computeWireCoefficients (Kind::notch, 500.0f, -4.0f, 2.0f, 48000, Slope::plain));

    // A section whose type is none of the bank's kinds yields no coefficients, so callers must
    // test the optional before they use it.
    FilterSection other;
    other.type = "LPS";
    EXPECT_FALSE (Gen2FilterBank::computeWireCoefficients (other, Slope::plain).has_value());
}

//==============================================================================
Gen2FilterBank::Layout twoWayLayout()
{
    // What is not set here keeps the layout's defaults, on which the tests rely: two low shelves,
    // two high shelves, 16 notches from filter number 4, and 48000 Hz. The limits cap the gain at
    // 6 dB and hold Q between 0.1 and 30.
    Gen2FilterBank::Layout layout;
    layout.notchLimits = {6.0f, 30.0f, 0.1f, true};
    return layout;
}

// Without shelves the notches start at filter number 0, so notch 19 is filter 19. Gain is capped
// at 3 dB, Q has no upper limit, and a Q that is corrected for storing is not written back to the
// caller.
Gen2FilterBank::Layout subwooferLayout()
{
    Gen2FilterBank::Layout layout;
    layout.sampleRate = 12000;
    layout.numShelves = 0;
    layout.numNotches = 20;
    layout.firstNotchFilterNumber = 0;
    layout.notchFrequency = 40.0f;
    layout.notchLimits = {3.0f, static_cast<float> (ValueLimits::unlimited), 1.0f, false};
    return layout;
}

// Connects the link before each test body, so a setter's request reaches the device and can be
// read from received().
class Gen2FilterBankOnline : public ModelFixture
{
protected:
    Gen2FilterBankOnline() { connect (link); }

    /** The coefficients of the last filter request the device received. */
    Coefficients lastCoefficients()
    {
        // A filter request has 25 bytes: four of header with the filter number last, five floats
        // of four bytes, and a closing zero. A missing request or one of another length gives all
        // zeros instead of a read past its end, so the caller's comparison fails.
        const auto requests = received();
        Coefficients c{};
        EXPECT_FALSE (requests.empty());

        if (requests.empty() || requests.back().size() != 25)
            return c;

        std::memcpy (c.data(), requests.back().data() + 4, sizeof (c));
        return c;
    }

    DeviceLink link;
};

TEST_F (Gen2FilterBankOnline, WhatTheDeviceReceivesHasTheMagnitudeOfTheGraphSection)
{
    struct Case
    {
        Kind kind;
        int index;
        float frequency, gain, q;
        double graphQ; // the Q with which a FilterSection draws what the device got
    };
    // The graph Q is half the divisor under the sine: the high shelf divides by 1.0, which is Q
    // 0.5. The rows also reach the first and last notch numbers less often used, and both signs of
    // gain.
    const Case cases[] = {{Kind::notch, 3, 1000.0f, -6.0f, 2.5f, 2.5},
                          {Kind::notch, 15, 80.0f, 5.0f, 0.7f, 0.7},
                          {Kind::highShelf, 0, 4000.0f, 2.5f, 1.0f, 0.5},
                          {Kind::lowShelf, 1, 150.0f, -4.0f, 1.0f, 0.3}}; // s / 0.6 is Q 0.3

    Gen2FilterBank bank (twoWayLayout());

    for (const auto& c : cases)
    {
        // The setters take references and may write limited values back, so they get copies and
        // the const case stays intact. All the rows lie within the limits.
        float f = c.frequency, g = c.gain, q = c.q;
        EXPECT_TRUE (c.kind == Kind::notch ? bank.setNotch (link, c.index, f, g, q, false)
                                           : bank.setShelf (link, c.kind, c.index, f, g, false));
        EXPECT_EQ (received().back()[3], bank.filterNumber (c.kind, c.index));
        EXPECT_EQ (received().back()[24], 0x00) << "every request ends in a zero byte";
        const auto wire = lastCoefficients();

        // The section is made with Q 1 and then given the case's Q, so its coefficients must be
        // computed again before its magnitude is read.
        auto section = FilterKinds::makeGraphSection (c.kind, 0, c.frequency, c.gain, 1.0, 48000.0);
        section.q = c.graphQ;
        section.computeCoefficients();

        // The points cover both skirts and the filter's own frequency. For 4000 Hz they are 20,
        // 2000, 4000, 8000 and 15000 Hz, below the 24000 Hz limit of the rate.
        for (const double at : {20.0, 0.5 * c.frequency, double (c.frequency), 2.0 * c.frequency, 15000.0})
            EXPECT_NEAR (wireMagnitudeDb (wire, at, 48000.0), section.getMagnitudeDb (static_cast<float> (at)), 0.01)
                << static_cast<int> (c.kind) << " at " << at << " Hz";
    }
}

// The setters write the limited value back through the reference, store it and send it. A gain of
// 8 returns as 6, and the request holds the coefficients for 6, not for 8.
TEST_F (Gen2FilterBankOnline, LimitsApplyThroughTheCallersValues)
{
    Gen2FilterBank bank (twoWayLayout());

    float f = 1000.0f, g = 8.0f, q = 0.0f;
    bank.setNotch (link, 0, f, g, q, false);
    EXPECT_FLOAT_EQ (g, 6.0f);
    EXPECT_FLOAT_EQ (q, 0.1f);
    EXPECT_EQ (lastCoefficients(),
               Gen2FilterBank::computeWireCoefficients (Kind::notch, 1000.0f, 6.0f, 0.1f, 48000, Slope::plain));

    g = -30.0f, q = 45.0f;
    bank.setNotch (link, 1, f, g, q, false);
    EXPECT_FLOAT_EQ (g, -30.0f) << "no lower limit";
    EXPECT_FLOAT_EQ (q, 30.0f);
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 1)->q, 30.0f);

    // The gain limit of a shelf is apart from that of the notches: 5 returns as 3 for the low
    // shelf. A boost of 2 for the second high shelf returns as 0, while the first one takes 2.5 in
    // the test above.
    float shelfGain = 5.0f;
    bank.setShelf (link, Kind::lowShelf, 0, f, shelfGain, false);
    EXPECT_FLOAT_EQ (shelfGain, 3.0f);
    shelfGain = 2.0f;
    bank.setShelf (link, Kind::highShelf, 1, f, shelfGain, false);
    EXPECT_FLOAT_EQ (shelfGain, 0.0f);
}

TEST_F (Gen2FilterBankOnline, ASubwooferKeepsTheCallersQAndStoresOneForNoQ)
{
    Gen2FilterBank bank (subwooferLayout());

    // A Q of -1 stands for no Q. The bank stores and sends 1 in its place, while the caller goes
    // on seeing -1; the gain is still written back as 3.
    float f = 100.0f, g = 5.0f, q = -1.0f;
    bank.setNotch (link, 19, f, g, q, false);
    EXPECT_FLOAT_EQ (g, 3.0f);
    EXPECT_FLOAT_EQ (q, -1.0f) << "the caller's Q is not clamped";
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 19)->q, 1.0f);
    EXPECT_EQ (received().back()[3], 19) << "notch i is filter i";
    EXPECT_EQ (lastCoefficients(),
               Gen2FilterBank::computeWireCoefficients (Kind::notch, 100.0f, 3.0f, 1.0f, 12000, Slope::plain));

    q = 50.0f;
    bank.setNotch (link, 0, f, g, q, false);
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 0)->q, 50.0f) << "no upper limit";
}

TEST_F (Gen2FilterBankOnline, ValuesThatAreNotFiniteNeverReachTheDevice)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Gen2FilterBank bank (twoWayLayout());

    // NaN compares false with any bound, so a plain clamp need not catch it. Each value falls back
    // to its default instead: 1000 Hz, 0 dB and Q 1.
    float f = nan, g = nan, q = nan;
    bank.setNotch (link, 2, f, g, q, false);
    EXPECT_FLOAT_EQ (f, 1000.0f);
    EXPECT_FLOAT_EQ (g, 0.0f);
    EXPECT_FLOAT_EQ (q, 1.0f) << "a Q that is not a number is the default, not the lowest";

    // Infinity, unlike NaN, has a direction, so it ends at the upper limit of 6 dB and Q 30.
    f = inf, g = inf, q = inf;
    bank.setNotch (link, 2, f, g, q, false);
    EXPECT_FLOAT_EQ (g, 6.0f);
    EXPECT_FLOAT_EQ (q, 30.0f);

    g = -inf;
    bank.setShelf (link, Kind::lowShelf, 1, f, g, false);
    EXPECT_TRUE (std::isfinite (g));
    EXPECT_TRUE (std::isfinite (bank.getFilter (Kind::lowShelf, 1)->frequency));

    // The offsets 4, 8, 12, 16 and 20 are the five coefficients. At 24 fewer than four bytes
    // remain, so the closing zero byte is not taken for part of a float.
    for (const auto& request : received())
        for (size_t i = 4; i + 4 <= request.size(); i += 4)
        {
            float value = 0.0f;
            std::memcpy (&value, request.data() + i, 4);
            EXPECT_TRUE (std::isfinite (value));
        }
}

TEST_F (Gen2FilterBankOnline, AnIndexOutsideTheBankChangesNothing)
{
    // Valid indices are 0 to 15 for notches and 0 to 1 for each kind of shelf, so 16 and 2 are the
    // first ones past the end.
    Gen2FilterBank bank (twoWayLayout());
    float f = 500.0f, g = -3.0f, q = 2.0f;

    EXPECT_FALSE (bank.setNotch (link, 16, f, g, q, false));
    EXPECT_FALSE (bank.setNotch (link, -1, f, g, q, false));
    EXPECT_FALSE (bank.setShelf (link, Kind::highShelf, 2, f, g, false));
    EXPECT_FALSE (bank.setShelf (link, Kind::notch, 0, f, g, false)) << "a notch is no shelf";

    // The getters return nothing to report a bad index. The caller can only tell from its
    // variables, which must keep what they held.
    float outF = 1.0f, outG = 2.0f, outQ = 3.0f;
    bank.getNotch (link, 16, outF, outG, outQ);
    bank.getShelf (link, Kind::lowShelf, 2, outF, outG);
    EXPECT_EQ (std::make_tuple (outF, outG, outQ), std::make_tuple (1.0f, 2.0f, 3.0f));
    EXPECT_TRUE (received().empty());
}

TEST_F (Gen2FilterBankOnline, OfflineTheValueIsStoredAndNothingIsSent)
{
    Gen2FilterBank bank (twoWayLayout());
    // Address 0 takes the link offline. The setter then returns false although it has stored the
    // value, so false means that nothing was sent, not that the value was refused.
    link.setAddress (0);
    float f = 500.0f, g = -3.0f, q = 2.0f;

    EXPECT_FALSE (bank.setNotch (link, 0, f, g, q, false));
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 0)->gain, -3.0f);

    // The last argument set to true keeps the new gain out of the bank: -5 is given and -3 stays.
    g = -5.0f;
    EXPECT_FALSE (bank.setNotch (link, 0, f, g, q, true));
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 0)->gain, -3.0f) << "noStore";
    EXPECT_TRUE (received().empty());
}

TEST_F (Gen2FilterBankOnline, AnUnknownRateIsHandledAsTheLayoutSays)
{
    using Policy = Gen2FilterBank::RateReadBack;
    // The last three bytes are the rate, highest byte first: 0x01 is 65536 and 0x77 is 119 * 256 =
    // 30464, together 96000.
    device->script (0x10, 0x8E, {0x00, 0x00, 0x00, 0x01, 0x77, 0x00}); // bytes 5 to 7: 96000

    struct Case
    {
        Policy policy;
        size_t requests;
        int rateAfter;
    };
    // The reply is the same in each row, so the policy alone decides. With ask the reply is not
    // taken and the rate stays 0; with assumeAndAsk the request goes out but 48000 is kept.
    const Case cases[] = {{Policy::none, 0, 0},
                          {Policy::ask, 1, 0},
                          {Policy::askAndRead, 1, 96000},
                          {Policy::assumeAndAsk, 1, 48000},
                          {Policy::assumeOnly, 0, 48000}};

    for (const auto& c : cases)
    {
        clearLogs();
        auto layout = twoWayLayout();
        layout.shelfReadBack = c.policy;
        layout.notchReadBack = c.policy;
        Gen2FilterBank bank (layout);
        // Rate 0 marks a rate as unknown, and only then do the getters ask or assume one.
        bank.resetToDefaults (0);

        float f = 0.0f, g = 0.0f, q = 0.0f;
        bank.getShelf (link, Kind::highShelf, 1, f, g);
        bank.getNotch (link, 5, f, g, q);

        const auto requests = received();
        // One shelf and one notch are fetched, so each policy's count is doubled. The log was
        // cleared at the head of the loop, which keeps the rows apart.
        ASSERT_EQ (requests.size(), 2 * c.requests) << static_cast<int> (c.policy);

        if (c.requests > 0)
        {
            // The query is four bytes long and ends in the filter number: high shelf 1 is 3, and
            // notch 5 is 4 + 5 = 9.
            EXPECT_EQ (requests[0], (Bytes{deviceAddress, 0x10, 0x8E, 3}));
            EXPECT_EQ (requests[1], (Bytes{deviceAddress, 0x10, 0x8E, 9}));
        }

        EXPECT_EQ (bank.getFilter (Kind::highShelf, 1)->sampleRate, c.rateAfter) << static_cast<int> (c.policy);
        EXPECT_EQ (bank.getFilter (Kind::notch, 5)->sampleRate, c.rateAfter) << static_cast<int> (c.policy);

        // Under ask the rate is still 0 after the first call, so each further call asks again.
        clearLogs();
        bank.getShelf (link, Kind::highShelf, 1, f, g);
        EXPECT_EQ (received().size(), c.rateAfter == 0 ? c.requests : 0u) << "asked again only while unknown";
    }
}

TEST_F (Gen2FilterBankOnline, AnAbsurdOrShortRateReplyIsNotTaken)
{
    // The three bytes 0xFF give 16777215 Hz. The short reply lacks the low byte of its rate. In
    // each case the rate stays 0, which leaves the bank free to ask again.
    const std::vector<Bytes> replies = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // 0 Hz
                                        {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}, // 16.7 MHz
                                        {0x00, 0x00, 0x00, 0x00, 0xBB}};      // cut short
    for (const auto& reply : replies)
    {
        device->script (0x10, 0x8E, reply);
        Gen2FilterBank bank (twoWayLayout());
        bank.resetToDefaults (0);
        float f = 0.0f, g = 0.0f;
        bank.getShelf (link, Kind::lowShelf, 0, f, g);
        EXPECT_EQ (bank.getFilter (Kind::lowShelf, 0)->sampleRate, 0);
    }
}

TEST_F (Gen2FilterBankOnline, NeutralFiltersAreSentWithZeroGainAndNotStored)
{
    Gen2FilterBank bank (twoWayLayout());
    float f = 300.0f, g = -8.0f, q = 3.0f;
    bank.setNotch (link, 7, f, g, q, false);
    // The request of the setter above would otherwise count as one more than the 20 expected.
    clearLogs();

    bank.sendNeutral (link);
    const auto requests = received();
    ASSERT_EQ (requests.size(), 20u);

    // The requests come in order of filter number. Each carries the identity: 00 00 80 3F is 1.0
    // with the lowest byte first, then come 16 zero bytes for the other four coefficients and the
    // closing zero.
    for (size_t i = 0; i < requests.size(); ++i)
    {
        EXPECT_EQ (requests[i][3], i);
        EXPECT_EQ (Bytes (requests[i].begin() + 4, requests[i].end()),
                   (Bytes{0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}));
    }

    EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 7)->gain, -8.0f);
}

//==============================================================================
TEST (Gen2FilterBankState, BackupAndRestoreKeepValuesButNotRates)
{
    Gen2FilterBank bank (twoWayLayout());
    // This link is never connected, so the setters only store.
    DeviceLink offline;

    float f = 200.0f, g = -2.0f, q = 4.0f;
    bank.restore();
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 0)->frequency, 1000.0f) << "nothing to restore before a backup";

    bank.setNotch (offline, 0, f, g, q, false);
    bank.backup();
    // The later values and the reset must both be undone by restore(), except for the rate: the
    // reset made it 0, and 0 it stays, although it was 48000 at the backup.
    f = 900.0f, g = -9.0f, q = 9.0f;
    bank.setNotch (offline, 0, f, g, q, false);
    bank.resetToDefaults (0);
    bank.restore();

    const auto notch = *bank.getFilter (Kind::notch, 0);
    EXPECT_FLOAT_EQ (notch.frequency, 200.0f);
    EXPECT_FLOAT_EQ (notch.gain, -2.0f);
    EXPECT_FLOAT_EQ (notch.q, 4.0f);
    EXPECT_EQ (notch.sampleRate, 0);
}

TEST (Gen2FilterBankState, TheGraphListsShelvesThenNotchesAtTheirStoredRates)
{
    Gen2FilterBank bank (twoWayLayout());
    DeviceLink offline;
    float f = 120.0f, g = -3.0f, q = 5.0f;
    bank.setShelf (offline, Kind::highShelf, 1, f, g, false);
    bank.setNotch (offline, 15, f, g, q, false);

    const auto sections = bank.getActiveFilters();
    // Two low shelves, two high shelves and 16 notches make 20. High shelf 1 is thus entry 3 and
    // notch 15 is entry 19.
    ASSERT_EQ (sections.size(), 20u);

    for (size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ (sections[i].index, static_cast<int> (i));
        EXPECT_EQ (sections[i].type, i < 2 ? "LOWSHELF" : (i < 4 ? "HISHELF" : "NOTCH"));
        EXPECT_DOUBLE_EQ (sections[i].q, i < 4 ? 0.5 : (i == 19 ? 5.0 : 1.0));
        EXPECT_DOUBLE_EQ (sections[i].sampleRate, 48000.0);
    }

    // A shelf shows its full gain only far from its corner, hence 20000 Hz for a corner of 120 Hz.
    // A notch shows it at its own frequency.
    EXPECT_NEAR (sections[3].getMagnitudeDb (20000.0f), -3.0f, 0.01f);
    EXPECT_NEAR (sections[19].getMagnitudeDb (120.0f), -3.0f, 0.01f);
}

TEST (Gen2FilterBankState, TheSetupBlocksCarryEveryFilter)
{
    Gen2FilterBank source (subwooferLayout());
    DeviceLink offline;
    float f = 45.5f, g = -7.25f, q = 6.0f;
    source.setNotch (offline, 19, f, g, q, false);

    // The same registration serves both directions: addSetupBlocks ties a bank to a table, which
    // can then write the bank's values or read them in.
    int64_t serial = 5;
    SetupSectionTable sourceTable ("Probe", serial);
    source.addSetupBlocks (sourceTable, FilterSet::NotchRateLine::read);
    juce::MemoryOutputStream out;
    sourceTable.write (out);
    const auto text = out.toString();
    EXPECT_FALSE (text.contains ("Shelve")) << "a bank without shelves writes no shelf block";
    // The file counts notches from 1, so index 19 is written as Notch:20.
    EXPECT_TRUE (text.contains ("Notch:20\r\nFrequency:45.5\r\nGain:-7.25\r\nQ_Value:6\r\nSR:12000\r\n"));

    Gen2FilterBank copy (subwooferLayout());
    // The copy's rates are cleared first, so the 12000 found at the end can only come from the SR
    // lines of the text.
    copy.resetToDefaults (0);
    SetupSectionTable copyTable ("Probe", serial);
    copy.addSetupBlocks (copyTable, FilterSet::NotchRateLine::read);
    auto in = TestStreams::streamOf (text.toStdString());
    EXPECT_TRUE (copyTable.read (in));
    EXPECT_FLOAT_EQ (copy.getFilter (Kind::notch, 19)->gain, -7.25f);
    EXPECT_EQ (copy.getFilter (Kind::notch, 0)->sampleRate, 12000);
}

TEST (Gen2FilterBankState, ImportedValuesAreStoredAsTheyComeButNeverAsNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Gen2FilterBank bank (twoWayLayout());
    bank.resetToDefaults (0);

    // Import bypasses the limits: the gain of 9 and the Q of -4 would not pass setNotch unchanged.
    // An empty optional leaves the stored value alone, and only a bad index gives false.
    EXPECT_TRUE (bank.storeImported (Kind::notch, 2, 63.5f, 9.0f, -4.0f));
    EXPECT_TRUE (bank.storeImported (Kind::notch, 3, std::nullopt, -3.0f));
    EXPECT_TRUE (bank.storeImported (Kind::highShelf, 1, nan, inf, 7.0f));
    EXPECT_FALSE (bank.storeImported (Kind::notch, 16, 1.0f, 1.0f, 1.0f));
    EXPECT_FALSE (bank.storeImported (Kind::lowShelf, -1, 1.0f, 1.0f));

    const auto notch = *bank.getFilter (Kind::notch, 2);
    EXPECT_EQ (std::make_tuple (notch.frequency, notch.gain, notch.q, notch.sampleRate),
               std::make_tuple (63.5f, 9.0f, -4.0f, 0))
        << "no limits, and the rate stays";
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 3)->frequency, 1000.0f) << "a value not given stays";
    const auto shelf = *bank.getFilter (Kind::highShelf, 1);
    EXPECT_FLOAT_EQ (shelf.frequency, 6000.0f) << "NaN: the default";
    EXPECT_FLOAT_EQ (shelf.gain, FLT_MAX);
    EXPECT_FLOAT_EQ (shelf.q, 1.0f) << "a shelf's Q is not an imported value";

    // Clearing runs from the given index to the end of the kind and touches gains only. A start of
    // 99 clears nothing; a start of -5 counts as the first, so the FLT_MAX of high shelf 1 becomes
    // 0.
    bank.clearGainsFrom (Kind::notch, 3);
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 2)->gain, 9.0f);
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 3)->gain, 0.0f);
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::notch, 3)->frequency, 1000.0f);
    bank.clearGainsFrom (Kind::notch, 99);
    bank.clearGainsFrom (Kind::highShelf, -5);
    EXPECT_FLOAT_EQ (bank.getFilter (Kind::highShelf, 1)->gain, 0.0f);
}
} // namespace
