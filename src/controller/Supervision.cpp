// The controller thread: it runs the commands other threads queue, one at a time, and every 100 ms
// between two of them supervises the adapter and the network, then turns the PowerMate knob's and
// the adapter's controls into level, mute, bypass and group changes.

#include "controller/Supervision.h"

#include "controller/CloudService.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
/** The low 32 bits of a serial: what the engine's node table holds. */
uint32_t tableId (const KNetDevice& device)
{
    return static_cast<uint32_t> (device.getSerialNumber());
}
} // namespace

Supervision::Supervision (ControllerContext& contextToUse, juce::Thread& controllerThread, AudioState& audioState,
                          CloudService& cloudService, std::function<void (int)> onGroupStep)
    : context (contextToUse), thread (controllerThread), audio (audioState), cloud (cloudService),
      groupStep (std::move (onGroupStep))
{
    context.commands.setWakeUp ([this] { thread.notify(); });
    context.snapshots.setWakeUp ([this] { thread.notify(); });
    context.commands.setAfterEachCommand (
        [this]
        {
            if (context.isRunningControllerThread())
                remakeSnapshot();
        });
}

//==============================================================================
void Supervision::runControllerLoop()
{
    // The first snapshot is handed over before the thread owns the setup, so that a view always
    // finds one while it runs and never makes its own.
    context.owner.threadStarted ([this] { context.snapshots.remake(); });
    context.snapshots.takeStale();
    context.snapshots.handedOver.send();
    auto nextCycle = juce::Time::getMillisecondCounterHiRes() + cyclePeriodMs;

    while (!thread.threadShouldExit())
    {
        // A queued command (notify) ends the wait early; the cycle keeps its period.
        const auto now = juce::Time::getMillisecondCounterHiRes();

        // Rounded up: a wait cut to whole milliseconds would end before the cycle is due, and the
        // loop would spin through its last fraction of a millisecond.
        if (now < nextCycle && context.commands.isEmpty())
            thread.wait (static_cast<int> (std::ceil (nextCycle - now)));

        if (thread.threadShouldExit())
            break;

        if (runTurn ([nextCycle] { return juce::Time::getMillisecondCounterHiRes() >= nextCycle; }))
            nextCycle = juce::Time::getMillisecondCounterHiRes() + cyclePeriodMs;
    }

    // A stop ends the running command at its next step; whoever stopped the thread drops what
    // waits (MainController::stop) and owns the setup from here on.
    context.owner.threadEnded();
}

bool Supervision::runTurn (const std::function<bool()>& cycleDue)
{
    // One command, then the cycle when it is due: the meters, the states and discovery go on
    // while commands wait, and the view follows each command as it is made.
    const bool ran = runNextCommand(); // its snapshot handed over before its completion
    const bool cycled = !thread.threadShouldExit() && cycleDue();

    if (cycled)
        runCycle();

    if (context.isRunningControllerThread())
        handOverAfterTurn (ran, cycled);

    return cycled;
}

void Supervision::handOverAfterTurn (bool commandRan, bool cycled)
{
    bool handedOver = commandRan;

    if (cycled)
    {
        remakeSnapshot();
        handedOver = true;
    }
    else if (context.snapshots.remakeIfStale())
    {
        handedOver = true;
    }

    // After the turn's own announcements: the pages are told of them with the snapshot that
    // holds them (SnapshotPublisher).
    if (handedOver)
        context.snapshots.handedOver.send();
}

void Supervision::remakeSnapshot()
{
    if (!context.snapshots.remakeIfStale())
        context.snapshots.remake();
}

bool Supervision::runNextCommand()
{
    const ControllerOwner::Turn turn;

    if (!context.commands.runNext())
        return false;

    context.commandsRan.send();
    return true;
}

int Supervision::runQueuedCommands()
{
    int ran = 0;

    while (runNextCommand())
        ++ran;

    return ran;
}

void Supervision::runCycle()
{
    const ControllerOwner::Turn turn;

    if (context.adapterNode == nullptr || context.adapterNode->isFirmwareBusy())
        return;

    supervise();
    handleKnob();
    handleAdapterEvents();
}

void Supervision::pauseCycle (int ms)
{
    // On the controller thread with the real sleeper the pause is the thread's own wait, which a
    // stop ends at once; anywhere else (tests, simulated time) it goes through the sleeper.
    if (juce::Thread::getCurrentThread() == &thread && &context.sleeper == &Sleeper::system())
        thread.wait (ms);
    else
        context.sleeper.sleepMs (ms);
}

//==============================================================================
void Supervision::supervise()
{
    // Also asked for by a worker (the reference level's) to refresh the device states, as a step
    // on the controller thread (MainController::supervise).
    const ControllerOwner::Turn turn;
    auto* adapter = context.adapterNode.get();
    auto* engine = context.engine.get();

    if (!context.ready.load() || !context.supervisionEnabled.load() || adapter == nullptr || engine == nullptr ||
        adapter->isFirmwareBusy())
        return;

    bool cameOnline = false;

    if (!adapter->isOnline())
    {
        if (!reconnectAdapter())
            return;

        cameOnline = true;
    }

    const int cycle = ++supervisionCycle;
    const bool hasSetup = context.getSetup() != nullptr;

    if (cycle < discoveryCycle)
    {
        if (!adapterWasOnline.load())
        {
            // The node came online by another way than this supervision: start the network afresh,
            // once - from now on the adapter counts as known, or every cycle would reset again.
            engine->resetNetwork();
            adapterWasOnline = true;

            {
                if (auto* setup = context.getSetup())
                    setup->syncWithNetwork();
            }

            networkChangedFlag = true;
        }
        else if (!context.ready.load())
        {
            engine->setMasterVolume (AudioState::offLevelDb);
            return;
        }
        else
        {
            adapter->ping();
            adapter->pollEvents();
        }
    }
    else
    {
        supervisionCycle = 0;

        if (hasSetup)
        {
            if (adapter->ping())
                adapter->pollEvents();

            if (!context.copyDeviceList().empty() && !context.ready.load())
            {
                engine->setMasterVolume (AudioState::offLevelDb);
                return;
            }

            // A refresh that is already pending survives a discovery that finds nothing new.
            if (engine->discoverAndRestoreVolume())
                networkChangedFlag = true;

            if (reconcileAddresses())
                networkChangedFlag = true;
        }
    }

    if (cameOnline)
        networkChangedFlag = true;

    if (hasSetup && networkChangedFlag.exchange (false))
        resendNetworkState();
}

bool Supervision::reconnectAdapter()
{
    auto* adapter = context.adapterNode.get();
    auto* engine = context.engine.get();

    const int adapterKind = engine->probeAdapter();
    readAdapterOpenProblem();

    if (adapterKind == kvnKNetEngine::adapterNone)
    {
        if (adapterWasOnline.exchange (false))
        {
            engine->resetNetwork();
            markEveryDeviceOffline();
            context.broadcasters.networkChanged.send();

            if (!thread.threadShouldExit())
                pauseCycle (adapterLostPauseMs);
        }

        context.broadcasters.networkChanged.send();
        return false;
    }

    const bool wasLost = !adapterWasOnline.load();
    adapter->refresh (true);
    adapterWasOnline = adapter->isOnline();

    if (!adapter->isOnline() || wasLost)
    {
        // The reset of a lost adapter never reached the devices, which still keep their
        // addresses while the table is empty: a returning adapter starts the network afresh,
        // so that discovery finds every device again.
        engine->resetNetwork();
        markEveryDeviceOffline();
    }

    if (!adapter->isOnline())
    {
        context.broadcasters.networkChanged.send();
        return false;
    }

    const auto* setup = context.getSetup();

    if (setup != nullptr && setup->getAutomaticPowerUp())
        audio.setSystemStandby (false);

    juce::String serial;
    adapter->readMicrophoneSerial (serial);
    cloud.checkMicrophoneFile (serial, *adapter);
    return true;
}

void Supervision::readAdapterOpenProblem()
{
    const auto problem = context.engine->getLink().getOpenProblem();

    {
        std::lock_guard<std::mutex> guard (openProblemLock);

        if (problem == adapterOpenProblem)
            return;

        adapterOpenProblem = problem;
    }

    // The window says why the adapter cannot be opened, and stops saying it once it opens.
    context.broadcasters.networkChanged.send();
}

juce::String Supervision::getAdapterOpenProblem() const
{
    std::lock_guard<std::mutex> guard (openProblemLock);
    return adapterOpenProblem;
}

void Supervision::markEveryDeviceOffline()
{
    if (auto* setup = context.getSetup())
    {
        for (int i = 0; i < setup->getNumDevices(); ++i)
        {
            // setAddress (0) clears the table entry while it still holds the device's id and takes
            // the model's address with it.
            auto& device = *setup->getDevice (i);
            device.setAddress (0);
            device.setOnline (false);
        }
    }
}

void Supervision::forEachTkChannel (const KNetDevice& subwoofer, const std::function<void (KNetDevice&)>& visit)
{
    auto* setup = context.getSetup();

    // Only the channels of this subwoofer: a second TK subwoofer's channels are left alone.
    for (int i = 0; i < setup->getNumDevices(); ++i)
        if (auto& channel = *setup->getDevice (i);
            channel.isTkMonitor() && channel.getSerialNumber() == subwoofer.getSerialNumber())
            visit (channel);
}

void Supervision::markTkChannels (const KNetDevice& subwoofer, int address, bool online)
{
    forEachTkChannel (subwoofer,
                      [address, online] (KNetDevice& channel)
                      {
                          // The subwoofer's entry at its new address is never cleared through a channel.
                          if (channel.getAddress() != address)
                              channel.setAddress (0);
                          else if (channel.getModel() != nullptr)
                              channel.getModel()->setAddress (0);

                          channel.setOnline (online);
                      });
}

void Supervision::moveTkChannels (const KNetDevice& subwoofer, int from, int to)
{
    forEachTkChannel (subwoofer,
                      [from, to] (KNetDevice& channel)
                      {
                          if (channel.getAddress() == from)
                              channel.setAddress (to);
                      });
}

bool Supervision::reconcileDevice (KNetDevice& device, int address)
{
    // The old entry goes, the model follows; a moved device is identified again, which changes
    // its texts: the query goes out and its answer is taken after. The presence check writes
    // atomics (and, going offline, changes no picture); a status reply whose status word changed
    // refreshes the picture, and its indication goes out after.
    if (const int oldAddress = device.getAddress(); oldAddress != address)
    {
        std::optional<KNetDevice::IdentityQuery> query;
        {
            device.setAddress (address, false);

            // A TK subwoofer found online at another address (discovery gave it one below its old
            // address, which the upward walk meets first): its channels are its outputs, so those
            // still at the old address move with it.
            if (device.isOnline() && device.isTkSubwoofer())
                moveTkChannels (device, oldAddress, address);

            if (address != 0)
                query = device.makeIdentityQuery (true, false);
        }

        if (query.has_value())
        {
            query->run();

            // Records live as long as their setup, which only this thread replaces; a record given
            // to another device meanwhile (a replacement) keeps what it has.
            if (device.getSerialNumber() == query->serial)
                device.takeIdentityAnswers (*query);
        }
    }
    else
    {
        device.setAddress (address);
    }

    if (!device.isOnline())
    {
        if (device.isTkSubwoofer())
        {
            markTkChannels (device, address, true);
        }

        return true;
    }

    if (device.checkOnline())
    {
        KNetDevice::Indication indication;
        {
            device.parseStatusReply (indication);
        }
        KNetDevice::sendIndication (indication);
        return false;
    }

    // It fell silent: a device that answers at its old address again is looked for there.
    silentAddresses[device.getSerialNumber()] = address;

    if (device.isTkSubwoofer())
    {
        markTkChannels (device, address, false);
    }

    return true;
}

bool Supervision::answersAt (int address)
{
    KNetTransaction ping;

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ping.startRequest (static_cast<uint8_t> (address), KNetProtocol::Opcode::ping);
        ping.finishRequest();
        context.engine->transact (ping);

        if (ping.reply.at (1) == KNetProtocol::acknowledge)
            return true;
    }

    return false;
}

bool Supervision::lookForSilentDevices (const std::vector<KNetDevice*>& devices)
{
    // A device that fell silent keeps its address when it comes back without a power cycle, so
    // discovery never finds it: its old address is asked again while the table leaves it free.
    bool found = false;

    for (auto it = silentAddresses.begin(); it != silentAddresses.end();)
    {
        const auto serial = it->first;
        const int address = it->second;
        const auto record = std::find_if (devices.begin(), devices.end(),
                                          [serial] (const KNetDevice* d)
                                          { return !d->isTkMonitor() && d->getSerialNumber() == serial; });

        // Gone from the setup, back by another way, or its address taken (by another node, or by
        // another silent device that answered first).
        if (record == devices.end() || (*record)->isOnline() || context.engine->getNodeId (address) != 0)
        {
            it = silentAddresses.erase (it);
            continue;
        }

        if (!answersAt (address))
        {
            ++it;
            continue;
        }

        // Back in the table: reconciliation binds it again, with a TK subwoofer's channels.
        context.engine->setNodeId (address, tableId (**record));
        it = silentAddresses.erase (it);
        found = true;
    }

    return found;
}

bool Supervision::reconcileAddresses()
{
    // Devices are never removed while a setup lives, and only this thread replaces the setup:
    // the copy stays valid for the whole walk.
    const auto devices = context.copyDeviceList();
    auto* engine = context.engine.get();
    bool changed = false;
    lookForSilentDevices (devices);
    std::vector<bool> visited (devices.size(), false);

    for (int address = firstReconciledAddress; address <= lastReconciledAddress; ++address)
    {
        const auto uniqueId = engine->getNodeId (address);

        if (uniqueId == 0)
            continue;

        for (size_t i = 0; i < devices.size(); ++i)
        {
            if (thread.threadShouldExit())
                return changed;

            auto& device = *devices[i];

            if (device.isTkMonitor() || tableId (device) != uniqueId)
                continue;

            visited[i] = true;

            if (reconcileDevice (device, address))
                changed = true;
        }
    }

    // A device online at an address whose entry no longer holds its id (taken by another node,
    // or cleared) is never visited above: its check fails without a request and takes it offline.
    for (size_t i = 0; i < devices.size(); ++i)
    {
        auto& device = *devices[i];

        if (visited[i] || device.isTkMonitor() || !device.isOnline())
            continue;

        const int address = device.getAddress();

        if (device.checkOnline())
            continue;

        if (address != 0 && engine->getNodeId (address) == 0)
            silentAddresses[device.getSerialNumber()] = address;

        changed = true;

        if (device.isTkSubwoofer())
        {
            markTkChannels (device, 0, false);
        }
    }

    return changed;
}

void Supervision::resendNetworkState()
{
    std::vector<DeviceModel*> flatModels;
    {
        auto* setup = context.getSetup();
        setup->syncWithNetwork();

        if (auto* group = setup->getActiveGroup())
        {
            group->setMute (audio.isMuted());
            group->setDim (audio.isDimmed());
        }

        // Calibration bypass survives devices that came back.
        if (audio.isCalibrationBypassed())
            for (int i = 0; i < setup->getNumDevices(); ++i)
            {
                auto* device = setup->getDevice (i);
                auto* model = device->getModel();

                if (device->isOnline() && model != nullptr && model->isGroupOn())
                    flatModels.push_back (model);
            }
    }

    audio.sendBassBypassFrames();
    {
        for (auto* model : flatModels)
            model->setFlat (false);
    }

    context.broadcasters.networkChanged.send();
}

//==============================================================================
void Supervision::handleKnob()
{
    float rotation = 0.0f;
    bool pressed = false, longPress = false;
    {
        // The reader belongs to the setup, which a setup change replaces under this lock.
        auto* setup = context.getSetup();
        auto* knob = setup != nullptr ? setup->getPowerMate() : nullptr;

        if (knob == nullptr || !knob->getState (rotation, pressed, longPress))
            return;
    }

    if (rotation != 0.0f)
    {
        audio.stepLevel (rotation);
    }
    else if (longPress)
    {
        audio.setBassManagementBypass (!audio.isBassManagementBypassed(), false);
        context.broadcasters.hardwareControlChanged.send();
    }
    else if (pressed)
    {
        audio.toggleMute();
    }
}

void Supervision::handleAdapterEvents()
{
    auto* adapter = context.adapterNode.get();

    if (adapter == nullptr || !adapter->hasNewEvent())
        return;

    // Each take is one atomic exchange; the volume steps count as 0 while the potentiometer-state
    // count is not 0.
    const int muteRequest = adapter->takeEventFlag();
    const int volumeStep = adapter->takeVolumeSteps();
    const int step = adapter->takeGroupStep();

    if (step != 0 && groupStep != nullptr)
        groupStep (step);

    if (volumeStep != 0)
        audio.stepLevel (static_cast<float> (volumeStep));
    else if (muteRequest != 0)
        audio.toggleMute();
}
