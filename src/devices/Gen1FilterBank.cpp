/*
 * Gives each shelf and notch of a first-generation device a sample rate reported by that device
 * before its request goes out. A setter finds the filter, runs the getter to learn a missing rate,
 * limits the values through the caller's references, stores them unless told not to, and hands
 * them to one common send step. The rate is kept in the filter itself, where 0 stands for not
 * known, so the learning and sending halves meet only there. Sending comes last because it uses
 * the rate just learnt; without one the values stay stored and nothing goes out.
 */
#include "devices/Gen1FilterBank.h"

#include "devices/record/DeviceLink.h"
#include "network/KNetEncoding.h"
#include "network/KNetRequests.h"

#include <algorithm>
#include <cmath>

namespace
{
using Kind = FilterKind;
namespace Dsp = KNetRequests::DspSub;

constexpr uint8_t shelfSub = 0x06;              // the first-generation shelf request
constexpr int lowShelfFirstSelector = 0x01;     // low shelf i is 1 + i
constexpr int highShelfFirstSelector = 0x81;    // high shelf i is 0x81 + i
constexpr int monitorNotchFirstSelector = 0x01; // notch i is 1 + i
constexpr int tkChannelsPerNotch = 16;          // TK channel byte: 16 x notch number + output index
constexpr int rateReplyFirstByte = 5;           // reply bytes 5 to 7: the rate, high byte first
constexpr int rateReplyLastByte = 7;

// The shelf coefficient's limits, as the devices take them.
constexpr float singlePi = 3.1415927f;
constexpr double maxShelfAngle = 2.03444;
constexpr double minShelfAngle = 0.0001;
constexpr double shelfCoefficientAtMaxAngle = -0.9999999;
constexpr double shelfCoefficientAtMinAngle = 0.9999999;

/** A rate the bank may send: one the device reported (a setup file may hold anything). */
bool isKnown (int rate)
{
    // The upper limit itself passes: 1000000 is known, 1000001 is not. A value that fails here
    // counts as not learnt, so the device is asked again.
    return rate > 0 && static_cast<uint32_t> (rate) <= Gen1FilterBank::maxPlausibleSampleRate;
}

/** A read-back that was refused, or too short to hold the rate: the filter waits for another. */
void logNoRate (int selectorByte)
{
    juce::Logger::writeToLog ("Filter 0x" + juce::String::toHexString (selectorByte) +
                              ": the device did not report its sample rate; the filter is not sent");
}

// The caller has already put the read flag into sub. The request ends right after the selector, as
// a read carries no values.
void putRateQuery (KNetTransaction& t, int address, uint8_t sub, int selectorByte)
{
    t.startRequest (static_cast<uint8_t> (address), KNetRequests::Opcode::dspParameter);
    t.putByte (sub);
    t.putByte (static_cast<uint8_t> (selectorByte));
    t.finishRequest();
}
} // namespace

Gen1FilterBank::Gen1FilterBank (const Layout& layoutToUse)
    : FilterSet (layoutToUse.numShelves, layoutToUse.numNotches, layoutToUse.notchFrequency), layout (layoutToUse)
{
    // 0 fails isKnown, so the first setter or getter call made while online asks for the rate.
    resetToDefaults (0); // every rate is learnt from the device
}

// Shelves are settled by the first switch: high shelf 1 gives 0x82. Notches leave it, because
// their byte depends on the layout's form.
int Gen1FilterBank::selector (Kind kind, int index) const
{
    switch (kind)
    {
    case Kind::lowShelf:
        return lowShelfFirstSelector + index;
    case Kind::highShelf:
        return highShelfFirstSelector + index;
    case Kind::notch:
        break;
    }

    switch (layout.notchForm)
    {
    case NotchForm::subwoofer:
        return index + 1;
    // Output 3 gives channel 18 for notch 0 and 34 for notch 1.
    case NotchForm::tkOutput:
        // Output 0 (not set) gives the channel bytes 15 and 31. An output the subwoofer does not
        // have (a damaged setup file) sends nothing; its bytes are only kept from overflowing.
        return tkChannelsPerNotch * index + juce::jlimit (-1, tkChannelsPerNotch, tkOutput) + (tkChannelsPerNotch - 1);
    case NotchForm::monitor:
        break;
    }

    return monitorNotchFirstSelector + index;
}

//==============================================================================
void Gen1FilterBank::takeRate (Filter& filter, uint32_t rate, int selectorByte) const
{
    // A refused rate leaves the filter's field alone, so a good rate learnt earlier survives a bad
    // reply.
    if (rate == 0 || rate > maxPlausibleSampleRate)
    {
        juce::Logger::writeToLog ("Filter 0x" + juce::String::toHexString (selectorByte) +
                                  ": the device reported a sample rate of " + juce::String (rate) +
                                  " Hz; not taken, the filter is not sent");
        return;
    }

    filter.sampleRate = static_cast<int> (rate);
}

void Gen1FilterBank::askForRate (DeviceLink& link, Kind kind, int index, Filter& filter)
{
    const int sel = selector (kind, index);

    // This form has no separate rate query: the whole notch is read back and its frequency and
    // gain are dropped. The stored values are not touched.
    if (kind == Kind::notch && layout.notchForm == NotchForm::subwoofer)
    {
        if (!link.transact ([sel] (KNetTransaction& t, int a) { KNetRequests::readNotchSubGen1 (t, a, sel); }))
        {
            logNoRate (sel);
            return;
        }

        float frequency = 0.0f, gain = 0.0f;
        int rate = 0;

        // A negative rate becomes 0 here, which takeRate refuses and logs, instead of a huge
        // unsigned number.
        if (KNetRequests::parseNotchReplySubGen1 (link.getTransaction(), frequency, gain, rate))
            takeRate (filter, static_cast<uint32_t> (std::max (rate, 0)), sel);

        return;
    }

    // Low and high shelves share this sub-command; only the selector byte tells them apart.
    uint8_t sub = Dsp::readFlag | shelfSub;

    if (kind == Kind::notch)
        sub = Dsp::readFlag | (layout.notchForm == NotchForm::tkOutput ? Dsp::notchTk : Dsp::notchGen1);

    // The length is checked only after a successful exchange, and it must cover byte 7, since all
    // three rate bytes are read below.
    if (!link.transact ([sub, sel] (KNetTransaction& t, int a) { putRateQuery (t, a, sub, sel); }) ||
        !link.replyHolds (rateReplyLastByte))
    {
        logNoRate (sel);
        return;
    }

    // Reply bytes 0x00 0xBB 0x80 give 48000.
    takeRate (filter,
              KNetEncoding::fromField24 (link.replyByte (rateReplyFirstByte), link.replyByte (rateReplyFirstByte + 1),
                                         link.replyByte (rateReplyFirstByte + 2)),
              sel);
}

void Gen1FilterBank::learnRate (DeviceLink& link, Kind kind, int index, Filter& filter)
{
    const bool readsAlways = kind == Kind::lowShelf && layout.lowShelfReadEveryCall;

    // A rate already known costs no traffic, unless the layout wants low shelves read at every
    // call.
    if ((!isKnown (filter.sampleRate) || readsAlways) && link.isOnline())
        askForRate (link, kind, index, filter);
}

//==============================================================================
bool Gen1FilterBank::setShelf (DeviceLink& link, Kind kind, int index, float& frequency, float& gain, bool noStore)
{
    // This check also protects sendFilter, which uses the filter without testing it for null.
    auto* filter = findShelf (kind, index);

    if (filter == nullptr)
        return false;

    // The getter is called for the rate it learns. Its values land in these throwaway variables,
    // so the caller's request is not overwritten.
    float readFrequency = 0.0f, readGain = 0.0f;

    if (!isKnown (filter->sampleRate))
        getShelf (link, kind, index, readFrequency, readGain);

    if (kind == Kind::lowShelf && layout.lowShelfReadEveryCall)
        getShelf (link, kind, index, readFrequency, readGain);

    // Index 0 takes the first limit and any other index the second: 5 dB asked of high shelf 0
    // becomes 3 dB, of high shelf 1 it becomes 0 dB.
    const auto& maxGains = kind == Kind::lowShelf ? lowShelfMaxGainDb : highShelfMaxGainDb;
    limitAndStoreShelf (*filter, kind, frequency, gain, maxGains[index == 0 ? 0 : 1], noStore);
    // The limited values are passed on directly, so a noStore call still sends them. The Q is a
    // filler, as a shelf request has none.
    return sendFilter (link, kind, index, frequency, gain, defaultQ);
}

bool Gen1FilterBank::setNotch (DeviceLink& link, int index, float& frequency, float& gain, float& q, bool noStore)
{
    auto* filter = find (Kind::notch, index);

    if (filter == nullptr)
        return false;

    if (!isKnown (filter->sampleRate))
    {
        float f = 0.0f, g = 0.0f, readQ = 0.0f;
        getNotch (link, index, f, g, readQ);
    }

    frequency = limitFrequency (frequency, layout.notchFrequency);
    gain = limitGain (gain, layout.notchMaxGainDb);

    // NaN must be tested first, because it fails both comparisons below and would pass unchanged.
    // With limits on, 45 becomes 30 and 0 becomes 0.1, while 0.05 stays as it is.
    if (std::isnan (q))
        q = defaultQ;
    else if (layout.notchQLimited)
        q = q > maxNotchQ ? maxNotchQ : (q <= 0.0f ? minNotchQ : q);

    if (!noStore)
    {
        filter->frequency = frequency;
        filter->gain = gain;
        filter->q = q;
    }

    return sendFilter (link, Kind::notch, index, frequency, gain, q);
}

bool Gen1FilterBank::sendFilter (DeviceLink& link, Kind kind, int index, float frequency, float gain, float q)
{
    const int rate = getFilter (kind, index)->sampleRate;
    const int sel = selector (kind, index);

    // Tested before the rate, so an offline device does not fill the log with messages about
    // unknown rates.
    if (!link.isOnline())
        return false;

    // Without the device's rate the request would carry a wrong one: the filter waits for it.
    if (!isKnown (rate))
    {
        juce::Logger::writeToLog ("Filter 0x" + juce::String::toHexString (sel) +
                                  ": the device's sample rate is not known; stored, not sent");
        return false;
    }

    return link.send (
        [&] (KNetTransaction& t, int address)
        {
            if (kind != Kind::notch)
                buildShelfRequest (t, address, sel, frequency, gain, rate);
            else if (layout.notchForm == NotchForm::subwoofer)
                KNetRequests::setNotchSubGen1 (t, address, sel, frequency, gain, q, rate);
            else if (layout.notchForm == NotchForm::tkOutput)
                KNetRequests::setNotchTk (t, address, sel, frequency, gain, q, rate);
            else
                KNetRequests::setNotchGen1 (t, address, sel, frequency, gain, q, rate);
        });
}

//==============================================================================
void Gen1FilterBank::buildShelfRequest (KNetTransaction& t, int address, int selectorByte, float frequency,
                                        float gainDb, int sampleRate)
{
    using namespace KNetEncoding;

    // A rate of 0 is never sent (the caller waits for the device's rate); 1 keeps the maths finite.
    const float rate = static_cast<float> (std::max (sampleRate, 1));
    // The division by the rate is done in single precision and only then widened; reordering it
    // can change the low bits of the coefficient. For 1000 Hz at 48000 Hz, w is about 0.1309, the
    // tangent 0.0655 and a about -0.877.
    const float step = 2.0f * (singlePi / rate);
    const double w = static_cast<double> (step) * static_cast<double> (frequency);
    const double tangent = std::tan (w / 2.0);
    double a = (tangent - 1.0) / (tangent + 1.0);

    // Replacing a after the division keeps out angles where the tangent nears -1 and the quotient
    // blows up, such as w around 4.71.
    if (w > maxShelfAngle)
        a = shelfCoefficientAtMaxAngle;
    if (w < minShelfAngle)
        a = shelfCoefficientAtMinAngle;

    t.startRequest (static_cast<uint8_t> (address), KNetRequests::Opcode::dspParameter);
    t.putByte (shelfSub);
    t.putByte (static_cast<uint8_t> (selectorByte));
    putField24 (t, coefficientQ23 (a));
    putField24 (t, static_cast<uint32_t> (std::clamp (sampleRate, 0, field24Max)));
    putField24 (t, static_cast<uint32_t> (halfGainQ23 (gainDb)));
    // The floor of 0 keeps rounding from handing the square root a negative number. For a = -0.877
    // the term is about 0.48.
    putField24 (t, coefficientQ23 (std::sqrt (std::max (0.0, 1.0 - a * a))));
    t.finishRequest();
}
