#pragma once

#include "sim/SimDevice.h"

#include <map>
#include <optional>

namespace sim
{
/** The device models the simulator knows: model number -> node-information text, versions
    text, type and generation (sim/data/catalogue.json). */
class SimCatalogue
{
public:
    /** Reads a catalogue file; on failure the catalogue is left empty. */
    juce::Result loadFromFile (const juce::File& file);
    juce::Result loadFromJson (const juce::String& json);

    std::optional<SimDeviceIdentity> find (const juce::String& model) const;
    juce::StringArray getModels() const;

private:
    std::map<juce::String, SimDeviceIdentity> models;
};
} // namespace sim
