#include "devices/sections/SetupText.h"

#include "devices/sections/DecimalFormat.h"
#include "devices/sections/LineScan.h"
#include "devices/sections/SetupNumber.h"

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
// The phase of a filter below this frequency is not turned into a delay.
constexpr float minPhaseFrequencyHz = 50.0f;

constexpr float degreesPerCycle = 360.0f;
constexpr float msPerSecond = 1000.0f;

bool isWhiteSpace (char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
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

/** A decimal of the setup file in single precision, kept inside its finite range: nothing when
    the text holds none. */
std::optional<float> singlePrecision (std::string_view text, SetupNumber::Point point)
{
    const auto value = SetupNumber::readDecimal (text, point).value;

    if (!value.has_value())
        return std::nullopt;

    return static_cast<float> (std::clamp (*value, -static_cast<double> (FLT_MAX), static_cast<double> (FLT_MAX)));
}

/** As singlePrecision(), 0 without a number, and a zero without its sign. */
float decimalOrZero (std::string_view text, SetupNumber::Point point)
{
    const auto value = singlePrecision (text, point).value_or (0.0f);
    return value == 0.0f ? 0.0f : value;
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
    if (scan.notPlainAscii || line.size() > static_cast<size_t> (maxLineBytes))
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

void SetupText::appendValue (SetupBytes& lines, std::string_view value)
{
    const auto start = lines.size();
    lines.append (value);
    lines.blankLineBreaks (start);
}

namespace
{
/** The decimal's text: NaN as "0", an infinity as the largest single-precision value. */
std::string_view formDecimal (char (&buffer)[DecimalFormat::maxChars], double value)
{
    if (std::isnan (value))
        return "0";

    if (std::isinf (value))
        value = std::copysign (static_cast<double> (FLT_MAX), value);

    // General notation with six significant digits, as a C++ stream writes a double by default,
    // always with a point whatever the locale (std::to_chars' bytes, written without its general
    // conversion for most values: a large setup holds a hundred thousand decimals).
    return std::string_view (buffer, DecimalFormat::general6 (buffer, value));
}
} // namespace

void SetupText::appendDecimal (SetupBytes& lines, double value)
{
    char buffer[DecimalFormat::maxChars];
    lines.append (formDecimal (buffer, value));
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
    const auto text = formDecimal (buffer, value);
    return juce::String (text.data(), text.size());
}

double SetupText::parseDecimal (TextBytes text)
{
    return decimalOrZero (text.bytes, SetupNumber::Point::pointOrComma);
}

std::optional<double> SetupText::parseNumber (TextBytes text)
{
    const auto value = singlePrecision (text.bytes, SetupNumber::Point::pointOrComma);
    return value.has_value() ? std::optional<double> (*value) : std::nullopt;
}

float SetupText::parseDecimalPointOnly (TextBytes text)
{
    return decimalOrZero (text.bytes, SetupNumber::Point::pointOnly);
}

int SetupText::parseLeadingInt (TextBytes text)
{
    return SetupNumber::readLeadingInt (text.bytes);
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

bool SetupText::parseFlag (TextBytes text)
{
    return text.bytes != "0";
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
