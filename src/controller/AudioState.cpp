// The master level, mute, dim, bypass and standby: every change of what the listener hears as a
// whole ends here, in one broadcast frame through the engine.

#include "controller/AudioState.h"

#include "network/KNetRequests.h"

#include <cmath>

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

/** A switch's command: a newer one of its kind replaces the one that waits, and one that switches
    back to what the waiting one found cancels both (nothing was sent yet). */
CommandQueue::Merge toggle (const char* kind, bool on, bool before)
{
    return {kind, on ? 1 : 0, before ? 1 : 0, true};
}

bool refuseNonFinite (float level, const char* operation)
{
    if (std::isfinite (level))
        return false;

    log (juce::String (operation) + ": a level that is not a number was refused");
    return true;
}
} // namespace

AudioState::AudioState (ControllerContext& contextToUse) : context (contextToUse) {}

void AudioState::clear()
{
    systemMute = false;
    bassManagementBypass = false;
    systemDim = false;
    calibrationBypass = false;
    systemStandby = false;
}

float AudioState::getLevelLimit() const
{
    // A caller that is not the setup's owner reads the limit the controller thread handed over
    // last (never the setup that thread may be changing); the owner limits again when it sends.
    if (const auto viewed = context.viewedSnapshot())
        return viewed->levelLimit;

    const auto* setup = context.getSetup();
    return setup != nullptr ? setup->getVolumeMaxLimit() : 0.0f;
}

float AudioState::limitLevel (float level) const
{
    // The one rule of the requested level: within -130 dB and the setup's limit.
    return juce::jmax (offLevelDb, juce::jmin (getLevelLimit(), level));
}

void AudioState::sendVolumeAndPresetFeedback()
{
    context.sendMidiFeedback (&MidiFeedback::sendVolumeFeedback);
    context.sendMidiFeedback (&MidiFeedback::sendPresetLevelFeedback);
}

//==============================================================================
void AudioState::applyVolume (float level)
{
    // The frame is the bus's: sent by the controller thread, in order with every other change.
    if (!context.isControllerThread())
    {
        context.runByOwner ("level frame", [this, level] { applyVolume (level); });
        return;
    }

    if (refuseNonFinite (level, "applyVolume") || context.engine == nullptr)
        return;

    double offset = 0.0;
    const auto* group = context.getActiveGroup();

    if (calibrationBypass.load() && group != nullptr)
    {
        juce::String text, calibrated; // the second is "Group_Calibrated"
        group->getCalibrationTexts (text, calibrated);

        if (calibrated != SpeakerGroup::notCalibratedText)
            offset = calibrationBypassOffsetDb;
    }

    currentVolume = level;
    double master = mutedNetworkDb;

    if (level > mutedNetworkDb && !systemMute.load())
        master = systemDim.load() ? static_cast<double> (level) + dimOffsetDb + offset
                                  : static_cast<double> (level) + offset;

    context.engine->setMasterVolume (static_cast<float> (master));
}

void AudioState::setVolume (float level, bool fromRemote, CommandQueue::Completion done)
{
    if (refuseNonFinite (level, "setVolume"))
        return;

    // The level asked for is the state at once; the controller thread sends and stores the newest
    // one asked for when its turn comes.
    currentVolume = limitLevel (level);
    context.runByOwner ("level",
                        [this, fromRemote]
                        {
                            applyAndStoreLevel (currentVolume.load());

                            if (fromRemote)
                                context.broadcasters.volumeChanged.send();
                            else
                                context.sendMidiFeedback (&MidiFeedback::sendVolumeFeedback);

                            context.sendMidiFeedback (&MidiFeedback::sendPresetLevelFeedback);
                        },
                        std::move (done), {"level"});
}

void AudioState::volumeDown()
{
    if (isPotentiometerConnected())
        return;

    stepAskedLevel (juce::jmax (offLevelDb, currentVolume.load() - volumeStepDb));
}

void AudioState::volumeUp()
{
    if (isPotentiometerConnected())
        return;

    stepAskedLevel (juce::jmin (getLevelLimit(), juce::jmin (0.0f, currentVolume.load() + volumeStepDb)));
}

void AudioState::stepAskedLevel (float level)
{
    currentVolume = level;
    context.runByOwner ("level step",
                        [this]
                        {
                            currentVolume = limitLevel (currentVolume.load()); // by the setup's limit
                            applyVolume (currentVolume.load());
                            context.sendMidiFeedback (&MidiFeedback::sendVolumeFeedback);
                            context.broadcasters.volumeChanged.send();
                        });
}

void AudioState::setMute (bool on, bool fromRemote, CommandQueue::Completion done)
{
    const bool before = systemMute.exchange (on);
    context.runByOwner (
        on ? "mute" : "unmute",
        [this, on, fromRemote]
        {
            muteDevices (on);

            if (fromRemote)
            {
                context.broadcasters.volumeChanged.send();
                context.broadcasters.muteChanged.send();
            }
            else
            {
                context.sendMidiFeedback (&MidiFeedback::sendMuteFeedback);
            }
        },
        std::move (done), toggle ("mute", on, before));
}

void AudioState::setDim (bool on, bool fromRemote, CommandQueue::Completion done)
{
    const bool before = systemDim.exchange (on);
    context.runByOwner (
        on ? "dim" : "undim",
        [this, on, fromRemote]
        {
            applyVolume (currentVolume.load());
            {
                if (auto* setup = context.getSetup())
                    setup->setGroupDim (on);
            }

            context.sendMidiFeedback (&MidiFeedback::sendDimFeedback);

            if (fromRemote)
                context.broadcasters.dimChanged.send();
        },
        std::move (done), toggle ("dim", on, before));
}

void AudioState::stepLevel (float d)
{
    if (!std::isfinite (d))
        return;

    const float cur = currentVolume.load();
    const float wanted = juce::jlimit (offLevelDb, 0.0f, cur + d);

    if (cur < offLevelDb || cur > 0.0f || wanted == cur)
        return;

    applyAndStoreLevel (wanted);
    sendVolumeAndPresetFeedback();
    context.broadcasters.hardwareControlChanged.send();
}

void AudioState::toggleMute()
{
    const bool muted = !systemMute.load();
    systemMute = muted;
    muteDevices (muted);

    context.sendMidiFeedback (&MidiFeedback::sendMuteFeedback);
    context.broadcasters.hardwareControlChanged.send();
}

void AudioState::applyPotentiometerLevel (float pot)
{
    if (!std::isfinite (pot))
        return;

    // Heard on the message thread: the level is the setup's, stored by its owner.
    if (!context.isControllerThread())
    {
        context.runByOwner ("potentiometer level", [this, pot] { applyPotentiometerLevel (pot); });
        return;
    }

    applyAndStoreLevel (pot);
    sendVolumeAndPresetFeedback();
    context.broadcasters.volumeChanged.send();
}

void AudioState::applyStoredLevel()
{
    float stored = 0.0f;
    bool muted = false, dimmed = false;
    {
        const auto* setup = context.getSetup();

        if (setup == nullptr)
            return;

        stored = setup->getVolume();

        // A level the file did not hold (or held damaged) is the setup's default, and never louder
        // than the level that plays.
        if (!setup->hasStoredLevel())
            stored = juce::jmin (stored, currentVolume.load());

        if (const auto* group = setup->getActiveGroup())
        {
            muted = group->isMute();
            dimmed = group->isDim();
        }
    }

    // The group's mute and dim are in place before the level goes out: the first level frame of a
    // setup saved muted is the mute, of one saved dimmed the dimmed level.
    systemMute = muted;
    systemDim = dimmed;
    applyAndStoreLevel (stored);

    if (muted)
    {
        if (auto* setup = context.getSetup())
            setup->states().muteAll (true);
    }

    sendVolumeAndPresetFeedback();

    if (muted)
        context.sendMidiFeedback (&MidiFeedback::sendMuteFeedback);

    if (dimmed)
        context.sendMidiFeedback (&MidiFeedback::sendDimFeedback);
}

float AudioState::applyAndStoreLevel (float wanted)
{
    // "Volume" is the setup's: written by its owner like every other change of the setup.
    if (!context.assertControllerThread ("applyAndStoreLevel"))
        return currentVolume.load();

    const float level = limitLevel (wanted);
    currentVolume = level;
    applyVolume (level);

    if (auto* setup = context.getSetup())
        setup->setVolume (level);

    return level;
}

void AudioState::muteDevices (bool on)
{
    // On the controller thread: the level frame and the states, then the adapter's mute and the
    // indications.
    if (!context.assertControllerThread ("muteDevices"))
        return;

    applyVolume (currentVolume.load());
    SystemSetup::Exchange requests;

    if (auto* setup = context.getSetup())
    {
        requests = setup->states().muteAllLater (on);
        setup->setGroupMute (on);
    }

    // A pending mute toggle of the adapter is handled or dropped: its flag and request go.
    if (context.adapterNode != nullptr)
        context.adapterNode->takeEventFlag();

    if (requests != nullptr)
        requests();
}

//==============================================================================
void AudioState::sendBassBypassFrames()
{
    if (context.engine == nullptr || context.transaction == nullptr)
        return;

    const bool bypass = bassManagementBypass.load();
    auto& t = *context.transaction;
    KNetRequests::setBassManagementBypassTk (t, KNetProtocol::broadcastAddress, bypass);
    context.engine->transact (t);
    KNetRequests::setBassManagementBypass (t, KNetProtocol::broadcastAddress, bypass);
    context.engine->transact (t);
}

void AudioState::setBassManagementBypass (bool on, bool fromRemote)
{
    // The state is the one asked for at once; the frames follow on the controller thread.
    const bool before = bassManagementBypass.exchange (on);
    context.runOnControllerThread (
        "bass-management bypass", [this, on, fromRemote] { sendBypass (on, fromRemote); }, {},
        toggle ("bass-management bypass", on, before));
}

void AudioState::sendBypass (bool on, bool fromRemote)
{
    if (context.engine != nullptr)
        context.engine->setMasterVolume (offLevelDb);

    context.sleeper.sleepMs (bypassSilenceMs);
    sendBassBypassFrames();
    {
        if (auto* setup = context.getSetup())
            setup->setGroupSubwooferBypass (on);
    }
    context.sleeper.sleepMs (bypassSettleMs);
    applyVolume (currentVolume.load());

    context.sendMidiFeedback (&MidiFeedback::sendBassBypassFeedback);

    if (fromRemote)
        context.broadcasters.bassBypassChanged.send();
}

void AudioState::setCalibrationBypass (bool on)
{
    const bool before = calibrationBypass.exchange (on);
    context.runOnControllerThread (
        "calibration bypass", [this, on] { sendCalibrationBypass (on); }, {},
        toggle ("calibration bypass", on, before));
}

void AudioState::sendCalibrationBypass (bool on)
{
    if (context.engine != nullptr)
        context.engine->setMasterVolume (offLevelDb);

    // The models of the group's online devices, then their requests.
    std::vector<DeviceModel*> models;
    {
        if (auto* setup = context.getSetup())
            for (int i = 0; i < setup->getNumDevices(); ++i)
            {
                auto* device = setup->getDevice (i);
                auto* model = device->getModel();

                if (device->isOnline() && model != nullptr && model->isGroupOn())
                    models.push_back (model);
            }
    }

    for (auto* model : models)
    {
        if (on)
            model->setFlat (false);
        else
            model->sendAllSettings();
    }

    sendBassBypassFrames();
    context.sleeper.sleepMs (bypassSilenceMs);
    applyVolume (currentVolume.load());
}

void AudioState::sendPowerFrame (uint8_t value)
{
    if (context.engine == nullptr || context.transaction == nullptr)
        return;

    KNetRequests::setPowerState (*context.transaction, KNetProtocol::broadcastAddress, value);
    context.engine->transact (*context.transaction);
}

void AudioState::sendStandbyFrames (bool standby)
{
    namespace Power = KNetProtocol::PowerState;
    systemStandby = standby;
    const uint8_t first = standby ? Power::standbyFirst : Power::wakeFirst;
    const uint8_t second = standby ? Power::standbySecond : Power::wakeSecond;

    for (const auto value : {first, first, second, second})
    {
        sendPowerFrame (value);
        context.sleeper.sleepMs (powerFramePauseMs);
    }
}

void AudioState::setSystemStandby (bool standby)
{
    const bool before = systemStandby.exchange (standby);
    context.runOnControllerThread (
        "standby", [this, standby] { sendStandbyFrames (standby); }, {}, toggle ("standby", standby, before));
}

void AudioState::standbyIfAutomaticShutDown (std::function<std::optional<bool>()> settingNotInPlace)
{
    // Decided on the controller thread after what was queued before (the shutdown asks): a setup
    // read just before, still waiting there to be put in place or dropped by the stop, is the one
    // whose setting counts.
    context.runOnControllerThread ("automatic shutdown",
                                   [this, settingNotInPlace]
                                   {
                                       const auto* setup = context.getSetup();
                                       auto shutDown =
                                           settingNotInPlace != nullptr ? settingNotInPlace() : std::optional<bool>();

                                       if (!shutDown.has_value())
                                           shutDown = setup != nullptr && setup->getAutomaticShutDown();

                                       if (*shutDown)
                                           sendStandbyFrames (true);
                                   });
}

void AudioState::wakeIfAutomaticPowerUp()
{
    const auto* setup = context.getSetup();

    if (setup != nullptr && setup->getAutomaticPowerUp())
        setSystemStandby (false);
}

bool AudioState::isPotentiometerConnected() const
{
    return context.adapterNode != nullptr && context.adapterNode->isPotentiometerConnected();
}
