// The controller thread: every 100 ms it supervises the adapter and the network under the state
// lock, then turns the PowerMate knob's and the adapter's controls into level, mute, bypass and
// group changes.

#include "controller/MainController.h"

#include "control/knob/kvnPowerMateUSB.h"

#include <cmath>

namespace
{
/** The low 32 bits of a serial: what the engine's node table holds. */
uint32_t tableId (const KNetDevice& device)
{
    return static_cast<uint32_t> (device.getSerialNumber());
}
} // namespace

//==============================================================================
void MainController::run()
{
    while (!threadShouldExit())
    {
        wait (cyclePeriodMs);

        if (threadShouldExit())
            break;

        runCycle();
    }
}

void MainController::runCycle()
{
    if (adapterNode == nullptr || adapterNode->isFirmwareBusy())
        return;

    supervise();
    handleKnob();
    handleAdapterEvents();
}

void MainController::pauseCycle (int ms)
{
    // On the controller thread with the real sleeper the pause is the thread's own wait, which a
    // stop ends at once; anywhere else (tests, simulated time) it goes through the sleeper.
    if (getCurrentThread() == this && services.sleeper == &Sleeper::system())
        wait (ms);
    else
        services.sleeper->sleepMs (ms);
}

void MainController::postToMessageThread (std::function<void()> work)
{
    juce::MessageManager::callAsync (
        [token = alive, work = std::move (work)]
        {
            if (token->load())
                work();
        });
}

//==============================================================================
void MainController::supervise()
{
    if (!ready.load() || !supervisionEnabled.load() || adapterNode == nullptr || engine == nullptr ||
        adapterNode->isFirmwareBusy())
        return;

    std::lock_guard<StateLock> state (stateLock);
    bool cameOnline = false;

    if (!adapterNode->isOnline())
    {
        if (!reconnectAdapterLocked())
            return;

        cameOnline = true;
    }

    const int cycle = ++supervisionCycle;

    if (cycle < discoveryCycle)
    {
        if (!adapterWasOnline.load())
        {
            // The node came online by another way than this supervision: start the network afresh,
            // once - from now on the adapter counts as known, or every cycle would reset again.
            engine->resetNetwork();
            adapterWasOnline = true;

            if (setup != nullptr)
                setup->syncWithNetwork();

            networkChangedFlag = true;
        }
        else if (!ready.load())
        {
            engine->setMasterVolume (offLevelDb);
            return;
        }
        else
        {
            adapterNode->ping();
            adapterNode->pollEvents();
        }
    }
    else
    {
        supervisionCycle = 0;

        if (setup != nullptr)
        {
            if (adapterNode->ping())
                adapterNode->pollEvents();

            if (setup->getNumDevices() > 0 && !ready.load())
            {
                engine->setMasterVolume (offLevelDb);
                return;
            }

            // A refresh that is already pending survives a discovery that finds nothing new.
            if (engine->discoverAndRestoreVolume())
                networkChangedFlag = true;

            if (reconcileAddressesLocked())
                networkChangedFlag = true;
        }
    }

    if (cameOnline)
        networkChangedFlag = true;

    if (setup != nullptr && networkChangedFlag.exchange (false))
        resendNetworkStateLocked();
}

bool MainController::reconnectAdapterLocked()
{
    if (engine->probeAdapter() == kvnKNetEngine::adapterNone)
    {
        if (adapterWasOnline.exchange (false))
        {
            engine->resetNetwork();

            if (setup != nullptr)
                for (int i = 0; i < setup->getNumDevices(); ++i)
                    markOfflineLocked (*setup->getDevice (i));

            networkChanged.send();

            if (!threadShouldExit())
                pauseCycle (adapterLostPauseMs);
        }

        networkChanged.send();
        return false;
    }

    const bool wasLost = !adapterWasOnline.load();
    adapterNode->refresh (true);
    adapterWasOnline = adapterNode->isOnline();

    if (!adapterNode->isOnline() || wasLost)
    {
        // The reset of a lost adapter never reached the devices, which still keep their
        // addresses while the table is empty: a returning adapter starts the network afresh,
        // so that discovery finds every device again.
        engine->resetNetwork();

        if (setup != nullptr)
            for (int i = 0; i < setup->getNumDevices(); ++i)
                markOfflineLocked (*setup->getDevice (i));
    }

    if (!adapterNode->isOnline())
    {
        networkChanged.send();
        return false;
    }

    if (setup != nullptr && setup->getAutomaticPowerUp())
        setSystemStandbyLocked (false);

    juce::String serial;
    adapterNode->readMicrophoneSerial (serial);
    checkMicrophoneFile (serial);
    return true;
}

void MainController::markOfflineLocked (KNetDevice& device)
{
    // setAddress (0) clears the table entry while it still holds the device's id and takes the
    // model's address with it.
    device.setAddress (0);
    device.setOnline (false);
}

void MainController::markTkChannelsLocked (const KNetDevice& subwoofer, int address, bool online)
{
    // Only the channels of this subwoofer: a second TK subwoofer's channels keep their address.
    for (int i = 0; i < setup->getNumDevices(); ++i)
    {
        auto& channel = *setup->getDevice (i);

        if (!channel.isTkMonitor() || channel.getSerialNumber() != subwoofer.getSerialNumber())
            continue;

        // The subwoofer's entry at its new address is never cleared through a channel.
        if (channel.getAddress() != address)
            channel.setAddress (0);
        else if (channel.getModel() != nullptr)
            channel.getModel()->setAddress (0);

        channel.setOnline (online);
    }
}

bool MainController::reconcileAddressesLocked()
{
    if (setup == nullptr)
        return false;

    bool changed = false;
    std::vector<bool> visited (static_cast<size_t> (setup->getNumDevices()), false);

    for (int address = firstReconciledAddress; address <= lastReconciledAddress; ++address)
    {
        const auto uniqueId = engine->getNodeId (address);

        if (uniqueId == 0)
            continue;

        for (int i = 0; i < setup->getNumDevices(); ++i)
        {
            if (threadShouldExit())
                return changed;

            auto& device = *setup->getDevice (i);

            if (device.isTkMonitor() || tableId (device) != uniqueId)
                continue;

            visited[static_cast<size_t> (i)] = true;

            // The old entry goes, the model follows, a moved device is identified again.
            device.setAddress (address);

            const bool isTkSubwoofer = device.getModelName() == SystemSetup::tkSubwooferModel;

            if (!device.isOnline())
            {
                changed = true;

                if (isTkSubwoofer)
                    markTkChannelsLocked (device, address, true);
            }
            else if (device.checkOnline())
            {
                device.parseStatusReply();
            }
            else
            {
                changed = true;

                if (isTkSubwoofer)
                    markTkChannelsLocked (device, address, false);
            }
        }
    }

    // A device online at an address whose entry no longer holds its id (taken by another node,
    // or cleared) is never visited above: its check fails without a request and takes it offline.
    for (int i = 0; i < static_cast<int> (visited.size()); ++i)
    {
        auto& device = *setup->getDevice (i);

        if (visited[static_cast<size_t> (i)] || device.isTkMonitor() || !device.isOnline() || device.checkOnline())
            continue;

        changed = true;

        if (device.getModelName() == SystemSetup::tkSubwooferModel)
            markTkChannelsLocked (device, 0, false);
    }

    return changed;
}

void MainController::resendNetworkStateLocked()
{
    setup->syncWithNetwork();

    if (auto* group = setup->getActiveGroup())
    {
        group->setMute (systemMute.load());
        group->setDim (systemDim.load());
    }

    sendBassBypassFramesLocked (bassManagementBypass.load());

    // Calibration bypass survives devices that came back.
    if (calibrationBypass.load())
    {
        for (int i = 0; i < setup->getNumDevices(); ++i)
        {
            auto* device = setup->getDevice (i);
            auto* model = device->getModel();

            if (device->isOnline() && model != nullptr && model->isGroupOn())
                model->setFlat (false);
        }
    }

    networkChanged.send();
}

//==============================================================================
void MainController::handleKnob()
{
    float rotation = 0.0f;
    bool pressed = false, longPress = false;
    {
        // The reader belongs to the setup, which a setup change replaces under this lock.
        std::lock_guard<StateLock> state (stateLock);
        auto* knob = setup != nullptr ? setup->getPowerMate() : nullptr;

        if (knob == nullptr || !knob->getState (rotation, pressed, longPress))
            return;
    }

    if (rotation != 0.0f)
    {
        stepLevel (rotation);
    }
    else if (longPress)
    {
        setBassManagementBypass (!bassManagementBypass.load(), false);
        hardwareControlChanged.send();
    }
    else if (pressed)
    {
        toggleMute();
    }
}

void MainController::handleAdapterEvents()
{
    if (adapterNode == nullptr || !adapterNode->hasNewEvent())
        return;

    // Each take is one atomic exchange; the volume steps count as 0 while the potentiometer-state
    // count is not 0.
    const int muteRequest = adapterNode->takeEventFlag();
    const int volumeStep = adapterNode->takeVolumeSteps();
    const int groupStep = adapterNode->takeGroupStep();

    if (groupStep != 0)
        postToMessageThread ([this, groupStep] { stepGroup (groupStep); });

    if (volumeStep != 0)
        stepLevel (static_cast<float> (volumeStep));
    else if (muteRequest != 0)
        toggleMute();
}

void MainController::stepGroup (int step)
{
    // On the message thread: activation may close windows that pages opened.
    const int n = getActiveGroupNumber();

    if (step < 0 && n >= 2)
        activateGroup (n - 1, false);
    else if (step > 0 && n >= 1 && n < getGroupCount())
        activateGroup (n + 1, false);
    else
        return;

    groupChanged.send();
}

void MainController::stepLevel (float d)
{
    if (!std::isfinite (d))
        return;

    const float cur = currentVolume.load();
    const float wanted = juce::jlimit (offLevelDb, 0.0f, cur + d);

    if (cur < offLevelDb || cur > 0.0f || wanted == cur)
        return;

    {
        std::lock_guard<StateLock> state (stateLock);
        const float limit = setup != nullptr ? setup->getVolumeMaxLimit() : 0.0f;
        const float level = juce::jmax (offLevelDb, juce::jmin (limit, wanted));
        currentVolume = level;
        applyVolumeLocked (level);

        if (setup != nullptr)
            setup->setVolume (level);
    }

    withMidi (&MidiFeedback::sendVolumeFeedback);
    withMidi (&MidiFeedback::sendPresetLevelFeedback);
    hardwareControlChanged.send();
}

void MainController::toggleMute()
{
    const bool muted = !systemMute.load();
    systemMute = muted;
    {
        std::lock_guard<StateLock> state (stateLock);
        applyVolumeLocked (currentVolume.load());

        if (setup != nullptr)
        {
            setup->muteAll (muted);
            setup->setGroupMute (muted);
        }

        if (adapterNode != nullptr)
            adapterNode->takeEventFlag(); // the event is handled: its pending flag and request go
    }

    withMidi (&MidiFeedback::sendMuteFeedback);
    hardwareControlChanged.send();
}
