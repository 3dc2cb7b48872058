#include "sim/Scenario.h"

#include <cmath>
#include <set>

namespace sim
{
namespace
{
constexpr int64_t maxUniqueId = 0xFFFFFF; // unique ids are 24 bits
constexpr int firstDeviceAddress = 2;
constexpr int lastDeviceAddress = 124;

/** A number, or a text holding a decimal or "0x" hexadecimal number; -1 when it is neither. */
int64_t readNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isDouble())
        return static_cast<juce::int64> (value);

    const auto text = value.toString().trim();

    if (text.startsWithIgnoreCase ("0x") && text.length() > 2 &&
        text.substring (2).containsOnly ("0123456789abcdefABCDEF"))
        return text.substring (2).getHexValue64();

    if (text.isNotEmpty() && text.containsOnly ("0123456789"))
        return text.getLargeIntValue();

    return -1;
}

std::optional<ReplyFault> faultFromText (const juce::String& text)
{
    if (text.isEmpty() || text == "none")
        return ReplyFault::none;
    if (text == "silent")
        return ReplyFault::silent;
    if (text == "garbled")
        return ReplyFault::garbled;
    if (text == "truncated")
        return ReplyFault::truncated;
    if (text == "oversized")
        return ReplyFault::oversized;
    return std::nullopt;
}

void applyMicrophone (SimMicrophone& microphone, const juce::var& settings)
{
    if (!settings.isObject())
        return;

    const auto waveform = settings.getProperty ("waveform", "sine").toString();

    if (waveform == "silence")
        microphone.setSilence();
    else
        microphone.setSine (settings.getProperty ("levelDb", -20.0), settings.getProperty ("frequencyHz", 1000.0));

    microphone.setSampleReportCount (settings.getProperty ("reports", SimMicrophone::defaultSampleReports));
    microphone.dropReport (settings.getProperty ("dropReport", -1));
    microphone.setEndCountError (settings.getProperty ("endCountError", 0));
    microphone.setSendsEndReport (settings.getProperty ("endReport", true));
    microphone.setRefuseCapture (settings.getProperty ("refuse", false));
}
} // namespace

juce::File Scenario::findDataDirectory()
{
    const juce::File built (ORV_SIM_DATA_DIR);

    if (built.getChildFile ("catalogue.json").existsAsFile())
        return built;

    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    for (int up = 0; up < 4; ++up, folder = folder.getParentDirectory())
        if (folder.getChildFile ("sim/data/catalogue.json").existsAsFile())
            return folder.getChildFile ("sim/data");

    return built;
}

juce::Result Scenario::loadFromFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return juce::Result::fail ("Scenario file not found: " + file.getFullPathName());

    auto catalogueFile = file.getParentDirectory().getChildFile ("catalogue.json");

    if (!catalogueFile.existsAsFile())
        catalogueFile = file.getParentDirectory().getParentDirectory().getChildFile ("catalogue.json");

    if (!catalogueFile.existsAsFile())
        catalogueFile = findDataDirectory().getChildFile ("catalogue.json");

    SimCatalogue catalogue;
    const auto loaded = catalogue.loadFromFile (catalogueFile);

    if (loaded.failed())
        return loaded;

    const auto result = loadFromJson (file.loadFileAsString(), catalogue);
    return result.wasOk() ? result : juce::Result::fail (file.getFileName() + ": " + result.getErrorMessage());
}

juce::Result Scenario::loadFromJson (const juce::String& json, const SimCatalogue& catalogue)
{
    devices.clear();
    juce::var root;
    const auto parsed = juce::JSON::parse (json, root);

    if (parsed.failed())
        return parsed;

    if (!root.isObject())
        return juce::Result::fail ("a scenario is a JSON object");

    name = root.getProperty ("name", "").toString();
    adapterSettings = root.getProperty ("adapter", {});

    const auto cloudRead = CloudScenario::fromJson (root.getProperty ("cloud", {}), cloud);

    if (cloudRead.failed())
        return cloudRead;

    const auto* entries = root.getProperty ("devices", {}).getArray();

    if (entries == nullptr)
        return juce::Result::fail ("the scenario has no \"devices\" list");

    for (int i = 0; i < entries->size(); ++i)
    {
        const auto result = readDevice (entries->getReference (i), catalogue, i);

        if (result.failed())
            return result;
    }

    std::set<uint32_t> ids;
    std::set<int> addresses;

    for (const auto& device : devices)
    {
        if (!ids.insert (device.entry.uniqueId).second)
            return juce::Result::fail (
                "unique id " + juce::String::toHexString (static_cast<int> (device.entry.uniqueId)) + " is used twice");

        if (device.entry.address != 0 && !addresses.insert (device.entry.address).second)
            return juce::Result::fail ("address " + juce::String (device.entry.address) + " is used twice");
    }

    return juce::Result::ok();
}

juce::Result Scenario::readDevice (const juce::var& entry, const SimCatalogue& catalogue, int index)
{
    const auto where = "device " + juce::String (index + 1) + ": ";
    Device device;
    const auto model = entry.getProperty ("model", "").toString();
    const auto known = catalogue.find (model);

    if (model.isEmpty())
        return juce::Result::fail (where + "no \"model\"");

    if (known.has_value())
        device.entry.identity = *known;
    else if (!entry.hasProperty ("nodeInfo"))
        return juce::Result::fail (where + "model " + model + " is not in the catalogue and has no \"nodeInfo\"");

    device.entry.identity.model = model;
    device.entry.identity.nodeInfoText = entry.getProperty ("nodeInfo", device.entry.identity.nodeInfoText).toString();
    device.entry.identity.versionsText = entry.getProperty ("versions", device.entry.identity.versionsText).toString();
    device.entry.identity.type = entry.getProperty ("type", device.entry.identity.type).toString();
    device.entry.identity.generation = entry.getProperty ("generation", device.entry.identity.generation);
    device.entry.identity.personality = entry.getProperty ("personality", device.entry.identity.personality).toString();
    device.entry.identity.barcode = entry.getProperty ("barcode", device.entry.identity.barcode).toString();
    device.storedSwitchOn = entry.getProperty ("storedSwitchOn", false);

    if (!SimDeviceFactory::isKnownPersonality (device.entry.identity.personality))
        return juce::Result::fail (where + "unknown \"personality\" " + device.entry.identity.personality);

    const auto id = readNumber (entry.getProperty ("uniqueId", {}));

    if (id <= 0 || id > maxUniqueId)
        return juce::Result::fail (where + "\"uniqueId\" must be a number from 1 to 0xFFFFFF");

    device.entry.uniqueId = static_cast<uint32_t> (id);

    if (entry.hasProperty ("address"))
    {
        const auto address = readNumber (entry.getProperty ("address", {}));

        if (address < firstDeviceAddress || address > lastDeviceAddress)
            return juce::Result::fail (where + "\"address\" must be from 2 to 124");

        device.entry.address = static_cast<int> (address);
    }

    const auto fault = faultFromText (entry.getProperty ("fault", "").toString());

    if (!fault.has_value())
        return juce::Result::fail (where + "unknown \"fault\" " + entry.getProperty ("fault", "").toString());

    const auto room = entry.getProperty ("room", {});

    if (room.isObject())
    {
        SimMicrophone::RoomResponse response;
        response.delayMs = room.getProperty ("delayMs", 0.0);
        response.levelDb = room.getProperty ("levelDb", 0.0);

        if (!std::isfinite (response.delayMs) || response.delayMs < 0.0 || !std::isfinite (response.levelDb))
            return juce::Result::fail (where +
                                       "\"room\" needs a finite \"delayMs\" of 0 or more and a finite \"levelDb\"");

        device.room = response;
    }

    device.fault = *fault;
    device.faultTimes = entry.getProperty ("faultTimes", 1);
    devices.push_back (device);
    return juce::Result::ok();
}

std::shared_ptr<SimNetwork> Scenario::makeNetwork() const
{
    auto network = std::make_shared<SimNetwork>();
    auto& adapter = network->getAdapter();

    if (adapterSettings.isObject())
    {
        adapter.setModelText (adapterSettings.getProperty ("model", adapter.getModelText()).toString());
        adapter.setSoftwareVersion (adapterSettings.getProperty ("softwareVersion", adapter.getSoftwareVersion()));
        adapter.setNameText (adapterSettings.getProperty ("nameText", adapter.getNameText()).toString());
        adapter.setMicrophoneSerial (
            adapterSettings.getProperty ("microphoneSerial", adapter.getMicrophoneSerial()).toString());
        applyMicrophone (adapter.getMicrophone(), adapterSettings.getProperty ("microphone", {}));

        if (!static_cast<bool> (adapterSettings.getProperty ("plugged", true)))
            network->unplug();
    }

    for (const auto& device : devices)
    {
        auto& added = network->addDevice (SimDeviceFactory::make (device.entry));

        if (device.fault != ReplyFault::none)
            added.injectReplyFault (device.fault, device.faultTimes);

        if (device.storedSwitchOn)
            added.getStatus().setStoredSwitchOn (true);

        if (device.room.has_value())
            adapter.getMicrophone().setRoomResponse (device.entry.uniqueId, *device.room);
    }

    return network;
}
} // namespace sim
