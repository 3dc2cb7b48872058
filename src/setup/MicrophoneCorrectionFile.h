#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The measurement microphone's correction file: ten header lines, then lines of fields separated
    by single blanks. In the first line whose first field is at least 1000 (Hz), the fifth field is
    the microphone's level correction in dB. Only lines 11 to 260 are looked at. */
namespace MicrophoneCorrectionFile
{
constexpr int headerLines = 10;                 // lines before the table, not read
constexpr int tableLinesRead = 250;             // table lines looked at, at most
constexpr double referenceFrequencyHz = 1000.0; // the line at or above this frequency gives the correction
constexpr int correctionField = 4;              // the fifth field
constexpr float correctionLimitDb = 10.0f;      // a correction is taken only when -10 < v < 10
constexpr size_t maxFileBytes = 1024 * 1024;    // a larger file is not read

/** The correction of the file's text: none when no line reaches 1000 Hz, or when the first that
    does gives a value that is not finite or not within the limits. */
std::optional<float> readCorrectionFromText (const juce::String& text);

/** The correction of the file: none (with a log line) when it is missing, a folder, larger than
    1 MiB, unreadable, empty or not a text file (a byte of value 0 in it), and as
    readCorrectionFromText otherwise. */
std::optional<float> readCorrection (const juce::File& file);

/** A field as a number: the longest leading decimal number (a point as decimal point, a comma
    ends it) in single precision, 0 when the field does not begin with one, beyond the range the
    largest value of its sign; "nan" and "inf" (any case, after a sign) are not finite. Any text
    is read safely, an exponent of any length included. */
double readNumber (const juce::String& field);
} // namespace MicrophoneCorrectionFile
