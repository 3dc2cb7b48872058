#include "devices/results/ResultJson.h"

#include "devices/sections/SetupText.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace
{
// JUCE's parser gathers the integer digits of a number in a signed 64-bit value (at most
// 9.2e18, so 18 digits always fit) and the digits of an exponent in a 32-bit int (9 fit).
constexpr int maxIntegerDigits = 18;
constexpr int maxExponentDigits = 9;

// A "\u" escape is followed by four hex digits.
constexpr int unicodeEscapeDigits = 4;

using CharPointer = juce::String::CharPointerType;

/** The character at p; steps past it unless it is the terminator. */
juce::juce_wchar next (CharPointer& p)
{
    const auto c = *p;
    if (c != 0)
        ++p;
    return c;
}

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

bool isNumberPart (juce::juce_wchar c)
{
    return isDigit (c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

/** Steps over the rest of a string whose opening quote was read, as the parser reads it: a
    backslash takes the next character with it, "\u" four more. */
void skipString (CharPointer& p, juce::juce_wchar quote)
{
    for (;;)
    {
        const auto c = next (p);

        if (c == 0 || c == quote)
            return;

        if (c == '\\' && next (p) == 'u')
            for (int i = 0; i < unicodeEscapeDigits; ++i)
                next (p);
    }
}

/** Steps over the rest of a number whose first character (a digit or '-') was read. False
    when the parser could not take it safely. */
bool skipNumber (CharPointer& p, juce::juce_wchar first)
{
    if (first == '-')
    {
        // The parser skips blanks after a minus sign and then takes any character as the
        // first digit: only a real digit is let through.
        while (p.isWhitespace())
            ++p;

        first = next (p);
        if (!isDigit (first))
            return false;
    }

    int integerDigits = first == '0' ? 0 : 1;

    for (; isDigit (*p); ++p)
        if (integerDigits > 0 || *p != '0')
            ++integerDigits;

    if (integerDigits > maxIntegerDigits)
        return false;

    int exponentDigits = -1; // -1 until an exponent starts; leading zeros do not count

    for (auto c = *p; isNumberPart (c); c = *++p)
    {
        if (c == 'e' || c == 'E')
            exponentDigits = 0;
        else if (isDigit (c) && exponentDigits >= 0 && (exponentDigits > 0 || c != '0') &&
                 ++exponentDigits > maxExponentDigits)
            return false;
    }

    return true;
}

juce::Result refuse (ResultJson::Refusal& why, ResultJson::Refusal reason, const juce::String& text)
{
    why = reason;
    return juce::Result::fail (text);
}

/** The keys of the whole document: their count and their distinct names. A name is told by its
    text as written, escapes and all, so that two spellings of one name count twice (never fewer
    names than the parser makes). */
class DocumentKeys
{
public:
    /** Counts the key of the last string; fails when it is one too many or a name too many. */
    juce::Result add (std::string_view name, ResultJson::Refusal& why)
    {
        if (++count > ResultJson::maxDocumentKeys)
            return refuse (why, ResultJson::Refusal::tooManyKeys,
                           "more than " + juce::String (ResultJson::maxDocumentKeys) + " keys in all");

        if (names.insert (name).second && static_cast<int> (names.size()) > ResultJson::maxKeyNames)
            return refuse (why, ResultJson::Refusal::tooManyKeyNames,
                           "more than " + juce::String (ResultJson::maxKeyNames) + " distinct key names");

        return juce::Result::ok();
    }

private:
    int count = 0;
    std::unordered_set<std::string_view> names;
};

std::string_view textBetween (CharPointer start, CharPointer end)
{
    return {start.getAddress(), static_cast<size_t> (end.getAddress() - start.getAddress())};
}

/** Refuses what juce::JSON::parse cannot take safely. Strings and numbers are stepped over as
    the parser reads them, so that brackets inside strings do not count; where the parser
    would stop with an error, what follows does not matter. */
juce::Result checkParserCanTake (const juce::String& text, ResultJson::Refusal& why)
{
    // The open brackets, each with the keys counted so far when it is an object's (-1 for an array's).
    std::array<int, ResultJson::maxNestingDepth + 1> keysOfLevel{};
    keysOfLevel[0] = -1; // outside any bracket
    auto p = text.getCharPointer();
    int depth = 0;
    DocumentKeys keys;
    std::string_view lastString; // the key, when a colon follows

    for (auto c = next (p); c != 0; c = next (p))
    {
        if (c == '"' || c == '\'')
        {
            const auto start = p;
            skipString (p, c);
            lastString = textBetween (start, p);
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > ResultJson::maxNestingDepth)
                return refuse (why, ResultJson::Refusal::tooDeep,
                               "nested deeper than " + juce::String (ResultJson::maxNestingDepth) + " levels");

            keysOfLevel[static_cast<size_t> (depth)] = c == '{' ? 0 : -1;
        }
        else if (c == ']' || c == '}')
            depth = std::max (0, depth - 1);
        else if (c == ':' && keysOfLevel[static_cast<size_t> (depth)] >= 0)
        {
            if (++keysOfLevel[static_cast<size_t> (depth)] > ResultJson::maxObjectKeys)
                return refuse (why, ResultJson::Refusal::tooManyObjectKeys,
                               "an object with more than " + juce::String (ResultJson::maxObjectKeys) + " keys");

            if (const auto counted = keys.add (lastString, why); counted.failed())
                return counted;
        }
        else if ((c == '-' || isDigit (c)) && !skipNumber (p, c))
            return refuse (why, ResultJson::Refusal::badNumber, "a number that is malformed or has too many digits");
    }

    return juce::Result::ok();
}

juce::String textOfBytes (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data) ||
                      juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
        return juce::String::createStringFromData (data, static_cast<int> (size));

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }

    return SetupText::textFromBytes (data, size);
}
} // namespace

//==============================================================================
juce::Result ResultJson::parse (const juce::String& text, juce::var& result)
{
    Refusal why;
    return parse (text, result, why);
}

juce::Result ResultJson::parse (const juce::String& text, juce::var& result, Refusal& why)
{
    constexpr juce::juce_wchar byteOrderMark = 0xFEFF;

    if (text[0] == byteOrderMark)
        return parse (text.substring (1), result, why);

    result = juce::var();
    why = Refusal::none;

    const auto check = checkParserCanTake (text, why);
    if (check.failed())
        return check;

    juce::var parsed;
    const auto parsedResult = juce::JSON::parse (text, parsed);

    if (parsedResult.failed())
        return refuse (why, Refusal::notJson, parsedResult.getErrorMessage());

    // Text of white space alone parses as nothing.
    if (!parsed.isObject())
        return refuse (why, Refusal::notJson, "no JSON object or array");

    result = parsed;
    return juce::Result::ok();
}

juce::Result ResultJson::parse (juce::InputStream& stream, juce::var& result)
{
    result = juce::var();

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (maxDocumentBytes + 1));
    return parse (bytes, result);
}

juce::Result ResultJson::parse (const juce::MemoryBlock& bytes, juce::var& result)
{
    result = juce::var();

    if (static_cast<int64_t> (bytes.getSize()) > maxDocumentBytes)
        return juce::Result::fail ("longer than " + juce::String (maxDocumentBytes) + " bytes");

    return parse (textOfBytes (bytes), result);
}

bool ResultJson::isObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

double ResultJson::numberOf (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return static_cast<double> (value);

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);
        return std::isnan (number) ? 0.0 : number;
    }

    if (value.isString())
        return SetupText::parseDecimal (value.toString());

    return 0.0;
}

float ResultJson::floatOf (const juce::var& value)
{
    return static_cast<float> (
        std::clamp (numberOf (value), -static_cast<double> (FLT_MAX), static_cast<double> (FLT_MAX)));
}

int ResultJson::truncatedIntOf (const juce::var& value)
{
    return SetupText::truncateToInt (numberOf (value));
}

std::optional<float> ResultJson::finiteFloatOf (const juce::var& value)
{
    if (!(value.isInt() || value.isInt64() || value.isDouble()))
        return std::nullopt;

    const auto number = static_cast<double> (value);

    if (!std::isfinite (number) || std::abs (number) > static_cast<double> (FLT_MAX))
        return std::nullopt;

    return static_cast<float> (number);
}

juce::String ResultJson::textOf (const juce::var& value)
{
    return value.isString() ? value.toString() : juce::String();
}

juce::String ResultJson::uidText (const juce::var& uid)
{
    if (uid.isString())
        return uid.toString();

    if (uid.isInt() || uid.isInt64())
        return juce::String (static_cast<juce::int64> (uid));

    if (uid.isDouble())
    {
        constexpr double largestExact = 9007199254740992.0; // 2^53
        const auto value = static_cast<double> (uid);

        if (std::isfinite (value) && value == std::floor (value) && std::abs (value) <= largestExact)
            return juce::String (static_cast<juce::int64> (value));
    }

    return {};
}
