#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The loudness standards the user calibrates the listening level to: the programme loudness in
    LUFS that the reference noise stands for, and the sound pressure level it is to reach at the
    listening position. The ATSC items are classes of room volume that the user picks by the room;
    "User Specified" starts from the EBU values and leaves them to the user; the last item removes
    the calibration instead. */
namespace LoudnessStandards
{
struct Standard
{
    const char* name; ///< the combo box text (not translated)
    int lufs;
    int splDb;
};

constexpr int count = 8;
constexpr int removeIndex = 7; ///< "Remove Calibration"
constexpr int userIndex = 6;   ///< "User Specified"

constexpr int minLufs = -30, maxLufs = 0;
constexpr int minSplDb = 70, maxSplDb = 100;

/** The standards in the combo box's order. */
const std::array<Standard, count>& all();

/** Standard i (0-based); out of range: the first. */
const Standard& at (int index);

/** Whether item i starts a measurement (every item but "Remove Calibration"). */
bool measures (int index);
} // namespace LoudnessStandards
