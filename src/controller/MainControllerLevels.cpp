// The master level, mute, dim, bypass and standby: every change of what the listener hears as a
// whole ends here, in one broadcast frame through the engine.

#include "controller/MainController.h"

#include "network/KNetRequests.h"

#include <cmath>

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

// Returns true when the level must be dropped. Range checks cannot do this job: every ordered
// comparison with NaN is false, so a clamp may let it through.
bool refuseNonFinite (float level, const char* operation)
{
    if (std::isfinite (level))
        return false;

    log (juce::String (operation) + ": a level that is not a number was refused");
    return true;
}
} // namespace

// Calls one feedback method of the MIDI output, if there is one. The posted call comes back here
// on the message thread and then takes the direct path.
void MainController::withMidi (void (MidiFeedback::*operation)())
{
    // MIDI output belongs to the message thread: feedback from any other thread is posted.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && !messageManager->isThisTheMessageThread())
    {
        postToMessageThread ([this, operation] { withMidi (operation); });
        return;
    }

    // Loaded once, so the pointer that is tested is the one that is called.
    if (auto* feedback = midi.load())
        (feedback->*operation)();
}

//==============================================================================
void MainController::applyVolume (float level)
{
    stateLock.assertNotHeldByMe ("applyVolume");
    std::lock_guard<StateLock> state (stateLock);
    applyVolumeLocked (level);
}

// Stores the wanted level and sends the master level that follows from it. Mute, dim and the
// bypass offset change only what is sent; currentVolume keeps the plain level, so applying it
// again after a flag changes brings the right sound back.
void MainController::applyVolumeLocked (float level)
{
    stateLock.assertHeldByMe ("applyVolumeLocked");

    if (refuseNonFinite (level, "applyVolume") || engine == nullptr)
        return;

    double offset = 0.0;
    const auto* group = setup != nullptr ? setup->getActiveGroup() : nullptr;

    // The offset counts only while calibration is bypassed and the active group has a calibration;
    // a group marked as not calibrated keeps 0.
    if (calibrationBypass.load() && group != nullptr)
    {
        juce::String text, calibrated; // the second is "Group_Calibrated"
        group->getCalibrationTexts (text, calibrated);

        if (calibrated != SpeakerGroup::notCalibratedText)
            offset = calibrationBypassOffsetDb;
    }

    currentVolume = level;
    double master = mutedNetworkDb;

    // At level -20 with dim on, -20 + dimOffsetDb + offset is sent; with mute on, mutedNetworkDb
    // is sent whatever the level. A level at or below mutedNetworkDb is sent as mutedNetworkDb
    // too, without offsets.
    if (level > mutedNetworkDb && !systemMute.load())
        master = systemDim.load() ? static_cast<double> (level) + dimOffsetDb + offset
                                  : static_cast<double> (level) + offset;

    engine->setMasterVolume (static_cast<float> (master));
}

// Sets an absolute level, clamps it and stores it in the setup. The caller must not hold the state
// lock.
void MainController::setVolume (float level, bool fromRemote)
{
    if (refuseNonFinite (level, "setVolume"))
        return;

    const float limit = setup != nullptr ? setup->getVolumeMaxLimit() : 0.0f;
    // With a limit of -10 a request for -3 becomes -10. The lower bound is applied last, so it
    // wins over a limit below it.
    level = juce::jmax (offLevelDb, juce::jmin (limit, level));
    // Stored here as well, because applyVolume returns before storing the level while there is no
    // engine.
    currentVolume = level;
    applyVolume (level);

    if (setup != nullptr)
        setup->setVolume (level);

    if (fromRemote)
        volumeChanged.send();
    else
        withMidi (&MidiFeedback::sendVolumeFeedback);

    withMidi (&MidiFeedback::sendPresetLevelFeedback);
}

void MainController::volumeDown()
{
    // Steps are ignored while the adapter reports a connected potentiometer.
    if (isPotentiometerConnected())
        return;

    applyVolume (juce::jmax (offLevelDb, currentVolume.load() - volumeStepDb));
    withMidi (&MidiFeedback::sendVolumeFeedback);
    volumeChanged.send();
}

void MainController::volumeUp()
{
    if (isPotentiometerConnected())
        return;

    const float limit = setup != nullptr ? setup->getVolumeMaxLimit() : 0.0f;
    // The step ends at the setup's limit or at 0 dB, whichever is lower: with a limit of -10, a
    // level of -10 stays there.
    applyVolume (juce::jmin (limit, juce::jmin (0.0f, currentVolume.load() + volumeStepDb)));
    withMidi (&MidiFeedback::sendVolumeFeedback);
    volumeChanged.send();
}

void MainController::setMute (bool on, bool fromRemote)
{
    // The flag is set first because applyVolume reads it. The level passed is the unchanged
    // currentVolume, so unmuting returns to the level from before.
    systemMute = on;
    applyVolume (currentVolume.load());
    {
        std::lock_guard<StateLock> state (stateLock);

        if (setup != nullptr)
        {
            setup->muteAll (on);
            setup->setGroupMute (on);
        }

        if (adapterNode != nullptr)
            adapterNode->takeEventFlag(); // a pending adapter mute toggle is dropped
    }

    if (fromRemote)
    {
        volumeChanged.send();
        muteChanged.send();
    }
    else
    {
        withMidi (&MidiFeedback::sendMuteFeedback);
    }
}

void MainController::setDim (bool on, bool fromRemote)
{
    // As with mute, the flag must be set before the level is applied again. MIDI feedback is sent
    // here for remote changes too.
    systemDim = on;
    applyVolume (currentVolume.load());
    {
        std::lock_guard<StateLock> state (stateLock);

        if (setup != nullptr)
            setup->setGroupDim (on);
    }

    withMidi (&MidiFeedback::sendDimFeedback);

    if (fromRemote)
        dimChanged.send();
}

//==============================================================================
void MainController::sendBassBypassFramesLocked (bool bypass)
{
    stateLock.assertHeldByMe ("sendBassBypassFramesLocked");

    if (engine == nullptr || transaction == nullptr)
        return;

    // Both requests are built in the same transaction object, so the first must be sent before the
    // second is built.
    KNetRequests::setBassManagementBypassTk (*transaction, kvnKNetEngine::broadcastAddress, bypass);
    engine->transact (*transaction);
    KNetRequests::setBassManagementBypass (*transaction, kvnKNetEngine::broadcastAddress, bypass);
    engine->transact (*transaction);
}

// Switches the bypass in silence: level off, pause, bypass frames, pause, level back. The lock is
// taken for each step and is free during the pauses, so other threads can use the engine
// meanwhile.
void MainController::setBassManagementBypass (bool on, bool fromRemote)
{
    bassManagementBypass = on;
    {
        std::lock_guard<StateLock> state (stateLock);

        // Sent straight to the engine, not through applyVolume, so currentVolume keeps the level
        // that is restored at the end.
        if (engine != nullptr)
            engine->setMasterVolume (offLevelDb);
    }
    services.sleeper->sleepMs (bypassSilenceMs);
    {
        std::lock_guard<StateLock> state (stateLock);
        sendBassBypassFramesLocked (bassManagementBypass.load());

        if (setup != nullptr)
            setup->setGroupSubwooferBypass (on);
    }
    services.sleeper->sleepMs (bypassSettleMs);
    applyVolume (currentVolume.load());

    withMidi (&MidiFeedback::sendBassBypassFeedback);

    if (fromRemote)
        bassBypassChanged.send();
}

void MainController::setCalibrationBypass (bool on)
{
    // Set before the final applyVolume, which adds or drops the bypass offset by this flag.
    calibrationBypass = on;
    {
        std::lock_guard<StateLock> state (stateLock);

        if (engine != nullptr)
            engine->setMasterVolume (offLevelDb);

        if (setup != nullptr)
        {
            for (int i = 0; i < setup->getNumDevices(); ++i)
            {
                auto* device = setup->getDevice (i);
                auto* model = device->getModel();

                // Skips devices that are offline, have no model or are switched off in the group.
                if (!device->isOnline() || model == nullptr || !model->isGroupOn())
                    continue;

                // Switching on makes each model flat; switching off sends its stored settings
                // again.
                if (on)
                    model->setFlat (false);
                else
                    model->sendAllSettings();
            }
        }

        sendBassBypassFramesLocked (bassManagementBypass.load());
    }
    services.sleeper->sleepMs (bypassSilenceMs);
    applyVolume (currentVolume.load());
}

// Broadcasts one power frame with the given value to all devices. It does nothing without an
// engine or a transaction.
void MainController::sendPowerFrameLocked (uint8_t value)
{
    stateLock.assertHeldByMe ("sendPowerFrameLocked");

    if (engine == nullptr || transaction == nullptr)
        return;

    transaction->startRequest (kvnKNetEngine::broadcastAddress, opPower);
    transaction->putByte (powerSystemCommand);
    transaction->putByte (value);
    transaction->finishRequest();
    engine->transact (*transaction);
}

// Sends four frames, each of the two values twice in a row, with a pause after each one. The lock
// is held per frame only, so the bus is free for others during the pauses; a caller that already
// holds the lock uses setSystemStandbyLocked.
void MainController::setSystemStandby (bool standby)
{
    systemStandby = standby;
    const uint8_t first = standby ? powerStandbyFirst : powerWakeFirst;
    const uint8_t second = standby ? powerStandbySecond : powerWakeSecond;

    for (const auto value : {first, first, second, second})
    {
        {
            std::lock_guard<StateLock> state (stateLock);
            sendPowerFrameLocked (value);
        }
        services.sleeper->sleepMs (powerFramePauseMs);
    }
}

void MainController::setSystemStandbyLocked (bool standby)
{
    stateLock.assertHeldByMe ("setSystemStandbyLocked");
    systemStandby = standby;
    const uint8_t first = standby ? powerStandbyFirst : powerWakeFirst;
    const uint8_t second = standby ? powerStandbySecond : powerWakeSecond;

    // The caller (supervision) holds the lock for its whole cycle, pauses included.
    for (const auto value : {first, first, second, second})
    {
        sendPowerFrameLocked (value);
        services.sleeper->sleepMs (powerFramePauseMs);
    }
}

// Returns true whether or not standby was sent, so the result does not tell if the setting was on.
bool MainController::standbyIfAutomaticShutDown()
{
    if (setup != nullptr && setup->getAutomaticShutDown())
        setSystemStandby (true);

    return true;
}

bool MainController::wakeIfAutomaticPowerUp()
{
    if (setup != nullptr && setup->getAutomaticPowerUp())
        setSystemStandby (false);

    return true;
}

//==============================================================================
bool MainController::isPotentiometerConnected() const
{
    return adapterNode != nullptr && adapterNode->isPotentiometerConnected();
}

// Gives 0 without a setup, a number activateGroup refuses since groups count from 1.
int MainController::getActiveGroupNumber() const
{
    return setup != nullptr ? setup->getActiveGroupNumber() : 0;
}

int MainController::getGroupCount() const
{
    return setup != nullptr ? setup->getGroupCount() : 0;
}

float MainController::getPresetLevel (int which) const
{
    return setup != nullptr ? setup->getPresetLevel (which) : SystemSetup::otherPresetLevelDb;
}
