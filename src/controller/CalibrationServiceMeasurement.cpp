// Measurement recording and the optimisers' job files.

#include "controller/CalibrationService.h"

#include "controller/CloudService.h"
#include "controller/SetupDocument.h"

#include "calibration/JobDevice.h"
#include "calibration/RoomCalibrationJobFiles.h"

#include <cmath>
#include <optional>

namespace
{
constexpr int cellsPerRing = 6;             // ring r holds 6 x r cells
constexpr const char* subwooferType = "1";  // the device type text of a subwoofer
constexpr int driverMeasurementIgnored = 0; // the models' unused second argument

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

// The null tests come before isGroupOn, so a caller may pass any list entry, and may use
// getModel() without a check of its own once this has answered true.
bool inGroup (const KNetDevice* device)
{
    return device != nullptr && device->getModel() != nullptr && device->getModel()->isGroupOn();
}

/** The name of a recording: a file name of its own, never a path. */
bool isPlainFileName (const juce::String& name)
{
    // The name may not hold ".." at any place, so "take..2.wav" is refused as well as
    // "../take.wav". Both kinds of slash are refused on every platform.
    return name.isNotEmpty() && !name.containsAnyOf ("/\\") && !name.contains ("..") &&
           !name.containsChar (juce::juce_wchar (0));
}

/** Cut toward zero, as the woofer-system job wants the level. */
int cutToInteger (float levelDb)
{
    // The cast drops the fraction: -20.7 gives -20, where rounding would give -21. The caller has
    // already turned away NaN and infinity, which have no defined result here.
    return static_cast<int> (levelDb);
}
} // namespace

bool CalibrationService::setCaptureFileName (const juce::String& name)
{
    if (context.engine == nullptr || !isPlainFileName (name))
    {
        // At most 64 characters of the name reach the log, however long the text handed in is.
        log ("\tRecording not named: \"" + name.substring (0, 64) + "\" is no file name");
        return false;
    }

    // The name holds no separator by now, so the recording lands directly in the calibration
    // folder.
    context.engine->setCaptureFilePath (calibrationFolderFile().getChildFile (name).getFullPathName());
    return true;
}

bool CalibrationService::startMeasurement (float levelDb, KNetDevice* device, bool flat)
{
    // On the controller thread, the bus to itself for the whole recording: no supervision cycle
    // and no other command runs in between.
    bool measured = false;
    // The lambda writes to a local by reference, so this relies on runOnBus returning after the
    // work has ended. The answer stays false if the work is not run.
    context.runOnBus ("Measurement", [&] { measured = recordMeasurement (levelDb, device, flat); });
    return measured;
}

// Runs inside startMeasurement's turn on the bus. It silences the output, selects the input and
// lets the model record, with a second try when the first one fails. A refused argument returns
// before any state is touched.
bool CalibrationService::recordMeasurement (float levelDb, KNetDevice* device, bool flat)
{
    if (context.engine == nullptr || device == nullptr || device->getModel() == nullptr || !std::isfinite (levelDb))
        return false;

    auto& model = *device->getModel();
    // Supervision is off from here until the line before the final return, which turns it on
    // whatever it was before. A new early return in between would leave it off.
    context.supervisionEnabled = false;
    // Both flags are loaded again for each try, so a change made by another thread during the
    // first try reaches the second one.
    measurementFlat = flat;
    measurementFullBand = true;

    // The volume goes to the off level and gets time to settle before the input is switched, so
    // the switch does not happen at the listening level.
    context.engine->setMasterVolume (AudioState::offLevelDb);
    context.sleeper.sleepMs (measurementSettleMs);
    model.setInputSelect (0, false, false, true, true);

    bool measured = false;

    // A quit, or the stop of the job that asked for it, ends the recording before its next try.
    for (int attempt = 0; attempt < 2 && !measured && !ControllerContext::stepShouldEnd(); ++attempt)
    {
        // The second try is made just when the first one answered false. A stop that is already
        // pending skips both, and the result is then false.
        measured = model.prepareForMeasurement (levelDb, driverMeasurementIgnored, measurementFlat.load(),
                                                measurementFullBand.load());
        // Lowered after a failed try too, so that the next try, or the caller, starts from the off
        // level.
        context.engine->setMasterVolume (AudioState::offLevelDb);
    }

    context.supervisionEnabled = true;
    return measured;
}

bool CalibrationService::startWooferSystemMeasurement (float levelDb, KNetDevice* wooferExtension, bool driver1,
                                                       bool driver2, bool driver3)
{
    bool measured = false;
    context.runOnBus ("Woofer system measurement",
                      [&] { measured = recordWooferSystem (levelDb, wooferExtension, driver1, driver2, driver3); });
    return measured;
}

// Works in three steps: read what is needed from the group and the main monitor, write it into the
// extension, then record with at most two tries. The order matters because the recording is made
// with the values written just before it.
bool CalibrationService::recordWooferSystem (float levelDb, KNetDevice* wooferExtension, bool driver1, bool driver2,
                                             bool driver3)
{
    if (context.engine == nullptr || wooferExtension == nullptr || wooferExtension->getModel() == nullptr ||
        !std::isfinite (levelDb))
        return false;

    auto& model = *wooferExtension->getModel();

    // What the measurement takes from the setup is read first: the group's bass-extension
    // settings and its main monitor's level and delay. The main monitor's high shelf is asked of
    // its model after (the model may ask the device for the shelf's sample rate), on the
    // controller thread, so that no cycle or command changes the setup's records in between.
    int mode = 0, lowerHz = 0, upperHz = 0;
    double delayMs = 0.0, level = 0.0;
    DeviceModel* main = nullptr;
    juce::String serialText;
    {
        // The key of the stored level is the display model name, while the partner search below
        // compares getSerialText(). getWooferSystemLevel has to be asked with the same display
        // name to find the entry.
        serialText = wooferExtension->getDisplayModelName();

        if (const auto* group = context.getActiveGroup())
            group->getBassExtensionRange (mode, lowerHz, upperHz);

        // The extension takes over its main monitor's level, delay and upper high shelf (all 0
        // without one).
        const auto partner = model.getPhaseCalibratedWith();

        // Without this test an extension that has no partner would match the first device whose
        // own serial text is empty. With several matches the first in the list counts.
        if (partner.isNotEmpty())
            for (auto* candidate : context.copyDeviceList())
                if (candidate != nullptr && candidate->getModel() != nullptr &&
                    candidate->getModel()->getSerialText() == partner)
                {
                    main = candidate->getModel();
                    delayMs = main->getDelay();
                    level = main->getLevel();
                    break;
                }
    }

    {
        // The lock covers just the map write and is released before the long recording, so the
        // getters do not wait for it. The level is kept even when the recording fails, and a later
        // run for the same key replaces it.
        const std::lock_guard<std::mutex> lock (wooferLevelsLock);
        wooferSystemLevels[serialText] = cutToInteger (levelDb);
    }

    measurementFlat = true;
    measurementFullBand = true;
    context.engine->setMasterVolume (AudioState::offLevelDb);

    model.setBassExtensionMode (mode, false);
    model.setBassExtensionCrossover (upperHz, false);

    float shelfHz = 0.0f, shelfGain = 0.0f;

    if (main != nullptr)
        main->getHighShelf (1, shelfHz, shelfGain);

    // Without a main monitor these write 0 for level, delay and shelf, so values left in the
    // extension from an earlier pairing do not enter the recording.
    model.setLevel (level, false);
    model.setDelay (delayMs, false);
    model.setHighShelf (1, shelfHz, shelfGain, false);
    // Comes after the last setter, so that one refresh covers all the values written above.
    context.engine->broadcastRefresh();

    // Turned off just around the tries; as in recordMeasurement, each way out from here has to
    // turn it on again.
    context.supervisionEnabled = false;
    bool measured = false;

    for (int attempt = 0; attempt < 2 && !measured && !ControllerContext::stepShouldEnd(); ++attempt)
        measured = model.prepareWooferSystemMeasurement (levelDb, driverMeasurementIgnored, measurementFlat.load(),
                                                         measurementFullBand.load(), driver1, driver2, driver3);

    context.supervisionEnabled = true;
    return measured;
}

// A result of 0 has two meanings: no level is stored for this text, or the stored one was cut to
// 0, as -0.4 is.
int CalibrationService::getWooferSystemLevel (const juce::String& serialText) const
{
    const std::lock_guard<std::mutex> lock (wooferLevelsLock);
    const auto found = wooferSystemLevels.find (serialText);
    return found != wooferSystemLevels.end() ? found->second : 0;
}

std::map<juce::String, int> CalibrationService::getWooferSystemLevels() const
{
    // The return value is copied while the lock is held, so the caller can walk through its map
    // without locking.
    const std::lock_guard<std::mutex> lock (wooferLevelsLock);
    return wooferSystemLevels;
}

bool CalibrationService::isSymmetricPairMeasured (const juce::String& serialText) const
{
    // Reads the mark that addMeasurementToJob sets on the partner, under the partner's display
    // model name. Without job files the answer is false.
    return calibrationFiles != nullptr && calibrationFiles->isPairWritten (serialText);
}

//==============================================================================
bool CalibrationService::isMirrorOf (const KNetDevice& device, const KNetDevice& other)
{
    // Cells are mirrored within one ring: in ring 2, which has 12 cells, index 3 pairs with index
    // 9, since 6 x 2 - 3 = 9. Just the other device's group state is tested, so callers test the
    // first device themselves. Different model names do not make a pair.
    return &other != &device && inGroup (&other) && other.getRing() == device.getRing() &&
           other.getIndex() == cellsPerRing * device.getRing() - device.getIndex() &&
           other.getModelName() == device.getModelName();
}

void CalibrationService::addMeasurementToJob (KNetDevice* device, int position, double sweepLevelDb, bool useJson)
{
    // The room run's worker writes the entry from copies taken by the setup's owner: the records
    // go on changing meanwhile.
    std::optional<JobEntry> entry;
    // The lambda copies all that the file needs, and the slow file work follows outside the
    // owner's turn. A device that is null or not in the group leaves the entry empty, and then
    // nothing is written.
    context.asOwner ("room job entry",
                     [&]
                     {
                         if (!inGroup (device))
                             return;

                         const auto* group = context.getActiveGroup();
                         // A device that is its own partner stands for "no mirror found"; the
                         // entry thus has two filled halves in both cases.
                         KNetDevice* partner = device;

                         // Ring 0 is left out because the mirror formula has no second cell there.
                         // Subwoofers are not paired, and the group has to ask for symmetrical
                         // equalisation.
                         if (device->getRing() > 0 && device->getType() != subwooferType && group != nullptr &&
                             group->getSymmetricalEQ() != 0)
                         {
                             for (auto* other : context.copyDeviceList())
                                 if (other != nullptr && other != device && inGroup (other) &&
                                     isMirrorOf (*device, *other))
                                 {
                                     // The mark goes to the partner, not to the measured device,
                                     // so that isSymmetricPairMeasured can answer for the other
                                     // half of the pair.
                                     if (calibrationFiles != nullptr)
                                         calibrationFiles->setPairWritten (other->getDisplayModelName(), true);

                                     partner = other;
                                     break;
                                 }
                         }

                         entry = makeJobEntry (*device, *partner);
                     });

    if (entry.has_value())
        writeJobEntry (*entry, position, sweepLevelDb, useJson);
}

void CalibrationService::alignSymmetricPairDelays (float toleranceMs)
{
    alignSymmetricPairDelays (context.copyDeviceList(), toleranceMs);
}

// Gives two mirrored devices the same delay when theirs differ by no more than the tolerance.
// Larger differences are left as they are.
void CalibrationService::alignSymmetricPairDelays (const DeviceList& devices, float toleranceMs)
{
    const auto tolerance = static_cast<double> (toleranceMs);

    for (auto* first : devices)
    {
        // isMirrorOf does not test the first device's group, so it is done here. A negative index
        // has to be dropped too: -1 in ring 1 would look for index 7.
        if (!inGroup (first) || first->getRing() <= 0 || first->getIndex() < 0 || first->getType() == subwooferType)
            continue;

        for (auto* second : devices)
        {
            if (second == nullptr || second == first || !isMirrorOf (*first, *second))
                continue;

            // Both models exist here: inGroup has tested the first device, and isMirrorOf the
            // second.
            const double firstDelay = first->getModel()->getDelay();
            const double secondDelay = second->getModel()->getDelay();
            const double difference = firstDelay - secondDelay;

            // The longer delay takes the value of the shorter. With a tolerance of 0.1, delays of
            // 2.00 and 2.05 give a difference of -0.05, and the second becomes 2.00. The outer
            // loop meets a pair in both orders, so a difference of exactly the tolerance, skipped
            // in one order, is caught in the other.
            if (difference < 0.0 && difference > -tolerance)
                second->getModel()->setDelay (firstDelay, false);
            else if (difference > 0.0 && difference <= tolerance)
                first->getModel()->setDelay (secondDelay, false);
        }
    }
}

//==============================================================================
bool CalibrationService::writeRoomOptInput (KNetDevice* device, KNetDevice* partner, int position, double sweepLevelDb)
{
    if (device == nullptr)
        return false;

    // Without a partner the device takes both places, as in addMeasurementToJob.
    return writeJobEntry (copyJobEntry (*device, partner != nullptr ? *partner : *device), position, sweepLevelDb,
                          false);
}

// The partner is accepted but not used, because a fit request describes one device.
bool CalibrationService::writeRoomFitRequest (KNetDevice* device, KNetDevice*, int position, double sweepLevelDb)
{
    if (device == nullptr)
        return false;

    return writeJobEntry (copyJobEntry (*device, *device), position, sweepLevelDb, true);
}

CalibrationService::JobEntry CalibrationService::copyJobEntry (const KNetDevice& device, const KNetDevice& partner)
{
    std::optional<JobEntry> entry;
    context.asOwner ("room job entry", [&] { entry = makeJobEntry (device, partner); });
    // If the owner's turn did not run the lambda, a default entry is returned instead of reading
    // an empty optional.
    return entry.has_value() ? *entry : JobEntry{};
}

// Reads live setup records, so it has to run as the setup's owner; both callers wrap it in
// asOwner.
CalibrationService::JobEntry CalibrationService::makeJobEntry (const KNetDevice& device,
                                                               const KNetDevice& partner) const
{
    return {makeJobHeader(), JobDevice::fromDevice (device), JobDevice::fromDevice (partner)};
}

bool CalibrationService::writeJobEntry (const JobEntry& entry, int position, double sweepLevelDb, bool useJson)
{
    // Made anew for each entry and separate from the calibrationFiles member, which holds the pair
    // marks. It works on the copied entry, so no setup record is read here.
    RoomCalibrationJobFiles files (calibrationFolderFile(), [this] { return context.clock.now(); });

    if (useJson)
        return files.writeRoomFitRequest (entry.header, entry.device, position, sweepLevelDb);

    return files.writeRoomOptInput (entry.header, entry.device, entry.partner, position, sweepLevelDb);
}

// Fields whose source is absent keep JobHeader's defaults: the room sizes without a setup, the
// group texts without an active group.
JobHeader CalibrationService::makeJobHeader() const
{
    JobHeader header;
    header.setupName = document.getSetupFileName();
    header.microphoneSerial = cloud.getMicrophoneSerial();
    header.version = context.getVersionText();

    if (const auto* setup = context.getSetup())
    {
        const auto& settings = setup->getSettings();
        header.roomLength = settings.roomLength;
        header.roomWidth = settings.roomWidth;
        header.roomHeight = settings.roomHeight;
    }

    if (const auto* group = context.getActiveGroup())
    {
        header.groupName = group->getName();
        header.groupDescription = group->getDescription();
    }

    return header;
}
