// Feeds arbitrary bytes to the translation table reader as a damaged or hand-edited table.
//
// Input: the table's bytes, decoded as the program decodes its embedded tables. Every line kept in
// the clean text must read back as a well-formed line, and JUCE's reader must build from it the
// table the check has read, nothing more or less (and never read past its end).

#include "app/TranslationText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int)size);
    const auto checked = TranslationText::check (text);

    juce::StringArray lines;
    lines.addLines (checked.cleanText);
    int textLines = 0;

    for (const auto& line : lines)
    {
        if (line.startsWithIgnoreCase ("language:") || line.startsWithIgnoreCase ("countries:"))
            continue;

        juce::String original, translation;

        if (!TranslationText::splitLine (line, original, translation) || original.isEmpty() || translation.isEmpty())
            abort();

        ++textLines;
    }

    if (textLines != checked.entries)
        abort();

    // JUCE's reader takes the clean text as the check has read it, text for text.
    const juce::LocalisedStrings strings (checked.cleanText, false);

    if (strings.getMappings().size() != checked.entries)
        abort();

    for (const auto& [original, translation] : checked.mappings)
        if (strings.translate (original, {}) != translation)
            abort();

    return 0;
}
