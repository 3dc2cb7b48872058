#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

struct LanguageTable;

/** The program's language: the translation table and the default font of its script. */
namespace Utils
{
/** Chooses the translation table for the "language" value (compared case-sensitively) and the
    default font of its script; a value no table has keeps the table installed before, and the
    default look and feel's font goes back to the program's own. The table that JUCE translates
    with already is not read again (its fonts are given all the same). Returns true when a table is
    in place. */
bool ApplyLanguage (const juce::String& language);

/** The font the table's script is drawn in: the first of its fonts that is installed (the faces
    of font collections too); "" for a table of the program's own font, or when none is installed. */
juce::String ScriptFont (const LanguageTable& table);

/** Gives the look and feel the table's fonts: its script font as the default sans-serif one and,
    beside a fallback script font, the program's own for Latin text alone (KorvanLookAndFeel); the
    program's own font for no table or a table of its script. */
void ApplyScriptFonts (juce::LookAndFeel& lookAndFeel, const LanguageTable* table);

/** The font a text of Latin characters alone is drawn in for the table's language: the program's
    own where the script font is a fallback whose Latin letters do not match the layouts, else ""
    (the script font draws it, or there is none). */
juce::String LatinTextFont (const LanguageTable& table);

/** ApplyLanguage with the user setting "language" (default "", English). */
bool ApplyLanguageFrom (const juce::PropertySet& settings);

/** The English name of the language whose table is in use ("English" before any is put in, and
    for the setting "" as well): what the texts are shown in. */
juce::String LanguageInUse();
} // namespace Utils
