/*
 * Records each online woofer extension of the group and its paired monitor, adapting the level
 * until a recording is accepted. The run takes one copy of the device list, prepares the target
 * and walks the extensions; measurePair lays out the recordings of one extension and its monitor,
 * and measure repeats a single recording. They share testLevel, which carries the level from one
 * recording to the next, and result, whose failed and stopped flags end the loops. Once the target
 * has been prepared, finish runs whichever way the loops ended.
 */
#include "calibration/WooferSystemMeasurementRun.h"

#include "calibration/RoomMeasurementRun.h"
#include "devices/ModelFactory.h"

namespace
{
using Device = WooferSystemTarget::Device;
using Flags = WooferSystemTarget::DriverFlags;

constexpr Flags frontWooferFlags{true, false, true};
constexpr Flags backWooferFlags{false, true, true};
constexpr Flags wholeExtensionFlags{false, false, false};
constexpr int complementaryMode = 0;

const Device* findBySerial (const std::vector<Device>& devices, const juce::String& serial)
{
    // An extension without a partner arrives here with an empty serial and must not match a device
    // that has none either.
    if (serial.isEmpty())
        return nullptr;

    for (const auto& device : devices)
        if (device.serial == serial)
            return &device;

    return nullptr;
}
} // namespace

WooferSystemMeasurementRun::WooferSystemMeasurementRun (WooferSystemTarget& t, int position)
    : target (t), positionIndex (position)
{
}

int WooferSystemMeasurementRun::validMode (int storedMode)
{
    // A stored 5 or -1 gives 0, while 0 to 4 pass through.
    return juce::isPositiveAndBelow (storedMode, modeCount) ? storedMode : complementaryMode;
}

bool WooferSystemMeasurementRun::isWooferExtension (const Device& device)
{
    return device.hasModel && device.inGroup &&
           ModelFactory::traitsOfClassIgnoringCase (device.className).isWooferExtension();
}

std::vector<WooferSystemMeasurementRun::Measurement>
WooferSystemMeasurementRun::measurementsOf (const Device& extension, int mode)
{
    const auto& id = extension.uniqueIdText;

    if (validMode (mode) == complementaryMode)
        return {{Measurement::frontWoofer, extension.serial, id + "_0F0.wav",
                 TRANS ("Measuring the front woofer...") + "\n\r" + extension.name, frontWooferFlags},
                {Measurement::backWoofer, extension.serial, id + "_0B0.wav",
                 TRANS ("Measuring the back woofer...") + "\n\r " + extension.name, backWooferFlags}};

    return {{Measurement::wholeExtension,
             extension.serial,
             id + "_" + juce::String (mode) + "W0.wav",
             {},
             wholeExtensionFlags}};
}

WooferSystemMeasurementRun::Measurement WooferSystemMeasurementRun::monitorMeasurement (const Device& monitor)
{
    return {Measurement::monitor, monitor.serial, monitor.uniqueIdText + "_0X0.wav", {}, {}};
}

WooferSystemMeasurementRun::Outcome WooferSystemMeasurementRun::outcomeOf (const Result& result, bool cancelled)
{
    // The order decides: a cancel wins over everything, and a group without extensions is reported
    // as such before a failure is looked at.
    if (cancelled || result.stopped)
        return {Outcome::cancelled, TRANS ("Progress Window"), TRANS ("You pressed cancel!")};

    if (result.extensionCount == 0)
        return {Outcome::nothingMeasured, TRANS ("Progress window"),
                TRANS ("There is no woofer extension in the group to be measured!")};

    if (result.failed)
        return {Outcome::failed, TRANS ("Progress window"), TRANS ("Failed to measure the system, please try again!")};

    return {Outcome::optimise, {}, {}};
}

//==============================================================================
void WooferSystemMeasurementRun::run (CalibrationJobProgress& progress)
{
    result = {};
    testLevel = 0.0f;

    const auto devices = target.copyDevices();
    std::vector<Device> extensions;

    for (const auto& device : devices)
        if (isWooferExtension (device) && target.isOnline (device.serial))
            extensions.push_back (device);

    result.extensionCount = static_cast<int> (extensions.size());

    // Nothing to measure: the previous calibration's files and the tonal balance stay as they are.
    if (extensions.empty())
        return;

    // Files are cleared at position 0 alone, so a later position keeps what the earlier ones
    // recorded.
    if (positionIndex == 0)
    {
        target.deleteCalibrationFiles();
        target.deleteMeasurementFiles();
    }

    target.neutraliseTonalBalance();
    result.modeIndex = validMode (target.getBassExtensionMode());

    // A cancel here does not return: the loop below stops at its first check and finish still
    // resets the cells.
    if (!RoomMeasurementRun::countDown (progress))
        result.stopped = true;

    for (const auto& extension : extensions)
    {
        if (result.failed || result.stopped)
            break;

        measurePair (extension, devices, progress);
    }

    finish (devices);
}

void WooferSystemMeasurementRun::measurePair (const Device& extension, const std::vector<Device>& devices,
                                              CalibrationJobProgress& progress)
{
    auto measurements = measurementsOf (extension, result.modeIndex);
    // The partner is asked for now but looked up in the copied list; if it is not there, the
    // extension is recorded alone and no pair is noted.
    const auto* monitor = findBySerial (devices, target.partnerOf (extension.serial));

    if (monitor != nullptr)
        measurements.push_back (monitorMeasurement (*monitor));

    for (const auto& measurement : measurements)
    {
        if (result.failed || result.stopped)
            break;

        if (progress.shouldStop())
        {
            result.stopped = true;
            break;
        }

        if (measurement.kind == Measurement::monitor)
            testLevel = 0.0f;

        if (measurement.status.isNotEmpty())
            progress.setStatus (measurement.status);

        measure (measurement, progress);
    }

    // Noted before the pause, so a cancel during the pause keeps a pair whose recordings were all
    // accepted.
    if (monitor != nullptr && !result.failed && !result.stopped)
        result.pairs.push_back ({extension.serial, monitor->serial});

    if (!progress.wait (afterPairPauseMs))
        result.stopped = true;

    target.applyVolume (silentDb);
}

bool WooferSystemMeasurementRun::measure (const Measurement& measurement, CalibrationJobProgress& progress)
{
    for (int attempt = 1; attempt <= attemptsPerMeasurement; ++attempt)
    {
        target.setLayoutState (measurement.serial, "layout_flashing");
        target.setCaptureFileName (measurement.fileName);
        const bool played = measurement.kind == Measurement::monitor
                                ? target.startMeasurement (measurement.serial, testLevel, false)
                                : target.measureWooferExtension (measurement.serial, testLevel, measurement.flags);
        target.setLayoutState (measurement.serial, "layout");
        target.applyVolume (silentDb);

        auto capture = target.readCapture();
        // A device that is offline after the recording counts as not played, even if the start
        // call succeeded.
        capture.played = played && target.isOnline (measurement.serial);
        const auto verdict = MeasurementAcceptance::judge (capture, testLevel);

        if (verdict.accepted)
        {
            // Leaving out the front woofer makes an extension with its monitor count 2 in every
            // mode: back and monitor, or whole and monitor. Later positions add nothing.
            if (measurement.kind != Measurement::frontWoofer && positionIndex == 0)
                ++result.measurementCount;

            target.writeBassWeldConfig();
            return true;
        }

        // The new level outlives this call: if a front woofer is accepted after a retry at 6 dB,
        // the back woofer starts at 6 dB.
        testLevel = juce::jmin (MeasurementAcceptance::highestOffsetDb, verdict.nextOffsetDb);

        // No pause follows the fifth attempt, so one recording waits at most four times 500 ms, 2
        // s in all.
        if (attempt == attemptsPerMeasurement)
            break;

        // A cancel between attempts ends the run at once: the measurement is not failed, only left.
        if (!progress.wait (retryPauseMs))
        {
            result.stopped = true;
            return false;
        }
    }

    result.failed = true;
    return false;
}

void WooferSystemMeasurementRun::finish (const std::vector<Device>& devices)
{
    target.applyVolume (silentDb);

    // Covers the whole group as copied at the start, not just the extensions measured, so monitor
    // cells are reset too.
    for (const auto& device : devices)
        if (device.hasModel && device.inGroup)
            target.setLayoutState (device.serial, "layout");
}
