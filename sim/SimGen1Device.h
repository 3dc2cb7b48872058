#pragma once

#include "sim/SimPersonality.h"

namespace sim
{
/** A first-generation monitor: two shelves of each kind (selectors 1, 2 and 0x81, 0x82), four or
    six notches (selectors 1 to 4 or 6), input select on opcode 0x0D, level, start-up level, delay,
    crossover, start-up requests, the first-generation store request (0x15 0x17 0x02), the
    first-generation signal state and the flash requests of its firmware updater. The revised
    three-way kind ("revised" in the catalogue) also takes the power saving (0x10 0x02 0x85) with its
    read-back and the optional-gain codes.

    Reads:
    - status (0x17 0x04): status bytes 0 and 1, then the level as the two bytes x = v / 256 - 8191
      with v the Q23 gain of the level, so that the reader's 20 log10 ((x + 8191) x 256 / 8388607)
      gives it back (levels below -12 dB read as -12 dB);
    - shelf (0x10 0x86 sel) and notch (0x10 0x87 sel): the sub, the selector, 0x00, the sample rate
      at reply bytes 5 to 7, then the filter's fields as the device holds them;
    - latency (0x10 0x82 0x84): microseconds at reply bytes 2 to 4;
    - power saving (0x10 0x82 0x85): code, 0x00, delay. */
class SimGen1Device final : public SimPersonality
{
public:
    SimGen1Device (uint32_t uniqueId, SimDeviceIdentity identity, int address = 0);

    int getNotchCount() const;

protected:
    bool accepts (const DecodedRequest& decoded) const override;
    Bytes answerRead (const DecodedRequest& decoded) override;
    bool isStoreRequest (const juce::String& name) const override { return name == "storeSettingsGen1"; }

private:
    bool isShelfSelector (int selector) const;
    bool isNotchIndex (int index) const;
    Bytes shelfReply (int selector) const;
    Bytes notchReply (int index) const;
    Bytes powerSavingReply() const;
};
} // namespace sim
