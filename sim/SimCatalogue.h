#pragma once

#include "sim/SimDevice.h"

#include <map>
#include <optional>

namespace sim
{
/** The device models the simulator knows (sim/data/catalogue.json): model number -> type,
    generation, personality (the protocol family, see SimDeviceFactory) with its details
    ("filterRate", "notches", "revised", "inputs"), node-information and versions texts, the
    stored-settings switch bit ("storedSwitch": {"byte", "mask"}, absent for models without a
    switch), "optionalGain", the model "class" the application makes for it and an optional
    "barcode". */
class SimCatalogue
{
public:
    /** Reads a catalogue file; on failure the catalogue is left empty. */
    juce::Result loadFromFile (const juce::File& file);
    juce::Result loadFromJson (const juce::String& json);

    std::optional<SimDeviceIdentity> find (const juce::String& model) const;
    juce::StringArray getModels() const;

private:
    static juce::Result readIdentity (const juce::String& model, const juce::var& entry, SimDeviceIdentity& identity);

    std::map<juce::String, SimDeviceIdentity> models;
};
} // namespace sim
