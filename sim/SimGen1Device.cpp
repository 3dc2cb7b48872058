/*
 * Defines which requests a first-generation monitor takes and which bytes its reads return. The
 * constructor seeds a default for each parameter, under the same keys that the reply builders look
 * up later. accepts() filters by request name, selector range and the revised flag, and
 * answerRead() picks the builder for a read. Filter replies carry fixed-point fields for the rate
 * the device runs at, not the frequencies and gains themselves.
 */
#include "sim/SimGen1Device.h"

#include "network/KNetEncoding.h"

#include <cmath>

namespace sim
{
namespace
{
constexpr int defaultNotches = 4;           // the two-way monitors
constexpr int defaultCrossoverHz = 85;      // the bass-management crossover out of the box
constexpr uint8_t lowShelfSelector = 0x01;  // low shelves 1 and 2
constexpr uint8_t highShelfSelector = 0x81; // high shelves 1 and 2
constexpr uint8_t shelfSub = 0x06;          // echoed first in the shelf read-back
constexpr uint8_t notchSub = 0x07;          // echoed first in the notch read-back
constexpr float defaultLowShelfHz = 100.0f; // the shelves' corners out of the box
constexpr float defaultHighShelfHz = 6000.0f;
constexpr float defaultNotchHz = 1000.0f;
constexpr float defaultNotchQ = 1.0f;
constexpr double maxShelfAngle = 2.03444; // beyond this the corner term is held just above -1
constexpr double minShelfAngle = 0.0001;  // below this it is held just below 1
constexpr double heldCorner = 0.9999999;

// Turns a wire selector into a parameter key: 0x02 gives "lowShelf 2" and 0x81 gives "highShelf
// 1". The result must match the keys seeded in the constructor. No range is checked, so 3 would
// give "lowShelf 3", which has no default.
juce::String shelfKey (int selector)
{
    return selector >= highShelfSelector ? "highShelf " + juce::String (selector - highShelfSelector + 1)
                                         : "lowShelf " + juce::String (selector);
}
} // namespace

SimGen1Device::SimGen1Device (uint32_t nodeId, SimDeviceIdentity identityToUse, int busAddress)
    : SimPersonality (nodeId, std::move (identityToUse), busAddress)
{
    // 0x7FFFFF is full scale in Q23, the gain that belongs to 0 dB; the two fields must agree.
    parameters.setDefault ("level", fields ({{"levelDb", 0.0}, {"gain", 0x7FFFFF}}));
    parameters.setDefault ("startupLevel", fields ({{"levelDb", 0.0}, {"gain", 0x7FFFFF}}));
    parameters.setDefault ("delay", fields ({{"delayMs", 0.0}, {"samples", 0}}));
    parameters.setDefault ("crossover", fields ({{"hz", defaultCrossoverHz}}));
    parameters.setDefault ("inputSelect", fields ({{"x", 0}, {"y", 1}, {"mask", 4}}));

    for (int shelf = 1; shelf <= 2; ++shelf)
    {
        parameters.setDefault ("lowShelf " + juce::String (shelf),
                               fields ({{"frequencyHz", defaultLowShelfHz}, {"gainDb", 0.0}}));
        parameters.setDefault ("highShelf " + juce::String (shelf),
                               fields ({{"frequencyHz", defaultHighShelfHz}, {"gainDb", 0.0}}));
    }

    // The count comes from the identity, which the base class already holds at this point. A
    // four-notch unit gets keys "notch 1" to "notch 4", the same range isNotchIndex() admits.
    for (int notch = 1; notch <= getNotchCount(); ++notch)
        parameters.setDefault ("notch " + juce::String (notch),
                               fields ({{"frequencyHz", defaultNotchHz}, {"gainDb", 0.0}, {"q", defaultNotchQ}}));

    // The same flag gates the matching requests in accepts(), so a unit that lacks these defaults
    // also refuses to set or read them.
    if (getIdentity().revised)
    {
        parameters.setDefault ("powerSavingGen1", fields ({{"code", 0}, {"delay", 0}}));
        parameters.setDefault ("optionalGain", fields ({{"optionalGainDb", 0.0}, {"code", 0}}));
    }
}

int SimGen1Device::getNotchCount() const
{
    // A catalogue entry with a count of zero or less falls back to four notches.
    return getIdentity().notches > 0 ? getIdentity().notches : defaultNotches;
}

bool SimGen1Device::isShelfSelector (int selector) const
{
    // Admits just 0x01, 0x02, 0x81 and 0x82; the gap between the two pairs, such as 0x03 or 0x80,
    // is refused.
    return selector == lowShelfSelector || selector == lowShelfSelector + 1 || selector == highShelfSelector ||
           selector == highShelfSelector + 1;
}

bool SimGen1Device::isNotchIndex (int index) const
{
    return index >= 1 && index <= getNotchCount();
}

// Holds the only range checks for shelf selectors and notch indices: shelfReply() and notchReply()
// use what they are given. A name that matches no branch and is not in the final list is refused.
bool SimGen1Device::accepts (const DecodedRequest& decoded) const
{
    const auto& name = decoded.name;

    // The request name is not enough here, since the decoded layout must also be the
    // first-generation one.
    if (name == "setSignalState")
        return decoded["layout"] == "gen1";

    if (name == "setShelfGen1" || name == "readShelfGen1")
        return isShelfSelector (decoded["selector"]);

    if (name == "setNotchGen1" || name == "readNotchGen1")
        return isNotchIndex (decoded["index"]);

    if (name == "setGain")
        return true; // the corrective requests of listed units: selectors 1 and 2

    if (isOneOf (name, {"setPowerSavingGen1", "readPowerSavingGen1", "setOptionalGainGen1"}))
        return getIdentity().revised;

    return isOneOf (name, {"setInputSelectGen1", "setLevelGain", "setStartupLevel", "setDelaySamples", "initGen1Dsp",
                           "setCrossover", "readLatencyGen1", "requestStatusGen1", "requestInit", "storeSettingsGen1",
                           "setBassManagementBypass", "setBassManagementBypassTk", "setIndication", "requestNameText",
                           "prepareFlashWrite", "eraseFlashSector", "writeFlashBlock", "writeStoredText"});
}

Bytes SimGen1Device::answerRead (const DecodedRequest& decoded)
{
    const auto& name = decoded.name;

    if (name == "requestStatusGen1")
        return firstGenerationStatusReply();

    if (name == "readShelfGen1")
        return shelfReply (decoded["selector"]);

    if (name == "readNotchGen1")
        return notchReply (decoded["index"]);

    if (name == "readPowerSavingGen1")
        return powerSavingReply();

    if (name == "readLatencyGen1")
    {
        Bytes reply;
        putField24 (reply, static_cast<uint32_t> (getLatencyMicroseconds()));
        return reply;
    }

    // Fallback for whatever matched no branch above, meant for requestNameText. A read newly
    // admitted by accepts() needs its own branch, or it is answered with the name text.
    return nameTextReply();
}

// Answers from one of two sources: the raw fields kept by a setter, or, for a shelf still at its
// defaults, fields computed from frequency and gain. Both paths must write the same order: corner
// term, half gain, square-root term.
Bytes SimGen1Device::shelfReply (int selector) const
{
    const auto key = shelfKey (selector);
    Bytes reply{shelfSub, static_cast<uint8_t> (selector), 0x00};
    putSampleRate (reply);

    // The presence of "aField" marks a shelf that was set. Its fields go back as kept, without
    // being recomputed for the present sample rate. The cast from int to uint32_t keeps the bit
    // pattern of a negative value.
    if (const auto* kept = parameters.find (key); kept != nullptr && kept->contains ("aField"))
    {
        putField24 (reply, static_cast<uint32_t> (static_cast<int> ((*kept)["aField"])));
        putField24 (reply, static_cast<uint32_t> (static_cast<int> ((*kept)["halfGainField"])));
        putField24 (reply, static_cast<uint32_t> (static_cast<int> ((*kept)["sField"])));
        return reply;
    }

    // A shelf never set: its corner term at the rate the device runs, as the setters compute it.
    const double frequency = getValue (key, "frequencyHz", defaultLowShelfHz);
    // The corner as an angle per sample. At 48000 Hz a 6000 Hz corner gives w = 0.7854, t = 0.4142
    // and a = -0.5858 / 1.4142 = -0.4142. Without a sample rate w is 0, which avoids a division by
    // zero.
    const double w = getSampleRate() > 0 ? 2.0 * juce::MathConstants<double>::pi / getSampleRate() * frequency : 0.0;
    const double t = std::tan (w / 2.0);
    double a = (t - 1.0) / (t + 1.0);
    a = w > maxShelfAngle ? -heldCorner : (w < minShelfAngle ? heldCorner : a);

    putField24 (reply, KNetEncoding::coefficientQ23 (a));
    putField24 (reply, static_cast<uint32_t> (KNetEncoding::halfGainQ23 (getValue (key, "gainDb", 0.0))));
    // The magnitude of a stays below 1, so the root is real; a = -0.4142 gives 0.9102.
    putField24 (reply, KNetEncoding::coefficientQ23 (std::sqrt (1.0 - a * a)));
    return reply;
}

Bytes SimGen1Device::notchReply (int index) const
{
    Bytes reply{notchSub, static_cast<uint8_t> (index), 0x00};
    putSampleRate (reply);

    // Unlike shelfReply(), no choice between kept and computed fields is made here: notchFields()
    // delivers all three, and the defaults passed in are the ones the constructor seeds.
    const auto notch = notchFields ("notch " + juce::String (index), defaultNotchHz, defaultNotchQ);
    putField24 (reply, notch.c);
    putField24 (reply, notch.halfGain);
    putField24 (reply, notch.r);
    return reply;
}

Bytes SimGen1Device::powerSavingReply() const
{
    const int code = getValue ("powerSavingGen1", "code", 0);
    const int delay = getValue ("powerSavingGen1", "delay", 0);
    // Each value is cut to one byte, so a delay of 300 would read back as 44. The middle byte is
    // fixed at zero.
    return {static_cast<uint8_t> (code), 0x00, static_cast<uint8_t> (delay)};
}
} // namespace sim
