#include "app/TranslationText.h"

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

TranslationText::Checked TranslationText::check (const juce::String& text)
{
    Checked result;
    juce::StringArray lines;
    lines.addLines (text.substring (0, maxTextLength));

    bool hasLanguage = false;
    bool hasCountries = false;
    juce::StringArray kept;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        const auto where = [i] { return "line " + juce::String (i + 1) + ": "; };

        if (line.isEmpty() || line.startsWith ("//"))
            continue;

        if (isHeader (line, "language:") || isHeader (line, "countries:"))
        {
            (isHeader (line, "language:") ? hasLanguage : hasCountries) = true;
            kept.add (line);
            result.headers.add (line);
            continue;
        }

        juce::String original, translation;

        if (!splitLine (line, original, translation))
            result.problems.add (where() + "not two quoted texts joined by '=', dropped");
        else if (original.isEmpty() || translation.isEmpty())
            result.problems.add (where() + "empty text, dropped");
        else if (!result.mappings.emplace (original, translation).second)
            result.problems.add (where() + "\"" + original + "\" given again, the first one is kept");
        else
        {
            kept.add (line);
            ++result.entries;
        }
    }

    if (text.length() > maxTextLength)
        result.problems.add ("the table is longer than " + juce::String (maxTextLength) +
                             " characters: the rest is not read");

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
