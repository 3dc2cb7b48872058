/*
 * Simulates two related subwoofers in one class: the constructor stores the default parameters,
 * accepts() decides which decoded requests are taken, and answerRead() builds the reply data of
 * the reads. The flag tk, set once from the identity's personality, widens what is accepted and
 * selects the status reply. The notch reads look up their entries by the key texts the constructor
 * used, so the two must stay the same.
 */
#include "sim/SimSubwooferGen1Device.h"

namespace sim
{
namespace
{
constexpr int notches = 4;                 // notches 1 to 4 on the wire
constexpr int tkNotches = 2;               // per TK output
constexpr int defaultCrossoverHz = 85;     // the crossover out of the box
constexpr int lfeCrossoverHz = 120;        // the fixed LFE crossover
constexpr float defaultNotchHz = 40.0f;    // the subwoofer's notches out of the box
constexpr float defaultTkNotchHz = 100.0f; // the TK outputs' notches out of the box
constexpr float defaultNotchQ = 1.0f;
constexpr uint8_t tkLevelIndexFullScale = 0xFF; // the TK level table's 0 dB entry
constexpr uint8_t tkNotchSub = 0x0D;            // echoed first in the TK notch read-back

// Used for both storing the default and reading it back: output 3, notch 2 gives "tkNotch 3 2".
juce::String tkNotchKey (int output, int notch)
{
    return "tkNotch " + juce::String (output) + " " + juce::String (notch);
}
} // namespace

// The flag is taken from getIdentity() and not from identityToUse, which has already been moved
// into the base class by then.
SimSubwooferGen1Device::SimSubwooferGen1Device (uint32_t nodeId, SimDeviceIdentity identityToUse, int busAddress)
    : SimPersonality (nodeId, std::move (identityToUse), busAddress), tk (getIdentity().personality == "tkSubwoofer")
{
    // 0x7FFFFF, the largest positive signed 24-bit number, is the gain that goes with 0 dB.
    parameters.setDefault ("level", fields ({{"levelDb", 0.0}, {"gain", 0x7FFFFF}}));
    parameters.setDefault ("startupLevel", fields ({{"levelDb", 0.0}, {"gain", 0x7FFFFF}}));
    parameters.setDefault ("delay", fields ({{"delayMs", 0.0}, {"samples", 0}}));
    parameters.setDefault ("crossover", fields ({{"hz", defaultCrossoverHz}}));
    parameters.setDefault ("lfeCrossover", fields ({{"hz", lfeCrossoverHz}}));
    parameters.setDefault ("lfeChannel", fields ({{"channel", 0}, {"plus10", false}, {"redirect", false}, {"x", 0}}));
    parameters.setDefault ("passThrough", fields ({{"on", true}}));
    parameters.setDefault ("rollOff", fields ({{"attenuation", 0}, {"value", 0}}));

    for (int notch = 1; notch <= notches; ++notch)
        parameters.setDefault ("notch " + juce::String (notch),
                               fields ({{"frequencyHz", defaultNotchHz}, {"gainDb", 0.0}, {"q", defaultNotchQ}}));

    if (!tk)
        return;

    status.setStatusByte (2, tkLevelIndexFullScale);

    for (int output = 1; output <= tkOutputs; ++output)
    {
        parameters.setDefault ("tkLevel " + juce::String (output), fields ({{"output", output}, {"levelDb", 0.0}}));
        parameters.setDefault ("tkDelay " + juce::String (output),
                               fields ({{"output", output}, {"delayMs", 0.0}, {"samples", 0}}));

        for (int notch = 1; notch <= tkNotches; ++notch)
            parameters.setDefault (tkNotchKey (output, notch), fields ({{"output", output},
                                                                        {"notch", notch},
                                                                        {"frequencyHz", defaultTkNotchHz},
                                                                        {"gainDb", 0.0},
                                                                        {"q", defaultNotchQ}}));
    }
}

bool SimSubwooferGen1Device::acceptsTk (const DecodedRequest& decoded) const
{
    // The two output requests are checked by their output number, the notch requests by the low
    // four bits of the channel byte and by the notch. Channel 0x23 with notch 2 has low bits 3 and
    // passes; 0x18 has low bits 8 and is refused, because outputs count from 0 there.
    const int output = decoded["output"];
    const int channel = decoded["channel"];
    const int notch = decoded["notch"];

    if (decoded.name == "setTkLevel" || decoded.name == "setTkDelay")
        return output >= 1 && output <= tkOutputs;

    // Channel bytes 0x10 to 0x17 and 0x20 to 0x27: notch 1 or 2 of outputs 1 to 8.
    return (channel & 0x0F) < tkOutputs && notch >= 1 && notch <= tkNotches;
}

bool SimSubwooferGen1Device::accepts (const DecodedRequest& decoded) const
{
    const auto& name = decoded.name;

    // The layout decides, not the name alone: both kinds take "subGen1", and "tk" is refused
    // without the TK personality.
    if (name == "setSignalState")
        return decoded["layout"] == "subGen1" || (tk && decoded["layout"] == "tk");

    if (name == "setNotchSubGen1" || name == "readNotchSubGen1")
    {
        const int index = decoded["index"];
        return index >= 1 && index <= notches;
    }

    // tk is tested first, so a first-generation subwoofer refuses these whatever their output or
    // notch.
    if (isOneOf (name, {"setTkLevel", "setTkDelay", "setTkNotch", "readTkNotch"}))
        return tk && acceptsTk (decoded);

    if (isOneOf (name, {"setStartupLevel", "setStartupLevelTk", "setTkChannelsOn"}))
        return tk;

    // Taken by both kinds by name alone, with no look at the fields; a name that reaches this list
    // and is not in it is refused.
    return isOneOf (name,
                    {"setBassManagementBypassTk", "setAesChannelPair", "setSubInputMask", "setLevelGain",
                     "setDelaySamples", "setSubCrossoverGen1", "setLfeCrossover120", "setLfeChannel", "setPassThrough",
                     "setRollOffGen1", "requestStatusGen1", "requestInit", "initSubGen1", "setStartupLevelSubGen1",
                     "storeSettingsGen1", "setBassManagementBypass", "setIndication", "requestNameText"});
}

// The last return catches whatever the three tests let through, so a further read request needs
// its own branch here as well as a place in accepts().
Bytes SimSubwooferGen1Device::answerRead (const DecodedRequest& decoded)
{
    if (decoded.name == "requestStatusGen1")
        return statusReply();

    if (decoded.name == "readNotchSubGen1")
        return notchReply (decoded["index"]);

    if (decoded.name == "readTkNotch")
        return tkNotchReply (decoded);

    return nameTextReply();
}

Bytes SimSubwooferGen1Device::statusReply() const
{
    if (!tk)
        return firstGenerationStatusReply();

    const auto bytes = status.getStatusBytes();
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

Bytes SimSubwooferGen1Device::notchReply (int index) const
{
    // The defaults passed here match those of the constructor. The sample rate goes between c and
    // the half-gain, unlike in tkNotchReply(), where it comes before c.
    const auto notch = notchFields ("notch " + juce::String (index), defaultNotchHz, defaultNotchQ);
    Bytes reply;
    putField24 (reply, notch.c);
    putSampleRate (reply);
    putField24 (reply, notch.halfGain);
    putField24 (reply, notch.r);
    return reply;
}

Bytes SimSubwooferGen1Device::tkNotchReply (const DecodedRequest& decoded) const
{
    const int channel = decoded["channel"];
    // These three bytes move the sample rate to data offset 3, which is reply byte 5 once the
    // address and the acknowledge byte are counted.
    Bytes reply{tkNotchSub, static_cast<uint8_t> (channel), 0x00};
    putSampleRate (reply);

    // The entry is found by output and notch; the channel byte is only echoed.
    const auto notch = notchFields (tkNotchKey (decoded["output"], decoded["notch"]), defaultTkNotchHz, defaultNotchQ);
    putField24 (reply, notch.c);
    putField24 (reply, notch.halfGain);
    putField24 (reply, notch.r);
    return reply;
}
} // namespace sim
