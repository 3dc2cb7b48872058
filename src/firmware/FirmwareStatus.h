#pragma once

/** The firmware status that both updaters report for a node, and its texts.

    A signed number: 0 the node runs the newest image (the update can be redone), 1 a newer image
    is embedded, -1 no update is offered (no table row, hardware not covered, node newer than the
    image, image not embedded). Update buttons are enabled for 0 and 1 only.
*/
namespace FirmwareStatus
{
constexpr int upToDate = 0;
constexpr int updateAvailable = 1;
constexpr int noImage = -1;

/** Texts of the status. The second generation tells "node runs this image" by the point. */
inline const char* const upToDateText = "Up-to-date";
inline const char* const upToDateGen2Text = "Up-to-date.";
inline const char* const updateAvailableText = "Update available.";

/** What the callers preset the image name to before they look one up. */
inline const char* const notAvailableImageName = "Not available";
} // namespace FirmwareStatus
