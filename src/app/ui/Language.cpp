#include "app/ui/Language.h"
#include "app/LanguageTables.h"
#include "app/TranslationText.h"
#include "resources/EmbeddedResources.h"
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
    defaultLookAndFeel.setDefaultSansSerifTypefaceName (KorvanLookAndFeel::defaultSansFontName);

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

    if (table->fontName != nullptr)
        defaultLookAndFeel.setDefaultSansSerifTypefaceName (table->fontName);

    return true;
}

bool Utils::ApplyLanguageFrom (const juce::PropertySet& settings)
{
    return ApplyLanguage (settings.getValue ("language", ""));
}

juce::String Utils::LanguageInUse()
{
    return languageInUse();
}
