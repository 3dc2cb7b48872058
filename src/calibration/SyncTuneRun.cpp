#include "calibration/SyncTuneRun.h"

#include <algorithm>

namespace
{
constexpr double fullSweepDegrees = 360.0;
} // namespace

SyncTuneRun::SyncTuneRun (PhaseAlignmentTarget& t) : target (t) {}

bool SyncTuneRun::isAlignedSubwoofer (const juce::String& className)
{
    return className == "SubwooferGen2" || className == "SubwooferGen1" || className == "TKSubwooferGen1";
}

juce::String SyncTuneRun::statusFor (int n, int count)
{
    return TRANS ("Calibrating subwoofer ") + juce::String (n) + " / " + juce::String (count) +
           TRANS (", please wait...");
}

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
    if (cancelled || r.stopped)
        return {false, TRANS ("SyncTune"), TRANS ("SyncTune aborted!")};

    if (!r.failedPairs.isEmpty())
        return {false, TRANS ("SyncTune"),
                TRANS ("The microphone did not hear these subwoofers, their phase was not calibrated:") + "\n" +
                    r.failedPairs.joinIntoString ("\n")};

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

SyncTuneRun::Sweep SyncTuneRun::sweep (int n, int count, CalibrationJobProgress& progress, int& best)
{
    std::vector<int> readings;
    bool microphoneLost = false;
    int counter = 0;

    for (int phase = firstPhase; phase <= lastPhase; phase += phaseStep)
    {
        progress.setStatus (statusFor (n, count));
        progress.setProgress (counter / fullSweepDegrees);
        counter += phaseStep;

        if (progress.shouldStop() || !progress.wait (settleMs))
            return Sweep::stopped;

        const auto microphone = target.readMicrophone();
        microphoneLost = microphoneLost || !microphone.present;
        readings.push_back (microphone.levelDb);

        if (phase < lastPhase)
            target.playPair (phase + phaseStep);
    }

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

    std::vector<juce::String> subwoofers;

    for (const auto& device : target.copyDevices())
    {
        if (!device.inGroup)
            continue;

        target.setLayoutState (device.serial, "layout");

        if (device.online && isAlignedSubwoofer (device.className))
            subwoofers.push_back (device.serial);
    }

    const int count = static_cast<int> (subwoofers.size());
    result.subwooferCount = count;
    bool pairLeftPlaying = false;

    if (!countDown (progress))
        result.stopped = true;

    for (int n = 1; n <= count && !result.stopped; ++n)
    {
        target.resendAllDeviceSettings();
        target.soloPair (n);
        target.routePair();
        target.playPair (firstPhase);

        int best = firstPhase;
        const auto outcome = sweep (n, count, progress, best);

        if (outcome == Sweep::found)
        {
            target.storePhase (best);
            result.storedPhases.add (best);
            ++result.pairsStored;
            continue;
        }

        pairLeftPlaying = true;

        if (outcome == Sweep::stopped)
            result.stopped = true;
        else
            result.failedPairs.add (subwoofers[static_cast<size_t> (n - 1)]);
    }

    target.applyVolume (offLevelDb);

    // A pair that stored nothing still has its trial settings: the stored ones go back.
    if (pairLeftPlaying)
        target.resendAllDeviceSettings();

    target.clearSoloMute();
    target.clearPair();
}
