// Feeds arbitrary bytes to the MIDI handler: as incoming messages (logged and dispatched), as
// messages to describe, and as settings values (key by key, and as the VALUE elements of a properties document).
// Nothing may crash or read out of bounds, no level outside -130..0 dB or group outside the setup
// may reach the controller, the log keeps ten lines, and loaded settings stay inside their ranges.
#include "common/FuzzChecks.h"
#include "common/FuzzStateFolder.h"
#include "control/midi/MidiHandler.h"
#include "control/midi/MidiMessageText.h"
#include "platform/TextDecoding.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
using FuzzChecks::check;

constexpr int groupCount = 4;

/** No devices at all: the handler runs without input and output. */
class NoPorts final : public MidiPorts
{
public:
    juce::Array<MidiDeviceEntry> getInputDevices() override { return {}; }
    juce::Array<MidiDeviceEntry> getOutputDevices() override { return {}; }
    std::unique_ptr<MidiInputPort> openInput (const juce::String&, MidiInputReceiver&) override { return nullptr; }
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String&) override { return nullptr; }
};

/** Checks every request the handler makes. */
class CheckingController final : public MonitorControl
{
public:
    float getCurrentVolume() const override { return volume; }
    bool isSystemMuted() const override { return mute; }
    bool isSystemDimmed() const override { return dim; }
    bool isBassManagementBypassed() const override { return bypass; }
    bool isPotentiometerConnected() const override { return false; }
    int getActiveGroupNumber() const override { return group; }
    int getGroupCount() const override { return groupCount; }
    float getPresetLevel (int which) const override { return which == 1 ? -20.0f : -30.0f; }

    void setVolume (float level, bool fromRemote) override
    {
        check (fromRemote && std::isfinite (level));
        check (level >= -130.0f - 6.0f && level <= 6.0f); // a controller value or a step from a valid level
        volume = std::max (-130.0f, std::min (0.0f, level));
    }
    void volumeUp() override { check (false); }
    void volumeDown() override { check (false); }
    void setMute (bool on, bool fromRemote) override
    {
        check (fromRemote);
        mute = on;
    }
    void setDim (bool on, bool fromRemote) override
    {
        check (fromRemote);
        dim = on;
    }
    void setBassManagementBypass (bool on, bool fromRemote) override
    {
        check (fromRemote);
        bypass = on;
    }
    void activateGroup (int number, bool fromRemote) override
    {
        check (fromRemote && number >= 1 && number <= groupCount);
        group = number;
    }

    float volume = -20.0f;
    bool mute = false, dim = false, bypass = false;
    int group = 1;
};

struct Harness
{
    Harness()
    {
        FuzzChecks::silenceLog();
        juce::MessageManager::getInstance(); // this thread is the message thread
        // Every run starts from no settings: what an earlier run left would change what this one
        // reaches from the same corpus and seed.
        const auto file = FuzzStateFolder::get().getChildFile ("midi.settings");
        file.deleteFile();
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        settingsFile = std::make_unique<juce::PropertiesFile> (file, options);
        settingsFile->setValue (MidiSettings::enabledKey, true);
        handler = std::make_unique<MidiHandler> (ports, controller, *settingsFile, [] { return true; });
    }

    // The harness goes at the process's exit, after JUCE's string pool: the settings must not be
    // written then (a settings file writes what changed when it goes).
    ~Harness()
    {
        handler.reset();
        settingsFile->setNeedsToBeSaved (false);
    }

    NoPorts ports;
    CheckingController controller;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    std::unique_ptr<MidiHandler> handler;
};

Harness& harness()
{
    static Harness h;
    return h;
}

void checkSettings (const MidiSettings& settings)
{
    check (settings.channel >= MidiSettings::lowestChannel && settings.channel <= MidiSettings::highestChannel);
    check (std::isfinite (settings.volumeStepsize) && settings.volumeStepsize >= MidiSettings::smallestStep &&
           settings.volumeStepsize <= MidiSettings::largestStep);

    for (const auto& f : settings.functions)
        check (f.controller >= 0 && f.controller <= MidiSettings::highestController);
}

/** Messages: each is a length byte (1..) and that many bytes. */
void incomingMessages (const uint8_t* data, size_t size)
{
    auto& h = harness();
    // The first byte chooses the channel and the types (toggle or momentary) of the on/off functions.
    if (size > 0)
    {
        h.settingsFile->setValue (MidiSettings::channelKey, 1 + (data[0] & 0x0F));
        for (const auto& info : MidiFunctions::all())
            h.settingsFile->setValue (info.typeKey, juce::var ((data[0] >> 4) & 1));
        h.settingsFile->setValue (MidiSettings::volumeStepKey, 0.5 + (data[0] >> 5));
        h.handler->loadSettings();
        ++data;
        --size;
    }

    while (size > 0)
    {
        const size_t length = std::min<size_t> (size - 1, data[0]);
        RawMidiMessage message (data + 1, length, h.handler->getStartTime());
        h.handler->handleIncomingMessage (message, "Fuzz");
        check (h.handler->getMessageLog().size() <= MidiHandler::maxLogLines);
        check (h.controller.volume >= -130.0f && h.controller.volume <= 0.0f);
        data += length + 1;
        size -= length + 1;
    }
}

void describe (const uint8_t* data, size_t size)
{
    const RawMidiMessage message (data, size, 0.0);
    const auto text = MidiHandler::getMidiMessageDescription (message);
    check (text.isNotEmpty() && text.length() < 300);
    (void)MidiMessageText::timeText (size > 8 ? static_cast<double> (juce::ByteOrder::littleEndianInt64 (data)) : 0.0);
}

/** Each line of the text is the value of the next MIDI key, set directly and through the XML form
    of the properties file. */
void settingsValues (const uint8_t* data, size_t size)
{
    // Values reach the loader as text read by the XML parser, which is always valid: bytes that are
    // not UTF-8 are taken as Latin-1 here.
    const auto text = TextDecoding::fromBytes (data, size);
    juce::StringArray keys{MidiSettings::enabledKey, MidiSettings::channelKey, MidiSettings::volumeStepKey,
                           MidiSettings::inputDeviceKey, MidiSettings::outputDeviceKey};
    for (const auto& info : MidiFunctions::all())
        keys.addArray ({info.controllerKey, info.typeKey, info.enabledKey});

    juce::PropertySet values;
    const auto lines = juce::StringArray::fromLines (text);
    for (int i = 0; i < lines.size(); ++i)
        values.setValue (keys[i % keys.size()], lines[i]);
    checkSettings (MidiSettings::load (values));

    // The same values as the properties file keeps them: VALUE elements of a PROPERTIES element.
    juce::XmlElement document ("PROPERTIES");
    for (int i = 0; i < lines.size(); ++i)
    {
        auto* value = document.createNewChildElement ("VALUE");
        value->setAttribute ("name", keys[(i + 1) % keys.size()]);
        value->setAttribute ("val", lines[i]);
    }
    juce::PropertySet restored;
    restored.restoreFromXml (document);
    checkSettings (MidiSettings::load (restored));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    switch (data[0] % 3)
    {
    case 0:
        incomingMessages (data + 1, size - 1);
        break;
    case 1:
        describe (data + 1, size - 1);
        break;
    default:
        settingsValues (data + 1, size - 1);
        break;
    }
    return 0;
}
