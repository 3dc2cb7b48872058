#include "app/ui/Language.h"
#include "app/LanguageTables.h"
#include "app/TranslationText.h"
#include "resources/EmbeddedResources.h"
#include "ui/FontCollections.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/Utils.h"

namespace
{
/** The table put in last, and what it was read into: the start puts the table in before the main
    window, whose component asks for it again. */
struct TableInUse
{
    juce::String name{"English"}; // no table: the texts are the program's own
    const LanguageTable* table = nullptr;
    juce::String readLanguageName; // of the mappings it was read into
    int readEntries = -1;
};

TableInUse& inUse()
{
    static TableInUse state;
    return state;
}

/** True while JUCE still translates with the mappings the table was read into last. */
bool isStillInstalled (const TableInUse& state, const LanguageTable& table)
{
    const auto* current = juce::LocalisedStrings::getCurrentMappings();
    return state.table != nullptr && juce::String (state.table->fileName) == table.fileName && current != nullptr &&
           current->getLanguageName() == state.readLanguageName && current->getMappings().size() == state.readEntries;
}

/** Reads the table and hands it to JUCE; false when it is not embedded. */
bool putIn (const LanguageTable& table)
{
    auto& state = inUse();

    if (!isStillInstalled (state, table))
    {
        size_t size = 0;
        const auto* data = EmbeddedResources::findFile (table.fileName, size);

        if (data == nullptr)
        {
            juce::Logger::writeToLog (juce::String ("The translation table ") + table.fileName + " is missing");
            return false;
        }

        const auto text = juce::String::createStringFromData (data, static_cast<int> (size));
        auto mappings = TranslationText::load (text, table.fileName);
        state.readLanguageName = mappings->getLanguageName();
        state.readEntries = mappings->getMappings().size();
        juce::LocalisedStrings::setCurrentMappings (mappings.release());
    }

    state.table = &table;
    state.name = juce::String (table.setting).isEmpty() ? juce::String ("English") : juce::String (table.setting);
    return true;
}
} // namespace

bool Utils::ApplyLanguage (const juce::String& language)
{
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto* table = LanguageTables::find (language);

    if (table == nullptr)
        juce::Logger::writeToLog ("No translation table for the language \"" + language + "\": the current one stays");

    // The fonts are given once, the table's or, when it is not put in, the program's own.
    const bool putInNow = table != nullptr && putIn (*table);
    ApplyScriptFonts (defaultLookAndFeel, putInNow ? table : nullptr);
    return putInNow;
}

void Utils::ApplyScriptFonts (juce::LookAndFeel& lookAndFeel, const LanguageTable* table)
{
    const auto scriptFont = table != nullptr ? ScriptFont (*table) : juce::String();
    lookAndFeel.setDefaultSansSerifTypefaceName (scriptFont.isNotEmpty() ? scriptFont
                                                                         : KorvanLookAndFeel::defaultSansFontName);

    if (auto* korvan = dynamic_cast<KorvanLookAndFeel*> (&lookAndFeel))
        korvan->setLatinTextTypefaceName (table != nullptr ? LatinTextFont (*table) : juce::String());

    // JUCE keeps the typefaces it found by name, and the glyphs drawn in them, until told: a look
    // and feel made while another language's was the default would go on drawing in that font.
    juce::Typeface::clearTypefaceCache();
}

bool Utils::ApplyLanguageFrom (const juce::PropertySet& settings)
{
    return ApplyLanguage (settings.getValue ("language", ""));
}

juce::String Utils::ScriptFont (const LanguageTable& table)
{
    if (table.fontNames == nullptr)
        return {};

    return FontCollections::firstKnownFamily (juce::StringArray::fromTokens (table.fontNames, ";", {}));
}

juce::String Utils::LatinTextFont (const LanguageTable& table)
{
    const auto font = ScriptFont (table);

    // Only the preferred face of a script (Noto Sans CJK) has proportional Latin letters of the
    // program's own font's widths; the fallbacks draw them in wide or fixed-width cells.
    if (font.isEmpty() || font == juce::StringArray::fromTokens (table.fontNames, ";", {})[0])
        return {};

    return KorvanLookAndFeel::defaultSansFontName;
}

juce::String Utils::LanguageInUse()
{
    return inUse().name;
}
