#pragma once

#include "control/LevelReference.h"

#include <juce_core/juce_core.h>

/** The level a user types into the main view's level text (the number read by TypedNumber::parse). */
namespace TypedLevel
{
/** The requested level in dB for a typed number: with the SPL display on and a reference, the
    number is a sound pressure level (number - refSPL + refLevel); otherwise a positive number
    means that many dB below full level ("20" is -20 dB, "0" is 0 dB). */
float toLevel (double number, bool splDisplay, const LevelReference& reference);
} // namespace TypedLevel
