#pragma once

#include "devices/sections/SetupField.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string_view>

/** A level in dB as the setup file stores it: the requested master level ("Volume"), its limit
    ("Volume_Max_Limit") and a group's preset levels ("VolumePreset1", "VolumePreset2").

    The file's decimal rule reads any text as a number and gives 0 where there is none; for a
    level 0 dB is the loudest there is. A level reads only when the whole value is one finite
    decimal number of the file's rule (a comma is a point, white space around it allowed) at or
    below 0 dB. Anything else ("", "abc", "0x7fffffff", "nan", "1e20", "1e999") does not read: the
    level is taken as missing and keeps the value it had before the line, its default. "-0" is
    the number 0: it reads, as 0 dB, the value the writer writes it for.
*/
namespace SetupLevel
{
/** The loudest level a stored level may be. */
inline constexpr float loudestDb = 0.0f;

/** The level the value text stands for; nothing when it does not read as a level. */
std::optional<float> read (std::string_view text);

/** A level field: written as a decimal; read through read(), a value that does not read leaves
    the field as it was and is handed to `unread` (its text). */
SetupField field (float& level, std::function<void (const juce::String& text)> unread);
} // namespace SetupLevel
