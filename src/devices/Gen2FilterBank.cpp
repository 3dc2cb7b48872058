/*
 * Turns shelf and notch settings into second-order filter sections and sends them to the device. A
 * setter finds the stored filter, limits the caller's values in place, stores them unless told not
 * to, and hands the limited values through send to sendFilter, where computeWireCoefficients
 * chooses the formula and buildFilterRequest writes the five numbers. The setters compute for the
 * layout's rate; the rate kept in a filter is filled in by learnRate while it is 0. Storing comes
 * before the online check, so a setter that returns false offline has still changed the stored
 * filter.
 */
#include "devices/Gen2FilterBank.h"

#include "devices/record/DeviceLink.h"
#include "devices/sections/SetupText.h"
#include "network/KNetEncoding.h"
#include "network/KNetRequests.h"

#include <cmath>

namespace
{
using Kind = FilterKind;

// The devices' designs multiply by 2 pi as written here, then round to single precision.
constexpr double twoPi = 6.2831855;

// The widened slope term is sin w divided by this.
constexpr double widenedSlopeDivisor = 0.6;

// The read request of a filter's sample rate: sub 0x0E with the read flag.
constexpr uint8_t rateQuerySub = KNetRequests::DspSub::readFlag | KNetRequests::DspSub::biquad;

// Reply bytes 5, 6 and 7 carry the rate, high byte first.
constexpr int rateReplyFirstByte = 5;
// The highest reply byte that is read, so a length check against it covers bytes 5 and 6 too.
constexpr int rateReplyLastByte = 7;

constexpr Gen2FilterBank::Coefficients identity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// Here a1 equals b1, so one quotient serves both places. Each quotient divides by the already
// rounded a0, so moving a cast changes the last bits sent. For -6 dB at 1000 Hz, Q 1 and 48000 Hz,
// A is 0.708 and alpha 0.0653, which makes a0 1.092 and b0 1.0462 / 1.092 = 0.958. The q must not
// be 0.
Gen2FilterBank::Coefficients notchCoefficients (double A, double s, double c, float q)
{
    // The devices' own rounding: 2Q, the divisor and every numerator in single precision.
    const double alpha = s / static_cast<double> (2.0f * q);
    const auto a0 = static_cast<float> (1.0 + alpha / A);
    const auto b0 = static_cast<float> (1.0 + alpha * A) / a0;
    const auto b1 = static_cast<float> (-2.0 * c) / a0;
    const auto b2 = static_cast<float> (1.0 - alpha * A) / a0;
    const auto a2 = static_cast<float> (1.0 - alpha / A) / a0;
    return {b0, b1, b2, -b1, -a2}; // a1 equals b1
}

// Rounds once at the end, unlike the notch, and flips the signs of a1 and a2 because the wire
// carries them negated.
Gen2FilterBank::Coefficients toWire (double b0, double b1, double b2, double a1, double a2)
{
    return {static_cast<float> (b0), static_cast<float> (b1), static_cast<float> (b2), static_cast<float> (-a1),
            static_cast<float> (-a2)};
}

// The gain is A squared at 0 Hz and 1 at half the sample rate: for +3 dB, A is 1.189 and the low
// end is raised by 1.413.
Gen2FilterBank::Coefficients lowShelfCoefficients (double A, double s, double c)
{
    const double beta = 2.0 * std::sqrt (A) * s / widenedSlopeDivisor;
    const double a0 = (A + 1.0) + (A - 1.0) * c + beta;
    return toWire (A * ((A + 1.0) - (A - 1.0) * c + beta) / a0, 2.0 * A * ((A - 1.0) - (A + 1.0) * c) / a0,
                   A * ((A + 1.0) - (A - 1.0) * c - beta) / a0, -2.0 * ((A - 1.0) + (A + 1.0) * c) / a0,
                   ((A + 1.0) + (A - 1.0) * c - beta) / a0);
}

Gen2FilterBank::Coefficients highShelfCoefficients (double A, double s, double c, Gen2FilterBank::ShelfSlope slope)
{
    // The divisor stands where the usual shelf formula has 2Q, so plain acts as a Q of 0.5 and
    // widened as 0.3.
    const double divisor = slope == Gen2FilterBank::ShelfSlope::widened ? widenedSlopeDivisor : 1.0;
    const double beta = 2.0 * std::sqrt (A) * s / divisor;
    const double a0 = (A + 1.0) - (A - 1.0) * c + beta;
    return toWire (A * ((A + 1.0) + (A - 1.0) * c + beta) / a0, -2.0 * A * ((A - 1.0) + (A + 1.0) * c) / a0,
                   A * ((A + 1.0) + (A - 1.0) * c - beta) / a0, 2.0 * ((A - 1.0) - (A + 1.0) * c) / a0,
                   ((A + 1.0) - (A - 1.0) * c - beta) / a0);
}

} // namespace

//==============================================================================
Gen2FilterBank::Gen2FilterBank (const Layout& layoutToUse)
    : FilterSet (layoutToUse.numShelves, layoutToUse.numNotches, layoutToUse.notchFrequency), layout (layoutToUse)
{
    // The base class is built before the layout member, which is why it takes its counts from
    // layoutToUse; here the member can be used.
    resetToDefaults (layout.sampleRate);
}

// With the default layout the low shelves are 0 and 1, the high shelves 2 and 3, and notch 0 is 4.
// A first notch number below twice numShelves would make a notch share a high shelf's number.
int Gen2FilterBank::filterNumber (Kind kind, int index) const
{
    switch (kind)
    {
    case Kind::lowShelf:
        return index;
    case Kind::highShelf:
        return layout.numShelves + index;
    case Kind::notch:
        break;
    }

    return layout.firstNotchFilterNumber + index;
}

//==============================================================================
void Gen2FilterBank::learnRate (DeviceLink& link, Kind kind, int index, Filter& filter)
{
    // Every getter checks the online state first: a device that is gone loses its address here.
    if (!link.isOnline() || filter.sampleRate != 0)
        return;

    const int number = filterNumber (kind, index);
    const auto policy = kind == Kind::notch ? layout.notchReadBack : layout.shelfReadBack;

    const auto query = [number] (KNetTransaction& t, int address) { buildRateQuery (t, address, number); };

    // Policies that leave the rate at 0 act again on the next getter; those that assume a rate act
    // once, because the check above then returns early.
    switch (policy)
    {
    case RateReadBack::none:
        break;

    case RateReadBack::assumeOnly:
        filter.sampleRate = layout.sampleRate;
        break;

    case RateReadBack::assumeAndAsk:
        filter.sampleRate = layout.sampleRate;
        link.send (query);
        break;

    case RateReadBack::ask:
        link.send (query);
        break;

    case RateReadBack::askAndRead:
    {
        // A failed exchange or a short reply leaves the rate at 0, so a later getter asks again.
        if (!link.transact (query) || !link.replyHolds (rateReplyLastByte))
            break;

        // Bytes 0x00 0xBB 0x80 give 48000.
        const auto rate =
            KNetEncoding::fromField24 (link.replyByte (rateReplyFirstByte), link.replyByte (rateReplyFirstByte + 1),
                                       link.replyByte (rateReplyFirstByte + 2));

        // Three bytes can hold up to 16777215, so a reply can exceed the limit, and storing 0
        // would only mean "not known".
        if (rate == 0 || rate > maxPlausibleSampleRate)
            juce::Logger::writeToLog ("Filter " + juce::String (number) + ": the device reported a sample rate of " +
                                      juce::String (rate) + " Hz; not taken");
        else
            filter.sampleRate = static_cast<int> (rate);
        break;
    }
    }
}

//==============================================================================
bool Gen2FilterBank::setShelf (DeviceLink& link, Kind kind, int index, float& frequency, float& gain, bool noStore)
{
    auto* filter = findShelf (kind, index);

    if (filter == nullptr)
        return false;

    // Limits through the references first, so that the values sent below are the limited ones: +5
    // dB on shelf 0 becomes +3, and +2 dB on shelf 1 becomes 0, which goes out as the identity.
    limitAndStoreShelf (*filter, kind, frequency, gain, shelfMaxGainDb[index == 0 ? 0 : 1], noStore);
    // Written even with noStore, since the request below is computed for this rate.
    filter->sampleRate = layout.sampleRate;
    return send (link, kind, index, frequency, gain, defaultQ);
}

void Gen2FilterBank::limitNotch (const NotchLimits& limits, float defaultFrequency, float& frequency, float& gain,
                                 float& q, float& usedQ)
{
    frequency = limitFrequency (frequency, defaultFrequency);
    gain = limitGain (gain, limits.maxGainDb);

    // A Q that is not a number is the default; one of 0 or below has no filter and becomes the
    // layout's value.
    usedQ = std::isnan (q) ? defaultQ : (q > 0.0f ? std::min (q, limits.maxQ) : limits.nonPositiveQ);

    // Without this the caller keeps the Q it asked for, and only usedQ shows what is stored and
    // sent.
    if (limits.qWrittenBack)
        q = usedQ;
}

bool Gen2FilterBank::setNotch (DeviceLink& link, int index, float& frequency, float& gain, float& q, bool noStore)
{
    auto* filter = find (Kind::notch, index);

    if (filter == nullptr)
        return false;

    float usedQ = defaultQ;
    limitNotch (layout.notchLimits, layout.notchFrequency, frequency, gain, q, usedQ);

    if (!noStore)
    {
        filter->frequency = frequency;
        filter->gain = gain;
        // Stores usedQ rather than q, which may still hold the unlimited value.
        filter->q = usedQ;
    }

    filter->sampleRate = layout.sampleRate;
    return send (link, Kind::notch, index, frequency, gain, usedQ);
}

bool Gen2FilterBank::send (DeviceLink& link, Kind kind, int index, float frequency, float gain, float q) const
{
    return sendFilter (link, filterNumber (kind, index), kind, frequency, gain, q, layout.sampleRate,
                       layout.highShelfSlope);
}

bool Gen2FilterBank::sendFilter (DeviceLink& link, int number, Kind kind, float frequency, float gain, float q,
                                 int sampleRate, ShelfSlope highShelfSlope)
{
    if (!link.isOnline())
        return false;

    const auto coefficients = computeWireCoefficients (kind, frequency, gain, q, sampleRate, highShelfSlope);
    // The builder captures the coefficients by reference, so it may run only while this call
    // lasts.
    return link.send ([&] (KNetTransaction& t, int address) { buildFilterRequest (t, address, number, coefficients); });
}

//==============================================================================
Gen2FilterBank::Coefficients Gen2FilterBank::computeWireCoefficients (Kind kind, float frequency, float gainDb, float q,
                                                                      int sampleRate, ShelfSlope highShelfSlope)
{
    // The rate check also keeps the division below from dividing by 0.
    if (gainDb == 0.0f || (kind != Kind::notch && frequency <= shelfIdentityMaxHz) || sampleRate <= 0)
        return identity;

    // The product is rounded to single precision before the division, which is single too; 1000 Hz
    // at 48000 Hz gives 6283.19 / 48000 = 0.1309.
    const auto scaled = static_cast<float> (static_cast<double> (frequency) * twoPi);
    const double w = scaled / static_cast<float> (sampleRate);
    // A is the square root of the linear gain, because the formulas apply it twice.
    const double A = std::sqrt (std::pow (10.0, static_cast<double> (gainDb / 20.0f)));
    const double s = std::sin (w);
    const double c = std::cos (w);

    switch (kind)
    {
    case Kind::lowShelf:
        return lowShelfCoefficients (A, s, c);
    case Kind::highShelf:
        return highShelfCoefficients (A, s, c, highShelfSlope);
    case Kind::notch:
        break;
    }

    return notchCoefficients (A, s, c, q);
}

std::optional<Gen2FilterBank::Coefficients> Gen2FilterBank::computeWireCoefficients (const FilterSection& section,
                                                                                     ShelfSlope highShelfSlope)
{
    // A section whose rate truncates to 0 still gets a result, the identity; only an unknown type
    // gives nothing.
    for (auto kind : FilterKinds::all)
        if (section.type == FilterKinds::sectionType (kind))
            return computeWireCoefficients (kind, static_cast<float> (section.frequency),
                                            static_cast<float> (section.gain), static_cast<float> (section.q),
                                            SetupText::truncateToInt (section.sampleRate), highShelfSlope);

    return std::nullopt;
}

void Gen2FilterBank::buildFilterRequest (KNetTransaction& t, int address, int number, const Coefficients& c)
{
    // The filter number travels as one byte, so it must lie within 0 to 255.
    KNetRequests::setBiquadGen2 (t, address, KNetRequests::DspSub::biquad, static_cast<uint8_t> (number), c.data(),
                                 true);
}

void Gen2FilterBank::buildRateQuery (KNetTransaction& t, int address, int number)
{
    t.startRequest (static_cast<uint8_t> (address), KNetRequests::Opcode::dspParameter);
    t.putByte (rateQuerySub);
    t.putByte (static_cast<uint8_t> (number));
    t.finishRequest();
}
