#pragma once

#include "controller/AudioState.h"
#include "controller/ControllerContext.h"
#include "controller/DeviceSequenceRunner.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SetupDocument;

/** The long operations on the devices of the active group: storing the settings into the devices,
    their factory reset, the count of Stored switches that are off, and the replacement of a device
    by a new unit of the same model with the calibration files of every group handed over.

    The sequences take seconds: pages start them on the sequence runner's worker thread
    (start...), which reports device (or group folder) i of n to the sink and posts the result to
    the message thread. While a sequence runs it has the bus to itself: no supervision cycle or
    queued command runs in between. */
class DeviceOperations
{
public:
    DeviceOperations (ControllerContext& context, AudioState& audio, SetupDocument& document);
    ~DeviceOperations();

    /** The list copied by the setup's owner, the store run without it (the caller must not hold
        it). The network master level stays at -130 dB; the page restores it. Not stored, no
        device named, without a setup. */
    DeviceStoring::StoreResult storeSettingsToDevices (const DeviceStoring::SequenceProgress& progress = {},
                                                       const DeviceStoring::SequenceStop& stop = {});

    /** -130 dB, a refresh broadcast, the reset, then the master level through applyVolume (a
        muted or dimmed system stays so). */
    bool factoryResetGroupDevices (const DeviceStoring::SequenceProgress& progress = {},
                                   const DeviceStoring::SequenceStop& stop = {});

    /** The list copied by the setup's owner, counted without it; none when the count did not run
        to its end (stopped, or not run at all: no setup, or the caller owns the setup). */
    std::optional<int> countStoredSwitchOff (const DeviceStoring::SequenceProgress& progress = {},
                                             const DeviceStoring::SequenceStop& stop = {});

    /** How a factory reset on the runner ended: reset when every in-group device took it; stopped
        when the runner's requestStop() ended it before its end. */
    struct ResetResult
    {
        bool reset = false;
        bool stopped = false;
    };

    /** The same on the runner; false (nothing started) while another run is under way. The result
        or count comes to `done` on the message thread. The runner's requestStop() ends them at the
        next device, which the store's and the reset's results tell; a stopped count gives none. */
    bool startStoreSettings (DeviceSequenceSink* sink, std::function<void (DeviceStoring::StoreResult)> done);
    bool startFactoryReset (DeviceSequenceSink* sink, std::function<void (ResetResult)> done);
    bool startCountStoredSwitchOff (DeviceSequenceSink* sink, std::function<void (std::optional<int>)> done);

    /** The exchange of the two devices now (by the setup's owner), the file work of every group
        folder on the runner. False, nothing touched, when the exchange is refused or a run is under
        way. */
    bool startReplaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice, DeviceSequenceSink* sink,
                             std::function<void (bool)> done);

    /** Lets a replacement unit take over an offline unit's place, settings and calibration files:
        the exchange by the setup's owner, then every group folder's files outside it (groups
        without a valid folder skipped with a log line). False, nothing touched, when refused. */
    bool replaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice);

    DeviceSequenceRunner& getSequenceRunner() { return *sequenceRunner; }

    /** Waits for a sequence under way (the setup it walks is about to go). */
    void waitUntilIdle();

private:
    /** The runner's stop request; `heeded` (when given) is set once it ended the sequence. */
    DeviceStoring::SequenceStop runnerStop (std::shared_ptr<std::atomic<bool>> heeded = {}) const;

    /** The open setup's devices for a sequence, copied by the setup's owner. */
    DeviceStoring::SequenceList copySequenceList();

    /** A device sequence as a step of the controller thread, the bus to itself throughout (no
        supervision cycle re-binds a device on the transactions it uses, no command replaces the
        setup it walks): `sequence` is given the open setup and its devices copied under the state
        lock, and runs without it. Nothing without a setup; `stop` gives up the step still waiting. */
    void runSequence (const juce::String& title, const DeviceStoring::SequenceStop& stop,
                      const std::function<void (SystemSetup&, const DeviceStoring::SequenceList&)>& sequence);

    ControllerContext& context;
    AudioState& audio;
    SetupDocument& document;
    std::unique_ptr<DeviceSequenceRunner> sequenceRunner{std::make_unique<DeviceSequenceRunner>()};
};
