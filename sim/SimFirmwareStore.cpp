/*
 * Makes each image on demand: the names are read from the tables at construction, the first open
 * of a name generates its bytes, and later opens read the same kept block.
 */
#include "sim/SimFirmwareStore.h"

#include "firmware/FirmwareImageTables.h"
#include "sim/SimFirmwareImages.h"

namespace sim
{
SimFirmwareStore::SimFirmwareStore (size_t gen2PayloadBytes)
    : gen2Payload (gen2PayloadBytes), gen1Names (FirmwareImageTables::allGen1ImageNames()),
      gen2Names (FirmwareImageTables::allGen2ImageNames())
{
}

bool SimFirmwareStore::exists (const juce::String& name) const
{
    return gen2Names.contains (name) || gen1Names.contains (name);
}

std::unique_ptr<juce::InputStream> SimFirmwareStore::open (const juce::String& name) const
{
    // Needed before imageOf(), which would make a first-generation image for any name that is not
    // in gen2Names.
    if (!exists (name))
        return nullptr;

    const auto& bytes = imageOf (name);
    // With false the stream reads the kept block in place instead of copying it, so a block must
    // not be changed or erased while a stream may be open.
    return std::make_unique<juce::MemoryInputStream> (bytes.getData(), bytes.getSize(), false);
}

size_t SimFirmwareStore::madeCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return made.size();
}

const juce::MemoryBlock& SimFirmwareStore::imageOf (const juce::String& name) const
{
    // Held while the image is made, so two threads opening the same name make it once and the
    // second waits. The returned reference stays good after the unlock because nothing erases from
    // the map.
    std::lock_guard<std::mutex> guard (lock);
    auto found = made.find (name);

    if (found == made.end())
        found = made.emplace (name, gen2Names.contains (name) ? SimFirmwareImages::makeGen2Image (name, gen2Payload)
                                                              : SimFirmwareImages::makeGen1Image (name))
                    .first;

    return found->second;
}
} // namespace sim
