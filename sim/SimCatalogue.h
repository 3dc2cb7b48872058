#pragma once

#include "sim/SimDevice.h"

#include <map>
#include <optional>

namespace sim
{
/** The device models the simulator knows (sim/data/catalogue.json): model number -> type,
    personality (the protocol family, see SimDeviceFactory) with its details ("filterRate",
    "notches", "revised", "inputs"), node-information and versions texts, the stored-settings switch
    bit ("storedSwitch": {"byte", "mask"}, absent for models without a switch), a loudspeaker's
    low cut-off ("lowCutHz", see SimLoudspeakerInRoom) and an optional "barcode".

    What the program decides from a model number is taken from the program's own tables, so that
    the simulated device is the one the program expects: the class it makes for the number
    (ModelFactory), the generation of its firmware updater (the class's ModelTraits: a device the
    program updates as second generation takes uploads, any other one the first generation's flash
    requests) and the optional gain (DeviceModelTables). An entry may repeat these ("class",
    "generation", "optionalGain"); one that contradicts the program, or whose stored-settings switch
    the program does not know of (or misses), is refused. A model the program makes no class for
    is what its entry says. */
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
