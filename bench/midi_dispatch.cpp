// MIDI dispatch: control changes handled from the handler's entry to the controller call and the
// feedback sent back. The goal is at least 100 times the 1,042 control changes a second that a
// MIDI 1.0 cable carries ("cable_multiple" in the output).
//   BM_MidiLevelThroughController  a fader moving the level of the real controller on a simulated
//                             network: the handler, the controller's level path down to the frame
//                             handed to the adapter, and the feedback. The level goes out as one
//                             broadcast frame whatever the number of devices (fewer than one a
//                             message: neighbouring controller values can give the same level;
//                             "frames_per_message"); the network holds one placed monitor, so that
//                             what is timed is the program and not the simulator answering the
//                             broadcast once for each of its devices. Real time;
//   BM_MidiDispatchLevel      the same handling against a controller stand-in, for scale;
//   BM_MidiDispatchGroup      group buttons: activation and ten feedback messages each;
//   BM_MidiInputToDispatch    the whole road from the input thread's entry through the posted message
//                             to the handling on the message thread.
#include "control/midi/MidiHandler.h"
#include "controller/MidiFeedback.h"
#include "controller/MonitorControl.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "common/SimulatedGroup.h"

#include <atomic>

namespace
{
constexpr double cableMessagesPerSecond = 1042.0; // 31,250 baud, 10 bits a byte, 3 bytes a control change
constexpr int volumeCc = 20;
constexpr int group1Cc = 31;
constexpr int groups = 10;

class CountingOutput final : public MidiOutputPort
{
public:
    explicit CountingOutput (std::atomic<long>& counter) : sent (counter) {}
    void sendMessageNow (const RawMidiMessage& message) override { sent += static_cast<long> (message.getSize()); }

private:
    std::atomic<long>& sent;
};

class BenchPorts final : public MidiPorts
{
public:
    juce::Array<MidiDeviceEntry> getInputDevices() override { return {}; }
    juce::Array<MidiDeviceEntry> getOutputDevices() override { return {}; }
    std::unique_ptr<MidiInputPort> openInput (const juce::String&, MidiInputReceiver&) override { return nullptr; }
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String&) override
    {
        return std::make_unique<CountingOutput> (bytesSent);
    }

    std::atomic<long> bytesSent{0};
};

/** Keeps the level and group and sends the feedback the controller sends for a remote change. */
class BenchController final : public MonitorControl
{
public:
    float getCurrentVolume() const override { return volume; }
    bool isSystemMuted() const override { return false; }
    bool isSystemDimmed() const override { return false; }
    bool isBassManagementBypassed() const override { return false; }
    bool isPotentiometerConnected() const override { return false; }
    int getActiveGroupNumber() const override { return group; }
    int getGroupCount() const override { return groups; }
    float getPresetLevel (int which) const override { return which == 1 ? -20.0f : -30.0f; }

    void setVolume (float level, bool) override
    {
        volume = level;
        ++requests;
        feedback->sendPresetLevelFeedback();
    }
    void volumeUp() override {}
    void volumeDown() override {}
    void setMute (bool, bool) override {}
    void setDim (bool, bool) override {}
    void setBassManagementBypass (bool, bool) override {}
    void activateGroup (int number, bool) override { group = number; }

    MidiFeedback* feedback = nullptr;
    std::atomic<float> volume{-20.0f};
    std::atomic<int> group{1};
    std::atomic<long> requests{0};
};

/** The MIDI settings every benchmark uses: MIDI on, an output for the feedback, toggles. */
std::unique_ptr<juce::PropertiesFile> midiSettings()
{
    juce::MessageManager::getInstance();
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    auto settings = std::make_unique<juce::PropertiesFile> (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bench_midi_dispatch.settings"),
        options);
    settings->setValue (MidiSettings::enabledKey, true);
    settings->setValue (MidiSettings::outputDeviceKey, "out");
    for (const auto& info : MidiFunctions::all())
        settings->setValue (info.typeKey, juce::var (MidiFunctionType::toggle));
    return settings;
}

struct Setup
{
    Setup()
    {
        juce::Logger::setCurrentLogger (nullptr);
        handler = std::make_unique<MidiHandler> (ports, controller, *settings, [] { return true; });
        controller.feedback = handler.get();
    }

    ~Setup() { controller.feedback = nullptr; }

    BenchPorts ports;
    BenchController controller;
    std::unique_ptr<juce::PropertiesFile> settings = midiSettings();
    std::unique_ptr<MidiHandler> handler;
};

/** The handler on the real controller, with placed monitors on a simulated network. */
struct ControllerSetup
{
    ControllerSetup()
    {
        handler = std::make_unique<MidiHandler> (ports, *group.controller, *settings, [] { return true; });
        group.controller->setMidiFeedback (handler.get());
    }

    ~ControllerSetup() { group.controller->setMidiFeedback (nullptr); }

    SimulatedGroup group{1};
    BenchPorts ports;
    std::unique_ptr<juce::PropertiesFile> settings = midiSettings();
    std::unique_ptr<MidiHandler> handler;
};

template <typename AnySetup> void report (benchmark::State& state, AnySetup& setup)
{
    state.SetItemsProcessed (state.iterations());
    state.counters["cable_multiple"] = benchmark::Counter (
        static_cast<double> (state.iterations()) / cableMessagesPerSecond, benchmark::Counter::kIsRate);
    state.counters["feedback_bytes_per_message"] =
        static_cast<double> (setup.ports.bytesSent.load()) /
        static_cast<double> (std::max<benchmark::IterationCount> (1, state.iterations()));
}

void BM_MidiLevelThroughController (benchmark::State& state)
{
    ControllerSetup setup;
    setup.group.network->clearReceivedFrames();
    int value = 0;

    for (auto _ : state)
    {
        auto message = RawMidiMessage::controllerEvent (1, volumeCc, value);
        value = (value + 1) & 0x7F;
        setup.handler->handleIncomingMessage (message, "Fader");
    }

    report (state, setup);
    state.counters["frames_per_message"] =
        static_cast<double> (setup.group.network->getReceivedFrames().size()) /
        static_cast<double> (std::max<benchmark::IterationCount> (1, state.iterations()));
    state.counters["goal_cable_multiple"] = 100.0;
}
BENCHMARK (BM_MidiLevelThroughController)->UseRealTime();

void BM_MidiDispatchLevel (benchmark::State& state)
{
    Setup setup;
    int value = 0;

    for (auto _ : state)
    {
        auto message = RawMidiMessage::controllerEvent (1, volumeCc, value);
        value = (value + 1) & 0x7F;
        setup.handler->handleIncomingMessage (message, "Fader");
    }

    report (state, setup);
}
BENCHMARK (BM_MidiDispatchLevel);

void BM_MidiDispatchGroup (benchmark::State& state)
{
    Setup setup;
    int group = 0;

    for (auto _ : state)
    {
        auto message = RawMidiMessage::controllerEvent (1, group1Cc + group, 127);
        group = (group + 1) % groups;
        setup.handler->handleIncomingMessage (message, "Buttons");
    }

    report (state, setup);
}
BENCHMARK (BM_MidiDispatchGroup);

void BM_MidiInputToDispatch (benchmark::State& state)
{
    Setup setup;
    constexpr int batch = 64; // messages posted before the message loop runs them
    auto* messageManager = juce::MessageManager::getInstance();

    for (auto _ : state)
    {
        const long target = setup.controller.requests.load() + batch;

        for (int i = 0; i < batch; ++i)
            setup.handler->handleIncomingMidiMessage ("Fader", RawMidiMessage::controllerEvent (1, volumeCc, i));

        while (setup.controller.requests.load() < target)
            messageManager->runDispatchLoopUntil (0);
    }

    state.SetItemsProcessed (state.iterations() * batch);
    state.counters["cable_multiple"] = benchmark::Counter (
        static_cast<double> (state.iterations() * batch) / cableMessagesPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_MidiInputToDispatch);
} // namespace

BENCHMARK_MAIN();
