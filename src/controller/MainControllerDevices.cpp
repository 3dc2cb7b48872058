// Storing settings into the devices, their factory reset, and the replacement of a device by a new
// unit of the same model, with the calibration files of every group handed over to it.

#include "controller/MainController.h"

#include "calibration/ReplacementResultFile.h"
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

const juce::String recordingSuffix (".wav");
} // namespace

const juce::String MainController::resultFileName ("toorv.json");

//==============================================================================
bool MainController::storeSettingsToDevices (const SystemSetup::SequenceProgress& progress)
{
    stateLock.assertNotHeldByMe ("storeSettingsToDevices");
    const auto list = copyDeviceList();
    auto* current = setup.get();
    return current != nullptr && current->storeSettingsToDevices (list, progress);
}

bool MainController::factoryResetGroupDevices (const SystemSetup::SequenceProgress& progress)
{
    stateLock.assertNotHeldByMe ("factoryResetGroupDevices");
    std::lock_guard<StateLock> state (stateLock);

    if (setup == nullptr || engine == nullptr)
        return false;

    engine->setMasterVolume (offLevelDb);
    engine->broadcastRefresh();
    const bool result = setup->factoryResetDevices (progress);
    applyVolumeLocked (currentVolume.load()); // mute, dim and calibration bypass stay as they were
    return result;
}

int MainController::countStoredSwitchOff (const SystemSetup::SequenceProgress& progress)
{
    stateLock.assertNotHeldByMe ("countStoredSwitchOff");
    const auto list = copyDeviceList();
    auto* current = setup.get();
    return current != nullptr ? current->countStoredSwitchOff (list, progress) : 0;
}

bool MainController::startStoreSettings (DeviceSequenceSink* sink, std::function<void (bool)> done)
{
    return sequenceRunner->start (
        storeTitle,
        [this] (const DeviceSequenceRunner::Progress& progress) { return storeSettingsToDevices (progress) ? 1 : 0; },
        sink,
        [done] (int result)
        {
            if (done)
                done (result != 0);
        });
}

bool MainController::startFactoryReset (DeviceSequenceSink* sink, std::function<void (bool)> done)
{
    return sequenceRunner->start (
        resetTitle,
        [this] (const DeviceSequenceRunner::Progress& progress) { return factoryResetGroupDevices (progress) ? 1 : 0; },
        sink,
        [done] (int result)
        {
            if (done)
                done (result != 0);
        });
}

bool MainController::startCountStoredSwitchOff (DeviceSequenceSink* sink, std::function<void (int)> done)
{
    return sequenceRunner->start (
        countTitle, [this] (const DeviceSequenceRunner::Progress& progress) { return countStoredSwitchOff (progress); },
        sink,
        [done] (int result)
        {
            if (done)
                done (result);
        });
}

//==============================================================================
namespace
{
/** What a replacement needs of the open setup, taken under the state lock. */
struct ReplacementWork
{
    juce::String oldSerial, newSerial;
    juce::File dataFolder; // nothing while the setup has no file
    juce::StringArray groupNames;
};

/** The exchange in the setup (the caller holds the state lock) and what the file work needs.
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
        else if (const auto result = folder.getChildFile (MainController::resultFileName); result.existsAsFile())
            MainController::rewriteReplacementFiles (result, folder, work.oldSerial, work.newSerial);
        else
            MainController::copyMeasurementFilesForReplacement (folder, work.oldSerial, work.newSerial);

        if (progress)
            progress (i + 1, total);
    }
}
} // namespace

bool MainController::replaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice)
{
    ReplacementWork work;
    {
        std::lock_guard<StateLock> state (stateLock);

        if (setup == nullptr || !exchangeDevices (*setup, setupFiles.get(), oldDevice, newDevice, work))
            return false;
    }

    handOverGroupFiles (work, {});
    return true;
}

bool MainController::startReplaceDevice (KNetDevice* oldDevice, KNetDevice* newDevice, DeviceSequenceSink* sink,
                                         std::function<void (bool)> done)
{
    if (sequenceRunner->isBusy())
    {
        log ("Replacement refused: \"" + sequenceRunner->getTitle() + "\" is still running");
        return false;
    }

    ReplacementWork work;
    {
        std::lock_guard<StateLock> state (stateLock);

        if (setup == nullptr || !exchangeDevices (*setup, setupFiles.get(), oldDevice, newDevice, work))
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

KNetDevice* MainController::findDeviceByBarcode (const juce::String& barcode)
{
    std::lock_guard<StateLock> state (stateLock);

    if (setup == nullptr)
        return nullptr;

    for (int i = 0; i < setup->getNumDevices(); ++i)
        if (setup->getDevice (i)->getBarcode() == barcode)
            return setup->getDevice (i);

    return nullptr;
}

//==============================================================================
const juce::StringArray& MainController::replacementSuffixes()
{
    static const juce::StringArray suffixes{".tt",  ".gra",   ".wav",   "_1.wav", "_2.wav", "_3.wav",
                                            ".gtd", "_1.gtd", "_2.gtd", "_3.gtd", ".txt"};
    return suffixes;
}

void MainController::copyMeasurementFilesForReplacement (const juce::File& folder, const juce::String& oldSerial,
                                                         const juce::String& newSerial)
{
    for (const auto& suffix : replacementSuffixes())
    {
        const auto source = folder.getChildFile (oldSerial + suffix);

        if (source.existsAsFile())
            copyFile (source, folder.getChildFile (newSerial + suffix));
    }
}

void MainController::rewriteReplacementFiles (const juce::File& resultFile, const juce::File& folder,
                                              const juce::String& oldSerial, const juce::String& newSerial)
{
    ReplacementResultFile::rewrite (resultFile, oldSerial, newSerial);

    // The recordings whatever became of the result: ".wav", then "_1.wav", "_2.wav" ... up to the
    // first one missing.
    const auto base = folder.getChildFile (oldSerial + recordingSuffix);

    if (base.existsAsFile())
        copyFile (base, folder.getChildFile (newSerial + recordingSuffix));

    for (int n = 1;; ++n)
    {
        const auto name = "_" + juce::String (n) + recordingSuffix;
        const auto source = folder.getChildFile (oldSerial + name);

        if (!source.existsAsFile())
            break;

        copyFile (source, folder.getChildFile (newSerial + name));
    }
}
