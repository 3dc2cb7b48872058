/*
 * Carries out decoded requests for a device family and builds the reply data the families share.
 * handleDecoded first lets the family accept or refuse a request, then its kind decides whether
 * the parameters, the device state or only the reply is affected. The reply helpers read the live
 * parameters back, so a read reflects the settings taken before it.
 */
#include "sim/SimPersonality.h"

#include "network/KNetEncoding.h"

#include <cmath>

namespace sim
{
SimAnswer SimPersonality::handleDecoded (const SimRequest& request, const DecodedRequest& decoded)
{
    // Refusal comes before any change, so a request with a number out of range leaves the
    // parameters as they were.
    if (!decoded.isKnown() || !accepts (decoded))
        return refuse (request, decoded);

    switch (decoded.kind)
    {
    case DecodedRequest::Kind::setting:
        // Kept before the hook runs, so that settingTaken() can already read the new values from
        // the parameters. The whole field set under the key is replaced.
        parameters.set (decoded.parameter, decoded.fields);
        settingTaken (decoded);
        break;

    case DecodedRequest::Kind::transient:
        takeTransient (decoded);
        break;

    case DecodedRequest::Kind::action:
        perform (decoded);
        break;

    case DecodedRequest::Kind::read:
        return SimAnswer::acknowledge (decoded.name, answerRead (decoded));

    case DecodedRequest::Kind::unknown:
        return refuse (request, decoded);
    }

    return SimAnswer::acknowledge (decoded.name);
}

SimAnswer SimPersonality::refuse (const SimRequest& request, const DecodedRequest& decoded) const
{
    // A request that was decoded but not accepted gets the prefix; for one that was not decoded,
    // the decoder's own name is used.
    const auto name = decoded.isKnown() ? "unknown " + decoded.name : decoded.name;

    // A broadcast reaches devices of other families too, so not knowing it is not worth a message.
    if (!request.isBroadcast())
        juce::Logger::writeToLog ("Simulated " + getModel() + " at " + juce::String (getAddress()) + ": " + name +
                                  " request ignored");

    auto ignored = SimAnswer::silent (name);
    ignored.known = false;
    return ignored;
}

void SimPersonality::perform (const DecodedRequest& decoded)
{
    if (isStoreRequest (decoded.name))
        parameters.store();
    else if (decoded.name == "factoryReset")
        parameters.factoryReset();
    // Start-up, flash and channel requests change nothing the simulator keeps; the log has them.
}

bool SimPersonality::isOneOf (const juce::String& name, std::initializer_list<const char*> names)
{
    for (const auto* candidate : names)
        if (name == candidate)
            return true;

    return false;
}

Bytes SimPersonality::nameTextReply() const
{
    return textBytes (getBarcode());
}

double SimPersonality::reportedLevelDb() const
{
    const auto scripted = status.getReportedLevelDb();
    // A scripted level wins over the setting; with neither, the device reports 0 dB.
    return scripted.has_value() ? *scripted : static_cast<double> (getValue ("level", "levelDb", 0.0));
}

Bytes SimPersonality::firstGenerationStatusReply() const
{
    static constexpr double levelOffset = 8191.0; // the reader adds this to the 16-bit level ...
    static constexpr double levelUnit = 256.0;    // ... and multiplies by 256 to get the Q23 gain

    const auto bytes = status.getStatusBytes();
    const double gain = KNetEncoding::gainQ23 (reportedLevelDb());
    // Inverts the reader's formula. A Q23 gain of 8388607 gives 32768 - 8191 = 24577 after
    // rounding, sent as 0x60 0x01. A gain below 8191 x 256 = 2096896 would make x negative and is
    // held at 0; the clamp also keeps x within its two bytes.
    const auto x = static_cast<int> (juce::jlimit (0.0, 65535.0, std::round (gain / levelUnit - levelOffset)));
    return {bytes[0], bytes[1], static_cast<uint8_t> (x >> 8), static_cast<uint8_t> (x & 0xFF)};
}

void SimPersonality::setUnityFilterDefault (const juce::String& bank, int filter)
{
    // Made once: a device has dozens of filters, and each field name is a pooled identifier.
    static const auto unity =
        fields ({{"bank", {}}, {"filter", 0}, {"b0", 1.0}, {"b1", 0.0}, {"b2", 0.0}, {"negA1", 0.0}, {"negA2", 0.0}});
    static const juce::Identifier bankField ("bank"), filterField ("filter");

    // Works on a copy, since the static set is shared by every device and filter.
    auto section = unity;
    // The key and the bank field differ for the main bank: filter 4 is kept under "filter 4" while
    // its bank field says "main".
    section.set (bankField, bank == "filter" ? juce::String ("main") : bank);
    section.set (filterField, filter);
    parameters.setDefault (bank + " " + juce::String (filter), section);
}

void SimPersonality::putSampleRate (Bytes& reply) const
{
    putField24 (reply, static_cast<uint32_t> (getSampleRate()));
}

SimPersonality::NotchFields SimPersonality::notchFields (const juce::String& key, float defaultFrequency,
                                                         float defaultQ) const
{
    // Coefficients that arrived as raw fields are returned unchanged, as recomputing them from
    // frequency and Q could round differently. Only cField is tested; the other two are expected
    // with it and would read as 0 if absent.
    if (const auto* kept = parameters.find (key); kept != nullptr && kept->contains ("cField"))
        return {static_cast<uint32_t> (static_cast<int> ((*kept)["cField"])),
                static_cast<uint32_t> (static_cast<int> ((*kept)["halfGainField"])),
                static_cast<uint32_t> (static_cast<int> ((*kept)["rField"]))};

    // A notch never set is computed from its defaults at the rate the device runs.
    const auto frequency = static_cast<float> (static_cast<double> (getValue (key, "frequencyHz", defaultFrequency)));
    // Each value falls back on its own, so a notch with only some of its fields set combines those
    // with the defaults.
    const auto gainDb = static_cast<double> (getValue (key, "gainDb", 0.0));
    const auto q = static_cast<float> (static_cast<double> (getValue (key, "q", defaultQ)));
    // The geometry depends on the sample rate, so the same defaults give other c and r fields at
    // another rate.
    const auto geometry = KNetEncoding::notchGeometryGen1 (frequency, q, getSampleRate());

    return {KNetEncoding::coefficientQ23 (geometry.c), static_cast<uint32_t> (KNetEncoding::halfGainQ23 (gainDb)),
            KNetEncoding::coefficientQ23 (geometry.r)};
}

void SimPersonality::putField24 (Bytes& reply, uint32_t value)
{
    for (auto byte : KNetEncoding::toField24 (value))
        reply.push_back (byte);
}

SimParameters::Fields SimPersonality::fields (std::initializer_list<std::pair<const char*, juce::var>> values)
{
    SimParameters::Fields set;

    // A name given twice keeps its last value.
    for (const auto& value : values)
        set.set (value.first, value.second);

    return set;
}
} // namespace sim
