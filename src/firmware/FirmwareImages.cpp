#include "firmware/FirmwareImages.h"

#include <array>

namespace
{
struct EmbeddedImage
{
    const char* name;
    const void* data;
    size_t size;
};

// The embedded images; empty until the firmware images are added to the program's resources.
constexpr std::array<EmbeddedImage, 0> embeddedImages{};

const EmbeddedImage* find (const juce::String& name)
{
    for (const auto& image : embeddedImages)
        if (name == image.name)
            return &image;

    return nullptr;
}
} // namespace

namespace FirmwareImages
{
bool exists (const juce::String& name)
{
    return find (name) != nullptr;
}

std::unique_ptr<juce::InputStream> open (const juce::String& name)
{
    const auto* image = find (name);

    if (image == nullptr)
        return nullptr;

    return std::make_unique<juce::MemoryInputStream> (image->data, image->size, false);
}
} // namespace FirmwareImages
