#include "sim/SimCatalogue.h"

namespace sim
{
juce::Result SimCatalogue::loadFromFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return juce::Result::fail ("Device catalogue not found: " + file.getFullPathName());

    const auto result = loadFromJson (file.loadFileAsString());

    if (result.failed())
        return juce::Result::fail (file.getFileName() + ": " + result.getErrorMessage());

    return result;
}

juce::Result SimCatalogue::loadFromJson (const juce::String& json)
{
    models.clear();
    juce::var root;
    const auto parsed = juce::JSON::parse (json, root);

    if (parsed.failed())
        return parsed;

    auto* entries = root.getProperty ("models", {}).getDynamicObject();

    if (entries == nullptr)
        return juce::Result::fail ("the catalogue has no \"models\" object");

    for (const auto& entry : entries->getProperties())
    {
        SimDeviceIdentity identity;
        identity.model = entry.name.toString();
        identity.type = entry.value.getProperty ("type", "").toString();
        identity.generation = static_cast<int> (entry.value.getProperty ("generation", 0));
        identity.nodeInfoText = entry.value.getProperty ("nodeInfo", "").toString();
        identity.versionsText = entry.value.getProperty ("versions", "").toString();
        models[identity.model] = identity;
    }

    return juce::Result::ok();
}

std::optional<SimDeviceIdentity> SimCatalogue::find (const juce::String& model) const
{
    const auto found = models.find (model);

    if (found == models.end())
        return std::nullopt;

    return found->second;
}

juce::StringArray SimCatalogue::getModels() const
{
    juce::StringArray names;

    for (const auto& entry : models)
        names.add (entry.first);

    return names;
}
} // namespace sim
