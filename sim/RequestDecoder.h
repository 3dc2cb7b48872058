#pragma once

#include "sim/SimNode.h"

namespace sim
{
/** One KNet request as a device's firmware reads it: a name, the parameter it sets (if any) and
    its values in physical units.

    Names follow the request builders where one builds the request ("setLevelGain",
    "setDelaySamples", "setNotchGen1" ...); requests that the device classes build themselves carry
    the name of what they do ("setInputRouting", "readStatusGen2", "storeSettings" ...); the
    signal states of every layout are "setSignalState" with their layout in the field "layout";
    the three filter banks of the second generation are "setBiquad" with the field "bank".

    Fields (a request carries only those that apply):
    - levels and gains: "levelDb" (dB), "gain" (the raw 24-bit field), "optionalGainDb", "code";
    - delays: "delayMs", "samples";
    - frequencies: "hz" (crossovers), "frequencyHz" (filters, tones);
    - filters: "filter" (wire number), "index", "selector", "bank" ("main", "bw", "fw"), "b0", "b1",
      "b2", "negA1", "negA2" (as sent), "gainDb", "q", "sampleRate", "output", "notch";
    - routing: "selector", "m", "b", "c", "mask", "channel", "pair", "type", "mode", "on";
    - signal states: "layout" ("gen2", "gen1", "subGen1", "tk"), "mode", "flags", "outputMask",
      "level", "levelDb", "frequencyHz", "noise", "sine", "measurement", "muteAll", "muteWoofer",
      "muteMiddle", "muteTweeter", "extra".
*/
struct DecodedRequest
{
    enum class Kind
    {
        unknown,   ///< no request the devices know: logged and not acknowledged
        setting,   ///< a value the device keeps (and stores with its settings)
        transient, ///< a state the device takes but never stores (signal state, indication)
        read,      ///< asks for data; the reply carries it
        action     ///< does something: store, factory reset, start-up, flash work
    };

    juce::String name;
    juce::String parameter; ///< the key under which a setting is kept ("level", "filter 4" ...)
    Kind kind = Kind::unknown;
    juce::NamedValueSet fields;

    bool isKnown() const { return kind != Kind::unknown; }
    bool isSetting() const { return kind == Kind::setting; }

    /** A field, or a void var when the request does not carry it. */
    const juce::var& operator[] (const char* field) const { return fields[field]; }
};

/** Decodes any request frame into a DecodedRequest. The decoder knows every request of every
    device family; which of them a device accepts is the device's business (its personality).
    A payload of the wrong length, or a byte outside what the request allows, gives Kind::unknown
    with the name "unknown 0xNN" (opcode) or "unknown 0x10 0xNN" (DSP parameter sub). */
namespace RequestDecoder
{
DecodedRequest decode (const SimRequest& request);

/** Reads a Q23 gain field back in dB; a zero field reads as the floor of -150 dB. */
double gainFieldToDb (uint32_t field);

/** Reads a half-gain field back in dB (twice the field is the linear gain). */
double halfGainFieldToDb (uint32_t field);

/** The five single-precision values of a second-generation filter, least significant byte first. */
float floatAt (const Bytes& payload, size_t offset);
} // namespace RequestDecoder
} // namespace sim
