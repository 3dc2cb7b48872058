/*
 * Looks up an SVG by resource name in a map kept for the whole run, parses it on the first request
 * and hands out copies, so that recolouring one picture leaves the cached drawing as it was.
 */
#include "layout/ui/DevicePictureLibrary.h"

#include "resources/EmbeddedResources.h"

#include <map>

namespace DevicePictureLibrary
{
namespace
{
std::unique_ptr<juce::Drawable> parse (const juce::String& resourceName)
{
    const auto text = EmbeddedResources::findText (resourceName);

    if (text.isEmpty())
    {
        juce::Logger::writeToLog ("Picture " + resourceName + " is not embedded");
        return nullptr;
    }

    const auto xml = juce::parseXML (text);
    // parseXML gives null for malformed text and createFromSVG gives null for a root that is no
    // svg element; both cases end in the one log line below.
    auto drawable = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;

    if (drawable == nullptr)
        juce::Logger::writeToLog ("Picture " + resourceName + " is no readable SVG drawing");

    return drawable;
}
} // namespace

std::unique_ptr<juce::Drawable> create (const juce::String& resourceName)
{
    // Parsed drawings by name; a name that failed keeps its null entry, so it is reported once.
    static std::map<juce::String, std::unique_ptr<juce::Drawable>> parsed;

    auto found = parsed.find (resourceName);

    if (found == parsed.end())
        found = parsed.emplace (resourceName, parse (resourceName)).first;

    return found->second != nullptr ? found->second->createCopy() : nullptr;
}
} // namespace DevicePictureLibrary
