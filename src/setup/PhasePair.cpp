// The phase-alignment pair: a subwoofer of the active group and the monitor it was paired with,
// soloed, routed, played at trial phases and finally given the chosen phase.

#include "setup/PhasePair.h"

#include "setup/SystemSetup.h"

#include "devices/sections/SetupText.h"
#include "network/KNetAdapterNode.h"
#include "network/kvnKNetEngine.h"

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

const juce::String phaseMonitorOld ("Q201A");
const juce::String nearMonitor ("Q605A");    // a shorter delay than the other first-generation monitors
const juce::String earlySubwoofer ("Q406A"); // 1 ms less delay than the other second-generation subwoofers

constexpr int monitorInputForGen2 = 4; // the monitor's input while a second-generation subwoofer feeds it
constexpr int monitorInputForGen1 = 1; // ... a first-generation or TK subwoofer
constexpr double delayGen2MonitorMs = 4.0;
constexpr double delayNearMonitorMs = 5.0;
constexpr double delayOtherMonitorMs = 6.0;
constexpr double earlySubwooferOffsetMs = -1.0;
constexpr int halfTurnDegrees = 180;
constexpr int broadcastAddress = 255; // the older adapter's signal state to every device

// A device without a model counts as outside the group, so callers may use getModel() freely once
// this has returned true.
bool inGroup (const KNetDevice& device)
{
    return device.getModel() != nullptr && device.getModel()->isGroupOn();
}

bool isSecondGenerationSubwoofer (const KNetDevice& device)
{
    const auto& traits = device.getModelTraits();
    return traits.isSubwoofer() && traits.generation == 2;
}

bool isSecondGenerationMonitor (const KNetDevice& device)
{
    return device.getModelTraits().isSecondGenerationMonitor();
}

/** The subwoofer's crossover as the test signal's frequency; a crossover that reads 0 plays at
    85 Hz (a test signal at 0 Hz is silence). */
int testFrequency (DeviceModel& sub)
{
    // Set beforehand, so a getCrossover that leaves hz alone also ends at the fallback frequency.
    int hz = PhasePair::pairFallbackCrossoverHz;
    sub.getCrossover (hz);
    return hz == 0 ? PhasePair::pairFallbackCrossoverHz : hz;
}

// Differs from testSignalOff only in the fourth argument and the closing frequency.
void sineAt (DeviceModel& model, int hz)
{
    model.setTestSignal (false, false, 0, true, false, false, false, false, false, 0, hz);
}

void testSignalOff (DeviceModel& model)
{
    model.setTestSignal (false, false, 0, false, false, false, false, false, false, 0, 0);
}

// The model is used unchecked: callers pass only devices whose model they have already found to be
// there.
void optionalGainOff (const KNetDevice& device)
{
    if (device.supportsOptionalGain())
        device.getModel()->setOptionalGain (0.0f, true);
}
} // namespace

// Turns the phase chosen by ear into the one to store: unchanged for the old monitor with an early
// build number, otherwise half a turn away. The turn goes towards zero or across it, so a phase
// within -180 to 180 stays there: 90 gives -90, 0 gives 180, -45 gives 135.
int PhasePair::storedSyncTunePhase (int phase, const juce::String& monitorModel, const juce::String& monitorSoftware)
{
    // The software text comes from the device: read through the guarded number reader. Only the
    // old firmware's plain build numbers count; a dotted version ("2.7.0") is a later firmware,
    // not build 2.
    const auto software = monitorSoftware.trim();
    // containsOnly is also true for an empty text, so that case is ruled out first.
    const bool buildNumber = software.isNotEmpty() && software.containsOnly ("0123456789");

    if (monitorModel == phaseMonitorOld && buildNumber && SetupText::parseLeadingInt (software) <= lastOldPhaseQ201A)
        return phase;

    return phase > 0 ? phase - halfTurnDegrees : phase + halfTurnDegrees;
}

//==============================================================================
bool PhasePair::hasFullPair (const char* operation) const
{
    // The subwoofer's model needs no check here: soloSyncTunePair keeps only a subwoofer that
    // passed inGroup, which requires a model.
    if (pairSubwoofer != nullptr && pairMonitor != nullptr && pairMonitor->getModel() != nullptr)
        return true;

    log (juce::String ("SyncTune: no full pair to ") + operation);
    return false;
}

// Without an engine there is no wait at all.
void PhasePair::pause (int ms) const
{
    if (auto* engine = setup.getEngine())
        engine->pause (ms);
}

// Forgets the pair, first giving back the group sensitivity if routing had set it to 0. After
// setSyncTunePhase the flag is already down, so nothing is sent a second time.
void PhasePair::clearSyncTunePair()
{
    if (pairSensitivityZeroed)
    {
        const float sensitivity = setup.getGroupSensitivity();

        for (auto* device : {pairSubwoofer, pairMonitor})
            if (device != nullptr && device->getModel() != nullptr)
                device->getModel()->setGroupSensitivity (sensitivity);
    }

    pairSubwoofer = nullptr;
    pairMonitor = nullptr;
    pairSensitivityZeroed = false;
}

// Builds the pair that the other steps work on: mutes every device, finds the subwoofer by its
// display name, then its partner by the serial text stored in the subwoofer's model, and solos
// both. Routing, playing and setting the phase refuse to run until this has found both.
void PhasePair::soloSyncTunePair (const juce::String& subwooferSerial)
{
    // Must come before the search: the old pair's sensitivity can be restored only while its
    // pointers are still held.
    clearSyncTunePair();
    const auto devices = setup.getDevices();

    for (auto* device : devices)
        setup.states().muteDevice (device, true, false);

    KNetDevice* sub = nullptr;

    for (auto* device : devices)
    {
        if (device->getDisplayModelName() != subwooferSerial)
            continue;

        if (device->isOnline() && inGroup (*device) && SystemSetup::isSubwooferClass (device->getClassName()))
            sub = device;

        // The first device of that name decides, even when it is offline or outside the group.
        break;
    }

    if (sub == nullptr)
    {
        log ("SyncTune: no online subwoofer " + subwooferSerial.quoted() + " in the group");
        return;
    }

    // An empty partner matches no device below, so a subwoofer that was never paired ends with no
    // monitor.
    const auto partner = sub->getModel()->getPhaseCalibratedWith();

    for (auto* device : devices)
    {
        if (device == sub || device->getModel() == nullptr || partner.isEmpty() ||
            device->getModel()->getSerialText() != partner)
            continue;

        auto* monitor = device;
        const int input = isSecondGenerationSubwoofer (*sub) ? monitorInputForGen2 : monitorInputForGen1;
        monitor->getModel()->setInputSelect (input, false, false, true, true);
        optionalGainOff (*monitor);
        setup.states().soloDevice (monitor, true, false);
        pairMonitor = monitor;
        break;
    }

    // The subwoofer is still soloed and kept, but hasFullPair turns down every later step.
    if (pairMonitor == nullptr)
        log ("SyncTune: the partner " + partner.quoted() + " of " + sub->getDisplayModelName() + " is missing");

    optionalGainOff (*sub);
    setup.states().soloDevice (sub, true, false);
    pairSubwoofer = sub;
}

// Feeds the test signal to the pair. A second-generation subwoofer gets it through the active
// group, in a way that depends on the adapter's software; any other subwoofer plays a sine of its
// own.
bool PhasePair::routeSyncTunePair()
{
    if (!hasFullPair ("route"))
        return false;

    auto& sub = *pairSubwoofer->getModel();
    auto& monitor = *pairMonitor->getModel();
    sub.setGroupSensitivity (0.0f);
    monitor.setGroupSensitivity (0.0f);
    // Tells clearSyncTunePair that both devices are owed the group sensitivity.
    pairSensitivityZeroed = true;

    const auto* adapter = setup.getAdapterNode();
    // No adapter node counts as an older adapter.
    const bool newerAdapter = adapter != nullptr && adapter->isSoftwareNewerThan2704();

    if (isSecondGenerationSubwoofer (*pairSubwoofer))
    {
        const int hz = testFrequency (sub);

        if (newerAdapter)
        {
            // The trial delay is the monitor's base plus the subwoofer's offset: a Q406A with a
            // Q605A gets -1 + 5 = 4 ms, with a second-generation monitor -1 + 4 = 3 ms.
            const double early = pairSubwoofer->getModelName() == earlySubwoofer ? earlySubwooferOffsetMs : 0.0;
            const double base = isSecondGenerationMonitor (*pairMonitor)     ? delayGen2MonitorMs
                                : pairMonitor->getModelName() == nearMonitor ? delayNearMonitorMs
                                                                             : delayOtherMonitorMs;
            sub.setDelay (early + base, true);

            if (auto* group = setup.getActiveGroup())
                group->sendPairSignalRouting (pairSubwoofer->getAddress(), pairMonitor->getAddress(), *pairSubwoofer,
                                              *pairMonitor, 0, hz);
        }
        else if (auto* group = setup.getActiveGroup())
        {
            // The older adapter gets no trial delay; the signal state goes to the subwoofer's
            // address alone, or to every device when the monitor is second-generation too.
            if (!isSecondGenerationMonitor (*pairMonitor))
                group->sendSignalState (pairSubwoofer->getAddress(), 0, hz, true, true);
            else
                group->sendSignalState (broadcastAddress, 0, hz, false, false);
        }

        return true;
    }

    sineAt (sub, testFrequency (sub));
    return true;
}

// Plays the pair at a trial phase, passed on as it is; only setSyncTunePhase converts it. Both
// devices are silenced while the routing changes, with a pause on either side of it.
bool PhasePair::playSyncTunePair (int phase)
{
    if (!hasFullPair ("play"))
        return false;

    auto& sub = *pairSubwoofer->getModel();
    auto& monitor = *pairMonitor->getModel();

    if (auto* engine = setup.getEngine())
        engine->broadcastRefresh();

    sub.setPhase (phase, true);
    // Each level is read before the silent one is set, as it could not be recovered afterwards.
    const double subLevel = sub.getLevel();
    sub.setLevel (pairSilentLevelDb, true);
    const double monitorLevel = monitor.getLevel();
    monitor.setLevel (pairSilentLevelDb, true);

    pause (pairPlayPauseMs);
    routeSyncTunePair();
    pause (pairPlayPauseMs);

    monitor.setLevel (monitorLevel, true);
    sub.setLevel (subLevel, true);
    return true;
}

// Ends the trial: resets the monitor's input, stops both test signals, then sets the converted
// phase and gives back the sensitivity. The pair itself is kept, so it can be played again.
bool PhasePair::setSyncTunePhase (int phase)
{
    if (!hasFullPair ("set the phase of"))
        return false;

    auto& sub = *pairSubwoofer->getModel();
    auto& monitor = *pairMonitor->getModel();

    monitor.setInputSelect (0, false, false, true, true);
    testSignalOff (monitor);
    testSignalOff (sub);

    const int stored = storedSyncTunePhase (phase, pairMonitor->getModelName(), pairMonitor->getDspVersion());
    // Routing may have sent a trial delay, so the delay that the model reports is sent again.
    sub.setDelay (sub.getDelay(), true);
    sub.setPhase (stored, false);

    const float sensitivity = setup.getGroupSensitivity();
    sub.setGroupSensitivity (sensitivity);
    monitor.setGroupSensitivity (sensitivity);
    pairSensitivityZeroed = false;
    return true;
}

// True when every in-group subwoofer names a partner that is present, online and in the group. A
// setup without devices is not calibrated, but one with devices and no in-group subwoofer is.
bool PhasePair::isSyncTuneCalibrated() const
{
    const auto devices = setup.getDevices();

    if (devices.empty())
        return false;

    bool result = true;

    for (auto* sub : devices)
    {
        if (!inGroup (*sub) || !SystemSetup::isSubwooferClass (sub->getClassName()))
            continue;

        const auto partner = sub->getModel()->getPhaseCalibratedWith();

        if (partner.isEmpty())
        {
            result = false;
            continue;
        }

        bool matched = false;

        // Does not stop at the first match: if several devices carry the partner's serial text,
        // each must be online and in the group.
        for (auto* device : devices)
        {
            if (device->getModel() == nullptr || device->getModel()->getSerialText() != partner)
                continue;

            matched = true;

            if (!device->isOnline() || !inGroup (*device))
                result = false;
        }

        if (!matched)
            result = false;
    }

    return result;
}
