#pragma once

#include "control/LevelReference.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The level a user types into the main view's level text. */
namespace TypedLevel
{
/** The number the text starts with: blanks, then an optional sign (blanks may follow it), then
    digits with an optional decimal point (or a point and digits), an optional exponent and any
    text after it. Text that does not start so, "nan", "inf" and numbers beyond a float's range
    give nothing: the caller then applies nothing. */
std::optional<double> parse (const juce::String& text);

/** The requested level in dB for a typed number: with the SPL display on and a reference, the
    number is a sound pressure level (number - refSPL + refLevel); otherwise a positive number
    means that many dB below full level ("20" is -20 dB, "0" is 0 dB). */
float toLevel (double number, bool splDisplay, const LevelReference& reference);
} // namespace TypedLevel
