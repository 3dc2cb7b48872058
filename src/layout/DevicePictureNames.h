#pragma once

#include <juce_core/juce_core.h>

/** Which embedded drawing stands for a device and which badge for a cell state.

    A device's picture key (KNetDevice::getPictureKey) is compared without regard to case against
    the key table in its order, the first match winning; any other key (an empty one too) gets the
    two-way monitor's drawing. The names are those of the embedded resources (EmbeddedResources). */
namespace DevicePictureNames
{
/** The drawing for a picture key. */
juce::String drawingForKey (const juce::String& pictureKey);

/** The badge for a status index 0 to 7 ("normal_svg", "soloed_svg", "muted_svg", "offline_svg",
    "clipped_svg", "protected_svg", "info_svg", "update_svg"); "normal_svg" for any other. */
juce::String badgeForIndex (int index);

/** Every device drawing the key table can choose, each once. */
juce::StringArray allDrawings();

/** Every badge, in index order. */
juce::StringArray allBadges();

constexpr const char* fallbackDrawing = "_Q201a_svg";
constexpr const char* adapterDrawing = "adapter_svg";
constexpr const char* microphoneDrawing = "microphone_svg";
} // namespace DevicePictureNames
