/*
 * Keeps one process-wide slot for the image store, guarded by a mutex, with an empty store
 * standing in until another is installed. Callers get shared ownership, so a store that is
 * replaced lives on for as long as someone still holds it.
 */
#include "firmware/FirmwareImages.h"

#include <mutex>

namespace
{
class NoImages final : public FirmwareImages
{
public:
    bool exists (const juce::String&) const override { return false; }
    std::unique_ptr<juce::InputStream> open (const juce::String&) const override { return nullptr; }
};

std::mutex installLock;

// Returns the slot itself by reference, so hold installLock while reading or assigning it.
std::shared_ptr<const FirmwareImages>& installedStore()
{
    static std::shared_ptr<const FirmwareImages> store = FirmwareImages::none();
    return store;
}
} // namespace

std::shared_ptr<const FirmwareImages> FirmwareImages::none()
{
    static const auto empty = std::make_shared<const NoImages>();
    return empty;
}

void FirmwareImages::install (std::shared_ptr<const FirmwareImages> store)
{
    std::lock_guard<std::mutex> guard (installLock);
    installedStore() = store != nullptr ? std::move (store) : none();
}

std::shared_ptr<const FirmwareImages> FirmwareImages::installed()
{
    std::lock_guard<std::mutex> guard (installLock);
    return installedStore();
}

//==============================================================================
void FirmwareImageSet::add (const juce::String& name, juce::MemoryBlock bytes)
{
    // A name added again replaces its earlier bytes.
    images[name] = std::move (bytes);
}

const juce::MemoryBlock* FirmwareImageSet::find (const juce::String& name) const
{
    const auto found = images.find (name);
    return found != images.end() ? &found->second : nullptr;
}

bool FirmwareImageSet::exists (const juce::String& name) const
{
    return find (name) != nullptr;
}

std::unique_ptr<juce::InputStream> FirmwareImageSet::open (const juce::String& name) const
{
    const auto* bytes = find (name);

    if (bytes == nullptr)
        return nullptr;

    // The false makes the stream read the set's own memory without a copy, so the entry must stay
    // unchanged while the stream is in use.
    return std::make_unique<juce::MemoryInputStream> (bytes->getData(), bytes->getSize(), false);
}
