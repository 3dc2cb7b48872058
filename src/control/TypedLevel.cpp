/*
 * Turns a typed number into dB: with targetSpl 85 and calibratedLevel -20, a typed 80 gives -25.
 */
#include "control/TypedLevel.h"

namespace TypedLevel
{
float toLevel (double number, bool splDisplay, const LevelReference& reference)
{
    if (splDisplay && reference.exists())
        return static_cast<float> (number - reference.targetSpl + reference.calibratedLevel);

    return static_cast<float> (number > 0.0 ? -number : number);
}
} // namespace TypedLevel
