/*
 * Finds by trial and correction the master level at which the microphone reads the target, and
 * stores a calibrated level derived from it. run() picks a monitor, starts its noise and hands
 * over to search(), which repeats searchPass() until a pass finds the level, fails or is
 * cancelled; the trial level lives in result.levelDb. complete() is static and sees none of that
 * result: it judges by the cancelled flag and the level stored through the target, so it has to
 * come after run().
 */
#include "calibration/ReferenceLevelRun.h"

#include "devices/ModelFactory.h"

#include <algorithm>

ReferenceLevelRun::ReferenceLevelRun (ReferenceLevelTarget& t) : target (t) {}

//==============================================================================
std::optional<float> ReferenceLevelRun::nextLevel (float levelDb, int readingDb, int targetDb)
{
    if (readingDb < targetDb)
    {
        if (levelDb >= highestLevelDb)
            return std::nullopt;

        // At -30 with a reading of 70 for a target of 85, the raise is 6, not 15, giving -24. At
        // -3 the same reading gives 0, the upper limit.
        return std::min (highestLevelDb,
                         levelDb + std::min (largestRaiseDb, static_cast<float> (targetDb - readingDb)));
    }

    // Too loud: the whole difference at once, even below the lowest level; the next too-loud
    // reading there ends the search.
    if (levelDb <= lowestLevelDb)
        return std::nullopt;

    // At -45 with a reading of 95 for a target of 85 this gives -55; a too-quiet reading there can
    // still raise it again.
    return levelDb + static_cast<float> (targetDb - readingDb);
}

float ReferenceLevelRun::calibratedLevel (float levelDb, int signalLufs, const juce::String& monitorClass)
{
    // A search ending at -20 with a signal of -18 LUFS gives -20 + (-23 + 18) = -25, and -33 once
    // the allowance is taken off.
    const float level = levelDb + static_cast<float> (standardLufs - signalLufs);
    return ModelFactory::traitsOf (monitorClass).isTkMonitor() ? level : level - monitorAllowanceDb;
}

bool ReferenceLevelRun::isMeasurableMonitor (const juce::String& className)
{
    return ModelFactory::traitsOf (className).playsMonitor();
}

juce::String ReferenceLevelRun::chooseMonitor (const std::vector<ReferenceLevelTarget::Device>& devices)
{
    const ReferenceLevelTarget::Device* first = nullptr;

    for (const auto& device : devices)
    {
        if (!device.inGroup || !device.online || !isMeasurableMonitor (device.className))
            continue;

        // Tested after the filter above, so a soloed device that is offline or outside the group
        // is not chosen.
        if (device.layoutState == "soloed")
            return device.serial;

        if (first == nullptr)
            first = &device;
    }

    return first != nullptr ? first->serial : juce::String();
}

//==============================================================================
void ReferenceLevelRun::run (CalibrationJobProgress& progress)
{
    progress.setStatus (TRANS ("Calibrating, please wait..."));
    progress.setProgress (0.5);

    // Read once: the later stores write these signal and target values back with the new level.
    const auto loudness = target.readLoudness();
    target.supervise();

    const auto devices = target.copyDevices();
    result.monitor = chooseMonitor (devices);

    if (result.monitor.isEmpty())
    {
        result.ending = Ending::noMonitor;
        return;
    }

    // The serial came from this same list, so the search finds an entry and the result can be
    // dereferenced.
    const auto chosen = std::find_if (devices.begin(), devices.end(),
                                      [this] (const auto& device) { return device.serial == result.monitor; });
    const auto monitorClass = chosen->className;

    target.showSoloed (result.monitor);
    result.levelDb = startLevelDb;
    target.applyVolume (startLevelDb);
    target.setReferenceNoise (result.monitor, true);

    // Without a target there is nothing to search for: the noise goes on and off again, the volume
    // stays at the start level and no level is stored.
    if (loudness.targetSplDb == 0)
    {
        result.ending = Ending::skipped;
    }
    else
    {
        search (loudness.targetSplDb, progress);

        if (result.ending == Ending::succeeded)
        {
            target.applyVolume (silentDb);
            result.calibratedDb = calibratedLevel (result.levelDb, loudness.signalLufs, monitorClass);
            target.storeLoudness ({loudness.signalLufs, loudness.targetSplDb, result.calibratedDb});
        }
        else if (result.ending == Ending::failed)
        {
            target.storeLoudness ({loudness.signalLufs, loudness.targetSplDb, silentDb});
            target.applyVolume (silentDb);
        }
    }

    target.setReferenceNoise (result.monitor, false);
    progress.setProgress (1.0);
}

void ReferenceLevelRun::search (int targetDb, CalibrationJobProgress& progress)
{
    for (;;)
    {
        ++result.passes;

        switch (searchPass (targetDb, progress))
        {
        case Pass::again:
            continue;
        case Pass::found:
            result.ending = Ending::succeeded;
            return;
        case Pass::failed:
            result.ending = Ending::failed;
            return;
        case Pass::cancelled:
            result.ending = Ending::cancelled;
            return;
        }
    }
}

ReferenceLevelRun::Pass ReferenceLevelRun::searchPass (int targetDb, CalibrationJobProgress& progress)
{
    if (progress.shouldStop())
        return Pass::cancelled;

    target.supervise();
    target.applyVolume (result.levelDb);

    if (!progress.wait (readingPauseMs))
        return Pass::cancelled;

    target.supervise();
    int reading = target.readMicrophoneSpl();

    if (reading == targetDb)
    {
        if (!progress.wait (readingPauseMs))
            return Pass::cancelled;

        reading = target.readMicrophoneSpl();

        // If the second reading differs, it replaces the first for the next step, so nextLevel()
        // is not called with a reading equal to the target.
        if (reading == targetDb)
            return Pass::found;
    }

    const auto next = nextLevel (result.levelDb, reading, targetDb);

    if (!next.has_value())
        return Pass::failed;

    result.levelDb = *next;
    return settle (progress) ? Pass::again : Pass::cancelled;
}

// Sends the new level twice, 200 ms apart. The next pass sends it again and waits 1000 ms, so 1400
// ms of pauses lie between a change and its reading.
bool ReferenceLevelRun::settle (CalibrationJobProgress& progress)
{
    for (int step = 0; step < 2; ++step)
    {
        target.applyVolume (result.levelDb);

        if (!progress.wait (settlePauseMs))
            return false;

        target.supervise();
    }

    return true;
}

//==============================================================================
ReferenceLevelRun::Completion ReferenceLevelRun::complete (ReferenceLevelTarget& target, bool cancelled)
{
    const auto title = TRANS ("Reference Level Calibration");
    auto loudness = target.readLoudness();

    // Comes before the level is looked at, so a cancel discards even a level the run has already
    // stored.
    if (cancelled)
    {
        loudness.calibratedDb = silentDb;
        target.storeLoudness (loudness);
        return {false, true, title, TRANS ("Operation Canceled!")};
    }

    // A level that is not a number counts as not calibrated.
    if (!(loudness.calibratedDb > silentDb))
    {
        target.clearSoloMute();
        return {false, true, title, TRANS ("Failed to calibrate!")};
    }

    target.setPresetLevel1 (loudness.calibratedDb);
    target.setReferenceLevelActive (true);
    target.clearSoloMute();
    return {true, false, title, TRANS ("Reference level calibration was successfully completed.")};
}
