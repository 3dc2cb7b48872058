#include "app/ui/Language.h"
#include "app/LanguageTables.h"
#include "app/TranslationText.h"
#include "resources/EmbeddedResources.h"
#include "ui/FontCollections.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/Utils.h"

namespace
{
juce::String& languageInUse()
{
    static juce::String name ("English"); // no table: the texts are the program's own
    return name;
}
} // namespace

bool Utils::ApplyLanguage (const juce::String& language)
{
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    ApplyScriptFonts (defaultLookAndFeel, nullptr);

    const auto* table = LanguageTables::find (language);

    if (table == nullptr)
    {
        juce::Logger::writeToLog ("No translation table for the language \"" + language + "\": the current one stays");
        return false;
    }

    size_t size = 0;
    const auto* data = EmbeddedResources::findFile (table->fileName, size);

    if (data == nullptr)
    {
        juce::Logger::writeToLog (juce::String ("The translation table ") + table->fileName + " is missing");
        return false;
    }

    const auto text = juce::String::createStringFromData (data, static_cast<int> (size));
    juce::LocalisedStrings::setCurrentMappings (TranslationText::load (text, table->fileName).release());
    languageInUse() =
        juce::String (table->setting).isEmpty() ? juce::String ("English") : juce::String (table->setting);

    ApplyScriptFonts (defaultLookAndFeel, table);
    return true;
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
    return languageInUse();
}
