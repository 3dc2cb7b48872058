#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The files the program carries inside itself (device drawings and badges, ...), found by their
    resource name: the file name with every character that is not a letter or a digit made "_"
    ("Q201a.svg" is "Q201a_svg", "_Q201a.svg" is "_Q201a_svg").

    Every file in a folder below src/resources/ is embedded by the build (cmake/Resources.cmake). */
namespace EmbeddedResources
{
struct Entry
{
    const char* name; ///< nullptr ends the table
    const unsigned char* data;
    size_t size;
};

/** The bytes of the named resource, or nullptr (size 0) when there is none. Names are compared
    exactly. */
const unsigned char* find (const juce::String& name, size_t& size);

/** The bytes of the resource made from the file of that name ("english.txt"), or nullptr (size 0). */
const unsigned char* findFile (const juce::String& fileName, size_t& size);

/** The named resource as text (UTF-8); empty when there is none. */
juce::String findText (const juce::String& name);

/** Every resource name, in the order of the table. */
juce::StringArray getNames();

namespace detail
{
/** The generated table, ended by an entry whose name is nullptr. */
extern const Entry table[];
} // namespace detail
} // namespace EmbeddedResources
