#pragma once

#include "sim/SimPersonality.h"

namespace sim
{
/** A first-generation subwoofer, and with personality "tkSubwoofer" the TK subwoofer with its
    eight monitor outputs.

    Both take level, delay, crossover (0x10 0x03 0x00), LFE crossover, LFE channel, pass-through,
    roll-off, four notches (0x10 0x05, index 1 to 4), the four digital channel pairs (0x0D), the
    input mask, the bass-management bypass requests, start-up (0x17 0x01, 0x15 0x31 0x01), the
    start-up level (0x15 0x23), the first-generation store request and the subwoofer signal state.
    The TK subwoofer also takes the TK signal state and, per output 1 to 8, level (0x10 0x0A),
    delay (0x10 0x0B) and two notches (0x10 0x0D, channel byte 16 x notch + output - 1), the
    0x10 0x01 0x05 start-up level, its own 0x23 start-up level and 0x10 0x09 00 00 00 FF.

    Reads:
    - status (0x17 0x04): status bytes 0 to 3 (a first-generation subwoofer reports its level in
      bytes 2 and 3 as the monitors do; the TK subwoofer's byte 2, the index of its level table,
      is the scripted status byte, 0xFF (0 dB) unless a test sets another);
    - notch (0x10 0x85 index): c, the sample rate, the half-gain and r of the notch;
    - TK notch (0x10 0x8D channel): 0x0D, the channel, 0x00, the sample rate at reply bytes 5 to 7,
      then c, half-gain and r. */
class SimSubwooferGen1Device final : public SimPersonality
{
public:
    static constexpr int tkOutputs = 8;

    SimSubwooferGen1Device (uint32_t uniqueId, SimDeviceIdentity identity, int address = 0);

    bool isTk() const { return tk; }

protected:
    bool accepts (const DecodedRequest& decoded) const override;
    Bytes answerRead (const DecodedRequest& decoded) override;
    bool isStoreRequest (const juce::String& name) const override { return name == "storeSettingsGen1"; }

private:
    bool acceptsTk (const DecodedRequest& decoded) const;
    Bytes statusReply() const;
    Bytes notchReply (int index) const;
    Bytes tkNotchReply (const DecodedRequest& decoded) const;

    bool tk;
};
} // namespace sim
