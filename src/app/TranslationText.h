#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** One translation table in the text form of juce::LocalisedStrings: a "language:" line, a
    "countries:" line, then one line per text, the English text and its translation each in double
    quotes, joined by " = ". Checking a table keeps every line that reads cleanly and lists what it
    dropped, so that a damaged table still translates what it can. */
class TranslationText
{
public:
    struct Checked
    {
        juce::String cleanText;                        ///< the headers and every well-formed, first-seen text line
        juce::StringArray problems;                    ///< one line per fault found, with its line number
        int entries = 0;                               ///< the number of text lines kept
        juce::StringArray headers;                     ///< the "language:" and "countries:" lines kept
        std::map<juce::String, juce::String> mappings; ///< the texts kept: English text to translation
    };

    /** Checks a table: missing headers, lines that are not UTF-8, lines whose quotes are broken or
        that hold an escape JUCE's reader does not resolve as splitLine() does, texts given twice
        (the first one is kept) and empty texts are reported; the clean text holds the rest, and
        juce::LocalisedStrings reads it as the check has read it. */
    static Checked check (const juce::String& text);

    /** Splits one text line into the English text and its translation (escapes resolved).
        Returns false when the line is not two quoted texts joined by '='. */
    static bool splitLine (const juce::String& line, juce::String& original, juce::String& translation);

    /** Checks a table, writes one log line per fault (naming the table) and builds what is left. */
    static std::unique_ptr<juce::LocalisedStrings> load (const juce::String& text, const juce::String& tableName);

    /** The longest table text that is read, in bytes of UTF-8 (a bound on outside input). */
    static constexpr size_t maxTextBytes = 4 * 1024 * 1024;
};
