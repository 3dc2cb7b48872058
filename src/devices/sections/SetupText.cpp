#include "devices/sections/SetupText.h"

#include "devices/sections/DecimalFormat.h"
#include "devices/sections/LineScan.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
// Decimal exponents (of the leading digit) beyond which a number cannot be held in single
// precision: above 38 it is too large (FLT_MAX is 3.4e38), below -50 too small even for the
// smallest subnormal (1.4e-45). Between them the digits are converted exactly in double precision.
constexpr long long largestFloatExponent = 38;
constexpr long long smallestFloatExponent = -50;

// The digits of a number are gathered as an integer while it has at most 18 of them (what a
// 64-bit integer and the table of its powers of ten hold). Up to 2^53 that integer is one a double
// holds exactly, and so is every power of ten up to 10^22: one multiplication or division of the
// two is then correctly rounded. A coefficient written with 15 decimals ("-1.988436579704285")
// has 16 digits, below 2^53 while its value stays below 9.
constexpr int maxGatheredDigits = 18;
constexpr uint64_t largestExactInteger = 1ULL << 53;
constexpr long long maxExactPowerOfTen = 22;
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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
    const auto text = SetupText::validUtf8 (bytes, repaired);
    return text.empty() ? juce::String() : juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

std::string_view textBytes (const juce::String& text)
{
    return std::string_view (text.toRawUTF8());
}

void logCutLine()
{
    juce::Logger::writeToLog ("Setup text: a line longer than " + juce::String (SetupText::maxLineBytes) +
                              " bytes was cut");
}

std::string_view withoutTabs (std::string_view text, std::string& buffer)
{
    if (text.find ('\t') == std::string_view::npos)
        return text;

    buffer.clear();

    for (auto c : text)
        if (c != '\t')
            buffer.push_back (c);

    return buffer;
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

    SetupText::LineReader reader;
    const auto line = reader.nextRawLine (stream);

    if (!line.has_value())
        return false;

    const auto text = trimStart (*line);
    const size_t split = findSplit (text);

    if (split != std::string_view::npos)
    {
        std::string buffer;
        key = decodeText (withoutTabs (text.substr (0, split), buffer));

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
    std::string_view number; // the digits with at most one point, and the exponent when it has digits
    bool pointIsComma = false;
    long long exponent = 0; // the exponent field, capped at ±exponentCap
    bool hasNonZeroDigit = false;
    long long leadingDigitExponent = 0; // decimal exponent of the first non-zero digit

    // The digits from the first non-zero one to the last non-zero one as an integer, while they
    // are few enough to be gathered (exactDigits above maxGatheredDigits: they are not), the
    // zeros after them, and the number of digits after the point.
    uint64_t digitsValue = 0;
    long long exactDigits = 0;
    long long trailingZeros = 0;
    long long fractionDigits = 0;
};

/** Scans white space, sign, digits, point, digits and an exponent (taken only when it has
    digits). `pointAlso` is a second character that works as the decimal point (',' or none).
    False when there are no digits. */
bool scanDecimal (std::string_view text, char pointAlso, DecimalScan& scan)
{
    const char* const data = text.data();
    const size_t size = text.size();
    size_t i = 0;

    while (i < size && isWhiteSpace (data[i]))
        ++i;

    bool isNegative = false;

    if (i < size && (data[i] == '+' || data[i] == '-'))
        isNegative = data[i++] == '-';

    const size_t numberStart = i;

    // Counted in locals (a byte read could otherwise be taken to change them); the digits are
    // counted from the places of the point and of the first non-zero digit.
    size_t pointAt = std::string_view::npos, firstNonZeroAt = std::string_view::npos;
    long long exactDigits = 0, pendingZeros = 0;
    uint64_t digitsValue = 0;

    for (; i < size; ++i)
    {
        const auto digit = static_cast<unsigned> (static_cast<unsigned char> (data[i])) - '0';

        if (digit > 9)
        {
            if (pointAt != std::string_view::npos || !(data[i] == '.' || (pointAlso != 0 && data[i] == pointAlso)))
                break;

            pointAt = i;
            continue;
        }

        if (digit == 0)
        {
            // Zeros before the first other digit count for nothing; those after it wait for the
            // next non-zero digit (or end the number as trailing zeros).
            if (firstNonZeroAt != std::string_view::npos)
                ++pendingZeros;

            continue;
        }

        if (firstNonZeroAt == std::string_view::npos)
            firstNonZeroAt = i;

        if (exactDigits + pendingZeros < maxGatheredDigits)
        {
            digitsValue = digitsValue * DecimalFormat::powersOfTen[pendingZeros + 1] + digit;
            exactDigits += pendingZeros + 1;
        }
        else
            exactDigits = maxGatheredDigits + 1;

        pendingZeros = 0;
    }

    const bool hasPoint = pointAt != std::string_view::npos;
    const auto digitsBeforePoint = static_cast<long long> ((hasPoint ? pointAt : i) - numberStart);
    const auto fractionDigits = hasPoint ? static_cast<long long> (i - pointAt - 1) : 0LL;
    const bool pointIsComma = hasPoint && data[pointAt] != '.';

    if (digitsBeforePoint + fractionDigits == 0)
        return false;

    // The first non-zero digit's place among the digits (the point is not one).
    long long firstNonZeroIndex = -1;

    if (firstNonZeroAt != std::string_view::npos)
        firstNonZeroIndex =
            static_cast<long long> (firstNonZeroAt - numberStart) - (hasPoint && firstNonZeroAt > pointAt ? 1 : 0);

    long long exponent = 0;

    if (i + 1 < size && (data[i] == 'e' || data[i] == 'E'))
    {
        size_t j = i + 1;
        bool exponentNegative = false;

        if (data[j] == '+' || data[j] == '-')
            exponentNegative = data[j++] == '-';

        if (j < size && isDigit (data[j]))
        {
            long long magnitude = 0;
            for (; j < size && isDigit (data[j]); ++j)
                magnitude = std::min (exponentCap, magnitude * 10 + (data[j] - '0'));

            exponent = exponentNegative ? -magnitude : magnitude;
            i = j;
        }
    }

    scan.isNegative = isNegative;
    scan.number = text.substr (numberStart, i - numberStart);
    scan.pointIsComma = pointIsComma;
    scan.exponent = exponent;
    scan.hasNonZeroDigit = firstNonZeroIndex >= 0;
    scan.leadingDigitExponent = exponent + digitsBeforePoint - firstNonZeroIndex - 1;
    scan.digitsValue = digitsValue;
    scan.exactDigits = exactDigits;
    scan.trailingZeros = pendingZeros;
    scan.fractionDigits = fractionDigits;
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

    // Digits that a double holds exactly, scaled by a power of ten that it holds exactly, give
    // the correctly rounded double in one operation; everything else goes through from_chars.
    const auto scale = scan.exponent - scan.fractionDigits + scan.trailingZeros;

    if (scan.exactDigits <= maxGatheredDigits && scan.digitsValue <= largestExactInteger &&
        scale >= -maxExactPowerOfTen && scale <= maxExactPowerOfTen)
    {
        const auto digits = static_cast<double> (scan.digitsValue);
        const auto power = exactPowersOfTen[static_cast<size_t> (scale < 0 ? -scale : scale)];
        const auto magnitude = scale < 0 ? digits / power : digits * power;
        return sign * static_cast<float> (std::min (magnitude, static_cast<double> (FLT_MAX)));
    }

    // The digits are converted exactly as they stand (a comma point as a point).
    std::string withPoint;
    auto text = scan.number;

    if (scan.pointIsComma)
    {
        withPoint.assign (text);
        std::replace (withPoint.begin(), withPoint.end(), ',', '.');
        text = withPoint;
    }

    double magnitude = 0.0;
    const auto result = std::from_chars (text.data(), text.data() + text.size(), magnitude);

    if (result.ec != std::errc())
        return 0.0f;

    if (magnitude > FLT_MAX)
        return sign * FLT_MAX;

    return sign * static_cast<float> (magnitude);
}

/** The number of a value made of digits alone, at most nine of them ("0", "1000", "48000": most
    values of a setup file); nothing for any other text. Its single-precision value is what the
    full reading gives. */
std::optional<uint32_t> plainDigits (std::string_view text)
{
    constexpr size_t maxPlainDigits = 9;

    if (text.empty() || text.size() > maxPlainDigits)
        return std::nullopt;

    uint32_t value = 0;

    for (const auto c : text)
    {
        const auto digit = static_cast<unsigned> (static_cast<unsigned char> (c)) - '0';

        if (digit > 9)
            return std::nullopt;

        value = value * 10 + digit;
    }

    return value;
}

/** A number read by plainDecimal(): its single-precision value (a zero without sign) and whether
    it was written with a minus. */
struct PlainDecimal
{
    float value = 0.0f;
    bool isNegative = false;
};

/** A number written plainly, as the setup file writes its decimals: white space, a sign, then
    digits with at most one point among them (a point or `pointAlso`) and no exponent after them
    ("-1.988436579704285", " 0.5", "73.25"), at most 19 digits whose integer lies within 2^53.
    Its value is that integer divided by a power of ten that a double holds exactly: correctly
    rounded in one step, as the full scan would round it. Nothing for every other text (more
    digits, an exponent, no digits), which the full scan reads. */
std::optional<PlainDecimal> plainDecimal (std::string_view text, char pointAlso)
{
    constexpr size_t maxDigits = 19; // their integer stays below 2^64
    const char* const data = text.data();
    const size_t size = text.size();
    size_t i = 0;

    while (i < size && isWhiteSpace (data[i]))
        ++i;

    bool isNegative = false;

    if (i < size && (data[i] == '+' || data[i] == '-'))
        isNegative = data[i++] == '-';

    const size_t digitsStart = i;
    size_t pointAt = std::string_view::npos;
    uint64_t digits = 0; // wraps past maxDigits digits, which are then refused

    for (; i < size; ++i)
    {
        const auto digit = static_cast<unsigned> (static_cast<unsigned char> (data[i])) - '0';

        if (digit <= 9)
            digits = digits * 10 + digit;
        else if (pointAt == std::string_view::npos && (data[i] == '.' || (pointAlso != 0 && data[i] == pointAlso)))
            pointAt = i;
        else
            break;
    }

    const bool hasPoint = pointAt != std::string_view::npos;
    const size_t digitCount = i - digitsStart - (hasPoint ? 1 : 0);
    const size_t fractionDigits = hasPoint ? i - pointAt - 1 : 0;

    if (digitCount == 0 || digitCount > maxDigits || digits > largestExactInteger ||
        fractionDigits > static_cast<size_t> (maxExactPowerOfTen) || (i < size && (data[i] == 'e' || data[i] == 'E')))
        return std::nullopt;

    const auto magnitude = static_cast<float> (static_cast<double> (digits) / exactPowersOfTen[fractionDigits]);
    return PlainDecimal{isNegative && digits != 0 ? -magnitude : magnitude, isNegative};
}

float parseDecimalWith (std::string_view text, char pointAlso)
{
    if (const auto digits = plainDigits (text))
        return static_cast<float> (*digits);

    if (const auto plain = plainDecimal (text, pointAlso))
        return plain->value;

    DecimalScan scan;
    return scanDecimal (text, pointAlso, scan) ? toSinglePrecision (scan) : 0.0f;
}
} // namespace

//==============================================================================
std::string_view SetupText::validUtf8 (std::string_view bytes, std::string& repaired)
{
    size_t i = 0;

    // Text is mostly ASCII: only from its first other byte on are sequences checked.
    while (i < bytes.size() && static_cast<unsigned char> (bytes[i]) < 0x80)
        ++i;

    bool isRepaired = false;

    while (i < bytes.size())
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

    return isRepaired ? std::string_view (repaired) : bytes;
}

void SetupText::LineReader::attach (juce::InputStream& stream)
{
    lastStream = &stream;
    memory = dynamic_cast<juce::MemoryInputStream*> (&stream);
}

std::optional<std::string_view> SetupText::LineReader::nextRawLine (juce::InputStream& stream)
{
    if (&stream != lastStream)
        attach (stream);

    if (memory == nullptr)
        return lineFromStream (stream);

    const auto* data = static_cast<const char*> (memory->getData());
    const auto size = memory->getDataSize();
    const auto start = static_cast<size_t> (memory->getPosition());

    if (start >= size)
        return std::nullopt;

    const auto scan = LineScan::scan (data, start, size);
    memory->setPosition (static_cast<juce::int64> (scan.next));
    return withoutNulBytes (std::string_view (data + start, scan.end - start));
}

std::string_view SetupText::LineReader::withoutNulBytes (std::string_view line)
{
    if (line.size() <= static_cast<size_t> (maxLineBytes) && line.find ('\0') == std::string_view::npos)
        return line;

    raw.clear();

    for (auto c : line)
        if (c != 0 && raw.size() < static_cast<size_t> (maxLineBytes))
            raw.push_back (c);

    if (raw.size() == static_cast<size_t> (maxLineBytes) &&
        static_cast<size_t> (std::count_if (line.begin(), line.end(), [] (char c) { return c != 0; })) > raw.size())
        logCutLine();

    return std::string_view (raw);
}

std::optional<std::string_view> SetupText::LineReader::lineFromStream (juce::InputStream& stream)
{
    raw.clear();
    char c = 0;

    if (stream.read (&c, 1) != 1)
        return std::nullopt;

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
            if (raw.size() < static_cast<size_t> (maxLineBytes))
                raw.push_back (c);
            else
                isCut = true;
        }

        if (stream.read (&c, 1) != 1)
            break;
    }

    if (isCut)
        logCutLine();

    return std::string_view (raw);
}

bool SetupText::LineReader::nextWhileBytesLeft (juce::InputStream& stream)
{
    if (&stream != lastStream)
        attach (stream);

    // Memory tells by itself: its lines end where its bytes do.
    if (memory == nullptr && !hasBytesLeft (stream))
    {
        key = noKey;
        value = {};
        return false;
    }

    return next (stream);
}

bool SetupText::LineReader::next (juce::InputStream& stream)
{
    if (&stream != lastStream)
        attach (stream);

    key = noKey;
    value = {};

    if (memory == nullptr)
    {
        const auto line = lineFromStream (stream);

        if (line.has_value())
            splitCarefully (*line);

        return line.has_value();
    }

    const auto* data = static_cast<const char*> (memory->getData());
    const auto size = memory->getDataSize();
    const auto start = static_cast<size_t> (memory->getPosition());

    if (start >= size)
        return false;

    // The line ends at LF, CR LF or a lone CR, or with the data. One walk finds its end, its
    // first colon and whether any byte needs the careful reading.
    const auto scan = LineScan::scan (data, start, size);
    memory->setPosition (static_cast<juce::int64> (scan.next));
    const std::string_view line (data + start, scan.end - start);

    // A plain line (no NUL to drop, no tab to remove, nothing to check as UTF-8) is split where
    // the walk found its colon; leading white space holds none.
    if (scan.needsCare || line.size() > static_cast<size_t> (maxLineBytes))
        splitCarefully (withoutNulBytes (line));
    else if (scan.colon != std::string_view::npos)
        splitPlain (line, scan.colon);

    return true;
}

void SetupText::LineReader::splitPlain (std::string_view line, size_t colon)
{
    size_t lead = 0, valueStart = colon + 1;

    while (isWhiteSpace (line[lead])) // stops at the colon at the latest
        ++lead;

    while (valueStart < line.size() && isWhiteSpace (line[valueStart]))
        ++valueStart;

    key = std::string_view (line.data() + lead, colon - lead);
    value = std::string_view (line.data() + valueStart, line.size() - valueStart);
}

void SetupText::LineReader::splitCarefully (std::string_view line)
{
    const auto text = trimStart (line);
    const auto split = text.find (':');

    if (split != std::string_view::npos)
    {
        key = validUtf8 (withoutTabs (text.substr (0, split), keyWithoutTabs), repairedKey);
        value = validUtf8 (trimStart (text.substr (split + 1)), repairedValue);
    }
}

juce::String SetupText::textOfUtf8 (std::string_view utf8)
{
    return utf8.empty() ? juce::String() : juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}

void SetupText::appendValue (SetupLines& lines, std::string_view value)
{
    const auto start = lines.size();
    lines.append (value);
    lines.blankLineBreaks (start);
}

namespace
{
/** The decimal's text in `buffer`: NaN as "0", an infinity as the largest single-precision value. */
size_t formDecimal (char (&buffer)[DecimalFormat::maxChars], double value)
{
    if (std::isnan (value))
    {
        buffer[0] = '0';
        return 1;
    }

    if (std::isinf (value))
        value = std::copysign (static_cast<double> (FLT_MAX), value);

    // General notation with six significant digits, as a C++ stream writes a double by default,
    // always with a point whatever the locale.
    return DecimalFormat::general6 (buffer, value);
}
} // namespace

void SetupText::appendDecimal (SetupLines& lines, double value)
{
    char buffer[DecimalFormat::maxChars];
    lines.append (std::string_view (buffer, formDecimal (buffer, value)));
}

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
    LineReader reader;
    const bool read = reader.next (stream);
    key = SetupText::textOfUtf8 (reader.key);
    value = SetupText::textOfUtf8 (reader.value);
    return read;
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
    char buffer[DecimalFormat::maxChars];
    return juce::String (buffer, formDecimal (buffer, value));
}

double SetupText::parseDecimal (const juce::String& text)
{
    return parseDecimalWith (textBytes (text), ',');
}

double SetupText::parseDecimalBytes (std::string_view text)
{
    return parseDecimalWith (text, ',');
}

std::optional<double> SetupText::parseNumber (const juce::String& text)
{
    return parseNumberBytes (textBytes (text));
}

std::optional<double> SetupText::parseNumberBytes (std::string_view text)
{
    if (const auto digits = plainDigits (text))
        return static_cast<double> (static_cast<float> (*digits));

    if (const auto plain = plainDecimal (text, ','))
        return plain->value == 0.0f && plain->isNegative ? -0.0 : static_cast<double> (plain->value);

    DecimalScan scan;

    if (!scanDecimal (text, ',', scan))
        return std::nullopt;

    const auto value = toSinglePrecision (scan);
    return value == 0.0f && scan.isNegative ? -0.0 : static_cast<double> (value);
}

float SetupText::parseDecimalPointOnly (const juce::String& text)
{
    return parseDecimalWith (textBytes (text), 0);
}

float SetupText::parseDecimalPointOnlyBytes (std::string_view text)
{
    return parseDecimalWith (text, 0);
}

int SetupText::parseLeadingInt (const juce::String& text)
{
    return parseLeadingIntBytes (textBytes (text));
}

int SetupText::parseLeadingIntBytes (std::string_view bytes)
{
    // Most values are digits alone ("48000", "3").
    if (const auto digits = plainDigits (bytes))
        return static_cast<int> (*digits);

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

bool SetupText::parseFlagBytes (std::string_view text)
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
