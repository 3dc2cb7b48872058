#pragma once

#include "network/KNetProtocol.h"
#include "network/KNetTransaction.h"

#include <cstdint>

/** The request builders: each clears the caller's transaction and writes one kind of KNet
    request into it (address, opcode, payload; length = payload + 5). None of them sends; the
    caller hands the transaction to the engine and reads the reply (acknowledged when byte 1 is 0x09).

    Values of any range are accepted; they are clamped into their fields (see KNetEncoding).
    No builder writes beyond the 256-byte request buffer.
*/
namespace KNetRequests
{
/** Opcodes and DSP sub-codes: the protocol's own (the builders and their callers name them here too). */
namespace Opcode = KNetProtocol::Opcode;
namespace DspSub = KNetProtocol::DspSub;

/** Mode byte of a signal state that makes the adapter record the measurement microphone. */
constexpr uint8_t measurementSignalMode = KNetProtocol::measurementSignalMode;

/** The longest data block of writeFlashBlock and text of writeStoredText that fit the request buffer. */
constexpr int maxFlashBlockBytes = KNetBuffer::defaultCapacity - 9;
constexpr int maxStoredTextBytes = KNetBuffer::defaultCapacity - 8;

//==============================================================================
// Signal states (opcode 0x05)

/** Second generation: 13 payload bytes, length 18. */
void setSignalStateGen2 (KNetTransaction& t, int address, bool noise, bool pinkNoise, int ignored, bool sineTone,
                         bool measurementState, bool muteAll, bool muteWoofer, bool muteMiddle, bool muteTweeter,
                         int extraFlag1, bool extraFlag2, int noiseValue, int sineHz);

/** First-generation monitors: length 9, or 15 for the sine tone. */
void setSignalStateGen1 (KNetTransaction& t, int address, bool noise, bool pinkNoise, int ignored, bool sineTone,
                         bool measurementState, bool muteA, bool muteB, bool muteC, bool muteD, int ignored2,
                         int sineHz);

/** First-generation subwoofers: length 12, or 15 for the tone form. */
void setSignalStateSubGen1 (KNetTransaction& t, int address, bool noise, bool pinkNoise, int ignored, bool sineTone,
                            bool measurementState, bool routingA, bool routingB, bool routingC, bool routingD,
                            float levelDb, int sineHz);

/** TK monitor channels: length 12, or 15 for the sine form. outputBits = 2^(TK output - 1). */
void setSignalStateTk (KNetTransaction& t, int address, int outputBits, bool noise, bool pinkNoise, int ignored,
                       bool sineTone, bool measurementState, bool ignored6, bool ignored7, bool ignored8, bool ignored9,
                       float levelDb, int sineHz);

//==============================================================================
// Other requests outside opcode 0x10

void prepareFlashWrite (KNetTransaction& t, int address, int a, int b, int c, int d);

/** AES channel pairs 1 to 4: addr 0D (base + k) c with bases 0x40, 0x30, 0x20, 0x10. */
void setAesChannelPair1 (KNetTransaction& t, int address, int type);
void setAesChannelPair2 (KNetTransaction& t, int address, int type);
void setAesChannelPair3 (KNetTransaction& t, int address, int type);
void setAesChannelPair4 (KNetTransaction& t, int address, int type);

void setLfeChannel (KNetTransaction& t, int address, int channel, bool plus10, bool redirect);

void eraseFlashSector (KNetTransaction& t, int address, int a, int b, int c);

/** addr 15 06 a b c + n data bytes. A block longer than maxFlashBlockBytes (or a negative n, or
    no data with n > 0) is refused: a cut block would corrupt the flash. Then the request is left
    empty (length 0, which the framing refuses), a line is logged and the result is false. */
bool writeFlashBlock (KNetTransaction& t, int address, int a, int b, int c, const uint8_t* data, int n);

/** addr 15 19 00 + n text bytes + 00. A text longer than maxStoredTextBytes is cut to that many
    bytes (a line is logged and the result is false); the request is sent-ready in every case.
    A null text or negative n is an empty text. */
bool writeStoredText (KNetTransaction& t, int address, const char* text, int n);

void setPassThroughOff (KNetTransaction& t, int address);
void requestInit (KNetTransaction& t, int address);
void requestStatusGen1 (KNetTransaction& t, int address);
void setSubInputMask (KNetTransaction& t, int address, int a, int b, int c, int d);
void requestNameText (KNetTransaction& t, int address);
void setBassManagementBypassTk (KNetTransaction& t, int address, bool flag);
void setPowerSavingDelay (KNetTransaction& t, int address, int value);
void setPowerSavingThreshold (KNetTransaction& t, int address, int value);

/** The network master level: [FF 1F g2 g1 g0], g the 24-bit linear gain (high byte first). */
void setMasterLevel (KNetTransaction& t, uint32_t gain);

/** A power state of the whole system: [address 3A 03 value] (KNetProtocol::PowerState). */
void setPowerState (KNetTransaction& t, int address, uint8_t value);

/** The three crossover requests write the same bytes; they differ in their callers. */
void setCrossover (KNetTransaction& t, int address, int hz);
void setCrossoverGen1 (KNetTransaction& t, int address, int hz);
void setSubwooferCrossover (KNetTransaction& t, int address, int hz);

void setAnalogHighPass (KNetTransaction& t, int address, bool flag);
void setBassManagementBypass (KNetTransaction& t, int address, bool flag);
void setLfePlus10Db (KNetTransaction& t, int address, bool flag);

/** addr 44 selector type 00 00 00 00 + value (zeros unless type is 2, 3 or 4). */
void setAesRouting8 (KNetTransaction& t, int address, int selector, int type, int32_t value);

void setBassExtensionXo (KNetTransaction& t, int address, int hz);

//==============================================================================
// DSP parameters (opcode 0x10)

void setLevelGain (KNetTransaction& t, int address, float dB);
void setOptionalGainGen2 (KNetTransaction& t, int address, float dB);
void setOptionalGainGen1 (KNetTransaction& t, int address, float dB);
void setDelaySamples (KNetTransaction& t, int address, float ms);
void initGen1Dsp (KNetTransaction& t, int address);
void setPowerSavingGen1 (KNetTransaction& t, int address, int delay, int code);
void setSubCrossoverGen1 (KNetTransaction& t, int address, int hz);
void setLfeCrossover120 (KNetTransaction& t, int address);

/** 05 index + c, sample rate, half-gain, r: length 19. */
void setNotchSubGen1 (KNetTransaction& t, int address, int index, float frequency, float gainDb, float q,
                      int sampleRate);

/** 07 index + c, sample rate, half-gain, r, s, u: length 25. */
void setNotchGen1 (KNetTransaction& t, int address, int index, float frequency, float gainDb, float q, int sampleRate);

/** 0D channel, then the six fields of setNotchGen1 (c, sample rate, half-gain, r, s, u): length 25.
    The TK subwoofer's notch of one monitor output; channel = 16 x notch number + output index. */
void setNotchTk (KNetTransaction& t, int address, int channel, float frequency, float gainDb, float q, int sampleRate);

void setRollOffGen1 (KNetTransaction& t, int address, int value);
void readLatencyGen1 (KNetTransaction& t, int address);
void readPowerSavingGen1 (KNetTransaction& t, int address);
void readNotchSubGen1 (KNetTransaction& t, int address, int index);

/** A second-generation biquad section: 10 sub n + b0 b1 b2 -a1 -a2 (floats, least significant
    byte first, as the caller gives them) + 00 when trailingZero is set. Sub 0x0E with the zero for
    the monitors' filter banks (length 28); subs 0x11 and 0x12 without it for the woofer extension
    (length 27). A section with a non-finite coefficient is sent as the unity section 1, 0, 0, 0, 0
    (and logged): the device would otherwise run an unstable filter. */
void setBiquadGen2 (KNetTransaction& t, int address, uint8_t sub, uint8_t filterNumber, const float coeffs[5],
                    bool trailingZero);

/** Reads the reply to readNotchSubGen1: false (outputs untouched) unless it is acknowledged and
    carries the nine data bytes (c, sample rate, half-gain). */
bool parseNotchReplySubGen1 (const KNetTransaction& t, float& frequency, float& gainDb, int& sampleRate);
} // namespace KNetRequests
