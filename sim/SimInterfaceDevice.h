#pragma once

#include "sim/SimPersonality.h"

namespace sim
{
/** A digital interface node: with four inputs (Q901A) the channel routing travels as two 0x40
    requests (selector 0: the selected channels, selector 1: the LFE channel), with eight inputs
    (Q901B) as two 0x44 requests of the 32-bit routing form. Both take the LFE channel (0x11), the
    LFE crossover, store (0x15 0x33 0x00), factory reset (0x15 0x34 0xFF), the power-saving delay,
    the second-generation signal state, indication and name text, and report status records in
    their ping replies. */
class SimInterfaceDevice final : public SimPersonality
{
public:
    SimInterfaceDevice (uint32_t uniqueId, SimDeviceIdentity identity, int address = 0);

    bool hasEightInputs() const { return getIdentity().inputs == 8; }

protected:
    bool accepts (const DecodedRequest& decoded) const override;
    Bytes answerRead (const DecodedRequest&) override { return nameTextReply(); }
    bool isStoreRequest (const juce::String& name) const override { return name == "storeSettings"; }
    Bytes pingData() override { return statusRecords(); }
};
} // namespace sim
