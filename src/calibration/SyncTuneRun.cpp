/*
 * Finds a phase setting for the group's online subwoofers by playing each with its paired monitor
 * through a range of phases and reading the microphone level. run() collects the pairs, counts
 * down, and for each pair sets up the playback, calls sweep() and then stores the phase or notes
 * why there is none. The target carries the current pair and its trial settings between calls, so
 * the order of calls matters. Stopped runs pass through the same closing steps as completed ones,
 * and outcomeOf() words the result.
 */
#include "calibration/SyncTuneRun.h"

#include "devices/ModelFactory.h"

#include <algorithm>

namespace
{
constexpr double fullSweepDegrees = 360.0;

const PhaseAlignmentTarget::Device* findBySerial (const std::vector<PhaseAlignmentTarget::Device>& devices,
                                                  const juce::String& serial)
{
    // An empty serial matches nothing, so a subwoofer with no monitor named counts as a pair that
    // is not online.
    for (const auto& device : devices)
        if (serial.isNotEmpty() && device.serial == serial)
            return &device;

    return nullptr;
}
} // namespace

SyncTuneRun::SyncTuneRun (PhaseAlignmentTarget& t) : target (t) {}

bool SyncTuneRun::isAlignedSubwoofer (const juce::String& className)
{
    return ModelFactory::traitsOf (className).isSubwoofer();
}

bool SyncTuneRun::isOnline (const Pair& pair, const std::vector<PhaseAlignmentTarget::Device>& devices)
{
    const auto* subwoofer = findBySerial (devices, pair.subwoofer);
    const auto* monitor = findBySerial (devices, pair.monitor);
    return subwoofer != nullptr && monitor != nullptr && subwoofer->online && monitor->online;
}

bool SyncTuneRun::stayedOnline (const Pair& pair, const std::vector<PhaseAlignmentTarget::Device>& before,
                                const std::vector<PhaseAlignmentTarget::Device>& after)
{
    // Besides the online test, this proves that both serials are found in both lists, so the
    // pointers used below are not null.
    if (!isOnline (pair, before) || !isOnline (pair, after))
        return false;

    // A device that left and came back is online in both lists, but its counter differs, for
    // example 2 before and 3 after.
    for (const auto& serial : {pair.subwoofer, pair.monitor})
        if (findBySerial (before, serial)->timesOffline != findBySerial (after, serial)->timesOffline)
            return false;

    return true;
}

juce::String SyncTuneRun::statusFor (int n, int count)
{
    return TRANS ("Calibrating subwoofer ") + juce::String (n) + " / " + juce::String (count) +
           TRANS (", please wait...");
}

// Returns the phase with the lowest level, taking the readings as one per step from firstPhase.
// Levels -40, -52, -52, -47 give the second phase, firstPhase + phaseStep. The comparison starts
// at 0, so when no reading is below 0 the result is firstPhase.
int SyncTuneRun::bestPhase (const std::vector<int>& readingsDb)
{
    int best = firstPhase;
    float lowest = 0.0f;
    int phase = firstPhase;

    for (const int reading : readingsDb)
    {
        const auto level = static_cast<float> (reading);

        // Strictly lower: of equal levels the earlier phase stays.
        if (level < lowest)
            best = phase;

        lowest = std::min (lowest, level);
        phase += phaseStep;
    }

    return best;
}

SyncTuneRun::Outcome SyncTuneRun::outcomeOf (const Result& r, bool cancelled)
{
    // A stopped run may also hold failed or dropped pairs; the abort message takes precedence over
    // listing them.
    if (cancelled || r.stopped)
        return {false, TRANS ("SyncTune"), TRANS ("SyncTune aborted!")};

    juce::StringArray failures;

    if (!r.failedPairs.isEmpty())
        failures.add (TRANS ("The microphone did not hear these subwoofers, their phase was not calibrated:") + "\n" +
                      r.failedPairs.joinIntoString ("\n"));

    if (!r.droppedPairs.isEmpty())
        failures.add (TRANS ("These subwoofers or their monitors left the network during the measurement, their "
                             "phase was not calibrated:") +
                      "\n" + r.droppedPairs.joinIntoString ("\n"));

    if (!failures.isEmpty())
        return {false, TRANS ("SyncTune"), failures.joinIntoString ("\n\n")};

    return {true, TRANS ("SyncTune completed"), TRANS ("SyncTune was succesfully completed.")};
}

bool SyncTuneRun::countDown (CalibrationJobProgress& progress)
{
    for (int k = countdownSeconds; k >= 1; --k)
    {
        progress.setStatus (TRANS ("Measurement starts in ") + juce::String (k) + TRANS (" Seconds"));

        if (progress.shouldStop() || !progress.wait (countdownStepMs))
            return false;
    }

    return true;
}

// Expects firstPhase to be playing already: each pass reads the current phase and then starts the
// next. best is written only when the result is found; otherwise it keeps the caller's value.
SyncTuneRun::Sweep SyncTuneRun::sweep (int n, int count, CalibrationJobProgress& progress, int& best)
{
    std::vector<int> readings;
    bool microphoneLost = false;
    int counter = 0;

    for (int phase = firstPhase; phase <= lastPhase; phase += phaseStep)
    {
        progress.setStatus (statusFor (n, count));
        // The counter holds the degrees covered before this reading, so the bar starts at 0 and a
        // counter of 90 shows 0.25.
        progress.setProgress (counter / fullSweepDegrees);
        counter += phaseStep;

        // The pause lets the phase just sent take effect before the level is read.
        if (progress.shouldStop() || !progress.wait (settleMs))
            return Sweep::stopped;

        auto microphone = target.readMicrophone();

        // The controller thread's supervision brings the adapter's levels; when it has not since
        // the trial phase went out (a busy machine), the level is still the last phase's.
        for (int waited = 0; microphone.present && !microphone.heardSinceTrial && waited < maxReportWaitMs;
             waited += reportWaitStepMs)
        {
            if (!progress.wait (reportWaitStepMs))
                return Sweep::stopped;

            microphone = target.readMicrophone();
        }

        // One reading without a microphone or a fresh report spoils the whole sweep, and later
        // good readings do not clear the flag.
        microphoneLost = microphoneLost || !microphone.present || !microphone.heardSinceTrial;
        // Even a doubtful level is stored, because bestPhase() derives the phase from a reading's
        // place in the list.
        readings.push_back (microphone.levelDb);

        if (phase < lastPhase)
            target.playPair (phase + phaseStep);
    }

    // A level that never moves shows that the microphone did not follow the sweep: all readings at
    // -60 count as silent, while a single -59 among them counts as a change.
    const bool heardAChange =
        std::any_of (readings.begin(), readings.end(), [&] (int level) { return level != readings.front(); });

    if (microphoneLost || !heardAChange)
        return Sweep::silent;

    best = bestPhase (readings);
    return Sweep::found;
}

void SyncTuneRun::run (CalibrationJobProgress& progress)
{
    result = {};
    target.applyVolume (measurementLevelDb);

    std::vector<Pair> pairs;

    for (const auto& device : target.copyDevices())
    {
        if (!device.inGroup)
            continue;

        // Done before the online test, so group devices that are offline get their cell reset too.
        target.setLayoutState (device.serial, "layout");

        if (device.online && isAlignedSubwoofer (device.className))
            pairs.push_back ({device.serial, device.pairedWith});
    }

    const int count = static_cast<int> (pairs.size());
    result.subwooferCount = count;
    bool pairLeftPlaying = false;

    // A cancelled countdown sets the flag instead of returning, so the volume, solo and pair are
    // still put back at the end.
    if (!countDown (progress))
        result.stopped = true;

    for (int n = 1; n <= count && !result.stopped; ++n)
    {
        const auto& pair = pairs[static_cast<size_t> (n - 1)];
        // The list is copied afresh for this pair, as the reference for noticing a device that
        // drops out during its sweep.
        const auto atStart = target.copyDevices();

        if (!isOnline (pair, atStart))
        {
            result.droppedPairs.add (pair.subwoofer);
            continue;
        }

        // The stored settings go out first, which also clears the trial settings an earlier
        // unsuccessful pair left behind. The routing and playing calls name no device, so
        // soloPair() has to come before them.
        target.resendAllDeviceSettings();
        target.soloPair (pair.subwoofer);
        target.routePair();
        target.playPair (firstPhase);

        int best = firstPhase;
        const auto outcome = sweep (n, count, progress, best);

        // What a device heard after it left the bus (and came back reset) is no measurement.
        const bool dropped = outcome != Sweep::stopped && !stayedOnline (pair, atStart, target.copyDevices());

        if (outcome == Sweep::found && !dropped)
        {
            target.storePhase (best);
            result.storedPhases.add (best);
            ++result.pairsStored;
            continue;
        }

        // Reached only by pairs that were played and stored nothing; a pair skipped as offline has
        // no trial settings to undo.
        pairLeftPlaying = true;

        if (outcome == Sweep::stopped)
            result.stopped = true;
        else if (dropped)
            result.droppedPairs.add (pair.subwoofer);
        else
            result.failedPairs.add (pair.subwoofer);
    }

    // The level goes down before the settings are restored and the solo is lifted, so these
    // changes happen at the off level.
    target.applyVolume (offLevelDb);

    // A pair that stored nothing still has its trial settings: the stored ones go back.
    if (pairLeftPlaying)
        target.resendAllDeviceSettings();

    target.clearSoloMute();
    target.clearPair();
}
