/*
 * Takes the recordings for one listening position. run() selects the devices, counts down and
 * hands them one by one to measure(), which repeats a rejected take at the level offset the
 * acceptance verdict proposes. Both write into the member result, reset at the start of run(); the
 * static outcomeOf() then turns that result into the box or next step. No lock guards result, so
 * it is read after run() has returned.
 */
#include "calibration/RoomMeasurementRun.h"

RoomMeasurementRun::RoomMeasurementRun (RoomMeasurementTarget& t, int position, int optimiser)
    : target (t), positionIndex (position), optimiserChoice (optimiser)
{
}

RoomMeasurementRun::Outcome RoomMeasurementRun::outcomeOf (const Result& result, bool cancelled, int positionIndex,
                                                           int calibrationMode)
{
    // The index is 0-based, so a completed index 1 means 2 positions. The cancelled, empty and
    // failed outcomes return positionIndex instead, because this position does not count then.
    const int positions = positionIndex + 1;

    // A stopped run has usually accepted fewer recordings than it has devices, so this test must
    // come before the failure test or a cancel would be shown as a failure.
    if (cancelled || result.stopped)
        return {Outcome::cancelled, TRANS ("Progress Window"), TRANS ("Measurement canceled!"), positionIndex};

    // With no devices the counts below would match as 0 and 0 and pass for a completed position.
    if (result.deviceCount == 0)
        return {Outcome::nothingMeasured, TRANS ("Progress window"),
                TRANS ("There is no monitor/subwoofer in the system to be measured!"), positionIndex};

    if (result.failed || result.acceptedCount != result.deviceCount)
        return {Outcome::failed, TRANS ("Progress window"), TRANS ("Failed to measure the system, please try again!"),
                positionIndex};

    if (calibrationMode <= 0)
        return {Outcome::optimise, {}, {}, positions};

    // The primary position is not numbered: 3 measured positions give "Optional position 2
    // measurement completed".
    const auto title = positions == 1 ? TRANS ("Primary position measurement completed.")
                                      : TRANS ("Optional position") + " " + juce::String (positions - 1) + " " +
                                            TRANS ("measurement completed");
    return {Outcome::askForPosition, title,
            TRANS ("Do you want to make optional measurements around the Primary listening position, or start "
                   "optimizing?"),
            positions};
}

juce::String RoomMeasurementRun::statusFor (int position, const juce::String& name, int i, int n)
{
    const auto count = " (" + juce::String (i + 1) + "/" + juce::String (n) + ")";

    if (position <= 0)
        return TRANS ("Measuring Primary Position:") + name + count;

    return TRANS ("Measuring Optional Position ") + juce::String (position) + " " + name + count;
}

std::vector<RoomMeasurementTarget::Device> RoomMeasurementRun::selectDevices()
{
    std::vector<RoomMeasurementTarget::Device> selected;

    for (const auto& device : target.copyDevices())
    {
        if (!device.hasModel || !device.inGroup)
            continue;

        // The cell state is set before the class test, so group devices that are not measured
        // return to "layout" as well.
        target.setLayoutState (device.serial, "layout");

        if (MeasurementAcceptance::isMeasuredClass (device.className))
            selected.push_back (device);
    }

    return selected;
}

bool RoomMeasurementRun::countDown (CalibrationJobProgress& progress)
{
    for (int n = countdownSeconds; n >= 1; --n)
    {
        progress.setStatus (TRANS ("Measurement starts in ") + juce::String (n) + TRANS (" Seconds"));

        if (!progress.wait (1000))
            return false;
    }

    return true;
}

void RoomMeasurementRun::run (CalibrationJobProgress& progress)
{
    result = {};

    // Later positions add to the same calibration, so clearing the folder for them would lose the
    // primary recordings.
    if (positionIndex == 0)
    {
        target.deleteCalibrationFiles();
        target.deleteMeasurementFiles();
    }

    const auto devices = selectDevices();
    result.deviceCount = static_cast<int> (devices.size());

    if (devices.empty())
        return;

    if (!countDown (progress))
    {
        result.stopped = true;
        return;
    }

    for (size_t i = 0; i < devices.size(); ++i)
    {
        // The bar shows the share of devices finished before this one: with 4 devices the third
        // starts at 0.5.
        progress.setProgress (static_cast<double> (i) / static_cast<double> (devices.size()));

        if (progress.shouldStop())
        {
            result.stopped = true;
            break;
        }

        progress.setStatus (statusFor (positionIndex, devices[i].name, static_cast<int> (i), result.deviceCount));
        const bool accepted = measure (devices[i], progress);
        target.applyVolume (silentDb);

        // One device without an accepted recording ends the run; measure() has already set failed
        // or stopped.
        if (!accepted)
            break;
    }
}

bool RoomMeasurementRun::measure (const RoomMeasurementTarget::Device& device, CalibrationJobProgress& progress)
{
    const auto fileName = MeasurementAcceptance::recordingFileName (device.uniqueIdText, positionIndex);
    float offset = 0.0f;

    for (int attempt = 1; attempt <= attemptsPerDevice; ++attempt)
    {
        target.setLayoutState (device.serial, "layout_flashing");
        target.setCaptureFileName (fileName);
        const bool played = target.startMeasurement (device.serial, offset, true);
        target.setLayoutState (device.serial, "layout");
        target.applyVolume (silentDb);

        auto capture = target.readCapture();
        // The capture is judged together with the start call's return value, which replaces
        // whatever readCapture() left in this field.
        capture.played = played;
        const auto verdict = MeasurementAcceptance::judge (capture, offset);

        if (verdict.accepted)
        {
            ++result.acceptedCount;
            // The offset passed on is the one this accepted take was played at, since nextOffsetDb
            // is taken over only after a rejection.
            target.addMeasurementToJob (device.serial, positionIndex, offset, optimiserChoice == cloudVersion2);
            return true;
        }

        offset = verdict.nextOffsetDb;

        // Leaving before the pause keeps a cancel from turning a device that used up its attempts
        // into a stopped run.
        if (attempt == attemptsPerDevice)
            break;

        // A cancel between attempts ends the run at once: the device is not failed, only left.
        if (!progress.wait (retryPauseMs))
        {
            result.stopped = true;
            return false;
        }
    }

    result.failed = true;
    return false;
}
