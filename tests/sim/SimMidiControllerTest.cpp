/*
 * Runs a simulated MIDI control surface against the real MidiHandler, with a fake monitor
 * controller behind it. Control moves travel from the surface through the handler to the
 * controller, and feedback travels back to be read as the values the surface shows. Sending and
 * handling are separate steps, so a test waits for the surface to finish and then dispatches
 * messages before it looks at the controller.
 */
#include "sim/SimMidiController.h"
#include "support/MidiHandlerFixture.h"

namespace
{
constexpr int volumeCc = 20;

class SimMidiControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::PropertiesFile::Options options;
        // A negative delay turns off timed saving, so no save timer runs during a test.
        options.millisecondsBeforeSaving = -1;
        userSettings = std::make_unique<juce::PropertiesFile> (settingsFile.getFile(), options);
        userSettings->setValue (MidiSettings::enabledKey, true);
        userSettings->setValue (MidiSettings::inputDeviceKey, sim::SimMidiController::inputIdentifier);
        userSettings->setValue (MidiSettings::outputDeviceKey, sim::SimMidiController::outputIdentifier);
        for (const auto& info : MidiFunctions::all())
            userSettings->setValue (info.typeKey, juce::var (MidiFunctionType::toggle));

        // The settings must be filled in before this, as the tests expect the ports to be open
        // without a further loadSettings call.
        handler = std::make_unique<MidiHandler> (surface, controller, *userSettings, [] { return true; });
        controller.feedback = handler.get();
    }

    void TearDown() override
    {
        // The controller holds a plain pointer to the handler, so it is cleared before the handler
        // goes.
        controller.feedback = nullptr;
        handler.reset();
    }

    juce::TemporaryFile settingsFile{".settings"};
    std::unique_ptr<juce::PropertiesFile> userSettings;
    // Declared before the surface, which keeps its address, so that it outlives the surface. The
    // handler comes last and refers to the members above it.
    FakeMidiPorts machinePorts;
    sim::SimMidiController surface{&machinePorts};
    FakeMonitorControl controller;
    std::unique_ptr<MidiHandler> handler;
};
} // namespace

TEST_F (SimMidiControllerTest, IsListedBeforeTheMachinesDevices)
{
    const auto inputs = surface.getInputDevices();
    ASSERT_EQ (inputs.size(), 3);
    EXPECT_EQ (inputs[0].name, "ORV Simulated MIDI Controller");
    EXPECT_EQ (inputs[1].identifier, "fader-in");
    EXPECT_EQ (surface.getOutputDevices()[0].identifier, "sim-midi-controller-out");

    EXPECT_TRUE (surface.isInputStarted());
    EXPECT_TRUE (surface.isOutputOpen());
    EXPECT_NE (surface.openOutput ("fader-out"), nullptr) << "the machine's devices open through it";
}

TEST_F (SimMidiControllerTest, FaderSweepDrivesTheLevelStepByStep)
{
    surface.sweepControl (1, volumeCc, 0, 127);
    ASSERT_TRUE (surface.waitUntilSent (5000));
    // Values 0 to 127 make 128 messages, and each has to arrive as its own volume call.
    ASSERT_TRUE (dispatchMessagesUntil ([this] { return controller.getCalls().size() == 128; }));

    const auto calls = controller.getCalls();
    EXPECT_EQ (calls[0], "setVolume -130 remote");
    // The steps are not even: the first one is 4 dB, while 130 dB over 127 steps averages about 1
    // dB.
    EXPECT_EQ (calls[1], "setVolume -126 remote");
    EXPECT_EQ (calls[127], "setVolume 0 remote");
    EXPECT_EQ (controller.volume.load(), 0.0f);
    // The log stays at its limit although 128 messages came in, and it still holds the final
    // value, 127, so older lines give way to newer ones.
    EXPECT_EQ (handler->getMessageLog().size(), MidiHandler::maxLogLines);
    EXPECT_TRUE (
        handler->getMessageLog()[9].contains ("ORV Simulated MIDI Controller:  Channel: 1, CC: 20, Value: 127"));
}

TEST_F (SimMidiControllerTest, SurfaceShowsTheFeedback)
{
    controller.volume = -20.5f;
    controller.activeGroup = 3;
    controller.mute = true;
    handler->sendAllFeedback();

    EXPECT_EQ (surface.getShownValue (1, volumeCc), 106);
    EXPECT_EQ (surface.getShownValue (1, 23), 127);
    EXPECT_EQ (surface.getShownValue (1, 33), 127);
    EXPECT_EQ (surface.getShownValue (1, 31), 0);
    // -1 means that no value has been shown for this control, unlike 0, which is a value that was
    // sent.
    EXPECT_EQ (surface.getShownValue (1, 24), -1) << "no dim feedback in the full feedback";
}

TEST_F (SimMidiControllerTest, MessagesToAClosedInputAreLost)
{
    userSettings->setValue (MidiSettings::inputDeviceKey, "fader-in");
    handler->loadSettings();
    EXPECT_FALSE (surface.isInputOpen());

    surface.moveControl (1, volumeCc, 64);
    ASSERT_TRUE (surface.waitUntilSent (5000));
    // Without this a message that did get through would still be waiting, and the empty call list
    // would prove nothing.
    dispatchPendingMessages();
    EXPECT_TRUE (controller.getCalls().isEmpty());
}
