/*
 * Turns control changes from a MIDI surface into calls on the monitor controller and sends the
 * controller's state back as control changes. An incoming message is posted from the input thread,
 * then logged, filtered by channel and type, and matched against the settings on the message
 * thread. Feedback runs the other way: state is read from the controller first, then sendLocked()
 * filters and sends it under the output lock. A settings reload prepares the new settings and
 * output aside and swaps both in together, so a sender sees either the old pair or the new one.
 */
#include "control/midi/MidiHandler.h"

#include "control/midi/MidiMessageText.h"

#include <cmath>
#include <optional>

namespace
{
constexpr int lowestLevelValue = 0;
constexpr int highestValue = 127;                // a seven-bit data byte
constexpr float levelOffset = 127.0f;            // controller value 127 is 0 dB
constexpr float offLevel = -130.0f;              // the level that means off
// Only controller value 0 gets this low: 0 - 127 = -127, which becomes -130 dB, while 1 still
// gives -126 dB.
constexpr float lowestControllerLevel = -127.0f; // at or below it a controller value means off
constexpr const char* logSeparator = ":  ";

// Message time stamps are compared with this value, so it has to stay on the same clock and in
// seconds: 12500 ms gives 12.5.
double nowSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

/** The state an on/off function asks for: a toggle control sends the state itself (non-zero is on), a
    momentary one (any type but toggle) inverts the current state when pressed and sends 0 on release,
    which is ignored. */
std::optional<bool> requestedState (int type, int value, bool currentState)
{
    if (type == MidiFunctionType::toggle)
        return value != 0;

    // The release of a momentary button must not count as a second press, or each push would
    // switch the state on and straight off again.
    if (value == 0)
        return std::nullopt;

    return !currentState;
}

// Nothing stops several functions from having the same controller number; the order of the tests
// in dispatch() then decides which one runs.
bool listens (const MidiSettings& settings, MidiFunction function, int controllerNumber)
{
    const auto& setting = settings[function];
    return setting.enabled && setting.controller == controllerNumber;
}
} // namespace

/** Carries one received message from the input thread to the message thread. The handler is held
    by a weak reference, so a message that arrives while the handler is being deleted is dropped. */
class MidiHandler::IncomingMessageCallback final : public juce::CallbackMessage
{
public:
    IncomingMessageCallback (juce::WeakReference<MidiHandler> ownerToUse, const RawMidiMessage& messageToUse,
                             const juce::String& sourceToUse)
        : owner (std::move (ownerToUse)), message (messageToUse), source (sourceToUse)
    {
    }

    void messageCallback() override
    {
        // The pointer is tested and used in one go on the message thread, so the handler has to be
        // deleted on that thread too.
        if (auto* handler = owner.get())
            handler->handleIncomingMessage (message, source);
    }

private:
    juce::WeakReference<MidiHandler> owner;
    // Held by value, because the callback runs after the input thread has returned from its own
    // call.
    RawMidiMessage message;
    juce::String source;
};

MidiHandler::MidiHandler (MidiPorts& portsToUse, MonitorControl& controllerToUse, juce::PropertiesFile& settingsFile,
                          BassManagementQuery bassManagementQuery, WarningReporter warningReporter)
    : ports (portsToUse), controller (controllerToUse), userSettings (settingsFile),
      bassManagementActive (std::move (bassManagementQuery)), showWarning (std::move (warningReporter)),
      startTime (nowSeconds())
{
    // Made here, on the message thread, so that the input thread only ever copies it.
    weakSelf = this;
    userSettings.addChangeListener (this);
    // This may already start an input, whose thread copies weakSelf for each message, so weakSelf
    // has to be set before.
    loadSettings();
}

MidiHandler::~MidiHandler()
{
    // Removed first, so that a settings change cannot reopen a device during the teardown.
    userSettings.removeChangeListener (this);
    // The input first: once it is closed no message arrives from its thread.
    input.reset();
    std::unique_ptr<MidiOutputPort> closing;
    {
        // Only the pointer moves under the lock; the port closes after it is released, so a
        // feedback call on the controller thread waits briefly at most and then finds no output.
        std::lock_guard<std::mutex> guard (outputLock);
        closing = std::move (output);
    }
    closing.reset();
    // Callbacks still in the message queue get a null handler from here on and do nothing.
    masterReference.clear();
}

void MidiHandler::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &userSettings)
        loadSettings();
}

void MidiHandler::loadSettings()
{
    // Loading and opening work on locals without the lock, so feedback can go on through the old
    // output meanwhile.
    auto loaded = MidiSettings::load (userSettings);
    std::unique_ptr<MidiOutputPort> nextOutput;

    if (loaded.enabled)
    {
        // A message from the newly started input waits in the message queue until this function
        // has returned, so it is handled with the new settings.
        setMidiInput (loaded.inputDevice);

        // With no output chosen nextOutput stays null, and the swap below then closes the current
        // one.
        if (loaded.outputDevice.isNotEmpty())
            nextOutput = ports.openOutput (loaded.outputDevice);
    }
    else
    {
        // Kept as it always was: switching MIDI off leaves an open input open (its messages are
        // then ignored) and closes the output.
        setMidiInput ({});
    }

    {
        std::lock_guard<std::mutex> guard (outputLock);
        // Settings and output change under one lock; otherwise feedback could reach the new device
        // with the old channel or controller numbers.
        settings = std::move (loaded);
        std::swap (output, nextOutput);
    }
    // The previous output closes here, outside the lock.
}

void MidiHandler::setMidiInput (const juce::String& identifier)
{
    // An empty identifier keeps the current input as it is, which is what loadSettings() relies on
    // when MIDI is off.
    if (identifier.isEmpty())
        return;

    for (const auto& device : ports.getInputDevices())
    {
        if (!device.identifier.equalsIgnoreCase (identifier))
            continue;

        auto opened = ports.openInput (device.identifier, *this);
        // The old input goes even when the new one failed to open. The new port is started only
        // after it has been stored.
        input.reset();
        input = std::move (opened);

        if (input == nullptr)
        {
            const auto message = TRANS ("Failed to open midi input device: ") + device.name;
            juce::Logger::writeToLog (message);

            // The reporter is optional, and calling an empty std::function would throw.
            if (showWarning)
                showWarning (TRANS ("Error"), message);

            return;
        }

        input->start();
    }
}

void MidiHandler::handleIncomingMidiMessage (const juce::String& sourceName, const RawMidiMessage& message)
{
    // Group buttons act on any value, so a surface that answers an "off" with a control change of
    // its own would otherwise switch groups.
    if (sendingGroupFeedback.load())
        return;

    postMessageToList (message, sourceName);
}

// The callback is a reference-counted JUCE message: the queue keeps it alive after post(), and
// nothing here has to delete it.
void MidiHandler::postMessageToList (const RawMidiMessage& message, const juce::String& sourceName)
{
    (new IncomingMessageCallback (weakSelf, message, sourceName))->post();
}

juce::String MidiHandler::getMidiMessageDescription (const RawMidiMessage& message)
{
    return MidiMessageText::describe (message);
}

juce::StringArray MidiHandler::getMessageLog() const
{
    std::lock_guard<std::mutex> guard (messageLogLock);
    return messageLog;
}

void MidiHandler::addToLog (const juce::String& line)
{
    {
        std::lock_guard<std::mutex> guard (messageLogLock);
        messageLog.add (line);

        // The oldest lines go first: with an eleventh line added, 11 - 10 = 1 line is removed from
        // the front.
        if (messageLog.size() > maxLogLines)
            messageLog.removeRange (0, messageLog.size() - maxLogLines);
    }
    // Sent after the lock is released; listeners are called later on the message thread and can
    // fetch the log then.
    messageLogChanged.sendChangeMessage();
}

// The copy lets a caller work through one message without holding the output lock, which is not
// recursive and is taken again by the feedback functions.
MidiSettings MidiHandler::getSettings() const
{
    std::lock_guard<std::mutex> guard (outputLock);
    return settings;
}

bool MidiHandler::hasOutput() const
{
    std::lock_guard<std::mutex> guard (outputLock);
    return output != nullptr;
}

float MidiHandler::levelForControllerValue (int value)
{
    // Values are limited first, so 200 counts as 127 and gives 0 dB; 100 gives -27 dB.
    const float level = static_cast<float> (juce::jlimit (0, highestValue, value)) - levelOffset;
    return level <= lowestControllerLevel ? offLevel : level;
}

int MidiHandler::controllerValueForLevel (float level)
{
    const float shifted = level + levelOffset;

    // The finite test comes first because converting NaN or infinity to int is undefined; even
    // plus infinity gives 0. The off level also ends here: -130 + 127 = -3.
    if (!std::isfinite (shifted) || shifted <= static_cast<float> (lowestLevelValue))
        return lowestLevelValue;

    // Truncation drops the fraction: -27.4 dB is 99.6 and is sent as 99.
    return shifted >= static_cast<float> (highestValue) ? highestValue : static_cast<int> (shifted);
}

void MidiHandler::handleIncomingMessage (const RawMidiMessage& message, const juce::String& source)
{
    const auto current = getSettings();

    if (!current.enabled)
        return;

    addToLog (MidiMessageText::timeText (message.getTimeStamp() - startTime) + logSeparator + source + logSeparator +
              getMidiMessageDescription (message));

    // Only complete control changes on the chosen channel act; everything else is only logged.
    if (message.getChannel() != current.channel || !message.isControlChange() || !message.isWellFormed())
        return;

    dispatch (current, message.getDataByte (1), message.getDataByte (2));
}

// The first enabled function with this controller number takes the message, and its branch returns
// even when the value asks for nothing. If mute and dim both use 23, only mute reacts. The groups
// come last.
void MidiHandler::dispatch (const MidiSettings& current, int controllerNumber, int value)
{
    using F = MidiFunction;

    if (listens (current, F::mute, controllerNumber))
    {
        if (const auto on = requestedState (current[F::mute].type, value, controller.isSystemMuted()))
            controller.setMute (*on, true);
        return;
    }

    if (listens (current, F::bassBypass, controllerNumber))
    {
        // Without a query, bass management counts as inactive. The message is used up all the same
        // and does not reach the functions below.
        if (bassManagementActive == nullptr || !bassManagementActive())
            return;

        const auto on = requestedState (current[F::bassBypass].type, value, controller.isBassManagementBypassed());

        if (on)
            controller.setBassManagementBypass (*on, true);
        return;
    }

    if (listens (current, F::dim, controllerNumber))
    {
        if (const auto on = requestedState (current[F::dim].type, value, controller.isSystemDimmed()))
            controller.setDim (*on, true);
        return;
    }

    if (listens (current, F::volume, controllerNumber))
    {
        // Zero is a real position here, not a release: it asks for the off level.
        controller.setVolume (levelForControllerValue (value), true);
        return;
    }

    if (listens (current, F::volumeUp, controllerNumber))
    {
        if (value != 0)
            stepVolume (current.volumeStepsize);
        return;
    }

    if (listens (current, F::volumeDown, controllerNumber))
    {
        if (value != 0)
            stepVolume (-current.volumeStepsize);
        return;
    }

    if (listens (current, F::groupChange, controllerNumber))
    {
        // The value itself is the group number: 3 activates group 3, while 0 and numbers above the
        // group count are ignored.
        if (value >= 1 && value <= controller.getGroupCount())
            controller.activateGroup (value, true);
        return;
    }

    // Preset 1 wins when both presets use the same number.
    const bool preset1 = listens (current, F::presetLevel1, controllerNumber);

    if (preset1 || listens (current, F::presetLevel2, controllerNumber))
    {
        if (value != 0)
            controller.setVolume (controller.getPresetLevel (preset1 ? 1 : 2), true);

        // Sent on release as well, so the surface gets the level and both preset states again
        // after the button is let go.
        sendVolumeFeedback();
        return;
    }

    runGroupFunction (current, controllerNumber);
}

void MidiHandler::stepVolume (double step)
{
    // The step is added to the controller's current level, in dB: 1.5 from -20 dB asks for -18.5
    // dB. No limit is applied here.
    controller.setVolume (static_cast<float> (static_cast<double> (controller.getCurrentVolume()) + step), true);
    sendPresetMatch();
}

// Only ever sends "on", and only to a preset of toggle type. The comparison is exact, so a level
// of -19.9 dB does not match a preset of -20 dB; with equal presets, preset 1 is reported.
void MidiHandler::sendPresetMatch()
{
    const float level = controller.getCurrentVolume();

    if (level == controller.getPresetLevel (1))
        sendFunctionValue (MidiFunction::presetLevel1, feedbackOn);
    else if (level == controller.getPresetLevel (2))
        sendFunctionValue (MidiFunction::presetLevel2, feedbackOn);
}

void MidiHandler::runGroupFunction (const MidiSettings& current, int controllerNumber)
{
    int group = 0;

    // The search stops at the first match, so the lowest group wins a shared number.
    for (int n = 1; n <= MidiFunctions::groupCount && group == 0; ++n)
        if (listens (current, MidiFunctions::group (n), controllerNumber))
            group = n;

    if (group == 0)
        return; // no enabled function uses this controller number

    // The value is not looked at: a button that sends 127 and then 0 activates the group twice.
    if (group <= controller.getGroupCount())
    {
        // Read before the switch and set again after it, so that the level survives whatever
        // activating the group does to it.
        const float level = controller.getCurrentVolume();
        controller.activateGroup (group, true);
        controller.setVolume (level, true);
    }

    // Messages that arrive while the other groups are switched off are dropped by the input thread.
    sendingGroupFeedback.store (true);
    // The pressed group is skipped and gets no value at all: for group 3, groups 1, 2 and 4 to 10
    // are sent 0 if they are of toggle type.
    sendGroupValues (0, group, false);
    sendingGroupFeedback.store (false);
}

// The caller must hold outputLock, since the output and usually the live settings are read here.
// Locking again inside would deadlock.
void MidiHandler::sendLocked (const MidiSettings& current, MidiFunction function, int value, bool onlyWhenToggle)
{
    if (!current.enabled || output == nullptr)
        return;

    if (onlyWhenToggle && !current.isToggle (function))
        return;

    output->sendMessageNow (RawMidiMessage::controllerEvent (current.channel, current[function].controller, value));
}

void MidiHandler::sendFunctionValue (MidiFunction function, int value, bool onlyWhenToggle)
{
    std::lock_guard<std::mutex> guard (outputLock);
    sendLocked (settings, function, value, onlyWhenToggle);
}

void MidiHandler::sendPresetLevelValues (float level, float preset1, float preset2)
{
    // At most one preset is shown as on; preset 1 wins when both have the same level.
    const bool isPreset1 = level == preset1;
    const bool isPreset2 = !isPreset1 && level == preset2;

    std::lock_guard<std::mutex> guard (outputLock);
    sendLocked (settings, MidiFunction::presetLevel1, isPreset1 ? feedbackOn : feedbackOff, true);
    sendLocked (settings, MidiFunction::presetLevel2, isPreset2 ? feedbackOn : feedbackOff, true);
}

void MidiHandler::sendGroupValues (int activeGroup, int skippedGroup, bool sendActive)
{
    std::lock_guard<std::mutex> guard (outputLock);

    // With activeGroup 2 and nothing skipped, groups 1 and 3 to 10 are sent 0 before group 2 gets
    // 127. An activeGroup of 0 matches no group, so none is left out on its account.
    for (int k = 1; k <= MidiFunctions::groupCount; ++k)
        if (k != activeGroup && k != skippedGroup)
            sendLocked (settings, MidiFunctions::group (k), feedbackOff, true);

    if (sendActive && activeGroup >= 1 && activeGroup <= MidiFunctions::groupCount)
        sendLocked (settings, MidiFunctions::group (activeGroup), feedbackOn, true);
}

// The feedback operations read the controller's state before taking the output lock, so that the
// lock stays a leaf whatever the controller's getters do.

void MidiHandler::sendVolumeFeedback()
{
    // The level is sent whatever its type, since its default type is not toggle and the filter
    // would hold it back.
    sendFunctionValue (MidiFunction::volume, controllerValueForLevel (controller.getCurrentVolume()), false);
    sendPresetLevelFeedback();
}

void MidiHandler::sendPresetLevelFeedback()
{
    sendPresetLevelValues (controller.getCurrentVolume(), controller.getPresetLevel (1), controller.getPresetLevel (2));
}

void MidiHandler::sendMuteFeedback()
{
    sendFunctionValue (MidiFunction::mute, controller.isSystemMuted() ? feedbackOn : feedbackOff);
}

void MidiHandler::sendDimFeedback()
{
    sendFunctionValue (MidiFunction::dim, controller.isSystemDimmed() ? feedbackOn : feedbackOff);
}

void MidiHandler::sendBassBypassFeedback()
{
    sendFunctionValue (MidiFunction::bassBypass, controller.isBassManagementBypassed() ? feedbackOn : feedbackOff);
}

void MidiHandler::sendGroupFeedback()
{
    sendGroupValues (controller.getActiveGroupNumber(), 0, true);
}

void MidiHandler::sendAllFeedback()
{
    // Each call takes and releases the output lock by itself, so feedback from another thread may
    // come in between.
    sendGroupFeedback();
    sendPresetLevelFeedback();
    sendMuteFeedback();
    sendBassBypassFeedback();
    sendVolumeFeedback();
}
