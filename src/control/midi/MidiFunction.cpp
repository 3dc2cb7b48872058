/*
 * Maps the MIDI functions to their settings keys, defaults and dialog texts in one constant table.
 * The table is indexed directly by enum value, so a lookup is a plain array access and the rows
 * have to stand in enum order. The group functions are reached by number through arithmetic on the
 * enum, which relies on group1 to group10 being consecutive. Nothing here changes at run time, so
 * threads can read the table without a lock.
 */
#include "control/midi/MidiFunction.h"

#include <cassert>

namespace MidiFunctions
{
namespace
{
using F = MidiFunction;
constexpr int momentary = MidiFunctionType::momentary;
// The level's stored type is 4; it is read and never used.
constexpr int volumeDefaultType = 4;

// A new function needs its enum value, a row at the same position and a higher count; a row too
// few would leave a last entry with null text pointers. The default controllers run from 20 to 27
// and from 31 to 40, with 30 for group change, so no two functions share a number by default.
const std::array<MidiFunctionInfo, count> table{{
    {F::volume, "Volume", "volumeMessageId", 20, "volumeMessageType", volumeDefaultType, "volumeEnabled", false},
    {F::volumeUp, "Volume+", "volumeUpMessageId", 21, "volumeUpMessageType", momentary, "volumeUpEnabled", true},
    {F::volumeDown, "Volume-", "volumeDownMessageId", 22, "volumeDownMessageType", momentary, "volumeDownEnabled",
     true},
    {F::mute, "Mute", "muteMessageId", 23, "muteMessageType", momentary, "muteEnabled", true},
    {F::dim, "Dim", "dimMessageId", 24, "dimMessageType", momentary, "dimEnabled", true},
    {F::presetLevel1, "Preset Level1", "activatePresetLevel1MessageId", 25, "activatePresetLevel1MessageType",
     momentary, "PresetLevel1Enabled", true},
    {F::presetLevel2, "Preset Level2", "activatePresetLevel2MessageId", 26, "activatePresetLevel2MessageType",
     momentary, "PresetLevel2Enabled", true},
    {F::bassBypass, "BM Bypass", "bmBypassMessageId", 27, "bmBypassMessageType", momentary, "bmBypassEnabled", true},
    {F::group1, "Group1", "activateGroup1MessageId", 31, "activateGroup1MessageType", momentary, "Group1Enabled", true},
    {F::group2, "Group2", "activateGroup2MessageId", 32, "activateGroup2MessageType", momentary, "Group2Enabled", true},
    {F::group3, "Group3", "activateGroup3MessageId", 33, "activateGroup3MessageType", momentary, "Group3Enabled", true},
    {F::group4, "Group4", "activateGroup4MessageId", 34, "activateGroup4MessageType", momentary, "Group4Enabled", true},
    {F::group5, "Group5", "activateGroup5MessageId", 35, "activateGroup5MessageType", momentary, "Group5Enabled", true},
    {F::group6, "Group6", "activateGroup6MessageId", 36, "activateGroup6MessageType", momentary, "Group6Enabled", true},
    {F::group7, "Group7", "activateGroup7MessageId", 37, "activateGroup7MessageType", momentary, "Group7Enabled", true},
    {F::group8, "Group8", "activateGroup8MessageId", 38, "activateGroup8MessageType", momentary, "Group8Enabled", true},
    {F::group9, "Group9", "activateGroup9MessageId", 39, "activateGroup9MessageType", momentary, "Group9Enabled", true},
    {F::group10, "Group10", "activateGroup10MessageId", 40, "activateGroup10MessageType", momentary, "Group10Enabled",
     true},
    {F::groupChange, "Groupx", "groupChangeMessageId", 30, "groupChangeMessageType", momentary, "groupChangeEnabled",
     false},
}};
} // namespace

const std::array<MidiFunctionInfo, count>& all()
{
    return table;
}

const MidiFunctionInfo& info (MidiFunction function)
{
    return table[indexOf (function)];
}

MidiFunction group (int n)
{
    assert (n >= 1 && n <= groupCount);
    // For n = 3 this is index 8 + 2 = 10, which is group3. Outside 1..10 the sum would land on a
    // neighbour: 0 gives bassBypass and 11 gives groupChange.
    return static_cast<MidiFunction> (indexOf (MidiFunction::group1) + static_cast<std::size_t> (n - 1));
}
} // namespace MidiFunctions
