#pragma once

#include "sim/SimPersonality.h"

namespace sim
{
/** A second-generation device: the two-way and three-way monitors, the subwoofer and the woofer
    extension (personality "wooferExtension", which adds the BW and FW coefficient banks, subs 0x11
    and 0x12, and filters 20 and 21 of the main bank).

    Every model takes level, optional gain, start-up level, delay, crossover (0x3B), the main filter
    bank (0x10 0x0E, filters 0 to 19), input routing (0x40 selector 0), power saving, LED, store
    (0x15 0x33 0x00), factory reset (0x15 0x34 0xFF), start-up (0x17 0x01), bass-management bypass,
    indication, name text and the second-generation signal state. Subwoofers (type "1") also take
    the LFE input routing (selector 1), the analog high-pass, LFE +10 dB and the multichannel
    digital input; three-way monitors (type "3") the group-delay compensation and the
    bass-extension crossover, which the woofer extension takes too.

    Reads: status (0x55 0x84: status bytes 0 to 7, three bytes, then the level as -dB x 10) and a
    filter (0x10 0x8E n: 0x0E, n, 0x00, the bank's rate at reply bytes 5 to 7, then the filter's
    five coefficients). Ping replies carry the status records. */
class SimGen2Device final : public SimPersonality
{
public:
    SimGen2Device (uint32_t uniqueId, SimDeviceIdentity identity, int address = 0);

    bool isWooferExtension() const { return wooferExtension; }
    int getMainFilterCount() const;

protected:
    bool accepts (const DecodedRequest& decoded) const override;
    Bytes answerRead (const DecodedRequest& decoded) override;
    bool isStoreRequest (const juce::String& name) const override { return name == "storeSettings"; }
    Bytes pingData() override { return statusRecords(); }

private:
    bool acceptsFilter (const DecodedRequest& decoded) const;
    bool isSubwoofer() const;
    bool isThreeway() const;
    Bytes statusReply() const;
    Bytes filterReply (int filter) const;

    bool wooferExtension;
};
} // namespace sim
