#pragma once

#include "firmware/FirmwareImages.h"

#include <map>
#include <mutex>

namespace sim
{
/** The simulator's firmware images, each made when it is first opened: a start of `--sim` makes
    none, an update makes the one or two it reads. The bytes are those of SimFirmwareImages (the
    same name gives the same bytes) and stay valid as long as the store does.

    Safe to use from any thread: updaters read it on their workers. */
class SimFirmwareStore final : public FirmwareImages
{
public:
    explicit SimFirmwareStore (size_t gen2PayloadBytes);

    /** True for every name of the two image tables, without making its image. */
    bool exists (const juce::String& name) const override;
    std::unique_ptr<juce::InputStream> open (const juce::String& name) const override;

    /** How many images were made so far. */
    size_t madeCount() const;

private:
    const juce::MemoryBlock& imageOf (const juce::String& name) const;

    const size_t gen2Payload;
    const juce::StringArray gen1Names, gen2Names;
    mutable std::mutex lock;
    mutable std::map<juce::String, juce::MemoryBlock> made; // nodes are never moved: bytes stay put
};
} // namespace sim
