// Storing the active group's settings with the stand-alone settings into the devices' own memory,
// the factory reset of the group's devices, and the count of devices whose Stored switch is off.

#include "setup/DeviceStoring.h"

#include "setup/SystemSetup.h"

#include "network/KNetAdapterNode.h"
#include "network/kvnKNetEngine.h"

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

// These model texts are compared whole and case-sensitively with the device's model name, so a
// name in any other form falls through to the general branch.
const juce::String digitalInterfaceModelA ("Q901A");
const juce::String digitalInterfaceModelB ("Q901B");
const juce::String dualInputModel ("Q210A"); // its AES input takes the second mode flag

constexpr int analogInputMask = 4;      // "InputMode" 1: the analog input
constexpr int interfaceDigitalMask = 3; // "InputMode" 2 on a digital interface
// Added to the AES channel number: channel 1 becomes input mask 5.
constexpr int aesFirstFlagOffset = 4;   // the AES channel with the first mode flag
constexpr int dualInputResetMask = 3;   // what a "Q210A" is reset with
constexpr int analogInputMode = 1;      // stand-alone "InputMode" values
constexpr int digitalInputMode = 2;
constexpr int automaticKeptInputMode = 4; // a setup file's 4: kept apart from "Automatic"
constexpr int ledsOffValue = 1;           // "LEDDisable" 1 switches the LEDs off; anything else keeps them

// The null test comes first because a record may have no model. Code that has passed this test
// uses getModel() without checking again.
bool inGroup (const KNetDevice& device)
{
    return device.getModel() != nullptr && device.getModel()->isGroupOn();
}

bool isTkChannel (const KNetDevice& device)
{
    return device.getModelTraits().isTkMonitor();
}

/** Counts the steps of a sequence, tells the caller's progress and asks the caller's stop. */
class Steps
{
public:
    // Reports 0 of the total at once, so the caller can show the length of the sequence before the
    // first device is handled.
    Steps (const DeviceStoring::SequenceProgress& progressToUse, int totalSteps,
           const DeviceStoring::SequenceStop& stopToAsk = {})
        : progress (progressToUse), stop (stopToAsk), total (totalSteps)
    {
        tell();
    }

    // Call it once for each step counted in the total, also when the device needed no work;
    // otherwise the progress never reaches its end.
    void next()
    {
        ++done;
        tell();
    }

    /** True when the caller ends the sequence here; logged once with what is left undone. */
    bool stopped (const char* sequence)
    {
        // Without a stop function the sequence always runs to its end.
        if (!stop || !stop())
            return false;

        log (juce::String (sequence) + ": stopped after step " + juce::String (done) + " of " + juce::String (total) +
             "; the remaining devices were left as they are");
        return true;
    }

private:
    void tell() const
    {
        if (progress)
            progress (done, total);
    }

    const DeviceStoring::SequenceProgress& progress;
    const DeviceStoring::SequenceStop& stop;
    const int total;
    int done = 0;
};

// Starts from a fresh result, so names already gathered in notStored before the stop are not
// handed on.
DeviceStoring::StoreResult stoppedStore()
{
    DeviceStoring::StoreResult result;
    result.stopped = true;
    return result;
}

/** The device as the user knows it: its name and, in brackets, its barcode. */
juce::String userNameOf (const KNetDevice& device)
{
    const auto barcode = device.getBarcode();
    return barcode.isNotEmpty() ? device.getName() + " (" + barcode + ")" : device.getName();
}

// Gives the number of steps in the second pass of the factory reset, so it has to use the same
// group test as that pass.
int countInGroup (const DeviceStoring::SequenceList& list)
{
    int n = 0;

    for (const auto& device : list)
        if (inGroup (*device.record))
            ++n;

    return n;
}
} // namespace

//==============================================================================
DeviceStoring::SequenceList DeviceStoring::ownList() const
{
    return sequenceListOf (setup.getDevices());
}

void DeviceStoring::pause (int ms) const
{
    // Without an engine there is no wait at all; the call returns at once.
    if (auto* engine = setup.getEngine())
        engine->pause (ms);
}

DeviceStoring::SequenceDevice DeviceStoring::SequenceDevice::of (KNetDevice& record)
{
    // The record is kept as a pointer, so it must stay alive for as long as the list is in use.
    return {&record, record.getDisplayModelName(), userNameOf (record), record.getModelName()};
}

DeviceStoring::SequenceList DeviceStoring::sequenceListOf (const std::vector<KNetDevice*>& list)
{
    SequenceList copies;
    copies.reserve (list.size());

    // Null entries are dropped here, which lets the sequences dereference each record unchecked.
    // The list can therefore be shorter than the one passed in.
    for (auto* device : list)
        if (device != nullptr)
            copies.push_back (SequenceDevice::of (*device));

    return copies;
}

//==============================================================================
DeviceStoring::StandAloneInput DeviceStoring::standAloneInputFor (int inputMode, const juce::String& modelText,
                                                                  int aesChannel)
{
    const bool dualInput = modelText == dualInputModel;

    if (inputMode == analogInputMode)
        return {analogInputMask, false, false};

    if (inputMode == digitalInputMode)
    {
        // The two digital interfaces take the fixed mask 3 whatever their AES channel; any other
        // model takes the channel number itself as its mask.
        if (modelText == digitalInterfaceModelA || modelText == digitalInterfaceModelB)
            return {interfaceDigitalMask, false, false};

        return {aesChannel, false, false};
    }

    // With AES channel 1, a "Q210A" gets mask 5 with the second flag, and any other model gets
    // mask 5 with the first flag.
    if (inputMode == automaticKeptInputMode)
        return dualInput ? StandAloneInput{aesChannel + aesFirstFlagOffset, false, true}
                         : StandAloneInput{aesChannel + aesFirstFlagOffset, true, false};

    // Every remaining value, 0 for example, lands here. With AES channel 1 a "Q210A" again gets
    // mask 5 with the second flag, the same as for value 4, but other models keep plain mask 1
    // with the first flag. Only for them do the two modes differ.
    return dualInput ? StandAloneInput{aesChannel + aesFirstFlagOffset, false, true}
                     : StandAloneInput{aesChannel, true, false};
}

//==============================================================================
DeviceStoring::StoreResult DeviceStoring::storeSettingsToDevices (const SequenceProgress& progress)
{
    return storeSettingsToDevices (ownList(), progress);
}

DeviceStoring::StoreResult DeviceStoring::storeSettingsToDevices (const SequenceList& list,
                                                                  const SequenceProgress& progress,
                                                                  const SequenceStop& stop)
{
    StoreResult result;
    auto* engine = setup.getEngine();
    auto* adapterNode = setup.getAdapterNode();
    const auto& settings = setup.getSettings();

    if (engine == nullptr)
    {
        log ("Storing settings: no network");
        return result;
    }

    // Set before the adapter is checked, so a run that ends there with nothing stored has already
    // changed the master volume.
    engine->setMasterVolume (storeMasterLevelDb);

    if (adapterNode == nullptr || !adapterNode->isOnline())
    {
        log ("Storing settings: the adapter is offline; nothing was stored");
        return result;
    }

    // The adapter's own start-up gain: its helper saturates a gain above 0 dB at FF FF FF instead of
    // wrapping, and commits it. The devices' own start-up level stays capped at 0 dB by their models.
    if (!adapterNode->setOutputGain (settings.startupLevel))
    {
        log ("Storing settings: the adapter did not take its start-up level; nothing was stored");
        return result;
    }

    const auto sensitivity = static_cast<double> (settings.systemSensitivity);
    // Both passes step through the whole list, devices outside the group included: 5 devices make
    // 10 steps.
    Steps steps (progress, 2 * static_cast<int> (list.size()), stop);

    for (const auto& entry : list)
    {
        // The stop is asked only between devices, so a device once begun gets all its settings
        // before the sequence can end.
        if (steps.stopped ("Storing settings"))
            return stoppedStore();

        engine->broadcastRefresh();
        pause (storeRefreshPauseMs);

        // The group test must stand first: it guarantees the model that the next line uses.
        if (auto& device = *entry.record; inGroup (device) && isTkChannel (device))
            device.getModel()->setLevel (device.getModel()->getLevel() + sensitivity, true);

        steps.next();
    }

    // The second pass begins only when the first has gone through the whole list. It does the
    // actual storing and covers every device of the group.
    for (const auto& entry : list)
    {
        if (steps.stopped ("Storing settings"))
            return stoppedStore();

        engine->broadcastRefresh();
        pause (storeRefreshPauseMs);

        if (auto& device = *entry.record; inGroup (device))
        {
            auto& model = *device.getModel();
            model.setLevel (model.getLevel() + sensitivity, true);

            // For these channels the pass ends with the level; the start-up values, the input
            // choice and the store call are for the other devices only.
            if (!isTkChannel (device))
            {
                model.setStartupLevel (settings.startupLevel);
                model.setPowerSaving (settings.zdtDelay, settings.zdtSensitivity);
                model.setLedDisabled (settings.ledDisable == ledsOffValue);

                const auto input = standAloneInputFor (settings.inputMode, entry.modelName, model.getAesChannel (1));
                model.setInputSelect (input.mask, input.modeA, input.modeB, true, true);

                // The model has already been given its values at this point; an offline or
                // unavailable device is only spared the store call. It is named in the result and
                // the pass goes on with the next device.
                if (!device.isOnline() || device.getStatusWord() == unavailableStatus)
                {
                    log ("Storing settings: " + entry.serialText + " is " +
                         (device.isOnline() ? "unavailable (status 2)" : "offline") + "; not stored");
                    result.notStored.add (entry.userName);
                }
                else if (!model.storeSettings())
                {
                    log ("Storing settings: " + entry.serialText + " did not store its settings");
                    result.notStored.add (entry.userName);
                }
            }
        }

        steps.next();
    }

    // An empty list, or one without a device in the group, also counts as stored, because no name
    // was added.
    result.stored = result.notStored.isEmpty();
    return result;
}

//==============================================================================
bool DeviceStoring::factoryResetDevices (const SequenceProgress& progress)
{
    return factoryResetDevices (ownList(), progress);
}

bool DeviceStoring::factoryResetDevices (const SequenceList& list, const SequenceProgress& progress,
                                         const SequenceStop& stop)
{
    auto* engine = setup.getEngine();

    if (engine == nullptr)
    {
        log ("Factory reset: no network");
        return false;
    }

    // The first pass steps through the whole list, the second only through the group: 5 devices
    // with 3 in the group make 8 steps.
    Steps steps (progress, static_cast<int> (list.size()) + countInGroup (list), stop);

    for (const auto& entry : list)
    {
        if (steps.stopped ("Factory reset"))
            return false;

        engine->broadcastRefresh();
        pause (storeRefreshPauseMs);

        if (auto& device = *entry.record; inGroup (device) && isTkChannel (device))
        {
            device.getModel()->setFlat (false);
            device.getModel()->factoryReset();
        }

        steps.next();
    }

    if (list.empty())
        return true;

    // One failure turns this false for good but does not end the pass, so the remaining devices
    // are still reset.
    bool result = true;

    for (const auto& entry : list)
    {
        auto& device = *entry.record;

        // Skipped without a step, since the total counts only the group's devices for this pass.
        if (!inGroup (device))
            continue;

        // A stop here returns false although the first pass is complete and its channels have had
        // their reset calls.
        if (steps.stopped ("Factory reset"))
            return false;

        engine->broadcastRefresh();

        if (!isTkChannel (device))
        {
            auto& model = *device.getModel();

            // Only a "Q210A" has to be online to be tried; for the other models the outcome of
            // factoryReset() alone decides.
            if (entry.modelName != dualInputModel)
            {
                model.setInputSelect (model.getAesChannel (1), true, false, true, true);

                if (!model.factoryReset())
                {
                    log ("Factory reset: " + entry.serialText + " did not take the reset");
                    result = false;
                }
            }
            else if (device.isOnline())
            {
                model.setInputSelect (dualInputResetMask, false, false, true, true);

                if (!model.factoryReset())
                {
                    log ("Factory reset: " + entry.serialText + " did not take the reset");
                    result = false;
                }
            }
            else
            {
                log ("Factory reset: " + entry.serialText + " is offline; not reset");
                result = false;
            }

            // Runs after success and failure alike. It keeps the mask the model now reports and
            // switches both mode flags off, including the first flag set above for models other
            // than "Q210A".
            model.setInputSelect (model.getInputSelect(), false, false, true, true);
        }

        steps.next();
    }

    return result;
}

//==============================================================================
std::optional<int> DeviceStoring::countStoredSwitchOff (const SequenceProgress& progress)
{
    return countStoredSwitchOff (ownList(), progress);
}

std::optional<int> DeviceStoring::countStoredSwitchOff (const SequenceList& list, const SequenceProgress& progress,
                                                        const SequenceStop& stop)
{
    std::vector<KNetDevice*> withSwitch;

    // Gathered before counting so that the total covers only devices that will be asked: 10
    // devices with 4 such switches make 4 steps. The group test also guarantees the model used in
    // the loop below.
    for (const auto& entry : list)
        if (inGroup (*entry.record) && entry.record->hasStoredSwitch())
            withSwitch.push_back (entry.record);

    Steps steps (progress, static_cast<int> (withSwitch.size()), stop);
    int count = 0;

    for (auto* device : withSwitch)
    {
        // A part of the count is no count: the switches not asked may be off.
        if (steps.stopped ("Stored switch count"))
            return std::nullopt;

        // A missing engine does not end the count, unlike in the other two sequences; only the
        // refresh and the pause fall away.
        if (auto* engine = setup.getEngine())
            engine->broadcastRefresh();

        pause (countRefreshPauseMs);

        if (!device->getModel()->isStoredSwitchOn())
            ++count;

        steps.next();
    }

    // Zero means that every switch asked was on, or that there was none to ask; a stopped count
    // gives no value instead.
    return count;
}
