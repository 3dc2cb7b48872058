/*
 * Turns a raw request into a named record with a kind, a parameter and a set of fields; nothing is
 * sent and no state is kept between calls. decode() picks a reader by opcode, opcode 0x10 goes
 * through a second switch on its first payload byte, and opcodes without a case of their own end
 * in engineRequest(). A reader checks the length and the fixed bytes it knows before it names the
 * request, and returns an "unknown" record when they do not fit. Gains, delays and filter fields
 * are converted back to dB, ms, Hz and Q, often with the raw field beside them.
 */
#include "sim/RequestDecoder.h"

#include "network/KNetEncoding.h"
#include "network/KNetRequests.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim::RequestDecoder
{
namespace
{
using Kind = DecodedRequest::Kind;
using Field = std::pair<const char*, juce::var>;
namespace Opcode = KNetRequests::Opcode;
namespace DspSub = KNetRequests::DspSub;

constexpr double q23Scale = KNetEncoding::q23FullScale; // 8,388,607: 0 dB, or a coefficient of 1
constexpr double levelFloorDb = -150.0;                 // what a zero gain field reads as
constexpr double samplesPerMs = 48.0;                   // delays count samples at 48 kHz
constexpr float singlePi = 3.14159265358979f;           // pi as the sine-tone field rounds it
// Being a float, this is about 3.1415927 and not the double pi, and sineStep inherits that
// rounding although it is a double itself.
constexpr double sineStep = singlePi / 96000.0;         // the tone generator's phase step per Hz
constexpr double powerOfTwo23 = 8388608.0;              // the 2^23 full scale of the sine field
constexpr size_t biquadBytes = 20;                      // five single-precision coefficients
// 4096 steps of 256 reach about 1,048,576 to either side of the last byte; a value further out is
// not found.
constexpr int powerSavingSearch = 1 << 12;              // 256-value steps searched when reading the odd 32-bit form

// Opcodes that no builder names: the engine's, the indication and the classes' own.
constexpr uint8_t opAssignAddress = Opcode::assignAddress;
constexpr uint8_t opReset = Opcode::reset;
constexpr uint8_t opRefresh = Opcode::refresh;
constexpr uint8_t opPing = Opcode::ping;
constexpr uint8_t opMasterLevel = Opcode::masterLevel;
constexpr uint8_t opNodeInfo = Opcode::nodeInfo;
constexpr uint8_t opStartupLevelTk = Opcode::startupLevelTk;
constexpr uint8_t opIndication = Opcode::indication;
constexpr uint8_t opVersions = Opcode::versions;
constexpr uint8_t opInputRouting = Opcode::inputRouting;
constexpr uint8_t opMultiChannelAes = Opcode::multiChannelAes;
constexpr uint8_t opGroupDelayCompensation = Opcode::groupDelayCompensation;
constexpr uint8_t opStatusGen2 = Opcode::statusGen2;
constexpr uint8_t opDiscoveryQuery = Opcode::discoveryQuery;

// Sub bytes of opcode 0x10 that only the device classes use.
constexpr uint8_t subShelfGen1 = 0x06;
constexpr uint8_t subTkInit = 0x09;
constexpr uint8_t subTkLevel = 0x0A;
constexpr uint8_t subTkDelay = 0x0B;
constexpr uint8_t subTkNotch = 0x0D;
constexpr uint8_t selectorLevel = 0x00;
constexpr uint8_t selectorStartupLevel = 0x05;
constexpr uint8_t selectorOptionalGen2 = 0x09;
constexpr uint8_t selectorOptionalGen1 = 0xFF;
constexpr uint8_t selectorLatency = 0x84;
constexpr uint8_t selectorPowerSaving = 0x85;
constexpr uint8_t selectorInitDsp = 0x81;
constexpr uint8_t selectorLfeCrossover = 0x04;
constexpr uint8_t highShelfSelector = 0x81;

// First payload bytes of opcode 0x15.
constexpr uint8_t flashStoreGen2 = 0x33;
constexpr uint8_t flashFactoryReset = 0x34;
constexpr uint8_t flashStoreGen1 = 0x17;
constexpr uint8_t flashInitSubGen1 = 0x31;
constexpr uint8_t flashStartupLevelSub = 0x23;
constexpr uint8_t flashErase = 0x30;
constexpr uint8_t flashWrite = 0x06;
constexpr uint8_t flashStoredText = 0x19;
constexpr uint8_t adapterPairRouting = 0x05;

// Fixed bytes the devices check.
constexpr uint32_t gen2Trailer = 0x0002DA;  // the closing field of the second-generation signal state
constexpr uint32_t tkToneLevel = 0x0A2ADA;  // 10^-1.1: the TK channels' tone level
constexpr uint8_t monitorLayoutByte = 0x80; // second byte of the first-generation monitor layout
constexpr uint8_t subLayoutByte = 0x40;     // second byte of the subwoofer and TK layouts
constexpr uint8_t lfePlus10Value = 0x0A;    // +10 dB on
constexpr uint8_t subInputMaskSelector = 0x40;

juce::String hex (uint8_t byte)
{
    return "0x" + juce::String::toHexString (byte).paddedLeft ('0', 2);
}

// Builds the record of a recognised request. Settings pass a parameter that names the slot they
// write, with the index in it where there are several ("notch 3"); actions pass an empty one and
// carry any details in the fields.
DecodedRequest make (const char* name, Kind kind, const juce::String& parameter, std::initializer_list<Field> fields)
{
    DecodedRequest decoded;
    decoded.name = name;
    decoded.kind = kind;
    decoded.parameter = parameter;

    for (const auto& field : fields)
        decoded.fields.set (field.first, field.second);

    return decoded;
}

// Sets nothing but the name, so kind, parameter and fields keep the defaults of DecodedRequest.
DecodedRequest unknown (const SimRequest& r)
{
    DecodedRequest decoded;
    decoded.name = "unknown " + hex (r.opcode);
    return decoded;
}

// Like unknown(), with the sub byte added, since opcode 0x10 alone would not tell which parameter
// was meant: sub byte 0x77 gives "unknown 0x10 0x77".
DecodedRequest unknownDsp (const SimRequest& r)
{
    DecodedRequest decoded;
    decoded.name = "unknown " + hex (r.opcode) + " " + hex (r.payloadByte (0));
    return decoded;
}

// True when the payload has exactly this length and starts with the prefix. Bytes after the prefix
// are not compared, so the caller must check them: {0x00} with length 2 takes 00 05 and refuses 00
// 05 00. A prefix longer than the length is refused first, which keeps the loop inside the
// payload.
bool hasPayload (const SimRequest& r, std::initializer_list<uint8_t> prefix, size_t length)
{
    if (r.payload.size() != length || prefix.size() > length)
        return false;

    size_t i = 0;

    for (auto byte : prefix)
        if (r.payload[i++] != byte)
            return false;

    return true;
}

uint32_t field24 (const SimRequest& r, size_t offset)
{
    return KNetEncoding::fromField24 (r.payloadByte (offset), r.payloadByte (offset + 1), r.payloadByte (offset + 2));
}

// Reads a 24-bit field as two's complement by taking 2^24 off when the top bit is set: 0xFFFFFF
// becomes -1, 0x800000 becomes -8388608 and 0x7FFFFF stays 8388607.
int signed24 (uint32_t v)
{
    return (v & 0x800000u) != 0 ? static_cast<int> (v) - 0x1000000 : static_cast<int> (v);
}

bool bit (uint8_t flags, uint8_t mask)
{
    return (flags & mask) != 0;
}

int toInt (uint32_t field24Value)
{
    return static_cast<int> (field24Value & 0xFFFFFFu);
}

/** The frequency of a sine-tone field, rounded to whole Hz as the test controls set it. */
int sineFieldToHz (uint32_t field, double fullScale)
{
    // One hertz is about 274.5 field steps, so a field of 274517 gives 1000. fullScale is a
    // parameter because the first-generation monitor layout counts from 8,388,607 and the
    // subwoofer layout from 2^23.
    return static_cast<int> (std::lround (field / (fullScale * sineStep)));
}

/** The power-saving value behind its odd 32-bit form (divisors 0xFF0000, 0xFF00, 0xFF): the value
    whose form gives the same four bytes, searched near the last byte. -1 when none is found. */
juce::var powerSavingFieldValue (const SimRequest& r, size_t offset)
{
    const KNetEncoding::Field32 sent{r.payloadByte (offset), r.payloadByte (offset + 1), r.payloadByte (offset + 2),
                                     r.payloadByte (offset + 3)};

    // Candidates move outwards from the last byte in steps of 256, which leaves their low byte
    // unchanged: a last byte of 10 tries 10, 266, -246, 522, -502 and so on. The first match is
    // returned, so the candidate nearest the last byte wins.
    for (int step = 0; step <= powerSavingSearch; ++step)
        for (int sign : {1, -1})
        {
            const int32_t candidate = sent[3] + sign * step * 256;

            if (KNetEncoding::powerSavingValue (candidate) == sent)
                return candidate;
        }

    return -1;
}

//==============================================================================
// Signal states (opcode 0x05)

DecodedRequest signalStateGen2 (const SimRequest& r)
{
    // The 13 bytes are mode, flags, a zero, the extra byte, level (4 to 6), frequency (7 to 9) and
    // the trailer (10 to 12). The level is passed on as a signed number, not turned into dB as in
    // the two older layouts.
    const auto mode = r.payloadByte (0);
    const auto flags = r.payloadByte (1);

    if (r.payloadByte (2) != 0 || field24 (r, 10) != gen2Trailer || (mode != 4 && mode != 5 && mode != 8))
        return unknown (r);

    // Mode 4 counts as noise only with flag 0x80 set. The mute bits are independent of it: mode 4
    // with flags 0x9C is noise with woofer, middle and tweeter all muted.
    const bool active = (flags & 0x80) != 0;
    return make ("setSignalState", Kind::transient, "signalState",
                 {{"layout", "gen2"},
                  {"mode", mode},
                  {"flags", flags},
                  {"extra", r.payloadByte (3)},
                  {"level", signed24 (field24 (r, 4))},
                  {"frequencyHz", static_cast<int> (field24 (r, 7))},
                  {"noise", mode == 4 && active},
                  {"sine", mode == 8},
                  {"measurement", mode == KNetRequests::measurementSignalMode},
                  {"muteAll", (flags & 0x1C) == 0x1C},
                  {"muteWoofer", bit (flags, 0x10)},
                  {"muteMiddle", bit (flags, 0x08)},
                  {"muteTweeter", bit (flags, 0x04)}});
}

DecodedRequest signalStateGen1 (const SimRequest& r)
{
    const auto mode = r.payloadByte (0);
    // Length and second byte split this layout into three forms: ten bytes are a tone, four bytes
    // with a zero second byte are the normal state, and the other four-byte requests select a
    // mode.
    const bool tone = r.payload.size() == 10;
    const bool normal = !tone && r.payloadByte (1) == 0;

    // A tone must have mode 0, the normal state must be four zero bytes, and the remaining form
    // must have mode 4, 5 or 6. Anything else is reported as unknown, not as a signal state with
    // odd values.
    if (r.payloadByte (2) != 0 || (tone && mode != 0) || (!tone && !normal && mode != 4 && mode != 5 && mode != 6) ||
        (normal && (mode != 0 || r.payloadByte (3) != 0)))
        return unknown (r);

    auto decoded = make ("setSignalState", Kind::transient, "signalState",
                         {{"layout", "gen1"},
                          {"mode", mode},
                          {"flags", r.payloadByte (3)},
                          {"normal", normal},
                          {"noise", mode == 4},
                          {"sine", tone},
                          {"measurement", mode == KNetRequests::measurementSignalMode}});

    // Level and frequency lie in bytes 4 to 9, which the four-byte forms do not have, so those two
    // fields exist for a tone alone.
    if (tone)
    {
        decoded.fields.set ("levelDb", gainFieldToDb (field24 (r, 4)));
        decoded.fields.set ("frequencyHz", sineFieldToHz (field24 (r, 7), q23Scale));
    }

    return decoded;
}

DecodedRequest signalStateSub (const SimRequest& r)
{
    const auto mode = r.payloadByte (0);
    const auto flags = r.payloadByte (3);
    const bool tone = r.payload.size() == 10;
    const auto level = field24 (r, 4);

    // The tone form has mode 0 and ten bytes; the seven-byte form ends after the level and must
    // have mode 1, 2 or 5.
    if (r.payloadByte (2) != 0 || (tone && mode != 0) || (!tone && mode != 1 && mode != 2 && mode != 5))
        return unknown (r);

    // The TK channels and the subwoofer's own channel share the layout. The channels address one
    // output bit, or play their tone at the TK level; the subwoofer's own flags are 0, 3, 0x83 or 0xFF.
    const bool singleBit = flags != 0 && (flags & (flags - 1)) == 0;
    // flags & (flags - 1) clears the lowest set bit, so zero is left for a single bit: 0x08 gives
    // 0, while 0x83 gives 0x82. A tone whose flags are not a single bit still counts as TK when
    // its level field equals tkToneLevel.
    const bool tk = singleBit || (tone && level == tkToneLevel);

    auto decoded = make ("setSignalState", Kind::transient, "signalState",
                         {{"layout", tk ? "tk" : "subGen1"},
                          {"mode", mode},
                          {"flags", flags},
                          {"levelDb", gainFieldToDb (level)},
                          {"noise", mode == 1 || mode == 2},
                          {"sine", tone},
                          {"measurement", mode == KNetRequests::measurementSignalMode}});

    if (tone)
        decoded.fields.set ("frequencyHz", sineFieldToHz (field24 (r, 7), powerOfTwo23));

    // outputMask is set for the TK layout alone; for the subwoofer's own layout the same byte is
    // found under "flags".
    if (tk)
        decoded.fields.set ("outputMask", flags);

    return decoded;
}

// Tells the layouts apart by length first and by the second byte where lengths overlap: ten bytes
// with 0x80 are the monitor's tone, ten with 0x40 a subwoofer or TK tone. Bytes are read here and
// in other readers before the length is known, so payloadByte() has to accept an offset past the
// end.
DecodedRequest signalState (const SimRequest& r)
{
    const auto size = r.payload.size();
    const auto layoutByte = r.payloadByte (1);

    if (size == 13)
        return signalStateGen2 (r);

    if ((size == 4 || size == 10) && (layoutByte == monitorLayoutByte || (size == 4 && layoutByte == 0)))
        return signalStateGen1 (r);

    if ((size == 7 || size == 10) && layoutByte == subLayoutByte)
        return signalStateSub (r);

    return unknown (r);
}

//==============================================================================
// DSP parameters (opcode 0x10)

DecodedRequest gainRequest (const SimRequest& r)
{
    // Selector and field are taken before the length check, but neither is used until the payload
    // is known to have five bytes: sub byte, selector and a 24-bit field.
    const auto selector = r.payloadByte (1);
    const auto field = field24 (r, 2);

    if (r.payload.size() != 5)
        return unknownDsp (r);

    switch (selector)
    {
    case selectorLevel:
        return make ("setLevelGain", Kind::setting, "level",
                     {{"levelDb", gainFieldToDb (field)}, {"gain", toInt (field)}});

    case selectorStartupLevel:
        return make ("setStartupLevel", Kind::setting, "startupLevel",
                     {{"levelDb", gainFieldToDb (field)}, {"gain", toInt (field)}});

    case selectorOptionalGen2:
        // The field counts tenths of a dB, so 60 is 6.0 dB. A value above 255 does not belong to
        // this request.
        if (field > 255)
            return unknownDsp (r);
        return make ("setOptionalGainGen2", Kind::setting, "optionalGain",
                     {{"optionalGainDb", field / 10.0}, {"tenths", toInt (field)}});

    case selectorOptionalGen1:
        // The code is a number of 6 dB steps: 0 to 3 stand for 0, 6, 12 and 18 dB.
        if (field > 3)
            return unknownDsp (r);
        return make ("setOptionalGainGen1", Kind::setting, "optionalGain",
                     {{"optionalGainDb", 6.0 * field}, {"code", toInt (field)}});

    case 0x01:
    case 0x02:
        // The two further gains that the corrective requests of listed units clear.
        return make ("setGain", Kind::setting, "gain " + juce::String (selector),
                     {{"selector", selector}, {"levelDb", gainFieldToDb (field)}, {"gain", toInt (field)}});

    default:
        return unknownDsp (r);
    }
}

DecodedRequest delayRequest (const SimRequest& r)
{
    const auto selector = r.payloadByte (1);

    if (hasPayload (r, {DspSub::delay, 0x00}, 5))
    {
        // At 48 samples per millisecond, a field of 480 is 10 ms.
        const auto samples = static_cast<int> (field24 (r, 2));
        return make ("setDelaySamples", Kind::setting, "delay",
                     {{"samples", samples}, {"delayMs", samples / samplesPerMs}});
    }

    if (hasPayload (r, {DspSub::delay, selectorInitDsp, 0x00, 0x00, 0x03}, 5))
        return make ("initGen1Dsp", Kind::action, {}, {});

    // The delay sub byte also carries power saving under its own selector. The code is in byte 2
    // and the delay in byte 4; byte 3 between them must be zero, so the two are not read as one
    // 24-bit field.
    if (selector == selectorPowerSaving && hasPayload (r, {DspSub::delay, selectorPowerSaving}, 5) &&
        r.payloadByte (3) == 0)
        return make ("setPowerSavingGen1", Kind::setting, "powerSavingGen1",
                     {{"code", r.payloadByte (2)}, {"delay", r.payloadByte (4)}});

    return unknownDsp (r);
}

DecodedRequest crossoverRequest (const SimRequest& r)
{
    const auto hz = static_cast<int> (field24 (r, 2));

    // This setting has the same parameter, "crossover", as the separate crossover opcode in
    // decode(); the names of the two requests differ. Here the frequency has 24 bits, there a
    // single byte.
    if (hasPayload (r, {DspSub::crossover, 0x00}, 5))
        return make ("setSubCrossoverGen1", Kind::setting, "crossover", {{"hz", hz}});

    if (hasPayload (r, {DspSub::crossover, selectorLfeCrossover}, 5))
        return make ("setLfeCrossover120", Kind::setting, "lfeCrossover", {{"hz", hz}});

    return unknownDsp (r);
}

/** The fields that the first-generation notch requests share: c, rate, half-gain and r, read
    back into frequency, gain and Q the way the device computes its filter from them. */
void putNotchFields (DecodedRequest& decoded, const SimRequest& r, size_t offset)
{
    // The clamp keeps c in the range acos() accepts; a value just outside would make the frequency
    // NaN. The same limits on r below keep the argument of atan() from going negative.
    const auto c = std::clamp (KNetEncoding::decodeQ23Field (field24 (r, offset)), -1.0, 1.0);
    const auto rate = static_cast<int> (field24 (r, offset + 3));
    const auto gainDb = halfGainFieldToDb (field24 (r, offset + 6));
    const auto rr = std::clamp (KNetEncoding::decodeQ23Field (field24 (r, offset + 9)), -1.0, 1.0);

    // This is an integer division, so a rate of 44101 gives 22050, and a rate of 0 or 1 gives 0,
    // which the test for w0 below catches.
    const double halfRate = rate / 2;
    // c is minus the cosine of the notch's angle: -1 is 0 Hz, 0 is a quarter of the sample rate
    // and 1 is half of it. With a rate of 48000 and c = 0, acos gives pi / 2 and the frequency is
    // 24000 * 0.5 = 12000 Hz.
    const double frequency = halfRate * (1.0 - std::acos (c) / juce::MathConstants<double>::pi);
    const double w0 = halfRate > 0 ? frequency * juce::MathConstants<double>::pi / halfRate : 0.0;
    // (1 - r) / (1 + r) is the tangent of w0 / (2 Q), so Q follows from the angle. With c = 0 and
    // r = 0, w0 is pi / 2 and halfAngle pi / 4, which gives Q = 1. At r = 1 the angle is 0, and Q
    // is set to 0 to avoid the division.
    const double halfAngle = std::atan ((1.0 - rr) / (1.0 + rr));
    const double q = halfAngle > 0 ? w0 / (2.0 * halfAngle) : 0.0;

    decoded.fields.set ("frequencyHz", frequency);
    decoded.fields.set ("gainDb", gainDb);
    decoded.fields.set ("q", q);
    decoded.fields.set ("sampleRate", rate);
    decoded.fields.set ("c", c);
    decoded.fields.set ("r", rr);
    // The raw fields go along unclamped, so that a request can be compared bit for bit where the
    // converted values have lost precision.
    decoded.fields.set ("cField", toInt (field24 (r, offset)));
    decoded.fields.set ("halfGainField", toInt (field24 (r, offset + 6)));
    decoded.fields.set ("rField", toInt (field24 (r, offset + 9)));
}

DecodedRequest notchSubGen1 (const SimRequest& r)
{
    // Sub byte, index and the four 24-bit fields that putNotchFields() reads make 14 bytes.
    if (r.payload.size() != 14)
        return unknownDsp (r);

    const auto index = r.payloadByte (1);
    auto decoded = make ("setNotchSubGen1", Kind::setting, "notch " + juce::String (index), {{"index", index}});
    putNotchFields (decoded, r, 2);
    return decoded;
}

DecodedRequest notchGen1 (const SimRequest& r)
{
    // The notch fields fill bytes 2 to 13 as in the subwoofer's request; the six bytes after them
    // count towards the length but are neither read nor checked.
    if (r.payload.size() != 20)
        return unknownDsp (r);

    const auto index = r.payloadByte (1);
    auto decoded = make ("setNotchGen1", Kind::setting, "notch " + juce::String (index), {{"index", index}});
    putNotchFields (decoded, r, 2);
    return decoded;
}

// Gives a shelf the same parameter text whether it is written or read back. Selector 1 is
// "lowShelf 1", 0x82 is "highShelf 2", and a selector outside both pairs keeps its number, as in
// "shelf 0x05".
juce::String shelfParameter (uint8_t selector)
{
    if (selector == 1 || selector == 2)
        return "lowShelf " + juce::String (selector);

    if (selector == highShelfSelector || selector == highShelfSelector + 1)
        return "highShelf " + juce::String (selector - highShelfSelector + 1);

    return "shelf " + hex (selector);
}

DecodedRequest shelfGen1 (const SimRequest& r)
{
    if (r.payload.size() != 14)
        return unknownDsp (r);

    // a = (t - 1) / (t + 1) with t = tan (w / 2): the corner comes back through t = (1 + a) / (1 - a).
    const auto selector = r.payloadByte (1);
    // The limits stay just short of 1 because 1 - a is a divisor two lines down.
    const auto a = std::clamp (KNetEncoding::decodeQ23Field (field24 (r, 2)), -0.9999999, 0.9999999);
    const auto rate = static_cast<int> (field24 (r, 5));
    // For a = 0 the quotient is 1, its arctangent pi / 4 and w = pi / 2, so a rate of 48000 puts
    // the corner at 12000 Hz. As a nears -1 the corner goes towards 0 Hz.
    const double w = 2.0 * std::atan ((1.0 + a) / (1.0 - a));
    const double frequency = w * rate / (2.0 * juce::MathConstants<double>::pi);

    return make ("setShelfGen1", Kind::setting, shelfParameter (selector),
                 {{"selector", selector},
                  {"frequencyHz", frequency},
                  {"gainDb", halfGainFieldToDb (field24 (r, 8))},
                  {"sampleRate", rate},
                  {"a", a},
                  {"aField", toInt (field24 (r, 2))},
                  {"halfGainField", toInt (field24 (r, 8))},
                  {"sField", toInt (field24 (r, 11))}});
}

DecodedRequest rollOff (const SimRequest& r)
{
    if (!hasPayload (r, {DspSub::rollOff, 0x00, 0x00, 0x00}, 5))
        return unknownDsp (r);

    const auto attenuation = r.payloadByte (4);
    // One step of the attenuation byte is -2 in the value: a byte of 3 gives -6.
    return make ("setRollOffGen1", Kind::setting, "rollOff",
                 {{"attenuation", attenuation}, {"value", -2 * attenuation}});
}

/** The output (1 to 8) of a TK channel byte; the notch number sits in the high nibble. */
int tkOutput (uint8_t channel)
{
    return (channel & 0x0F) + 1;
}

DecodedRequest tkRequest (const SimRequest& r)
{
    const auto sub = r.payloadByte (0);
    const auto channel = r.payloadByte (1);

    // The init request is one fixed byte sequence. With any other bytes none of the later tests
    // match either, and the request ends as unknown.
    if (sub == subTkInit && hasPayload (r, {subTkInit, 0x00, 0x00, 0x00, 0xFF}, 5))
        return make ("setTkChannelsOn", Kind::action, {}, {});

    // The output comes from the low nibble; the high nibble, which a notch request uses for its
    // number, is ignored for level and delay.
    if (sub == subTkLevel && r.payload.size() == 5)
        return make ("setTkLevel", Kind::setting, "tkLevel " + juce::String (tkOutput (channel)),
                     {{"output", tkOutput (channel)}, {"levelDb", gainFieldToDb (field24 (r, 2))}});

    if (sub == subTkDelay && r.payload.size() == 5)
    {
        const auto samples = static_cast<int> (field24 (r, 2));
        return make ("setTkDelay", Kind::setting, "tkDelay " + juce::String (tkOutput (channel)),
                     {{"output", tkOutput (channel)}, {"samples", samples}, {"delayMs", samples / samplesPerMs}});
    }

    if (sub == subTkNotch && r.payload.size() == 20)
    {
        // One byte holds both numbers: channel 0x23 is notch 2 of output 4. Both go into the
        // parameter, "tkNotch 4 2", so that each notch of each output has a slot of its own.
        const int notch = channel >> 4;
        auto decoded = make ("setTkNotch", Kind::setting,
                             "tkNotch " + juce::String (tkOutput (channel)) + " " + juce::String (notch),
                             {{"output", tkOutput (channel)}, {"notch", notch}, {"channel", channel}});
        putNotchFields (decoded, r, 2);
        return decoded;
    }

    return unknownDsp (r);
}

DecodedRequest biquad (const SimRequest& r)
{
    const auto sub = r.payloadByte (0);
    const bool main = sub == DspSub::biquad;
    // The main bank ends with one more byte, which must be zero, so its requests have 23 bytes and
    // those of the other two banks 22.
    const size_t expected = 2 + biquadBytes + (main ? 1 : 0);

    // The length is compared first; back() must not be called on an empty payload.
    if (r.payload.size() != expected || (main && r.payload.back() != 0))
        return unknownDsp (r);

    const auto filter = r.payloadByte (1);
    const char* bank = main ? "main" : (sub == DspSub::biquadBankBw ? "bw" : "fw");
    // Main filters are named "filter 3", those of the other banks "bw 3" or "fw 3", so equal
    // filter numbers in different banks do not share a parameter.
    const juce::String parameter = main ? "filter" : bank;

    return make ("setBiquad", Kind::setting, parameter + " " + juce::String (filter),
                 {{"bank", bank},
                  {"filter", filter},
                  {"b0", floatAt (r.payload, 2)},
                  {"b1", floatAt (r.payload, 6)},
                  {"b2", floatAt (r.payload, 10)},
                  {"negA1", floatAt (r.payload, 14)},
                  {"negA2", floatAt (r.payload, 18)}});
}

// A read is the sub byte of the matching setting with readFlag added, then one selector, and
// nothing else. Shelves also get the parameter text of their setting; the other reads leave it
// empty and give their index, channel or filter in the fields, where they have one.
DecodedRequest dspRead (const SimRequest& r)
{
    const auto sub = r.payloadByte (0);
    const auto selector = r.payloadByte (1);

    if (r.payload.size() != 2)
        return unknownDsp (r);

    switch (sub)
    {
    case DspSub::readFlag | DspSub::delay:
        if (selector == selectorLatency)
            return make ("readLatencyGen1", Kind::read, {}, {});
        if (selector == selectorPowerSaving)
            return make ("readPowerSavingGen1", Kind::read, {}, {});
        return unknownDsp (r);

    case DspSub::readFlag | DspSub::notchSubGen1:
        return make ("readNotchSubGen1", Kind::read, {}, {{"index", selector}});

    case DspSub::readFlag | subShelfGen1:
        return make ("readShelfGen1", Kind::read, shelfParameter (selector), {{"selector", selector}});

    case DspSub::readFlag | DspSub::notchGen1:
        return make ("readNotchGen1", Kind::read, {}, {{"index", selector}});

    case DspSub::readFlag | subTkNotch:
        return make ("readTkNotch", Kind::read, {},
                     {{"output", tkOutput (selector)}, {"notch", selector >> 4}, {"channel", selector}});

    case DspSub::readFlag | DspSub::biquad:
        return make ("readFilterGen2", Kind::read, {}, {{"filter", selector}});

    default:
        return unknownDsp (r);
    }
}

// The second switch, on the sub byte of opcode 0x10. The settings are matched by their exact sub
// byte; what is left is tried as a read if it has readFlag set.
DecodedRequest dspParameter (const SimRequest& r)
{
    switch (r.payloadByte (0))
    {
    case DspSub::gain:
        return gainRequest (r);
    case DspSub::delay:
        return delayRequest (r);
    case DspSub::crossover:
        return crossoverRequest (r);
    case DspSub::notchSubGen1:
        return notchSubGen1 (r);
    case subShelfGen1:
        return shelfGen1 (r);
    case DspSub::notchGen1:
        return notchGen1 (r);
    case DspSub::rollOff:
        return rollOff (r);
    case subTkInit:
    case subTkLevel:
    case subTkDelay:
    case subTkNotch:
        return tkRequest (r);
    case DspSub::biquad:
    case DspSub::biquadBankBw:
    case DspSub::biquadBankFw:
        return biquad (r);
    default:
        return (r.payloadByte (0) & DspSub::readFlag) != 0 ? dspRead (r) : unknownDsp (r);
    }
}

//==============================================================================
// Requests outside opcode 0x10

DecodedRequest flash (const SimRequest& r)
{
    const auto size = r.payload.size();

    switch (r.payloadByte (0))
    {
    case flashStoreGen2:
        if (hasPayload (r, {flashStoreGen2, 0x00}, 2))
            return make ("storeSettings", Kind::action, {}, {});
        break;

    case flashFactoryReset:
        if (hasPayload (r, {flashFactoryReset, 0xFF}, 2))
            return make ("factoryReset", Kind::action, {}, {});
        break;

    case flashStoreGen1:
        if (hasPayload (r, {flashStoreGen1, 0x02}, 2))
            return make ("storeSettingsGen1", Kind::action, {}, {});
        break;

    case flashInitSubGen1:
        if (hasPayload (r, {flashInitSubGen1, 0x01}, 2))
            return make ("initSubGen1", Kind::action, {}, {});
        break;

    case flashStartupLevelSub:
        // The level lies in bytes 1 to 3 and a closing 0x01 must follow. The parameter
        // "startupLevel" is shared with the gain selector and with the TK opcode that set the same
        // thing for other classes.
        if (size == 5 && r.payloadByte (4) == 0x01)
            return make ("setStartupLevelSubGen1", Kind::setting, "startupLevel",
                         {{"levelDb", gainFieldToDb (field24 (r, 1))}, {"gain", toInt (field24 (r, 1))}});
        break;

    case flashErase:
        if (size == 4)
            return make ("eraseFlashSector", Kind::action, {},
                         {{"a", r.payloadByte (1)}, {"b", r.payloadByte (2)}, {"c", r.payloadByte (3)}});
        break;

    case flashWrite:
        // The command byte and a, b, c come first, so count is the number of data bytes after
        // them: a payload of 20 bytes gives 16, and one of 4 gives 0. The data itself is not kept
        // in the record.
        if (size >= 4)
            return make ("writeFlashBlock", Kind::action, {},
                         {{"a", r.payloadByte (1)},
                          {"b", r.payloadByte (2)},
                          {"c", r.payloadByte (3)},
                          {"count", static_cast<int> (size - 4)}});
        break;

    case flashStoredText:
        // The text lies between the two leading bytes and a closing zero, hence size - 3 bytes: 19
        // 00 41 42 00 has five bytes and holds "AB". Three bytes are an empty text; with fewer,
        // the closing zero could be one of the leading bytes.
        if (size >= 3 && r.payloadByte (1) == 0 && r.payload.back() == 0)
        {
            const auto* text = reinterpret_cast<const char*> (r.payload.data() + 2);
            return make ("writeStoredText", Kind::setting, "storedText",
                         {{"text", juce::String::fromUTF8 (text, static_cast<int> (size - 3))}});
        }
        break;

    case adapterPairRouting:
        // The contents are not looked at; six bytes or more are taken as the routing request.
        if (size >= 6)
            return make ("pairSignalRouting", Kind::action, {}, {});
        break;

    default:
        break;
    }

    return unknown (r);
}

DecodedRequest aesPairOrInputSelect (const SimRequest& r)
{
    if (r.payload.size() != 2)
        return unknown (r);

    const auto first = r.payloadByte (0);
    const auto second = r.payloadByte (1);

    // The monitors' input select carries 0 or 1 first; the channel pairs carry their base
    // (0x40, 0x30, 0x20, 0x10 for pairs 1 to 4) plus 0 or 1.
    if (first <= 1)
    {
        // With a first byte of 0 the mask is 4 whatever the second byte is; with 1 the second byte
        // is the mask.
        const int mask = first == 0 ? 4 : second;
        return make ("setInputSelectGen1", Kind::setting, "inputSelect", {{"x", first}, {"y", second}, {"mask", mask}});
    }

    const int base = first & 0xF0;
    const int k = first & 0x0F;

    // Refuses first bytes 0x02 to 0x0F, whose base is 0, those from 0x50 up, and any with a low
    // nibble above 1.
    if (base < 0x10 || base > 0x40 || k > 1)
        return unknown (r);

    // The bases run against the pair numbers: 0x40 / 0x10 = 4 gives pair 1, and 0x10 gives pair 4.
    const int pair = 5 - base / 0x10;
    // With k = 1 the second byte is the type itself, 0 to 3; with k = 0 the one valid second byte
    // is 1, and it means type 4. So 31 02 is pair 2 with type 2, and 30 01 is pair 2 with type 4.
    const int type = k == 0 ? (second == 1 ? 4 : -1) : (second <= 3 ? second : -1);

    if (type < 0)
        return unknown (r);

    return make ("setAesChannelPair", Kind::setting, "aesPair " + juce::String (pair),
                 {{"pair", pair}, {"type", type}, {"k", k}, {"c", second}});
}

DecodedRequest powerSaving (const SimRequest& r)
{
    const auto selector = r.payloadByte (0);

    // hasPayload() has checked the first byte and the length; the value still has to be 0 or 1.
    if (hasPayload (r, {0x06}, 2) && r.payloadByte (1) <= 1)
        return make ("setLedDisabled", Kind::setting, "led", {{"disabled", r.payloadByte (1) == 1}});

    // The system power command (sub-command 3): 2 and 0 put the device into standby, 0x7F and 1
    // wake it.
    if (hasPayload (r, {0x03}, 2))
        return make ("setSystemPower", Kind::transient, "systemPower", {{"value", r.payloadByte (1)}});

    if (r.payload.size() == 5 && (selector == 0x01 || selector == 0x02))
    {
        // The four bytes after the selector are not a plain integer, so the value is searched for;
        // the record holds -1 when the search finds none.
        const auto value = powerSavingFieldValue (r, 1);
        return selector == 0x01
                   ? make ("setPowerSavingDelay", Kind::setting, "powerSavingDelay", {{"value", value}})
                   : make ("setPowerSavingThreshold", Kind::setting, "powerSavingThreshold", {{"value", value}});
    }

    return unknown (r);
}

/** addr op 00 v, with v limited to the values given. */
DecodedRequest zeroThenValue (const SimRequest& r, const char* name, const char* parameter, const char* field,
                              std::initializer_list<uint8_t> allowed)
{
    if (!hasPayload (r, {0x00}, 2))
        return unknown (r);

    const auto value = r.payloadByte (1);

    // An empty list would allow every value. std::find compares the byte exactly, so a value that
    // is merely in between, such as 0x13 for {0x00, 0x12, 0x18}, is unknown.
    if (allowed.size() > 0 && std::find (allowed.begin(), allowed.end(), value) == allowed.end())
        return unknown (r);

    return make (name, Kind::setting, parameter, {{field, value}});
}

DecodedRequest inputRouting (const SimRequest& r)
{
    const auto selector = r.payloadByte (0);

    if (r.payload.size() != 4 || selector > 1)
        return unknown (r);

    return make (
        "setInputRouting", Kind::setting, "inputRouting " + juce::String (selector),
        {{"selector", selector}, {"m", r.payloadByte (1)}, {"b", r.payloadByte (2)}, {"c", r.payloadByte (3)}});
}

DecodedRequest aesRouting8 (const SimRequest& r)
{
    const auto selector = r.payloadByte (0);

    // Bytes 2 to 5 must be zero; they stand between the type and the mask.
    if (r.payload.size() != 10 || selector > 1 || field24 (r, 2) != 0 || r.payloadByte (5) != 0)
        return unknown (r);

    // The mask is sent with its highest byte first: 00 00 01 02 is 258. Each byte is widened to
    // unsigned before the shift, as shifting a promoted int by 24 could reach the sign bit. A mask
    // with the top bit set comes out negative.
    const auto mask = static_cast<int32_t> ((static_cast<uint32_t> (r.payloadByte (6)) << 24) |
                                            (static_cast<uint32_t> (r.payloadByte (7)) << 16) |
                                            (static_cast<uint32_t> (r.payloadByte (8)) << 8) | r.payloadByte (9));

    return make ("setAesRouting8", Kind::setting, "aesRouting8 " + juce::String (selector),
                 {{"selector", selector}, {"type", r.payloadByte (1)}, {"mask", mask}});
}

DecodedRequest lfeChannel (const SimRequest& r)
{
    if (r.payload.size() != 2 || r.payloadByte (0) > 2)
        return unknown (r);

    const auto x = r.payloadByte (0);
    // x is one choice of three, so plus10 and redirect cannot both be true; 0 means neither.
    return make ("setLfeChannel", Kind::setting, "lfeChannel",
                 {{"channel", r.payloadByte (1)}, {"plus10", x == 2}, {"redirect", x == 1}, {"x", x}});
}

DecodedRequest subInputMask (const SimRequest& r)
{
    if (!hasPayload (r, {subInputMaskSelector, 0x00}, 3))
        return unknown (r);

    const auto mask = r.payloadByte (2);
    // The mask packs four two-bit values, the lowest in a: 0xE4 is 11 10 01 00 in binary and gives
    // a = 0, b = 1, c = 2, d = 3.
    return make ("setSubInputMask", Kind::setting, "subInputMask",
                 {{"mask", mask}, {"a", mask & 3}, {"b", (mask >> 2) & 3}, {"c", (mask >> 4) & 3}, {"d", mask >> 6}});
}

DecodedRequest control (const SimRequest& r)
{
    if (hasPayload (r, {0x01}, 1))
        return make ("requestInit", Kind::action, {}, {});

    if (hasPayload (r, {0x04}, 1))
        return make ("requestStatusGen1", Kind::read, {}, {});

    return unknown (r);
}

DecodedRequest indication (const SimRequest& r)
{
    if (r.payload.size() != 1 || r.payloadByte (0) > 0x0F)
        return unknown (r);

    const auto flags = r.payloadByte (0);
    // Bit 0 works the other way round from the lights: sound is on while it is clear. Flags 0 are
    // sound without lights, and flags 0x05 are no sound with light2 on.
    return make ("setIndication", Kind::transient, "indication",
                 {{"flags", flags},
                  {"soundOn", bit (flags, 0x01) == 0},
                  {"light1", bit (flags, 0x02)},
                  {"light2", bit (flags, 0x04)},
                  {"light3", bit (flags, 0x08)}});
}

// For requests that consist of the opcode alone: a single extra byte makes them unknown.
DecodedRequest withoutPayload (const SimRequest& r, const char* name, Kind kind)
{
    return r.payload.empty() ? make (name, kind, {}, {}) : unknown (r);
}

// The last stop for opcodes that decode() has no case for, mostly the traffic that keeps the
// network running and not a device's settings.
DecodedRequest engineRequest (const SimRequest& r)
{
    switch (r.opcode)
    {
    case opPing:
        return withoutPayload (r, "ping", Kind::read);
    case opNodeInfo:
        return withoutPayload (r, "node information", Kind::read);
    case opVersions:
        return withoutPayload (r, "versions", Kind::read);
    case opReset:
        return withoutPayload (r, "reset", Kind::action);
    case opRefresh:
        return withoutPayload (r, "refresh", Kind::action);
    case opDiscoveryQuery:
        return withoutPayload (r, "discovery query", Kind::read);
    case opAssignAddress:
        // The new address is the last of the four bytes; the three before it are not reported.
        return r.payload.size() == 4 ? make ("address assignment", Kind::action, {}, {{"address", r.payloadByte (3)}})
                                     : unknown (r);
    case opMasterLevel:
        return r.payload.size() == 3
                   ? make ("master level", Kind::action, {}, {{"levelDb", gainFieldToDb (field24 (r, 0))}})
                   : unknown (r);
    default:
        return unknown (r);
    }
}
} // namespace

double gainFieldToDb (uint32_t field)
{
    // The logarithm of zero is minus infinity, so zero gets the floor. The smallest other field,
    // 1, is about -138.5 dB and stays above it.
    if (field == 0)
        return levelFloorDb;

    return std::max (levelFloorDb, 20.0 * std::log10 (field / q23Scale));
}

double halfGainFieldToDb (uint32_t field)
{
    // The field holds half the gain, so the factor of two is added back as about 6.02 dB: 4194304
    // comes out as 0 dB. A zero field gives about -144 dB and not the -150 dB floor.
    return gainFieldToDb (field) + 20.0 * std::log10 (2.0);
}

float floatAt (const Bytes& payload, size_t offset)
{
    uint32_t bits = 0;

    // Assembles the four bytes lowest first, whatever the host's byte order: 00 00 80 3F becomes
    // 0x3F800000, which is 1.0. Bytes past the end of the payload count as zero, so a short
    // payload is not read out of bounds.
    for (size_t i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t> (offset + i < payload.size() ? payload[offset + i] : 0) << (8 * i);

    float value = 0;
    // Copies the bit pattern; a cast would convert the number, and reading through a float pointer
    // would break the aliasing rules. NaN and infinity pass through unchanged.
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

// The entry point. Short requests are checked and named right here, longer ones by a reader of
// their own. A case that recognises the opcode but not the payload still returns unknown, so a
// caller must be ready for that with every opcode.
DecodedRequest decode (const SimRequest& r)
{
    switch (r.opcode)
    {
    case Opcode::signalState:
        return signalState (r);

    case Opcode::prepareFlashWrite:
        return r.payload.size() == 4 ? make ("prepareFlashWrite", Kind::action, {}, {}) : unknown (r);

    case Opcode::aesChannelPair:
        return aesPairOrInputSelect (r);

    case Opcode::dspParameter:
        return dspParameter (r);

    case Opcode::lfeChannel:
        return lfeChannel (r);

    case Opcode::flash:
        return flash (r);

    case Opcode::passThrough:
        return r.payload.size() == 1 && r.payloadByte (0) <= 1
                   ? make ("setPassThrough", Kind::setting, "passThrough", {{"on", r.payloadByte (0) == 1}})
                   : unknown (r);

    case Opcode::control:
        return control (r);

    case Opcode::subInputMask:
        return subInputMask (r);

    case Opcode::nameText:
        return hasPayload (r, {0x01}, 1) ? make ("requestNameText", Kind::read, {}, {}) : unknown (r);

    case opStartupLevelTk:
        // The whole payload is the 24-bit level; unlike the startup level under opcode 0x10 it has
        // no sub byte or selector.
        return r.payload.size() == 3
                   ? make ("setStartupLevelTk", Kind::setting, "startupLevel",
                           {{"levelDb", gainFieldToDb (field24 (r, 0))}, {"gain", toInt (field24 (r, 0))}})
                   : unknown (r);

    case opIndication:
        return indication (r);

    case Opcode::bassManagementBypassTk:
        return r.payload.size() == 1 && r.payloadByte (0) <= 1
                   ? make ("setBassManagementBypassTk", Kind::setting, "bassManagementBypassTk",
                           {{"on", r.payloadByte (0) == 1}})
                   : unknown (r);

    case Opcode::powerSaving:
        return powerSaving (r);

    case Opcode::crossover:
        // The frequency is the second byte alone, so this form goes no higher than 255 Hz.
        return r.payload.size() == 2 && r.payloadByte (0) == 0
                   ? make ("setCrossover", Kind::setting, "crossover", {{"hz", r.payloadByte (1)}})
                   : unknown (r);

    case Opcode::analogHighPass:
        return zeroThenValue (r, "setAnalogHighPass", "analogHighPass", "on", {0, 1});

    case Opcode::bassManagementBypass:
        return zeroThenValue (r, "setBassManagementBypass", "bassManagementBypass", "on", {0, 1});

    case Opcode::lfePlus10Db:
        // The value is kept as the byte sent, 0 or 0x0A, and not turned into on and off as for the
        // bypass switches.
        return zeroThenValue (r, "setLfePlus10Db", "lfePlus10Db", "value", {0, lfePlus10Value});

    case opInputRouting:
        return inputRouting (r);

    case opMultiChannelAes:
        return zeroThenValue (r, "setMultiChannelAes", "multiChannelAes", "value", {0x00, 0x12, 0x18});

    case opGroupDelayCompensation:
        return zeroThenValue (r, "setGroupDelayCompensation", "groupDelayCompensation", "mode", {1, 2});

    case Opcode::aesRouting8:
        return aesRouting8 (r);

    case Opcode::bassExtensionXo:
        // One zero byte comes before a 24-bit frequency, so the field starts at offset 1.
        return r.payload.size() == 4 && r.payloadByte (0) == 0
                   ? make ("setBassExtensionXo", Kind::setting, "bassExtensionXo",
                           {{"hz", static_cast<int> (field24 (r, 1))}})
                   : unknown (r);

    case opStatusGen2:
        // A status read has to carry exactly the one byte 0x84; an empty payload is unknown.
        return hasPayload (r, {0x84}, 1) ? make ("readStatusGen2", Kind::read, {}, {}) : unknown (r);

    default:
        return engineRequest (r);
    }
}
} // namespace sim::RequestDecoder
