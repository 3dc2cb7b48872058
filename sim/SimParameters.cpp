/*
 * Keeps parameter fields in three maps with the same keys and moves values between them. Defaults
 * are written to all three, ordinary changes touch the live map alone, and reads of live and
 * stored values share one lookup with a fallback.
 */
#include "sim/SimParameters.h"

namespace sim
{
void SimParameters::setDefault (const juce::String& key, const Fields& fields)
{
    defaults[key] = fields;
    live[key] = fields;
    stored[key] = fields;
}

void SimParameters::set (const juce::String& key, const Fields& fields)
{
    live[key] = fields;
}

void SimParameters::setValue (const juce::String& key, const juce::Identifier& field, const juce::var& value)
{
    // Creates the parameter with this single field when the key is new to the live map.
    live[key].set (field, value);
}

const SimParameters::Fields* SimParameters::find (const juce::String& key) const
{
    // The pointer leads into the live map, so it shows later changes and must not be held across
    // factoryReset(), which replaces the map's contents.
    const auto found = live.find (key);
    return found != live.end() ? &found->second : nullptr;
}

juce::var SimParameters::lookUp (const std::map<juce::String, Fields>& layer, const juce::String& key,
                                 const juce::Identifier& field, const juce::var& fallback)
{
    const auto found = layer.find (key);

    // Checking for the field first matters: indexing a missing one would yield a void value
    // instead of the fallback.
    if (found == layer.end() || !found->second.contains (field))
        return fallback;

    return found->second[field];
}

juce::var SimParameters::get (const juce::String& key, const juce::Identifier& field, const juce::var& fallback) const
{
    return lookUp (live, key, field, fallback);
}

juce::var SimParameters::getStored (const juce::String& key, const juce::Identifier& field,
                                    const juce::var& fallback) const
{
    return lookUp (stored, key, field, fallback);
}

juce::StringArray SimParameters::getKeys() const
{
    juce::StringArray keys;

    for (const auto& entry : live)
        keys.add (entry.first);

    return keys;
}

void SimParameters::factoryReset()
{
    live = defaults;
    stored = defaults;
}
} // namespace sim
