#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

class FirmwareTarget;
class kvnKNetEngine;

/** The end of every firmware update: the node restarts (by itself after a second-generation upload,
    the adapter with its USB device gone for a while, a first-generation node at its boot request),
    and the update succeeded only when the node is seen again running the image it was given.

    The watch asks the node what it runs, pass after pass with a pause between them, until it runs
    the image or maxPasses went by. A stop (a quit, a closed window) does not end it: once the
    node's flash was touched the update runs to its end, and the user is told what the node runs. */
namespace FirmwareRestartWatch
{
constexpr int maxPasses = 120; ///< with pauseMs, two minutes for the node to flash and restart
constexpr int pauseMs = 1000;

/** The texts of the watch: shown while it waits, and the reasons of a failed update. */
inline const char* const waitingText = "Waiting for the node to restart...";
inline const char* const oldFirmwareText = "The node came back without the new firmware!";
inline const char* const notBackText = "The node did not come back after the update!";

enum class Outcome
{
    runsImage,
    runsOther, ///< it answered, but never with the image's version
    notBack    ///< it never answered
};

struct Node
{
    /** What the node runs now (its version as the image names it); nothing while it does not
        answer. */
    std::function<std::optional<juce::String>()> running;

    /** True for the version the image carries. */
    std::function<bool (const juce::String& running)> isImage;

    std::function<void (int ms)> pause;
};

/** Looks for a device that restarted without its address: the presence check (which forgets the
    address it no longer answers at), discovery (which gives it a new one), and the master level
    again. The target's address now; 0 while it has none. */
int lookForDevice (kvnKNetEngine& engine, const FirmwareTarget& target);

/** Watches until the node runs the image (at once when it already does: no pause). */
Outcome watch (const Node& node);

/** The reason text of an outcome other than runsImage. */
const char* reasonOf (Outcome outcome);
} // namespace FirmwareRestartWatch
