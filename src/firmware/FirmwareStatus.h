#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The firmware status that both updaters report for a node, and its texts.

    The status is a byte: 0 and 1 as below, 0xFF when no image fits. The device record passes
    the byte on as 255; the adapter node reads it as a signed byte, so there it is -1.
*/
namespace FirmwareStatus
{
constexpr uint8_t upToDate = 0;
constexpr uint8_t updateAvailable = 1;
constexpr uint8_t noImage = 0xFF;

/** The adapter node's reading of noImage (the status taken as a signed byte). */
constexpr int noImageSigned = -1;

/** Texts of the status. The second generation tells "node runs this image" by the point. */
inline const char* const upToDateText = "Up-to-date";
inline const char* const upToDateGen2Text = "Up-to-date.";
inline const char* const updateAvailableText = "Update available.";

/** What the callers preset the image name to before they look one up. */
inline const char* const notAvailableImageName = "Not available";
} // namespace FirmwareStatus
