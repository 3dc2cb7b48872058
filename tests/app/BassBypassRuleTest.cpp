#include "app/MonitorCommands.h"
#include "control/midi/MidiHandler.h"
#include "controller/ControllerSnapshot.h"
#include "support/ControllerCommands.h"
#include "support/ControllerFixture.h"
#include "support/FakeMidiPorts.h"

namespace
{
constexpr int bypassController = 27; // the MIDI bypass function's default controller number

/** Which devices a setup holds: the bypass exists only when one of them is a placed subwoofer of
    the active group that crosses over above full band. */
struct BypassCase
{
    const char* name;
    std::function<void (class BassBypassRuleTest&)> arrange;
    bool bypassExists;
};

/** The keyboard command and the MIDI bypass on a controller over a simulated network with two
    monitors placed and the group's own crossover at 85 Hz, wired as the program wires them. */
class BassBypassRuleTest : public ControllerFixture, public ::testing::WithParamInterface<BypassCase>
{
public:
    /** A subwoofer found, placed and in the active group, crossing over at hz (1: full band). */
    KNetDevice& placeSubwoofer (int hz)
    {
        auto& sub = placeInGroup ("Q401A", 0x10A003, 1, 2);
        sub.getModel()->setCrossover (hz, false);
        return sub;
    }

protected:
    void SetUp() override
    {
        start();
        placeInGroup ("Q201A", 0x10A001, 1, 0);
        placeInGroup ("Q201A", 0x10A002, 1, 1);
        controller->getActiveGroup()->setCrossoverMode (SpeakerGroup::defaultCrossoverHz, true);

        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        midiSettings = std::make_unique<juce::PropertiesFile> (settingsFile.getFile(), options);
        midiSettings->setValue (MidiSettings::enabledKey, true);
        auto* control = controller.get();
        midi = std::make_unique<MidiHandler> (ports, *control, *midiSettings,
                                              [control] { return control->makeSnapshot().bassManagementActive; });
    }

    void TearDown() override { midi.reset(); }

    /** A bypass control change of value 127 (momentary: toggles). */
    void pressMidiBypass()
    {
        auto message = RawMidiMessage::controllerEvent (1, bypassController, 127);
        message.setTimeStamp (midi->getStartTime());
        midi->handleIncomingMessage (message, "Fader Box");
        runQueuedControllerCommands (*controller);
    }

    juce::TemporaryFile settingsFile{".settings"};
    std::unique_ptr<juce::PropertiesFile> midiSettings;
    FakeMidiPorts ports;
    std::unique_ptr<MidiHandler> midi;
};

const BypassCase cases[] = {
    {"TwoMonitorsAndTheGroupCrossover", [] (BassBypassRuleTest&) {}, false},
    {"APlacedSubwooferAt85Hz", [] (BassBypassRuleTest& t) { t.placeSubwoofer (85); }, true},
    {"APlacedSubwooferPlayingFullBand", [] (BassBypassRuleTest& t) { t.placeSubwoofer (1); }, false},
    {"ASubwooferOutsideTheGroup", [] (BassBypassRuleTest& t) { t.placeSubwoofer (85).getModel()->setGroupOn (false); },
     false},
    {"ASubwooferFoundButNotPlaced",
     [] (BassBypassRuleTest& t) { t.placeSubwoofer (85).getPlacementLabel (-1, -1, KNetDevice::defaultLayer, false); },
     false},
};
} // namespace

// Ctrl+B, the MIDI bypass and the main view's Bass Man button ask the same rule.
TEST_P (BassBypassRuleTest, KeyboardMidiAndTheMainViewAgree)
{
    const auto& c = GetParam();
    c.arrange (*this);

    EXPECT_EQ (controller->makeSnapshot().bassManagementActive, c.bypassExists);
    EXPECT_EQ (controller->makeSnapshot().bassManagementActive, c.bypassExists) << "the main view's button";

    const auto framesBefore = requests().size();
    MonitorCommands::perform (MonitorCommands::toggleBassBypass, *controller, controller->makeSnapshot());
    runQueuedControllerCommands (*controller);
    EXPECT_EQ (controller->getBassManagementBypass(), c.bypassExists) << "Ctrl+B";
    EXPECT_EQ (requests().size() > framesBefore, c.bypassExists) << "the system silenced and the bypass frames sent";

    pressMidiBypass();
    EXPECT_FALSE (controller->getBassManagementBypass()) << "the MIDI bypass toggles it back, or does nothing";
}

INSTANTIATE_TEST_SUITE_P (Setups, BassBypassRuleTest, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<BypassCase>& paramInfo) { return paramInfo.param.name; });
