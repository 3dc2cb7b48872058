#include "control/midi/MidiHandler.h"
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"
#include "support/FakeMidiPorts.h"

namespace
{
constexpr int preset1Cc = 25;
constexpr int groupChangeCc = 30;
constexpr int group1Cc = 31;

/** MIDI on a controller over a simulated network with two groups, the second active, wired as the
    program wires them. */
class MidiOnTheControllerTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        start();
        controller->getGroups().addGroup();
        runCommands();

        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        midiSettings = std::make_unique<juce::PropertiesFile> (settingsFile.getFile(), options);
        midiSettings->setValue (MidiSettings::enabledKey, true);
        midiSettings->setValue (MidiSettings::inputDeviceKey, "fader-in");
        midiSettings->setValue (MidiSettings::outputDeviceKey, "fader-out");
        midi = std::make_unique<MidiHandler> (ports, *controller, *midiSettings, [] { return false; });
    }

    void TearDown() override { midi.reset(); }

    void receiveCc (int controllerNumber, int value)
    {
        auto message = RawMidiMessage::controllerEvent (1, controllerNumber, value);
        message.setTimeStamp (midi->getStartTime());
        midi->handleIncomingMessage (message, "Fader Box");
    }

    juce::TemporaryFile settingsFile{".settings"};
    std::unique_ptr<juce::PropertiesFile> midiSettings;
    FakeMidiPorts ports;
    std::unique_ptr<MidiHandler> midi;
};
} // namespace

// While the controller thread runs, MIDI's group functions and preset levels go by the snapshot
// that thread handed over last, never by the setup it may be changing: here snapshots that
// disagree with it.
TEST_F (MidiOnTheControllerTest, GroupsAndPresetsAreTheHandedOverSnapshots)
{
    struct Case
    {
        const char* what;
        size_t groupsHandedOver;
        int controllerNumber, value;
        int asked; ///< the group asked for after it (2: none)
    };

    auto& context = ControllerInternals::context (*controller);
    const auto held = controller->makeSnapshot();
    ASSERT_EQ (held.groups.size(), 2u);

    for (const auto& c : {Case{"a group change to a group the snapshot has", 3, groupChangeCc, 3, 3},
                          Case{"a group change to a group the setup has", 0, groupChangeCc, 1, 2},
                          Case{"a group button of a group the snapshot has", 3, group1Cc + 2, 127, 3},
                          Case{"a group button of a group the setup has", 0, group1Cc, 127, 2}})
    {
        SCOPED_TRACE (c.what);
        auto snapshot = held;
        snapshot.groups.resize (c.groupsHandedOver, held.groups[0]);
        context.snapshots.handOver (snapshot);
        BusyControllerThread busy (context);

        receiveCc (c.controllerNumber, c.value);

        EXPECT_EQ (controller->getAskedGroupNumber(), c.asked);
        busy.release();
        runCommands();
    }

    auto snapshot = held;
    snapshot.groups[1].preset1 = -33.0f; // the active group's
    ASSERT_NE (setup().getPresetLevel (1), -33.0f);
    context.snapshots.handOver (snapshot);
    {
        BusyControllerThread busy (context);
        receiveCc (preset1Cc, 127);
        EXPECT_FLOAT_EQ (controller->getVolume(), -33.0f) << "the preset level";
    }
    runCommands();
}

// While the controller thread runs, the group feedback lights the active group that thread handed
// over last, never reading the setup it may be changing: here a snapshot that disagrees with it.
TEST_F (MidiOnTheControllerTest, GroupFeedbackLightsTheHandedOverActiveGroup)
{
    auto& context = ControllerInternals::context (*controller);
    auto snapshot = controller->makeSnapshot();
    ASSERT_EQ (setup().getActiveGroupNumber(), 2);
    midi.reset(); // again with toggle buttons, which get feedback
    for (const auto& info : MidiFunctions::all())
        midiSettings->setValue (info.typeKey, MidiFunctionType::toggle);
    midi = std::make_unique<MidiHandler> (ports, *controller, *midiSettings, [] { return false; });
    snapshot.activeGroupNumber = 1;
    context.snapshots.handOver (snapshot);
    BusyControllerThread busy (context);
    ports.clearSent();

    midi->sendGroupFeedback();

    const auto sent = ports.getSentControls();
    EXPECT_TRUE (sent.contains (juce::String (group1Cc) + "=127")) << sent.joinIntoString (",");
    EXPECT_TRUE (sent.contains (juce::String (group1Cc + 1) + "=0")) << sent.joinIntoString (",");
}
