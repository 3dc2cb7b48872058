#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace sim
{
/** The settings a simulated device keeps, by parameter key ("level", "delay", "filter 4",
    "notch 2", "inputRouting 0" ...), each with the fields of the request that set it last, in
    physical units (see DecodedRequest).

    Three layers, as a device's memory has them: the live values the device runs with, the values
    stored in its memory (what it wakes up with) and its factory defaults. A store request copies
    live to stored; a factory reset puts the defaults into both; a power cycle brings the stored
    values back to live. */
class SimParameters
{
public:
    using Fields = juce::NamedValueSet;

    /** A factory default; it also becomes the live and the stored value. */
    void setDefault (const juce::String& key, const Fields& fields);

    /** Sets the live value of a parameter (all its fields). */
    void set (const juce::String& key, const Fields& fields);

    /** Sets one field of a live parameter, keeping its other fields. */
    void setValue (const juce::String& key, const juce::Identifier& field, const juce::var& value);

    bool has (const juce::String& key) const { return live.count (key) != 0; }

    /** The live fields of a parameter; nullptr when it was never set and has no default. */
    const Fields* find (const juce::String& key) const;

    /** One live field, or `fallback` when the parameter or the field is missing. */
    juce::var get (const juce::String& key, const juce::Identifier& field, const juce::var& fallback = {}) const;

    /** One field as the device's memory holds it. */
    juce::var getStored (const juce::String& key, const juce::Identifier& field, const juce::var& fallback = {}) const;

    juce::StringArray getKeys() const;

    void store() { stored = live; }
    void restoreStored() { live = stored; }
    void factoryReset();

private:
    static juce::var lookUp (const std::map<juce::String, Fields>& layer, const juce::String& key,
                             const juce::Identifier& field, const juce::var& fallback);

    std::map<juce::String, Fields> live, stored, defaults;
};
} // namespace sim
