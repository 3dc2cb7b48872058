#include "devices/sections/SetupText.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

namespace
{
// Decimal exponents (of the leading digit) beyond which a number cannot be held in single
// precision: above 38 it is too large (FLT_MAX is 3.4e38), below -50 too small even for the
// smallest subnormal (1.4e-45). Between them the digits are converted exactly in double precision.
constexpr long long largestFloatExponent = 38;
constexpr long long smallestFloatExponent = -50;

// An exponent field is read up to this size: far beyond every range above, whatever the number
// of digits of the text, and far from overflowing the sums made with it.
constexpr long long exponentCap = 1000000000000000LL;

// The phase of a filter below this frequency is not turned into a delay.
constexpr float minPhaseFrequencyHz = 50.0f;

constexpr float degreesPerCycle = 360.0f;
constexpr float msPerSecond = 1000.0f;

bool isWhiteSpace (char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimStart (std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && isWhiteSpace (text[start]))
        ++start;
    return text.substr (start);
}

//==============================================================================
/** Length of the valid UTF-8 sequence at the start of `bytes` (1 to 4), or 0 when the bytes
    there are not one: a stray continuation byte, an overlong form, a surrogate, a code point
    beyond U+10FFFF or a sequence cut short. */
size_t validSequenceLength (std::string_view bytes)
{
    const auto at = [&bytes] (size_t i) { return static_cast<unsigned char> (bytes[i]); };
    const auto lead = at (0);

    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char secondMin = 0x80, secondMax = 0xBF;

    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        secondMin = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        secondMax = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        secondMin = lead == 0xF0 ? 0x90 : 0x80; // no overlong forms
        secondMax = lead == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
    }
    else
        return 0;

    if (bytes.size() < length || at (1) < secondMin || at (1) > secondMax)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if ((at (i) & 0xC0) != 0x80)
            return 0;

    return length;
}

/** The text of the bytes: valid UTF-8 as it stands, every other byte as the Latin-1 character
    of that value (so a name written in a Windows code page keeps its letters). The bytes are
    checked here because juce::String takes UTF-8 on trust: a sequence cut short at the end of
    a line would make it read past the line. */
juce::String decodeText (std::string_view bytes)
{
    std::string repaired;
    bool isRepaired = false;

    for (size_t i = 0; i < bytes.size();)
    {
        const auto length = validSequenceLength (bytes.substr (i));

        if (length == 0)
        {
            if (!isRepaired)
                repaired.assign (bytes.data(), i);

            isRepaired = true;
            const auto byte = static_cast<unsigned char> (bytes[i]);
            repaired.push_back (static_cast<char> (0xC0 | (byte >> 6)));
            repaired.push_back (static_cast<char> (0x80 | (byte & 0x3F)));
            ++i;
            continue;
        }

        if (isRepaired)
            repaired.append (bytes.data() + i, length);

        i += length;
    }

    const std::string_view text = isRepaired ? std::string_view (repaired) : bytes;
    return text.empty() ? juce::String() : juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

std::string_view textBytes (const juce::String& text)
{
    return std::string_view (text.toRawUTF8());
}

//==============================================================================
/** Reads the bytes of the next line, without its ending, into `line`. A NUL byte is dropped.
    False when the stream had nothing left. */
bool readRawLine (juce::InputStream& stream, std::string& line)
{
    line.clear();
    char c = 0;

    if (stream.read (&c, 1) != 1)
        return false;

    bool isCut = false;

    for (;;)
    {
        if (c == '\n')
            break;

        if (c == '\r')
        {
            // CR LF is one line ending, a lone CR another. A stream that cannot seek back loses
            // the byte after a lone CR; setup files and result texts are files or memory.
            const auto afterCr = stream.getPosition();
            char next = 0;
            if (stream.read (&next, 1) == 1 && next != '\n')
                stream.setPosition (afterCr);
            break;
        }

        if (c != 0)
        {
            if (line.size() < static_cast<size_t> (SetupText::maxLineBytes))
                line.push_back (c);
            else
                isCut = true;
        }

        if (stream.read (&c, 1) != 1)
            break;
    }

    if (isCut)
        juce::Logger::writeToLog ("Setup text: a line longer than " + juce::String (SetupText::maxLineBytes) +
                                  " bytes was cut");

    return true;
}

std::string withoutTabs (std::string_view text)
{
    std::string result;
    result.reserve (text.size());

    for (auto c : text)
        if (c != '\t')
            result.push_back (c);

    return result;
}

/** Reads a line and splits it where `findSplit` says: key = the bytes before that position
    without tabs, followed by `keyEnding`; value = the bytes after it without leading white
    space. */
template <typename FindSplit>
bool readSplitLine (juce::InputStream& stream, juce::String& key, juce::String& value, const char* keyEnding,
                    FindSplit findSplit)
{
    key = SetupText::noKey;
    value = {};

    std::string line;
    if (!readRawLine (stream, line))
        return false;

    const auto text = trimStart (line);
    const size_t split = findSplit (text);

    if (split != std::string_view::npos)
    {
        const auto keyBytes = text.substr (0, split);
        key = keyBytes.find ('\t') == std::string_view::npos ? decodeText (keyBytes)
                                                             : decodeText (withoutTabs (keyBytes));

        if (*keyEnding != 0)
            key += keyEnding;

        value = decodeText (trimStart (text.substr (split + 1)));
    }

    return true;
}

//==============================================================================
/** The longest leading decimal number of a text, as its parts. */
struct DecimalScan
{
    bool isNegative = false;
    std::string mantissa;   // digits with at most one '.', as read
    long long exponent = 0; // the exponent field, capped at ±exponentCap
    bool hasNonZeroDigit = false;
    long long leadingDigitExponent = 0; // decimal exponent of the first non-zero digit
};

/** Scans white space, sign, digits, point, digits and an exponent (taken only when it has
    digits). `pointAlso` is a second character that works as the decimal point (',' or none).
    False when there are no digits. */
bool scanDecimal (std::string_view text, char pointAlso, DecimalScan& scan)
{
    size_t i = 0;
    while (i < text.size() && isWhiteSpace (text[i]))
        ++i;

    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        scan.isNegative = text[i++] == '-';

    long long digitsBeforePoint = 0, digitIndex = 0, firstNonZeroIndex = -1;
    bool hasPoint = false;

    for (; i < text.size(); ++i)
    {
        const char c = text[i];

        if (isDigit (c))
        {
            if (c != '0' && firstNonZeroIndex < 0)
                firstNonZeroIndex = digitIndex;

            ++digitIndex;
            if (!hasPoint)
                ++digitsBeforePoint;

            scan.mantissa.push_back (c);
        }
        else if (!hasPoint && (c == '.' || (pointAlso != 0 && c == pointAlso)))
        {
            hasPoint = true;
            scan.mantissa.push_back ('.');
        }
        else
            break;
    }

    if (digitIndex == 0)
        return false;

    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t j = i + 1;
        bool exponentNegative = false;

        if (text[j] == '+' || text[j] == '-')
            exponentNegative = text[j++] == '-';

        if (j < text.size() && isDigit (text[j]))
        {
            long long exponent = 0;
            for (; j < text.size() && isDigit (text[j]); ++j)
                exponent = std::min (exponentCap, exponent * 10 + (text[j] - '0'));

            scan.exponent = exponentNegative ? -exponent : exponent;
        }
    }

    scan.hasNonZeroDigit = firstNonZeroIndex >= 0;
    scan.leadingDigitExponent = scan.exponent + digitsBeforePoint - firstNonZeroIndex - 1;
    return true;
}

/** The scanned number rounded to single precision, kept inside its finite range. */
float toSinglePrecision (const DecimalScan& scan)
{
    if (!scan.hasNonZeroDigit || scan.leadingDigitExponent < smallestFloatExponent)
        return 0.0f;

    const float sign = scan.isNegative ? -1.0f : 1.0f;

    if (scan.leadingDigitExponent > largestFloatExponent)
        return sign * FLT_MAX;

    const auto text = scan.mantissa + "e" + std::to_string (scan.exponent);
    double magnitude = 0.0;
    const auto result = std::from_chars (text.data(), text.data() + text.size(), magnitude);

    if (result.ec != std::errc())
        return 0.0f;

    if (magnitude > FLT_MAX)
        return sign * FLT_MAX;

    return sign * static_cast<float> (magnitude);
}

float parseDecimalWith (const juce::String& text, char pointAlso)
{
    DecimalScan scan;
    return scanDecimal (textBytes (text), pointAlso, scan) ? toSinglePrecision (scan) : 0.0f;
}
} // namespace

//==============================================================================
juce::String SetupText::oneLine (const juce::String& value)
{
    // A line break inside a value (a description typed over two lines) would start a line of its
    // own, which a reader takes as a key: each CR and each LF is written as a blank.
    return value.containsAnyOf ("\r\n") ? value.replaceCharacters ("\r\n", "  ") : value;
}

bool SetupText::writeLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value)
{
    const auto valueText = oneLine (value);

    // Every part is written even after a failure, as the stream would have taken it; the result
    // tells whether all of it was taken.
    bool written = stream.write (key.toRawUTF8(), key.getNumBytesAsUTF8());
    written = stream.write (valueText.toRawUTF8(), valueText.getNumBytesAsUTF8()) && written;
    written = stream.write ("\r\n", 2) && written;
    return written;
}

bool SetupText::readLine (juce::InputStream& stream, juce::String& key, juce::String& value)
{
    return readSplitLine (stream, key, value, "", [] (std::string_view text) { return text.find (':'); });
}

bool SetupText::readCalibrationTextLine (juce::InputStream& stream, juce::String& key, juce::String& value)
{
    return readSplitLine (stream, key, value, "]",
                          [] (std::string_view text)
                          {
                              // A blank opens and closes a quote: a "]" after an odd number of
                              // blanks is inside one and does not split.
                              bool isQuoted = false;

                              for (size_t i = 0; i < text.size(); ++i)
                              {
                                  if (text[i] == ']' && !isQuoted)
                                      return i;

                                  if (text[i] == ' ')
                                      isQuoted = !isQuoted;
                              }

                              return std::string_view::npos;
                          });
}

juce::String SetupText::textFromBytes (const void* data, size_t numBytes)
{
    return numBytes == 0 ? juce::String() : decodeText (std::string_view (static_cast<const char*> (data), numBytes));
}

bool SetupText::hasBytesLeft (juce::InputStream& stream)
{
    return stream.getNumBytesRemaining() > 0;
}

bool SetupText::readSection (juce::InputStream& stream, const LineHandler& handleLine, const juce::String& endKey)
{
    juce::String key, value;

    // A stream that still claims bytes but delivers none (a failed file) ends the loop as well.
    while (hasBytesLeft (stream) && readLine (stream, key, value))
    {
        if (key == endKey)
            return true;

        handleLine (key, value);
    }

    return false;
}

//==============================================================================
juce::String SetupText::formatDecimal (double value)
{
    if (std::isnan (value))
        return "0";

    if (std::isinf (value))
        value = std::copysign (static_cast<double> (FLT_MAX), value);

    // General notation with six significant digits, as a C++ stream writes a double by default,
    // always with a point whatever the locale.
    constexpr int significantDigits = 6;
    char buffer[32];
    const auto result =
        std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, significantDigits);
    return juce::String (buffer, static_cast<size_t> (result.ptr - buffer));
}

double SetupText::parseDecimal (const juce::String& text)
{
    return parseDecimalWith (text, ',');
}

std::optional<double> SetupText::parseNumber (const juce::String& text)
{
    DecimalScan scan;

    if (!scanDecimal (textBytes (text), ',', scan))
        return std::nullopt;

    const auto value = toSinglePrecision (scan);
    return value == 0.0f && scan.isNegative ? -0.0 : static_cast<double> (value);
}

float SetupText::parseDecimalPointOnly (const juce::String& text)
{
    return parseDecimalWith (text, 0);
}

int SetupText::parseLeadingInt (const juce::String& text)
{
    const auto bytes = textBytes (text);
    size_t i = 0;
    while (i < bytes.size() && isWhiteSpace (bytes[i]))
        ++i;

    bool isNegative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
        isNegative = bytes[i++] == '-';

    // Gathered one past INT_MAX at most, so that INT_MIN is still reached.
    constexpr long long limit = static_cast<long long> (INT_MAX) + 1;
    long long magnitude = 0;

    for (; i < bytes.size() && isDigit (bytes[i]); ++i)
        magnitude = std::min (limit, magnitude * 10 + (bytes[i] - '0'));

    if (isNegative)
        return static_cast<int> (-magnitude);

    return static_cast<int> (std::min (magnitude, static_cast<long long> (INT_MAX)));
}

int SetupText::truncateToInt (double value)
{
    if (std::isnan (value))
        return 0;

    const auto whole = std::trunc (value);

    if (whole >= static_cast<double> (INT_MAX))
        return INT_MAX;

    if (whole <= static_cast<double> (INT_MIN))
        return INT_MIN;

    return static_cast<int> (whole);
}

bool SetupText::parseFlag (const juce::String& text)
{
    return text != "0";
}

double SetupText::phaseToDelayMs (int degrees, int frequencyHz)
{
    const auto frequency = static_cast<float> (frequencyHz);
    const auto phase = static_cast<float> (degrees);

    if (frequency < minPhaseFrequencyHz || degrees == 0)
        return 0.0;

    const double cycles = degrees > 0 ? (1.0 / frequency) * (phase / static_cast<double> (degreesPerCycle))
                                      : (static_cast<double> (phase + degreesPerCycle) / degreesPerCycle) / frequency;

    return static_cast<double> (static_cast<float> (cycles) * msPerSecond);
}
