#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The one rule for every number the user types into the program (a level, a frequency, a delay,
    a room size, a controller number, ...). */
namespace TypedNumber
{
/** The number the text starts with: blanks, then an optional sign (blanks may follow it), then
    digits with an optional decimal point, a point or a comma (",5" and ".5" too), an optional
    exponent, and any text after it (a unit: "4,5 m"). Text that does not start so ("", "abc",
    "dB 20"), "nan", "inf" and numbers beyond a float's range give nothing: the caller then keeps
    the value it had. */
std::optional<double> parse (const juce::String& text);
} // namespace TypedNumber
