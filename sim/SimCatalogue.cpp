/*
 * Turns the JSON device catalogue into a map from model number to identity and answers lookups
 * from it. Loading a file reads its bytes within a size bound and passes the text to the JSON
 * loader, which parses it and reads the entries one by one. For a model the program makes a class
 * for, the class, generation and optional gain come from the program's tables and the entry is
 * checked against them; otherwise the entry's own values stand. JSON loading is all or nothing:
 * the map is emptied first and stays empty if parsing or any entry fails.
 */
#include "sim/SimCatalogue.h"

#include "sim/SimDeviceFactory.h"

#include "devices/DeviceModelTables.h"
#include "devices/ModelFactory.h"
#include "devices/results/ResultJson.h"
#include "platform/BoundedFileRead.h"

namespace sim
{
namespace
{
constexpr int statusBytes = 8; // status bytes 0 to 7

/** What the program decides from a model number it makes a class for: the class it makes, the generation
    of the updater it runs (and of the identification and ping records that go with it) and the
    optional gain. An entry may repeat a fact; one that says otherwise is refused. */
juce::Result takeProgramFacts (const juce::String& model, const juce::var& entry, SimDeviceIdentity& identity)
{
    // The class name has to be set first, because the traits that give the generation are looked
    // up by it.
    identity.modelClass = ModelFactory::classNameForModelNumber (model);
    const bool secondGeneration =
        ModelFactory::traitsOf (identity.modelClass).firmware == ModelTraits::Firmware::secondGeneration;
    identity.generation = secondGeneration ? 2 : 1;
    identity.optionalGain = DeviceModelTables::hasOptionalGain (model);

    const std::pair<const char*, juce::var> facts[] = {
        {"class", identity.modelClass}, {"generation", identity.generation}, {"optionalGain", identity.optionalGain}};

    // Values are compared as text, so an entry may write a fact in another JSON type: optionalGain
    // given as true or as 1 both read "1" and agree with a true table value. A key the entry
    // leaves out is not checked.
    for (const auto& [key, value] : facts)
        if (entry.hasProperty (key) && entry.getProperty (key, {}).toString() != value.toString())
            return juce::Result::fail ("model " + model + ": \"" + key + "\" is " + value.toString() +
                                       " in the program's model tables, not " + entry.getProperty (key, {}).toString());

    // Needs storedSwitch already read from the entry. The two sides must agree both ways, so a
    // mask without a switch in the tables fails, and so does a switch in the tables without a
    // mask.
    if ((identity.storedSwitch.mask != 0) != DeviceModelTables::hasStoredSwitch (model))
        return juce::Result::fail ("model " + model + ": the program's model tables say it has " +
                                   (identity.storedSwitch.mask != 0 ? "no" : "a") + " stored-settings switch");

    return juce::Result::ok();
}
} // namespace

juce::Result SimCatalogue::readIdentity (const juce::String& model, const juce::var& entry, SimDeviceIdentity& identity)
{
    if (!entry.isObject())
        return juce::Result::fail ("model " + model + ": its entry is not an object");

    identity.model = model;
    identity.type = entry.getProperty ("type", "").toString();
    identity.nodeInfoText = entry.getProperty ("nodeInfo", "").toString();
    identity.versionsText = entry.getProperty ("versions", "").toString();
    identity.personality = entry.getProperty ("personality", "").toString();
    identity.filterRate = static_cast<int> (entry.getProperty ("filterRate", 0));
    identity.notches = static_cast<int> (entry.getProperty ("notches", 0));
    identity.revised = static_cast<bool> (entry.getProperty ("revised", false));
    identity.inputs = static_cast<int> (entry.getProperty ("inputs", 0));
    identity.barcode = entry.getProperty ("barcode", "").toString();
    identity.lowCutHz = ResultJson::numberOf (entry.getProperty ("lowCutHz", 0.0));

    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    if (!(identity.lowCutHz >= 0.0 && identity.lowCutHz < 1000.0))
        return juce::Result::fail ("model " + model + ": \"lowCutHz\" must be a frequency below 1000 Hz");

    if (!SimDeviceFactory::isKnownPersonality (identity.personality))
        return juce::Result::fail ("model " + model + ": unknown personality \"" + identity.personality + "\"");

    const auto storedSwitch = entry.getProperty ("storedSwitch", {});

    if (storedSwitch.isObject())
    {
        // Both defaults lie outside the accepted ranges, so an object that lacks "byte" or "mask"
        // is refused.
        const int byte = storedSwitch.getProperty ("byte", -1);
        const int mask = storedSwitch.getProperty ("mask", 0);

        // The mask is checked as an int before it is narrowed: 256 cast to uint8_t would become 0,
        // which means no switch.
        if (byte < 0 || byte >= statusBytes || mask <= 0 || mask > 0xFF)
            return juce::Result::fail ("model " + model + ": \"storedSwitch\" needs a byte 0 to 7 and a mask 1 to 255");

        identity.storedSwitch = {byte, static_cast<uint8_t> (mask)};
    }

    // Comes last because the checks against the program's tables need the switch read above.
    if (ModelFactory::classNameForModelNumber (model) != ModelFactory::unknownClassName)
        return takeProgramFacts (model, entry, identity);

    // A model the program makes no class for: the entry says what it is.
    identity.generation = static_cast<int> (entry.getProperty ("generation", 0));
    identity.optionalGain = static_cast<bool> (entry.getProperty ("optionalGain", false));
    identity.modelClass = entry.getProperty ("class", "").toString();
    return juce::Result::ok();
}

juce::Result SimCatalogue::loadFromFile (const juce::File& file)
{
    // A regular file within the parser's bound only (a device or a FIFO would be read without end).
    juce::MemoryBlock bytes;

    switch (BoundedFileRead::readFile (file, static_cast<size_t> (ResultJson::maxDocumentBytes), bytes))
    {
    case BoundedFileRead::Outcome::ok:
        break;
    case BoundedFileRead::Outcome::missing:
        return juce::Result::fail ("Device catalogue not found: " + file.getFullPathName());
    case BoundedFileRead::Outcome::tooLarge:
        return juce::Result::fail (file.getFileName() + ": the file is longer than a catalogue can be");
    case BoundedFileRead::Outcome::unreadable:
        return juce::Result::fail ("Cannot read the device catalogue " + file.getFullPathName());
    }

    // The stream refers to the block without copying it (false), so bytes must outlive the stream,
    // as it does here.
    const auto result = loadFromJson (juce::MemoryInputStream (bytes, false).readEntireStreamAsString());

    if (result.failed())
        return juce::Result::fail (file.getFileName() + ": " + result.getErrorMessage());

    return result;
}

juce::Result SimCatalogue::loadFromJson (const juce::String& json)
{
    models.clear();
    juce::var root;
    // The guarded parser: deep nesting and over-long numbers are refused before JUCE parses them.
    const auto parsed = ResultJson::parse (json, root);

    if (parsed.failed())
        return parsed;

    // The var returned by getProperty is a temporary, but root still holds a reference to the same
    // object, so the pointer stays valid while root lives.
    auto* entries = root.getProperty ("models", {}).getDynamicObject();

    if (entries == nullptr)
        return juce::Result::fail ("the catalogue has no \"models\" object");

    for (const auto& entry : entries->getProperties())
    {
        // A fresh identity for each entry, so that nothing carries over from the model before.
        SimDeviceIdentity identity;
        const auto result = readIdentity (entry.name.toString(), entry.value, identity);

        if (result.failed())
        {
            // Drops the entries already accepted, so a caller never sees half a catalogue.
            models.clear();
            return result;
        }

        models[identity.model] = identity;
    }

    return juce::Result::ok();
}

std::optional<SimDeviceIdentity> SimCatalogue::find (const juce::String& model) const
{
    const auto found = models.find (model);

    if (found == models.end())
        return std::nullopt;

    // Hands out a copy, which a later load cannot invalidate.
    return found->second;
}

juce::StringArray SimCatalogue::getModels() const
{
    juce::StringArray names;

    // The names come in the map's sorted order, not in the order of the JSON text.
    for (const auto& entry : models)
        names.add (entry.first);

    return names;
}
} // namespace sim
