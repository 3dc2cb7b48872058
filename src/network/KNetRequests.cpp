/*
 * Turns device settings into the byte layouts of KNet requests and reads one kind of reply, a
 * subwoofer notch, back into numbers. A builder opens the caller's transaction with an address and
 * opcode, appends its payload in wire order and then finishes it; nothing may be appended after
 * that last step. Small shared helpers hold the layouts that several requests have in common,
 * while KNetEncoding supplies the number forms. No state is kept here between calls, so a request
 * depends only on its arguments. Signal states that select measurement also tell the transaction
 * to expect a capture stream.
 */
#include "network/KNetRequests.h"

#include "network/KNetEncoding.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace KNetRequests
{
namespace
{
using namespace KNetEncoding;

// Fixed test-signal levels, Q23 gains of 10^-1.1, 10^-1.45 and 10^-6.1.
constexpr uint32_t levelMinus22dB = 666330; // 0A 2A DA
constexpr uint32_t levelMinus29dB = 297639; // 04 8A A7
// The exact product is about 6.66; like the computed gains it is truncated, not rounded.
constexpr uint32_t levelMinus122dB = 6;     // 00 00 06

// Second-generation signal state.
constexpr uint8_t gen2ModeNoise = 4;
constexpr uint8_t gen2ModeSine = 8;
constexpr uint8_t gen2FlagBaseActive = 0x80;
constexpr uint8_t gen2FlagMuteTweeter = 0x04;
constexpr uint8_t gen2FlagMuteMiddle = 0x08;
constexpr uint8_t gen2FlagMuteWoofer = 0x10;
// The union of the tweeter, middle and woofer bits (0x04, 0x08, 0x10), so it must change if one of
// them does.
constexpr uint8_t gen2FlagMuteAll = 0x1C;
constexpr uint8_t gen2FlagExtra = 0x20;
constexpr uint8_t gen2Extra2Bit = 0x02;
constexpr uint32_t gen2ActiveLevel = 0x000016; // the level field of every active state
constexpr uint32_t gen2IdleLevel = 0xFFFFEA;   // -22 as 24 bits: the idle state's level field
constexpr uint32_t gen2IdleFrequency = 400;    // 00 01 90 when no tone plays
constexpr uint32_t gen2Trailer = 0x0002DA;     // the closing field 00 02 DA
constexpr int32_t minNoiseValue = -0x800000;   // the lowest 24-bit two's-complement value

// First-generation signal states.
constexpr uint8_t monitorSignalByte = 0x80; // byte after the mode of the monitors' layout
constexpr uint8_t subSignalByte = 0x40;     // the same in the subwoofer and TK layouts

// Subs and bytes of opcode 0x10.
constexpr uint8_t gainMain = 0x00;
constexpr uint8_t gainOptionalGen2 = 0x09;
constexpr uint8_t gainOptionalGen1 = 0xFF;
constexpr uint8_t delayMain = 0x00;
constexpr uint8_t dspInitGen1 = 0x81;
constexpr uint8_t dspInitGen1Value = 0x03;
constexpr uint8_t latencyGen1 = 0x84;
constexpr uint8_t powerSavingGen1 = 0x85;
constexpr uint8_t crossoverMain = 0x00;
constexpr uint8_t crossoverLfe = 0x04;
constexpr uint32_t lfeCrossoverHz = 120;

// Other sub bytes.
constexpr uint8_t flashErase = 0x30;
constexpr uint8_t flashWrite = 0x06;
constexpr uint8_t flashStoredText = 0x19;
constexpr uint8_t controlInit = 0x01;
constexpr uint8_t controlStatusGen1 = 0x04;
constexpr uint8_t nameTextRead = 0x01;
constexpr uint8_t subInputMaskSelector = 0x40;
constexpr uint8_t powerSavingDelay = 0x01;
constexpr uint8_t powerSavingThreshold = 0x02;
constexpr uint8_t lfePlus10Value = 0x0A;
// The pair's base fills the high nibble and counts down from pair 1 to pair 4, which leaves the
// low nibble free for the k of 0 or 1 that is added to it.
constexpr uint8_t aesPairBase1 = 0x40;
constexpr uint8_t aesPairBase2 = 0x30;
constexpr uint8_t aesPairBase3 = 0x20;
constexpr uint8_t aesPairBase4 = 0x10;

constexpr int biquadCoefficientCount = 5;   // b0 b1 b2 -a1 -a2
// The sum is 1 + 1 + 9 + 2 + 1. The nine data bytes are three 24-bit fields at offsets 2, 5 and 8.
constexpr int notchReplyMinimumLength = 14; // address, acknowledge, nine data bytes, CRC, flag

// Keeps the low eight bits and never clamps: -1 becomes 0xFF and 300 becomes 0x2C. Going through
// unsigned gives negative values a defined bit pattern.
uint8_t toByte (int value)
{
    return static_cast<uint8_t> (static_cast<unsigned> (value) & 0xFFu);
}

// The address is cut to one byte here, so callers can hold it as an int.
void start (KNetTransaction& t, int address, uint8_t opcode)
{
    t.startRequest (toByte (address), opcode);
}

/** A request of fixed bytes after the opcode. */
void fixedRequest (KNetTransaction& t, int address, uint8_t opcode, std::initializer_list<uint8_t> payload)
{
    start (t, address, opcode);

    for (auto byte : payload)
        t.putByte (byte);

    t.finishRequest();
}

void putBool (KNetTransaction& t, bool flag)
{
    t.putByte (flag ? 1 : 0);
}

// For pair 1, type 2 gives 0x41 0x02 and type 4 gives 0x40 0x01. A type outside 1 to 4 takes the
// default code, 0x41 0x00.
void aesChannelPair (KNetTransaction& t, int address, uint8_t base, int type)
{
    const auto code = aesPairCode (type);
    fixedRequest (t, address, Opcode::aesChannelPair, {static_cast<uint8_t> (base + code.k), code.c});
}

// The frequency has a single byte, so 80 Hz is sent as 0x50 and anything from 255 Hz up as 0xFF.
void crossoverRequest (KNetTransaction& t, int address, int hz)
{
    fixedRequest (t, address, Opcode::crossover, {0x00, frequency8 (hz)});
}

// The value is split by divisors of 255 multiples, not by bytes: 510 is sent as 00 00 02 FE, where
// a big-endian split would give 00 00 01 FE. putField32 therefore must not be fed routingValue
// here.
void powerSavingRequest (KNetTransaction& t, int address, uint8_t selector, int value)
{
    start (t, address, Opcode::powerSaving);
    t.putByte (selector);
    putField32 (t, powerSavingValue (value));
    t.finishRequest();
}

/** 10 sub selector + three-byte field: the common shape of the gain, delay and crossover requests. */
void dspFieldRequest (KNetTransaction& t, int address, uint8_t sub, uint8_t selector, uint32_t field)
{
    start (t, address, Opcode::dspParameter);
    t.putByte (sub);
    t.putByte (selector);
    putField24 (t, field);
    t.finishRequest();
}

/** The tone form of the first-generation signal states: mode 0, level, sine field. */
void toneSignalState (KNetTransaction& t, int address, uint8_t layoutByte, uint8_t flags, uint32_t level, int sineHz,
                      SineScale scale)
{
    // The level comes before the frequency, and both are three bytes. The scale has to match the
    // layout byte's device family: the monitors use 8,388,607, the subwoofer and TK layouts 2^23.
    start (t, address, Opcode::signalState);
    t.putByte (0x00);
    t.putByte (layoutByte);
    t.putByte (0x00);
    t.putByte (flags);
    putField24 (t, level);
    putField24 (t, static_cast<uint32_t> (sineField (sineHz, scale)));
    t.finishRequest();
}

/** The mode form of the subwoofer and TK layouts: mode, 40 00 flags, Q23 gain of min(L, 0). */
void modeSignalState (KNetTransaction& t, int address, uint8_t mode, uint8_t flags, float levelDb)
{
    // This form ends after the level and has no frequency field. The gain is capped at 0 dB, so a
    // positive level is sent as 7F FF FF; -20 dB gives 0C CC CC.
    start (t, address, Opcode::signalState);
    t.putByte (mode);
    t.putByte (subSignalByte);
    t.putByte (0x00);
    t.putByte (flags);
    putField24 (t, static_cast<uint32_t> (gainQ23 (levelDb)));
    t.finishRequest();
}

// Leaves the request open: the caller must call finishRequest, after adding any further terms its
// layout needs.
void putNotchHead (KNetTransaction& t, int address, uint8_t sub, int index, const NotchGeometry& g, float gainDb)
{
    start (t, address, Opcode::dspParameter);
    t.putByte (sub);
    t.putByte (toByte (index));
    putField24 (t, coefficientQ23 (g.c));
    // The rate comes from the geometry, not from the caller, because the geometry replaces a rate
    // below 2 by 48000 and caps large ones. The coefficients and the rate sent with them thus
    // always belong together.
    putField24 (t, static_cast<uint32_t> (g.sampleRate));
    // The gain is halved so that boosts fit the field: 0 dB is 3F FF FF, which leaves room up to
    // about +12 dB.
    putField24 (t, static_cast<uint32_t> (halfGainQ23 (gainDb)));
    putField24 (t, coefficientQ23 (g.r));
}

/** The notch head followed by s and u, the form of the monitors' and the TK outputs' notches. */
void putFullNotch (KNetTransaction& t, int address, uint8_t sub, int selector, float frequency, float gainDb, float q,
                   int sampleRate)
{
    const auto g = notchGeometryGen1 (frequency, q, sampleRate);
    putNotchHead (t, address, sub, selector, g, gainDb);
    putField24 (t, coefficientQ23 (g.s));
    putField24 (t, coefficientQ23 (g.u));
    t.finishRequest();
}

// One NaN or infinity among the values is enough to give false.
bool allFinite (const float* values, int count)
{
    return std::all_of (values, values + count, [] (float v) { return std::isfinite (v); });
}
} // namespace

//==============================================================================
void setSignalStateGen2 (KNetTransaction& t, int address, bool noise, bool pinkNoise, int, bool sineTone,
                         bool measurementState, bool muteAll, bool muteWoofer, bool muteMiddle, bool muteTweeter,
                         int extraFlag1, bool extraFlag2, int noiseValue, int sineHz)
{
    // Noise wins over the tone, and the tone over measurement. With none of them the state is
    // idle, which keeps the noise mode byte but has neither the active flag nor an active level.
    uint8_t mode = gen2ModeNoise;
    uint8_t flags = 0;
    uint32_t level = gen2IdleLevel;

    if (noise || pinkNoise)
    {
        flags = gen2FlagBaseActive;

        // A positive value is reduced to its low byte, zero selects the standard active level, and
        // a negative one is sent as 24-bit two's complement, so -30 becomes FF FF E2. The lower
        // bound matters because -8388609 would otherwise lose its sign bit and read as 7F FF FF.
        if (noiseValue > 0)
            level = static_cast<uint32_t> (noiseValue) & 0xFFu;
        else if (noiseValue == 0)
            level = gen2ActiveLevel;
        else
            level = static_cast<uint32_t> (std::max (noiseValue, minNoiseValue)) & static_cast<uint32_t> (field24Max);
    }
    else if (sineTone)
    {
        mode = gen2ModeSine;
        flags = gen2FlagBaseActive;
        level = gen2ActiveLevel;
    }
    else if (measurementState)
    {
        mode = measurementSignalMode;
        flags = gen2FlagBaseActive;
        level = gen2ActiveLevel;
    }

    // Cut to a byte before it is tested below, so that the test sees what is really sent: 256
    // counts as zero.
    const auto extra1 = toByte (extraFlag1);

    // The mutes are added to whatever state was chosen, idle included: a muted woofer gives 0x90
    // while active and 0x10 while idle.
    if (muteTweeter)
        flags |= gen2FlagMuteTweeter;
    if (muteMiddle)
        flags |= gen2FlagMuteMiddle;
    if (muteWoofer)
        flags |= gen2FlagMuteWoofer;
    if (muteAll)
        flags |= gen2FlagMuteAll;
    // Set exactly when the fourth payload byte below is non-zero, whether through extraFlag1 or
    // through the bit that extraFlag2 adds.
    if (extra1 != 0 || extraFlag2)
        flags |= gen2FlagExtra;

    start (t, address, Opcode::signalState);
    t.putByte (mode);
    t.putByte (flags);
    t.putByte (0x00);
    t.putByte (extraFlag2 ? static_cast<uint8_t> (extra1 | gen2Extra2Bit) : extra1);
    putField24 (t, level);
    putField24 (t, sineTone ? static_cast<uint32_t> (frequency24 (sineHz)) : gen2IdleFrequency);
    putField24 (t, gen2Trailer);
    t.finishRequest();

    // Tests the chosen mode rather than the argument: when noise or a tone has overridden
    // measurement, no microphone stream will come and none may be expected.
    if (mode == measurementSignalMode)
        t.expectCaptureStream();
}

void setSignalStateGen1 (KNetTransaction& t, int address, bool noise, bool pinkNoise, int, bool sineTone,
                         bool measurementState, bool muteA, bool muteB, bool muteC, bool muteD, int, int sineHz)
{
    // The order of precedence differs from the second generation: here measurement wins over the
    // tone.
    uint8_t mode = 6; // idle
    if (noise || pinkNoise)
        mode = 4;
    else if (measurementState)
        mode = measurementSignalMode;
    else if (sineTone)
        mode = 0;

    const bool idle = mode == 6;
    const uint8_t base = idle ? 0 : 3;
    const auto clearedWhileIdle = [idle] (uint8_t o) { return (idle && o < 16) ? uint8_t{0} : o; };

    // D, C and B each add a bit of their own (0x20, 0x40, 0x80) together with the two low bits,
    // which every active mode has already. Active with C gives 0x43, idle with D and B gives 0xA3,
    // and idle with A alone gives 0x03.
    uint8_t flags = muteD ? uint8_t{0x23} : base;
    flags = muteC ? static_cast<uint8_t> (flags | 0x43) : clearedWhileIdle (flags);
    flags = muteB ? static_cast<uint8_t> (flags | 0x83) : clearedWhileIdle (flags);
    if (muteA)
        flags |= 0x03;

    // Only the tone needs a level and a frequency, so it leaves through the longer layout. Its
    // level is fixed at -29 dB.
    if (mode == 0)
    {
        toneSignalState (t, address, monitorSignalByte, flags, levelMinus29dB, sineHz, SineScale::fullScale);
        return;
    }

    // Noise, measurement and idle end after the flags; the monitors get no level with them.
    fixedRequest (t, address, Opcode::signalState, {mode, monitorSignalByte, 0x00, flags});

    if (mode == measurementSignalMode)
        t.expectCaptureStream();
}

void setSignalStateSubGen1 (KNetTransaction& t, int address, bool noise, bool pinkNoise, int, bool sineTone,
                            bool measurementState, bool routingA, bool routingB, bool routingC, bool routingD,
                            float levelDb, int sineHz)
{
    // These starting values are the tone's. Noise and idle also keep mode 0 and differ from it in
    // the flags, 3 and 0; pink noise and measurement change the mode and keep 0xFF.
    uint8_t flags = 0xFF;
    uint8_t mode = 0;

    if (noise)
    {
        flags = 3;
    }
    else if (!sineTone)
    {
        mode = 1; // pink noise

        if (!pinkNoise)
        {
            mode = measurementState ? measurementSignalMode : 0;
            flags = measurementState ? 0xFF : 0;
        }
    }

    // Input B, or A without C and D, adds the bits 0x83. This shows only where the flags are not
    // already full: 3 and 0 both become 0x83, while 0xFF stays as it is.
    if (routingB || (routingA && !routingC && !routingD))
        flags |= 0x83;

    // The non-zero modes carry levelDb as a gain. The tone form below looks only at its sign: any
    // negative level picks the -122 dB constant, while zero, positive and NaN pick -29 dB.
    if (mode != 0)
    {
        modeSignalState (t, address, mode, flags, levelDb);

        if (mode == measurementSignalMode)
            t.expectCaptureStream();

        return;
    }

    toneSignalState (t, address, subSignalByte, flags, levelDb < 0.0f ? levelMinus122dB : levelMinus29dB, sineHz,
                     SineScale::powerOfTwo);
}

void setSignalStateTk (KNetTransaction& t, int address, int outputBits, bool noise, bool pinkNoise, int, bool sineTone,
                       bool measurementState, bool, bool, bool, bool, float levelDb, int sineHz)
{
    // The output bits become the flags byte unchanged, so the caller decides which outputs take
    // part.
    auto bits = toByte (outputBits);

    // Noise wins over a tone, but a tone wins over pink noise and measurement. Both kinds of noise
    // are sent as the same mode.
    if (noise || (!sineTone && pinkNoise))
    {
        modeSignalState (t, address, 2, bits, levelDb);
        return;
    }

    if (!sineTone && measurementState)
    {
        modeSignalState (t, address, measurementSignalMode, bits, levelDb);
        t.expectCaptureStream();
        return;
    }

    if (!sineTone)
        bits = 0; // idle: the tone form with every output off

    // Idle comes through here too and still carries a level and a frequency; the cleared output
    // bits are what silence it. As for the subwoofers, only the sign of levelDb counts, but the
    // louder level is -22 dB.
    toneSignalState (t, address, subSignalByte, bits, levelDb < 0.0f ? levelMinus122dB : levelMinus22dB, sineHz,
                     SineScale::powerOfTwo);
}

//==============================================================================
void prepareFlashWrite (KNetTransaction& t, int address, int a, int b, int c, int d)
{
    fixedRequest (t, address, Opcode::prepareFlashWrite, {toByte (a), toByte (b), toByte (c), toByte (d)});
}

void setAesChannelPair1 (KNetTransaction& t, int address, int type)
{
    aesChannelPair (t, address, aesPairBase1, type);
}
void setAesChannelPair2 (KNetTransaction& t, int address, int type)
{
    aesChannelPair (t, address, aesPairBase2, type);
}
void setAesChannelPair3 (KNetTransaction& t, int address, int type)
{
    aesChannelPair (t, address, aesPairBase3, type);
}
void setAesChannelPair4 (KNetTransaction& t, int address, int type)
{
    aesChannelPair (t, address, aesPairBase4, type);
}

// The redirect flag decides which nibble of the channel survives: 0x21 is sent as 0x20 with it and
// as 0x01 without. If plus10 is set as well, the first byte is 2 rather than 1, yet the nibble
// still follows the redirect flag.
void setLfeChannel (KNetTransaction& t, int address, int channel, bool plus10, bool redirect)
{
    const auto bytes = lfeBytes (channel, plus10, redirect);
    fixedRequest (t, address, Opcode::lfeChannel, {bytes.x, bytes.y});
}

void eraseFlashSector (KNetTransaction& t, int address, int a, int b, int c)
{
    fixedRequest (t, address, Opcode::flash, {flashErase, toByte (a), toByte (b), toByte (c)});
}

bool writeFlashBlock (KNetTransaction& t, int address, int a, int b, int c, const uint8_t* data, int n)
{
    // A block that does not fit is refused whole, never shortened, since a partial block would
    // leave part of the flash unwritten without notice. The transaction is cleared so that it
    // holds no request to send. A null pointer is accepted only with a count of zero.
    if (n < 0 || n > maxFlashBlockBytes || (data == nullptr && n > 0))
    {
        t.clear();
        juce::Logger::writeToLog ("KNet: flash block of " + juce::String (n) + " bytes refused (at most " +
                                  juce::String (maxFlashBlockBytes) + " fit)");
        return false;
    }

    start (t, address, Opcode::flash);
    t.putByte (flashWrite);
    t.putByte (toByte (a));
    t.putByte (toByte (b));
    t.putByte (toByte (c));
    // The data goes in raw. Escaping 0x7D and 0x7E belongs to the frame codec, which works on the
    // finished request, so the size limit counts unescaped bytes.
    t.request.append (data, n);
    t.finishRequest();
    return true;
}

bool writeStoredText (KNetTransaction& t, int address, const char* text, int n)
{
    // A null text or a negative count is treated as empty text. This normalised n is also what the
    // result is compared with, so such a call still builds a request and returns true.
    if (text == nullptr || n < 0)
        n = 0;

    // Unlike a flash block, a text that is too long is shortened and still sent; false then tells
    // the caller that the end is missing.
    const int count = std::min (n, maxStoredTextBytes);

    if (count < n)
        juce::Logger::writeToLog ("KNet: stored text of " + juce::String (n) + " bytes cut to " + juce::String (count));

    start (t, address, Opcode::flash);
    t.putByte (flashStoredText);
    t.putByte (0x00);

    for (int i = 0; i < count; ++i)
        t.putByte (static_cast<uint8_t> (text[i]));

    // The text is closed with a zero byte, which is not part of the count limited above.
    t.putByte (0x00);
    t.finishRequest();
    return count == n;
}

void setPassThroughOff (KNetTransaction& t, int address)
{
    fixedRequest (t, address, Opcode::passThrough, {0x00});
}

void requestInit (KNetTransaction& t, int address)
{
    fixedRequest (t, address, Opcode::control, {controlInit});
}

void requestStatusGen1 (KNetTransaction& t, int address)
{
    fixedRequest (t, address, Opcode::control, {controlStatusGen1});
}

void setSubInputMask (KNetTransaction& t, int address, int a, int b, int c, int d)
{
    // Each input takes two bits, a lowest: 1, 2, 3, 0 gives 1 + 8 + 48 = 0x39. Higher bits of an
    // argument are dropped, so 4 counts as 0.
    fixedRequest (t, address, Opcode::subInputMask, {subInputMaskSelector, 0x00, subInputMask (a, b, c, d)});
}

void requestNameText (KNetTransaction& t, int address)
{
    fixedRequest (t, address, Opcode::nameText, {nameTextRead});
}

void setBassManagementBypassTk (KNetTransaction& t, int address, bool flag)
{
    start (t, address, Opcode::bassManagementBypassTk);
    putBool (t, flag);
    t.finishRequest();
}

void setPowerSavingDelay (KNetTransaction& t, int address, int value)
{
    powerSavingRequest (t, address, powerSavingDelay, value);
}

void setPowerSavingThreshold (KNetTransaction& t, int address, int value)
{
    powerSavingRequest (t, address, powerSavingThreshold, value);
}

// The three crossover setters that follow build identical bytes. The first-generation subwoofer
// crossover further down is a different request, with a 24-bit frequency.
void setCrossover (KNetTransaction& t, int address, int hz)
{
    crossoverRequest (t, address, hz);
}
void setCrossoverGen1 (KNetTransaction& t, int address, int hz)
{
    crossoverRequest (t, address, hz);
}
void setSubwooferCrossover (KNetTransaction& t, int address, int hz)
{
    crossoverRequest (t, address, hz);
}

void setAnalogHighPass (KNetTransaction& t, int address, bool flag)
{
    fixedRequest (t, address, Opcode::analogHighPass, {0x00, static_cast<uint8_t> (flag ? 1 : 0)});
}

// Takes a gain already in its 24-bit form, not in dB; bits above the low 24 are dropped. Being a
// broadcast, it gets no reply, so success cannot be read from an acknowledge.
void setMasterLevel (KNetTransaction& t, uint32_t gain)
{
    start (t, KNetProtocol::broadcastAddress, Opcode::masterLevel);
    putField24 (t, gain);
    t.finishRequest();
}

// Builds one frame only. The repeats and the two-step order of standby and wake are up to the
// caller. It shares its opcode with the power-saving settings but carries a single value byte
// instead of four.
void setPowerState (KNetTransaction& t, int address, uint8_t value)
{
    fixedRequest (t, address, Opcode::powerSaving, {KNetProtocol::PowerState::systemCommand, value});
}

void setBassManagementBypass (KNetTransaction& t, int address, bool flag)
{
    fixedRequest (t, address, Opcode::bassManagementBypass, {0x00, static_cast<uint8_t> (flag ? 1 : 0)});
}

// On is sent as 0x0A, not as 1 like the other switches.
void setLfePlus10Db (KNetTransaction& t, int address, bool flag)
{
    fixedRequest (t, address, Opcode::lfePlus10Db, {0x00, flag ? lfePlus10Value : uint8_t{0}});
}

void setAesRouting8 (KNetTransaction& t, int address, int selector, int type, int32_t value)
{
    start (t, address, Opcode::aesRouting8);
    t.putByte (toByte (selector));
    t.putByte (toByte (type));
    putField32 (t, {0, 0, 0, 0});
    // The value counts only for types 2 to 4 and is sent high byte first: type 3 with 258 ends in
    // 00 00 01 02. For other types it is ignored and zeros keep the length the same.
    putField32 (t, (type >= 2 && type <= 4) ? routingValue (value) : Field32{0, 0, 0, 0});
    t.finishRequest();
}

// Uses a 24-bit frequency, so it does not share the 255 Hz ceiling of the crossover request; a
// negative one is sent as 0.
void setBassExtensionXo (KNetTransaction& t, int address, int hz)
{
    start (t, address, Opcode::bassExtensionXo);
    t.putByte (0x00);
    putField24 (t, static_cast<uint32_t> (frequency24 (hz)));
    t.finishRequest();
}

//==============================================================================
void setLevelGain (KNetTransaction& t, int address, float dB)
{
    // A level can only attenuate: -6 dB gives 40 26 E6, and anything above 0 dB is sent as 7F FF
    // FF.
    dspFieldRequest (t, address, DspSub::gain, gainMain, static_cast<uint32_t> (gainQ23 (dB)));
}

// The field holds tenths of a dB, not a Q23 gain: 6.5 dB is sent as 00 00 41, and negative gains
// as 0.
void setOptionalGainGen2 (KNetTransaction& t, int address, float dB)
{
    dspFieldRequest (t, address, DspSub::gain, gainOptionalGen2, optionalGainGen2 (dB));
}

// Only exactly 6, 12 and 18 dB have a code; a value in between, such as 6.5, is sent as 0 and not
// as the nearest step.
void setOptionalGainGen1 (KNetTransaction& t, int address, float dB)
{
    dspFieldRequest (t, address, DspSub::gain, gainOptionalGen1, optionalGainGen1 (dB));
}

void setDelaySamples (KNetTransaction& t, int address, float ms)
{
    // The devices count samples at 48 kHz, so 2.5 ms becomes 120, sent as 00 00 78.
    dspFieldRequest (t, address, DspSub::delay, delayMain, static_cast<uint32_t> (delaySamples (ms)));
}

void initGen1Dsp (KNetTransaction& t, int address)
{
    dspFieldRequest (t, address, DspSub::delay, dspInitGen1, dspInitGen1Value);
}

void setPowerSavingGen1 (KNetTransaction& t, int address, int delay, int code)
{
    // The code goes first and the delay last, the reverse of the argument order, with a zero
    // between them. Both are cut to their low byte.
    fixedRequest (t, address, Opcode::dspParameter,
                  {DspSub::delay, powerSavingGen1, toByte (code), 0x00, toByte (delay)});
}

void setSubCrossoverGen1 (KNetTransaction& t, int address, int hz)
{
    dspFieldRequest (t, address, DspSub::crossover, crossoverMain, static_cast<uint32_t> (frequency24 (hz)));
}

void setLfeCrossover120 (KNetTransaction& t, int address)
{
    dspFieldRequest (t, address, DspSub::crossover, crossoverLfe, lfeCrossoverHz);
}

void setNotchSubGen1 (KNetTransaction& t, int address, int index, float frequency, float gainDb, float q,
                      int sampleRate)
{
    const auto g = notchGeometryGen1 (frequency, q, sampleRate);
    // The subwoofer form stops after the four head terms; the monitor and TK notches go on with s
    // and u.
    putNotchHead (t, address, DspSub::notchSubGen1, index, g, gainDb);
    t.finishRequest();
}

void setNotchGen1 (KNetTransaction& t, int address, int index, float frequency, float gainDb, float q, int sampleRate)
{
    putFullNotch (t, address, DspSub::notchGen1, index, frequency, gainDb, q, sampleRate);
}

void setNotchTk (KNetTransaction& t, int address, int channel, float frequency, float gainDb, float q, int sampleRate)
{
    putFullNotch (t, address, DspSub::notchTk, channel, frequency, gainDb, q, sampleRate);
}

void setRollOffGen1 (KNetTransaction& t, int address, int value)
{
    // The value is halved and negated, so -6 is sent as 3 while positive values are sent as 0.
    dspFieldRequest (t, address, DspSub::rollOff, 0x00, rollOffGen1 (value));
}

void readLatencyGen1 (KNetTransaction& t, int address)
{
    // A read repeats the sub and selector of the setting with bit 7 set, here 0x82, and carries no
    // value field.
    fixedRequest (t, address, Opcode::dspParameter, {DspSub::readFlag | DspSub::delay, latencyGen1});
}

void readPowerSavingGen1 (KNetTransaction& t, int address)
{
    fixedRequest (t, address, Opcode::dspParameter, {DspSub::readFlag | DspSub::delay, powerSavingGen1});
}

void readNotchSubGen1 (KNetTransaction& t, int address, int index)
{
    // parseNotchReplySubGen1 decodes the answer to this request.
    fixedRequest (t, address, Opcode::dspParameter, {DspSub::readFlag | DspSub::notchSubGen1, toByte (index)});
}

void setBiquadGen2 (KNetTransaction& t, int address, uint8_t sub, uint8_t filterNumber, const float coeffs[5],
                    bool trailingZero)
{
    // With b0 at 1 and the rest at 0 the section passes its input through unchanged.
    static constexpr float unity[biquadCoefficientCount] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float* values = coeffs;

    // One bad coefficient replaces the whole section, because the other four make no sensible
    // filter without it. The null test must come first, since allFinite reads the array.
    if (coeffs == nullptr || !allFinite (coeffs, biquadCoefficientCount))
    {
        juce::Logger::writeToLog ("KNet: filter " + juce::String (filterNumber) +
                                  " has a non-finite coefficient; sent as a unity section");
        values = unity;
    }

    start (t, address, Opcode::dspParameter);
    t.putByte (sub);
    t.putByte (filterNumber);

    // Unlike the 24-bit fields, the floats go out low byte first: 1.0 is 00 00 80 3F. The last two
    // are expected already negated, as -a1 and -a2.
    for (int i = 0; i < biquadCoefficientCount; ++i)
        putFloatLittleEndian (t, values[i]);

    // Whether the zero belongs there depends on the sub, and the caller has to match them: the
    // filter bank has it, the two woofer extension banks do not.
    if (trailingZero)
        t.putByte (0x00);

    t.finishRequest();
}

bool parseNotchReplySubGen1 (const KNetTransaction& t, float& frequency, float& gainDb, int& sampleRate)
{
    // On either false return the three outputs keep their old values; they are written only once
    // the reply has passed both checks.
    if (!t.isAcknowledged())
        return false;

    const auto& reply = t.reply;

    if (reply.length < notchReplyMinimumLength)
    {
        juce::Logger::writeToLog ("KNet: notch reply of " + juce::String (reply.length) + " bytes is too short");
        return false;
    }

    const auto field = [&reply] (int offset)
    { return fromField24 (reply.at (offset), reply.at (offset + 1), reply.at (offset + 2)); };

    // acos gives NaN outside -1 to 1, so the cosine is held in that range.
    const double c = std::clamp (decodeQ23Field (field (2)), -1.0, 1.0);
    const auto rate = static_cast<int> (field (5));
    // A zero gain field would be minus infinity dB: it reads as the smallest step instead.
    const auto halfGain = std::max<uint32_t> (field (8), 1);

    sampleRate = rate;
    // Inverts the cosine of notchGeometryGen1, where c = cos((1 - f / (rate / 2)) x pi). A c of 0
    // is a quarter of the rate, 12000 Hz at 48000; the result lies between 0 and half the rate.
    frequency = static_cast<float> (rate * 0.5 * (1.0 - std::acos (c) / juce::MathConstants<double>::pi));
    // The factor 2 undoes the halving done by halfGainQ23: 3F FF FF reads as about 0 dB, and the
    // smallest step, 1, as about -132.5 dB.
    gainDb = static_cast<float> (20.0 * std::log10 (halfGain / static_cast<double> (q23FullScale) * 2.0));
    return true;
}
} // namespace KNetRequests
