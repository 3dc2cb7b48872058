#pragma once

#include "control/midi/MidiPorts.h"
#include "control/midi/MidiSettings.h"
#include "control/midi/RawMidiMessage.h"
#include "controller/MidiFeedback.h"
#include "controller/MonitorControl.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** MIDI remote control: a control surface drives the level, mute, dim, bass-management bypass,
    preset levels and groups through the controller, and gets the system's state back as control
    changes.

    Threads: the input's own thread only posts each message to the message thread, where it is
    logged and dispatched. The feedback operations run on the message thread and on the controller
    thread; the open output and the settings they read are guarded by one leaf lock (nothing else is
    taken while it is held). The message
    log has a lock of its own. Settings are reloaded whenever the user settings file changes. */
class MidiHandler final : public MidiFeedback, public MidiInputReceiver, private juce::ChangeListener
{
public:
    /** Shows a warning to the user (title, message), already translated. */
    using WarningReporter = std::function<void (const juce::String& title, const juce::String& message)>;
    /** True when the open setup's active group has bass management (bypass messages act only then). */
    using BassManagementQuery = std::function<bool()>;

    static constexpr int maxLogLines = 10;
    static constexpr int feedbackOn = 127;
    static constexpr int feedbackOff = 0;

    /** Loads the settings and, when MIDI is on, opens the devices. The references must outlive the
        handler. */
    MidiHandler (MidiPorts& ports, MonitorControl& controller, juce::PropertiesFile& userSettings,
                 BassManagementQuery bassManagementActive, WarningReporter showWarning = {});
    ~MidiHandler() override;

    /** Reads every setting and opens or closes the devices (message thread). */
    void loadSettings();
    /** Opens the input whose identifier equals the text, ignoring case; no match opens and closes
        nothing. A device that fails to open leaves no input and shows "Failed to open midi input
        device: " with its name. */
    void setMidiInput (const juce::String& identifier);

    /** The input thread's entry: posts the message to the message thread unless group feedback is
        being sent. */
    void handleIncomingMidiMessage (const juce::String& sourceName, const RawMidiMessage& message) override;
    void postMessageToList (const RawMidiMessage& message, const juce::String& sourceName);
    /** Logs the message and runs the function mapped to it (message thread). Nothing while MIDI is
        off. */
    void handleIncomingMessage (const RawMidiMessage& message, const juce::String& source);

    static juce::String getMidiMessageDescription (const RawMidiMessage& message);

    /** The last ten log lines, oldest first. */
    juce::StringArray getMessageLog() const;
    void addToLog (const juce::String& line);
    /** Sent after each change of the message log. */
    juce::ChangeBroadcaster messageLogChanged;

    void sendVolumeFeedback() override;
    void sendPresetLevelFeedback() override;
    void sendMuteFeedback() override;
    void sendDimFeedback() override;
    void sendBassBypassFeedback() override;
    void sendGroupFeedback() override;
    void sendAllFeedback() override;

    /** A copy of the settings in force. */
    MidiSettings getSettings() const;
    bool hasInput() const { return input != nullptr; }
    bool hasOutput() const;
    /** Seconds (on the MIDI time-stamp clock) at construction; log times count from it. */
    double getStartTime() const { return startTime; }

    /** The level a master-level controller value asks for: value − 127 dB, −130 dB at or below −127. */
    static float levelForControllerValue (int value);
    /** The controller value that shows a level: level + 127, truncated and limited to 0..127. */
    static int controllerValueForLevel (float level);

private:
    class IncomingMessageCallback;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void dispatch (const MidiSettings& settings, int controller, int value);
    void stepVolume (double step);
    void sendPresetMatch();
    void runGroupFunction (const MidiSettings& settings, int controller);

    /** Sends one control change when MIDI is on, an output is open and, unless forced, the function is
        of toggle type. Takes the output lock. */
    void sendFunctionValue (MidiFunction function, int value, bool onlyWhenToggle = true);
    void sendLocked (const MidiSettings& settings, MidiFunction function, int value, bool onlyWhenToggle);
    void sendPresetLevelValues (float level, float preset1, float preset2);
    void sendGroupValues (int activeGroup, int skippedGroup, bool sendActive);

    MidiPorts& ports;
    MonitorControl& controller;
    juce::PropertiesFile& userSettings;
    BassManagementQuery bassManagementActive;
    WarningReporter showWarning;
    const double startTime;

    // Guards settings and output (leaf lock: see the class comment).
    mutable std::mutex outputLock;
    MidiSettings settings;
    std::unique_ptr<MidiOutputPort> output;

    std::unique_ptr<MidiInputPort> input; // message thread only
    std::atomic<bool> sendingGroupFeedback{false};

    mutable std::mutex messageLogLock;
    juce::StringArray messageLog;

    juce::WeakReference<MidiHandler> weakSelf;
    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiHandler)
    JUCE_DECLARE_NON_COPYABLE (MidiHandler)
};
