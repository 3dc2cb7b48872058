#pragma once

#include "app/LanguageTables.h"
#include "resources/EmbeddedResources.h"

#include <juce_core/juce_core.h>

/** The translation tables the program carries, as embedded in it. */
namespace TranslationTables
{
/** The text of an embedded table, "" when there is none. */
inline juce::String text (const char* fileName)
{
    size_t size = 0;
    const auto* data = EmbeddedResources::findFile (fileName, size);
    return data != nullptr ? juce::String::createStringFromData (data, static_cast<int> (size)) : juce::String();
}

/** The file names of the ten tables, English first. */
inline juce::StringArray fileNames()
{
    juce::StringArray names;

    for (const auto& table : LanguageTables::all())
        names.addIfNotAlreadyThere (table.fileName);

    return names;
}

/** The source folder of the program, beside the tests' data folder. */
inline juce::File sourceFolder()
{
    return juce::File (ORV_TEST_DATA_DIR).getParentDirectory().getParentDirectory().getChildFile ("src");
}
} // namespace TranslationTables
