/*
 * Finds resources by walking one table until the entry with a null name; the lookups by file name
 * and as text go through the same search. The pointers handed out are the table's own data, so a
 * caller has nothing to free.
 */
#include "resources/EmbeddedResources.h"

namespace EmbeddedResources
{
const unsigned char* find (const juce::String& name, size_t& size)
{
    for (const auto* entry = detail::table; entry->name != nullptr; ++entry)
    {
        if (name == entry->name)
        {
            size = entry->size;
            return entry->data;
        }
    }

    size = 0;
    return nullptr;
}

const unsigned char* findFile (const juce::String& fileName, size_t& size)
{
    juce::String name;

    // The letter test also accepts letters beyond ASCII, so the comparison with 128 is what turns
    // "é" into "_".
    for (const auto c : fileName)
        name += juce::CharacterFunctions::isLetterOrDigit (c) && c < 128 ? c : juce::juce_wchar ('_');

    return find (name, size);
}

juce::String findText (const juce::String& name)
{
    size_t size = 0;
    const auto* data = find (name, size);

    if (data == nullptr)
        return {};

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));
}

juce::StringArray getNames()
{
    juce::StringArray names;

    for (const auto* entry = detail::table; entry->name != nullptr; ++entry)
        names.add (entry->name);

    return names;
}
} // namespace EmbeddedResources
