// Feeds arbitrary bytes to the setup-file and result-text readers and to the number rules:
// nothing may crash, read out of bounds, hang, or give a number that is not finite.
#include "devices/sections/SetupText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void check (bool condition)
{
    // Unlike assert, this also stops the run in builds that define NDEBUG.
    if (!condition)
        std::abort();
}

void checkNumbers (const juce::String& text)
{
    const double decimal = SetupText::parseDecimal (text);
    check (std::isfinite (decimal));
    check (std::isfinite (SetupText::parseDecimalPointOnly (text)));
    // The formatted text has to parse to a finite number again; equality with the first value is
    // not required.
    check (std::isfinite (SetupText::parseDecimal (SetupText::formatDecimal (decimal))));
    (void)SetupText::parseLeadingInt (text);
    (void)SetupText::parseFlag (text);
}

using LineReader = bool (*) (juce::InputStream&, juce::String&, juce::String&);

void readAllLines (const uint8_t* data, size_t size, LineReader reader)
{
    juce::MemoryInputStream stream (data, size, false);
    juce::String key, value;
    size_t lines = 0;

    while (SetupText::hasBytesLeft (stream))
    {
        check (reader (stream, key, value));
        check (!key.containsChar ('\t'));
        // Each line must use up at least one byte, so a reader that stops advancing aborts here
        // instead of looping for ever.
        check (++lines <= size);
        checkNumbers (key);
        checkNumbers (value);
    }

    // At the end of the stream the reader must return false and also overwrite the key and value
    // left from the last line.
    check (!reader (stream, key, value));
    check (key == SetupText::noKey && value.isEmpty());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    readAllLines (data, size, &SetupText::readLine);
    readAllLines (data, size, &SetupText::readCalibrationTextLine);

    juce::MemoryInputStream section (data, size, false);
    SetupText::readSection (section, [] (const juce::String&, const juce::String& value) { checkNumbers (value); });

    // Two whole integers are needed, eight bytes where int has four. They are copied because data
    // may not be aligned for int, and any pair, zero or negative frequency included, must give a
    // finite delay.
    if (size >= 2 * sizeof (int))
    {
        int degrees = 0, frequency = 0;
        std::memcpy (&degrees, data, sizeof (int));
        std::memcpy (&frequency, data + sizeof (int), sizeof (int));
        check (std::isfinite (SetupText::phaseToDelayMs (degrees, frequency)));
    }

    return 0;
}
