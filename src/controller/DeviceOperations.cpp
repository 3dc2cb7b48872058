// Storing settings into the devices, their factory reset, and the replacement of a device by a new
// unit of the same model, with the calibration files of every group handed over to it.

#include "controller/DeviceOperations.h"

#include "controller/SetupDocument.h"

#include "calibration/ReplacementFiles.h"
#include "setup/GroupFolder.h"

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

const juce::String storeTitle ("Store Group Settings to the Monitors");
const juce::String resetTitle ("Factory Reset");
const juce::String countTitle ("Stored Switch");
const juce::String replaceTitle ("Replace Device");
} // namespace

DeviceOperations::DeviceOperations (ControllerContext& contextToUse, AudioState& audioState,
                                    SetupDocument& setupDocument)
    : context (contextToUse), audio (audioState), document (setupDocument)
{
}

DeviceOperations::~DeviceOperations()
{
    sequenceRunner.reset(); // a device sequence under way uses the setup and the engine
}

void DeviceOperations::waitUntilIdle()
{
    sequenceRunner->waitUntilIdle();
}

//==============================================================================
DeviceStoring::StoreResult DeviceOperations::storeSettingsToDevices (const DeviceStoring::SequenceProgress& progress,
                                                                     const DeviceStoring::SequenceStop& stop)
{
    DeviceStoring::StoreResult result;
    runSequence (storeTitle, stop,
                 [&] (SystemSetup& setup, const DeviceStoring::SequenceList& list)
                 { result = setup.storing().storeSettingsToDevices (list, progress, stop); });
    return result;
}

bool DeviceOperations::factoryResetGroupDevices (const DeviceStoring::SequenceProgress& progress,
                                                 const DeviceStoring::SequenceStop& stop)
{
    // The bus to itself for the whole reset.
    bool result = false;
    runSequence (resetTitle, stop,
                 [&] (SystemSetup& setup, const DeviceStoring::SequenceList& list)
                 {
                     if (context.engine == nullptr)
                         return;

                     context.engine->setMasterVolume (AudioState::offLevelDb);
                     context.engine->broadcastRefresh();
                     result = setup.storing().factoryResetDevices (list, progress, stop);
                     audio.applyVolume (audio.getVolume()); // mute, dim and calibration bypass stay as they were
                 });
    return result;
}

std::optional<int> DeviceOperations::countStoredSwitchOff (const DeviceStoring::SequenceProgress& progress,
                                                           const DeviceStoring::SequenceStop& stop)
{
    std::optional<int> off;
    runSequence (countTitle, stop,
                 [&] (SystemSetup& setup, const DeviceStoring::SequenceList& list)
                 { off = setup.storing().countStoredSwitchOff (list, progress, stop); });
    return off;
}

void DeviceOperations::runSequence (
    const juce::String& title, const DeviceStoring::SequenceStop& stop,
    const std::function<void (SystemSetup&, const DeviceStoring::SequenceList&)>& sequence)
{
    context.runOnBus (
        title,
        [&]
        {
            const auto list = copySequenceList();

            if (auto* setup = context.getSetup())
                sequence (*setup, list);
        },
        stop);
}

DeviceStoring::SequenceList DeviceOperations::copySequenceList()
{
    return DeviceStoring::sequenceListOf (context.copyDeviceList());
}

DeviceStoring::SequenceStop DeviceOperations::runnerStop (std::shared_ptr<std::atomic<bool>> heeded) const
{
    // A sequence ends wherever its stop answers true: the answer is what it heeded.
    return [runner = sequenceRunner.get(), heeded]
    {
        const bool stop = runner->isStopRequested();

        if (stop && heeded != nullptr)
            *heeded = true;

        return stop;
    };
}

bool DeviceOperations::startStoreSettings (DeviceSequenceSink* sink,
                                           std::function<void (DeviceStoring::StoreResult)> done)
{
    // The job fills the result before it returns; the completion reads it after the job ended.
    auto result = std::make_shared<DeviceStoring::StoreResult>();

    return sequenceRunner->start (
        storeTitle,
        [this, result] (const DeviceSequenceRunner::Progress& progress)
        {
            *result = storeSettingsToDevices (progress, runnerStop());
            return result->stored ? 1 : 0;
        },
        sink,
        [done, result] (int)
        {
            if (done)
                done (*result);
        });
}

bool DeviceOperations::startFactoryReset (DeviceSequenceSink* sink, std::function<void (ResetResult)> done)
{
    // Set by the job before it returns, read by the completion after it ended.
    auto stopped = std::make_shared<std::atomic<bool>> (false);

    return sequenceRunner->start (
        resetTitle,
        [this, stopped] (const DeviceSequenceRunner::Progress& progress)
        { return factoryResetGroupDevices (progress, runnerStop (stopped)) ? 1 : 0; },
        sink,
        [done, stopped] (int result)
        {
            if (done)
                done ({result != 0, stopped->load()});
        });
}

bool DeviceOperations::startCountStoredSwitchOff (DeviceSequenceSink* sink,
                                                  std::function<void (std::optional<int>)> done)
{
    // The job fills the count before it returns; the completion reads it after the job ended.
    auto off = std::make_shared<std::optional<int>>();

    return sequenceRunner->start (
        countTitle,
        [this, off] (const DeviceSequenceRunner::Progress& progress)
        {
            *off = countStoredSwitchOff (progress, runnerStop());
            return off->value_or (0);
        },
        sink,
        [done, off] (int)
        {
            if (done)
                done (*off);
        });
}

//==============================================================================
namespace
{
/** What a replacement needs of the open setup, taken by the setup's owner. */
struct ReplacementWork
{
    juce::String oldSerial, newSerial;
    juce::File dataFolder; // nothing while the setup has no file
    juce::StringArray groupNames;
};

/** The exchange in the setup (the caller owns the setup) and what the file work needs.
    False, nothing changed, when the setup refuses it. */
bool exchangeDevices (SystemSetup& setup, const SetupFiles* files, KNetDevice* oldDevice, KNetDevice* newDevice,
                      ReplacementWork& work)
{
    if (oldDevice == nullptr || newDevice == nullptr)
        return false;

    // The serial texts first: the exchange swaps them.
    work.oldSerial = oldDevice->getDisplayModelName();
    work.newSerial = newDevice->getDisplayModelName();

    if (!setup.replaceDevice (oldDevice, newDevice))
    {
        log ("Replacement of " + work.oldSerial + " by " + work.newSerial +
             " refused: the old unit is online or the models differ");
        return false;
    }

    log ("Replaced " + work.oldSerial + " by " + work.newSerial);
    work.dataFolder =
        SetupFiles::getDataFolderOfSetupFile (files != nullptr ? files->getCurrentSetupPath() : juce::File());

    for (int n = 1; n <= setup.getGroupCount(); ++n)
        work.groupNames.add (setup.getGroupName (n));

    return true;
}

/** Every group folder's files handed over; each group is a step. */
void handOverGroupFiles (const ReplacementWork& work, const DeviceSequenceRunner::Progress& progress)
{
    const int total = work.groupNames.size();

    if (progress)
        progress (0, total);

    for (int i = 0; i < total; ++i)
    {
        const auto folder =
            work.dataFolder == juce::File() ? juce::File() : GroupFolder::of (work.dataFolder, work.groupNames[i]);

        if (folder == juce::File())
            log ("Replacement: the group " + work.groupNames[i].quoted() + " has no valid folder; skipped");
        else
            ReplacementFiles::handOver (folder, work.oldSerial, work.newSerial);

        if (progress)
            progress (i + 1, total);
    }
}
} // namespace

bool DeviceOperations::replaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice)
{
    ReplacementWork work;
    {
        auto* setup = context.getSetup();

        if (setup == nullptr || !exchangeDevices (*setup, &document.getSetupFiles(), oldDevice, newDevice, work))
            return false;
    }

    handOverGroupFiles (work, {});
    return true;
}

bool DeviceOperations::startReplaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice, DeviceSequenceSink* sink,
                                           std::function<void (bool)> done)
{
    if (sequenceRunner->isBusy())
    {
        log ("Replacement refused: \"" + sequenceRunner->getTitle() + "\" is still running");
        return false;
    }

    ReplacementWork work;
    {
        auto* setup = context.getSetup();

        if (setup == nullptr || !exchangeDevices (*setup, &document.getSetupFiles(), oldDevice, newDevice, work))
            return false;
    }

    return sequenceRunner->start (
        replaceTitle,
        [work] (const DeviceSequenceRunner::Progress& progress)
        {
            handOverGroupFiles (work, progress);
            return 1;
        },
        sink,
        [done] (int result)
        {
            if (done)
                done (result != 0);
        });
}
