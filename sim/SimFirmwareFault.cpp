/*
 * Translates between the kinds of firmware fault and their scenario names, and reads a scenario's
 * fault block into a SimFirmwareFault. describe() is the one source of the names: fromJson()
 * matches against it and lists its names in the error message. A new kind therefore needs a case
 * there and an entry in scriptedKinds.
 */
#include "sim/SimFirmwareFault.h"

namespace sim
{
namespace
{
// Leaves out Kind::none, so a scenario that writes "none" is refused like any unknown name.
constexpr SimFirmwareFault::Kind scriptedKinds[] = {
    SimFirmwareFault::Kind::refusedChunk, SimFirmwareFault::Kind::lostAcknowledgement,
    SimFirmwareFault::Kind::powerLost, SimFirmwareFault::Kind::oldBuild, SimFirmwareFault::Kind::neverBack};

constexpr int mostChunks = 1000000; // far more than any image has
} // namespace

juce::String SimFirmwareFault::describe (Kind kind)
{
    switch (kind)
    {
    case Kind::refusedChunk:
        return "refusedChunk";
    case Kind::lostAcknowledgement:
        return "lostAcknowledgement";
    case Kind::powerLost:
        return "powerLost";
    case Kind::oldBuild:
        return "oldBuild";
    case Kind::neverBack:
        return "neverBack";
    case Kind::none:
        break;
    }

    return "none";
}

juce::Result SimFirmwareFault::fromJson (const juce::var& block, SimFirmwareFault& fault)
{
    const juce::String where ("\"firmwareFault\": ");

    if (!block.isObject() || block.isArray())
        return juce::Result::fail (where + "an object is needed");

    const auto name = block.getProperty ("fault", {}).toString();
    // Clears what an earlier read left; after a failure further down the fault may be half filled,
    // so check the result first.
    fault = {};

    for (const auto kind : scriptedKinds)
        if (describe (kind) == name)
            fault.kind = kind;

    if (fault.kind == Kind::none)
    {
        juce::StringArray names;

        for (const auto kind : scriptedKinds)
            names.add (describe (kind));

        return juce::Result::fail (where + "unknown \"fault\" \"" + name + "\" (one of " + names.joinIntoString (", ") +
                                   ")");
    }

    if (!fault.strikesChunk())
        return juce::Result::ok();

    const auto chunk = block.getProperty ("chunk", {});
    // Only a JSON number counts: the string "12" becomes 0 and fails the range check.
    const double number = chunk.isInt() || chunk.isInt64() || chunk.isDouble() ? static_cast<double> (chunk) : 0.0;

    // Written as a negation so that NaN fails too; the cast below drops fractions, so 12.7 strikes
    // chunk 12.
    if (!(number >= 1.0 && number <= mostChunks))
        return juce::Result::fail (where + "\"" + name + "\" needs a \"chunk\" from 1 to " + juce::String (mostChunks));

    fault.chunk = static_cast<int> (number);
    return juce::Result::ok();
}
} // namespace sim
