#include "app/TranslationText.h"

#include "platform/TextDecoding.h"

#include <cstring>

namespace
{
/** The text between two quotes with its escapes resolved: a backslash escapes the character after
    it (backslash n, t and r as in C). */
juce::String unescaped (juce::String::CharPointerType p, const juce::String::CharPointerType end)
{
    juce::String result;

    while (p != end)
    {
        auto c = p.getAndAdvance();

        if (c == '\\' && p != end)
        {
            c = p.getAndAdvance();
            c = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }

        result += juce::String::charToString (c);
    }

    return result;
}

/** Reads one quoted text starting at the opening quote at p; p ends after the closing quote.
    A backslash escapes the character after it. Returns false when the closing quote is missing. */
bool readQuoted (juce::String::CharPointerType& p, juce::String& result)
{
    if (*p != '"')
        return false;

    ++p;
    const auto start = p;
    bool hasEscapes = false;

    while (!p.isEmpty())
    {
        const auto end = p;
        const auto c = p.getAndAdvance();

        if (c == '"')
        {
            result = hasEscapes ? unescaped (start, end) : juce::String (start, end);
            return true;
        }

        if (c == '\\' && !p.isEmpty())
        {
            hasEscapes = true;
            ++p;
        }
    }

    return false;
}

void skipBlanks (juce::String::CharPointerType& p)
{
    while (!p.isEmpty() && p.isWhitespace())
        ++p;
}

bool isHeader (const juce::String& line, const char* name)
{
    return line.startsWithIgnoreCase (name);
}
} // namespace

bool TranslationText::splitLine (const juce::String& line, juce::String& original, juce::String& translation)
{
    auto p = line.getCharPointer();
    skipBlanks (p);

    if (!readQuoted (p, original))
        return false;

    skipBlanks (p);

    if (*p != '=')
        return false;

    ++p;
    skipBlanks (p);

    if (!readQuoted (p, translation))
        return false;

    skipBlanks (p);
    return p.isEmpty();
}

namespace
{
/** The escapes that JUCE's table reader resolves as splitLine() does. JUCE takes a quote after any
    backslash for an escaped one and resolves no other escapes, so a line with another one (an
    escaped backslash before a closing quote among them) reads otherwise there, or past its end. */
bool hasOnlyJucesEscapes (const juce::String& line)
{
    for (auto p = line.getCharPointer(); !p.isEmpty();)
        if (p.getAndAdvance() == '\\' && (p.isEmpty() || juce::String ("\"'trn").indexOfChar (p.getAndAdvance()) < 0))
            return false;

    return true;
}

bool isContinuationByte (char byte)
{
    return (static_cast<unsigned char> (byte) & 0xC0) == 0x80;
}

/** Checks one line of the table and keeps it when it reads cleanly. */
void checkLine (const juce::String& line, const juce::String& where, TranslationText::Checked& result,
                juce::StringArray& kept, bool& hasLanguage, bool& hasCountries)
{
    if (line.isEmpty() || line.startsWith ("//"))
        return;

    if (isHeader (line, "language:") || isHeader (line, "countries:"))
    {
        (isHeader (line, "language:") ? hasLanguage : hasCountries) = true;
        kept.add (line);
        result.headers.add (line);
        return;
    }

    juce::String original, translation;

    if (!TranslationText::splitLine (line, original, translation))
        result.problems.add (where + "not two quoted texts joined by '=', dropped");
    else if (original.isEmpty() || translation.isEmpty())
        result.problems.add (where + "empty text, dropped");
    else if (!hasOnlyJucesEscapes (line))
        result.problems.add (where + "a backslash before another character than \" ' t r n, dropped");
    else if (!result.mappings.emplace (original, translation).second)
        result.problems.add (where + "\"" + original + "\" given again, the first one is kept");
    else
    {
        kept.add (line);
        ++result.entries;
    }
}
} // namespace

TranslationText::Checked TranslationText::check (const juce::String& text)
{
    Checked result;

    // The lines are cut from the bytes, and each is made a text only when it is well-formed UTF-8:
    // JUCE's text functions step over a broken sequence (or read an overlong zero as the end) and
    // then read past the end of the string.
    const char* bytes = text.toRawUTF8();
    auto size = std::strlen (bytes);
    const bool tooLong = size > maxTextBytes;

    if (tooLong)
    {
        size = maxTextBytes;

        while (size > 0 && isContinuationByte (bytes[size]))
            --size;
    }

    bool hasLanguage = false;
    bool hasCountries = false;
    juce::StringArray kept;

    // Lines end at CR, LF or CR LF, as juce::StringArray::addLines() ends them.
    for (size_t start = 0, number = 1;; ++number)
    {
        auto end = start;

        while (end < size && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;

        const auto where = "line " + juce::String (number) + ": ";

        if (TextDecoding::isUtf8 (bytes + start, end - start))
            checkLine (juce::String::fromUTF8 (bytes + start, static_cast<int> (end - start)).trim(), where, result,
                       kept, hasLanguage, hasCountries);
        else
            result.problems.add (where + "not UTF-8, dropped");

        if (end == size)
            break;

        start = end + (bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n' ? 2 : 1);
    }

    if (tooLong)
        result.problems.add ("the table is longer than " + juce::String (maxTextBytes) +
                             " bytes: the rest is not read");

    if (!hasLanguage)
        result.problems.add ("no \"language:\" line");

    if (!hasCountries)
        result.problems.add ("no \"countries:\" line");

    result.cleanText = kept.joinIntoString ("\n");
    return result;
}

std::unique_ptr<juce::LocalisedStrings> TranslationText::load (const juce::String& text, const juce::String& tableName)
{
    const auto checked = check (text);

    for (const auto& problem : checked.problems)
        juce::Logger::writeToLog ("Translation table " + tableName + ", " + problem);

    // The table is built from the headers alone and then given the texts the check has already
    // read, so that the text is walked once. getMappings is const to callers only: the object is ours.
    auto strings = std::make_unique<juce::LocalisedStrings> (checked.headers.joinIntoString ("\n"), false);
    const_cast<juce::StringPairArray&> (strings->getMappings()).addMap (checked.mappings);
    return strings;
}
