#pragma once

#include <array>
#include <cstddef>

/** The 19 functions a MIDI controller can drive, in the order of the settings dialog's left column,
    then the groups, then group change. */
enum class MidiFunction
{
    volume,
    volumeUp,
    volumeDown,
    mute,
    dim,
    presetLevel1,
    presetLevel2,
    bassBypass,
    group1,
    group2,
    group3,
    group4,
    group5,
    group6,
    group7,
    group8,
    group9,
    group10,
    groupChange
};

/** How a function reads its input and whether it gets feedback (the positions in the dialog's
    type list). Any other stored value behaves as momentary. */
namespace MidiFunctionType
{
constexpr int toggle = 0;    // non-zero is on, 0 is off; the state is sent back
constexpr int momentary = 1; // non-zero inverts the state, 0 is ignored; nothing is sent back
} // namespace MidiFunctionType

/** The settings keys and defaults of one function, and its text in the settings dialog. */
struct MidiFunctionInfo
{
    MidiFunction function;
    const char* dialogText;
    const char* controllerKey;
    int defaultController;
    const char* typeKey;
    int defaultType;
    const char* enabledKey;
    bool typeShownInDialog; // the level and group change have no type list
};

namespace MidiFunctions
{
constexpr std::size_t count = 19;
constexpr int groupCount = 10;

/** Every function, in the order of the enum. */
const std::array<MidiFunctionInfo, count>& all();
const MidiFunctionInfo& info (MidiFunction function);

constexpr std::size_t indexOf (MidiFunction function)
{
    return static_cast<std::size_t> (function);
}

/** group1 .. group10 for n = 1 .. 10. */
MidiFunction group (int n);
} // namespace MidiFunctions
