#pragma once

#include <juce_core/juce_core.h>

/** The ten translation tables the program carries, chosen by the user setting "language". */
struct LanguageTable
{
    const char* setting;   ///< the "language" value that selects the table ("" and "English" both English)
    const char* fileName;  ///< the embedded table's file name
    const char* fontNames; ///< the sans-serif fonts its script needs, the preferred first, separated by ";";
                           ///< nullptr for the program's own. Latin text alone is drawn in the
                           ///< program's own font where a later one (a fallback) is in use
};

namespace LanguageTables
{
/** The table for a "language" value, compared case-sensitively; nullptr when none matches. */
const LanguageTable* find (const juce::String& setting);

/** Every table, English first (its two settings "" and "English" share one file). */
const std::vector<LanguageTable>& all();

/** The English names of the ten languages in the order the Settings menu lists them. */
juce::StringArray englishNames();
} // namespace LanguageTables
