/*
 * Keeps a second-generation device's settings as named parameter records and answers reads from
 * them. The constructor sets defaults according to the identity's type and personality, and
 * accepts applies the same model limits to incoming requests, so the two need changing together.
 * answerRead picks one of three replies: status, built from the live status and level; a filter,
 * built from its record; or the name text.
 */
#include "sim/SimGen2Device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim
{
namespace
{
constexpr int monitorFilters = 20;         // shelves 0 to 3, notches 4 to 19
constexpr int wooferExtensionFilters = 22; // shelves, twelve notches and six coefficient sections
constexpr int bankFilters = 20;            // the woofer extension's BW and FW banks
constexpr int defaultCrossoverHz = 85;     // the bass-management crossover out of the box
constexpr int fullBand = 1;                // the woofer extension always plays full band
constexpr int statusBytes = 8;             // status bytes 0 to 7 at reply bytes 2 to 9
constexpr int skippedStatusBytes = 3;      // reply bytes 10 to 12, read by nobody
constexpr double levelStepDb = 0.1;        // the level byte counts tenths of a dB of attenuation
constexpr uint8_t readFilterEcho = 0x0E;   // the filter read answers with its bank's sub first
// The order here is the order of the floats in the filter reply.
constexpr const char* coefficientFields[] = {"b0", "b1", "b2", "negA1", "negA2"};

// Shifts the float's bit pattern out lowest byte first, whatever the host's byte order: 1.0 is
// 0x3F800000 and goes out as 00 00 80 3F.
void putFloat (Bytes& reply, float value)
{
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));

    for (int shift = 0; shift < 32; shift += 8)
        reply.push_back (static_cast<uint8_t> ((bits >> shift) & 0xFF));
}
} // namespace

// The flag is read through getIdentity because identityToUse has already been moved into the base
// class. It must be set before the body runs, as getMainFilterCount depends on it.
SimGen2Device::SimGen2Device (uint32_t nodeId, SimDeviceIdentity identityToUse, int busAddress)
    : SimPersonality (nodeId, std::move (identityToUse), busAddress),
      wooferExtension (getIdentity().personality == "wooferExtension")
{
    parameters.setDefault ("level", fields ({{"levelDb", 0.0}, {"gain", 0x7FFFFF}}));
    parameters.setDefault ("startupLevel", fields ({{"levelDb", 0.0}, {"gain", 0x7FFFFF}}));
    parameters.setDefault ("optionalGain", fields ({{"optionalGainDb", 0.0}, {"tenths", 0}}));
    parameters.setDefault ("delay", fields ({{"delayMs", 0.0}, {"samples", 0}}));
    parameters.setDefault ("crossover", fields ({{"hz", wooferExtension ? fullBand : defaultCrossoverHz}}));
    parameters.setDefault ("inputRouting 0", fields ({{"selector", 0}, {"m", 1}, {"b", 2}, {"c", 0}}));
    parameters.setDefault ("led", fields ({{"disabled", false}}));

    for (int filter = 0; filter < getMainFilterCount(); ++filter)
        setUnityFilterDefault ("filter", filter);

    if (wooferExtension)
        for (int filter = 0; filter < bankFilters; ++filter)
        {
            setUnityFilterDefault ("bw", filter);
            setUnityFilterDefault ("fw", filter);
        }

    if (isSubwoofer())
    {
        parameters.setDefault ("inputRouting 1", fields ({{"selector", 1}, {"m", 1}, {"b", 1}, {"c", 0}}));
        parameters.setDefault ("analogHighPass", fields ({{"on", 0}}));
        parameters.setDefault ("lfePlus10Db", fields ({{"value", 0}}));
        parameters.setDefault ("multiChannelAes", fields ({{"value", 0}}));
    }

    if (isThreeway())
        parameters.setDefault ("groupDelayCompensation", fields ({{"mode", 2}}));

    if (isThreeway() || wooferExtension)
        parameters.setDefault ("bassExtensionXo", fields ({{"hz", fullBand}}));
}

int SimGen2Device::getMainFilterCount() const
{
    return wooferExtension ? wooferExtensionFilters : monitorFilters;
}

bool SimGen2Device::isSubwoofer() const
{
    return getIdentity().type == "1";
}

bool SimGen2Device::isThreeway() const
{
    return getIdentity().type == "3";
}

// Main filter 21 passes on the woofer extension but fails on other models, where 19 is the last;
// the other banks exist on the woofer extension alone and end at 19. A read counts as main because
// filterReply looks up main records only.
bool SimGen2Device::acceptsFilter (const DecodedRequest& decoded) const
{
    const int filter = decoded["filter"];
    const auto bank = decoded["bank"].toString();

    if (bank == "main" || decoded.name == "readFilterGen2")
        return filter < getMainFilterCount();

    return wooferExtension && filter < bankFilters;
}

// Requests that depend on the model or layout are settled first, each by its own return; the
// closing list holds those taken by all models. A name found in neither is refused.
bool SimGen2Device::accepts (const DecodedRequest& decoded) const
{
    const auto& name = decoded.name;

    if (name == "setSignalState")
        return decoded["layout"] == "gen2";

    if (name == "setBiquad" || name == "readFilterGen2")
        return acceptsFilter (decoded);

    if (name == "setInputRouting")
        return static_cast<int> (decoded["selector"]) == 0 || isSubwoofer();

    if (isOneOf (name, {"setAnalogHighPass", "setLfePlus10Db", "setMultiChannelAes"}))
        return isSubwoofer();

    if (name == "setGroupDelayCompensation")
        return isThreeway();

    if (name == "setBassExtensionXo")
        return isThreeway() || wooferExtension;

    return isOneOf (name, {"setLevelGain", "setOptionalGainGen2", "setStartupLevel", "setDelaySamples", "setCrossover",
                           "readStatusGen2", "storeSettings", "factoryReset", "requestInit", "setBassManagementBypass",
                           "setBassManagementBypassTk", "setPowerSavingDelay", "setPowerSavingThreshold",
                           "setLedDisabled", "requestNameText", "setIndication"});
}

Bytes SimGen2Device::answerRead (const DecodedRequest& decoded)
{
    if (decoded.name == "readStatusGen2")
        return statusReply();

    if (decoded.name == "readFilterGen2")
        return filterReply (decoded["filter"]);

    // Whatever is neither of the two reads above ends here, so a further kind of read needs its
    // own branch before this line.
    return nameTextReply();
}

Bytes SimGen2Device::statusReply() const
{
    const auto bytes = status.getStatusBytes();
    // Sized once and filled in place: status bytes, the skipped bytes (zero), the attenuation.
    Bytes reply (static_cast<size_t> (statusBytes + skippedStatusBytes + 1), 0);
    // copy_n reads eight bytes unchecked, so getStatusBytes has to supply at least that many.
    std::copy_n (bytes.begin(), statusBytes, reply.begin());

    // A level of -12.3 dB gives 123; rounding is needed because 0.1 has no exact binary form and a
    // bare cast could give 122. Levels above 0 dB report 0, and those below -25.5 dB report 255.
    const double attenuation = std::round (-reportedLevelDb() / levelStepDb);
    reply.back() = static_cast<uint8_t> (juce::jlimit (0.0, 255.0, attenuation));
    return reply;
}

Bytes SimGen2Device::filterReply (int filter) const
{
    Bytes reply{readFilterEcho, static_cast<uint8_t> (filter), 0x00};
    putSampleRate (reply);

    const auto key = "filter " + juce::String (filter);

    // A field missing from the record goes out as 0.0, and values are narrowed from double to
    // single precision.
    for (const auto* field : coefficientFields)
        putFloat (reply, static_cast<float> (static_cast<double> (getValue (key, field, 0.0))));

    return reply;
}
} // namespace sim
