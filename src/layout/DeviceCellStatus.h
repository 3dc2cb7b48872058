#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include "controller/ControllerSnapshot.h"

/** What a grid cell shows for its device, decided in a fixed order of precedence: offline (or
    operating state 2), clip, protection, muted, firmware update available, online, soloed. Each
    state has its badge on the device picture and its tooltip (an English text, translated where it
    is shown). */
namespace DeviceCellStatus
{
enum class State
{
    offline,
    clip,
    protection,
    muted,
    updateAvailable,
    online,
    soloed
};

/** The operating state a device reports while it is not working (shown like offline). */
constexpr int failedOperatingState = 2;

/** What the decision reads of a device. The firmware question is asked only when the states
    before it do not decide, since it looks the device's version up in the image table. */
struct Inputs
{
    bool online = true;
    int operatingState = 1;
    bool clipped = false;
    bool protection = false;
    juce::String layoutState;
    std::function<bool()> isUpdateAvailable;
};

State decide (const Inputs& inputs);

/** The inputs of a device's display state (its firmware status 1 meaning an update is available). */
Inputs readFrom (const ControllerSnapshot::Device& device);

/** The picture's badge index for the state: 3 offline, 4 clip, 5 protection, 2 muted, 7 update,
    0 online, 1 soloed. */
int badgeIndex (State state);

/** The tooltip text, untranslated. */
juce::String tooltip (State state);

/** The badge of a status index: its word and its fill (ARGB); no word for index 0 and unknown
    indexes (no badge). The words are the badges' own and are not translated; a long word has an
    abbreviation, translated, that a cell too small for the word shows instead (BadgeText). */
struct Badge
{
    juce::String word;
    juce::uint32 fill = 0;
    juce::uint32 wordColour = 0xffd7d7d7; ///< the colour the word is drawn in where it reads well enough
    juce::String abbreviation;            ///< in the current language; "" where the word is short already
};

Badge badgeFor (int index);
} // namespace DeviceCellStatus
