/*
 * Runs the drag and drop of devices on the layout page, and the page's reset, template and confirm
 * commands. A drag start turns on the device's noise and saves its light state; the drag then ends
 * in endIdentification or in dropNow, which chooses between placing, swapping, replacing and
 * refusing. These steps share statesBeforeDrag, which is touched only inside controller-thread
 * jobs and so has no lock. The jobs take serial texts and look the device up when they run, since
 * the setup can change while they wait. They also capture this object, which must outlive them.
 */
#include "controller/LayoutOperations.h"

#include "controller/DeviceOperations.h"
#include "controller/Supervision.h"
#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"

namespace
{
using ModelValues::SignalState;

constexpr int bassManagementCrossoverHz = 85;
constexpr int fullBandCrossover = 1;
constexpr float offLevelDb = -130.0f; // the master level while no noise plays

// A device without a model is passed over silently. A signal that is not taken is logged and the
// caller carries on, so it does not abort a drag or a drop.
void playSignal (KNetDevice& device, const SignalState& state)
{
    if (auto* model = device.getModel())
        if (!model->setTestSignal (state))
            juce::Logger::writeToLog ("The signal state was not taken by " + device.getDisplayModelName());
}

// Both special cells have negative rings (-1 UnPlaced, -10 Not Used), so one sign test covers
// them; ring 0 and up is a place in the layout.
juce::String stateForRing (int ring)
{
    return ring < 0 ? DeviceStateCode::notPlaced : DeviceStateCode::layout;
}

// Packs a completion that wants a value into one that takes none. The result is read when the
// completion runs, not when it is bound, so it sees what the job wrote. A null done gives an empty
// function, as if none had been passed.
template <typename Result>
std::function<void()> bind (std::function<void (Result)> done, std::shared_ptr<Result> result)
{
    if (done == nullptr)
        return {};

    return [done = std::move (done), result] { done (*result); };
}
} // namespace

LayoutOperations::LayoutOperations (ControllerContext& c, AudioState& a, DeviceOperations& d, Supervision& s)
    : context (c), audio (a), devices (d), supervision (s)
{
}

std::optional<float> LayoutOperations::identificationLevelDb (const juce::String& className)
{
    return ModelFactory::traitsOf (className).identificationLevelDb;
}

KNetDevice* LayoutOperations::findBySerial (const juce::String& serial) const
{
    auto* setup = context.getSetup();
    // An empty serial gives no device, which is how dropNow recognises an empty cell.
    return setup != nullptr && serial.isNotEmpty() ? setup->getDeviceNamed (serial) : nullptr;
}

//==============================================================================
void LayoutOperations::startIdentification (const juce::String& serial, std::function<void()> done)
{
    context.runOnControllerThread (
        "identification",
        [this, serial]
        {
            auto* device = findBySerial (serial);

            if (device == nullptr)
            {
                juce::Logger::writeToLog ("Drag of an unknown device: " + serial);
                return;
            }

            // The master level drops before the noise starts, so the noise is not heard at
            // whatever level was set earlier. It rises to the class's level as the last step; a
            // class without one stays at -130 dB.
            audio.applyVolume (offLevelDb);
            playSignal (*device, SignalState::whiteNoise());
            // Has to come before the flashing state is set, or the flashing itself would be saved
            // as the state before the drag.
            statesBeforeDrag.emplace (serial, device->getLayoutState()); // the first drag's state stays
            device->setLayoutState (DeviceStateCode::layoutFlashing);

            if (const auto level = identificationLevelDb (device->getClassName()))
                audio.applyVolume (*level);
        },
        std::move (done));
}

void LayoutOperations::restoreAfterIdentification (KNetDevice& device)
{
    playSignal (device, SignalState::silenced());
    const auto before = statesBeforeDrag.find (device.getDisplayModelName());
    const auto restored = before != statesBeforeDrag.end() ? before->second : stateForRing (device.getRing());

    // The text in restored is a copy, so the entry can be erased before it is used.
    if (before != statesBeforeDrag.end())
        statesBeforeDrag.erase (before);

    device.setLayoutState (restored);
}

void LayoutOperations::endIdentification (const juce::String& serial, std::function<void()> done)
{
    context.runOnControllerThread (
        "identification end",
        [this, serial]
        {
            if (auto* device = findBySerial (serial))
                restoreAfterIdentification (*device);
        },
        std::move (done));
}

//==============================================================================
void LayoutOperations::dropDevice (const Drop& drop, std::function<void (DropResult)> done)
{
    // Shared by the job and the bound completion, since both may still be waiting when this call
    // returns.
    auto result = std::make_shared<DropResult> (DropResult::unknownDevice);
    context.runOnControllerThread (
        "drop", [this, drop, result] { *result = dropNow (drop); }, bind (std::move (done), result));
}

LayoutOperations::DropResult LayoutOperations::dropNow (const Drop& drop)
{
    KNetDevice* dropped = nullptr;
    KNetDevice* replaced = nullptr; // edit layout: the offline device the dropped one takes over
    {
        auto* setup = context.getSetup();
        dropped = findBySerial (drop.serial);

        if (setup == nullptr || dropped == nullptr)
        {
            juce::Logger::writeToLog ("Drop of an unknown device: " + drop.serial);
            return DropResult::unknownDevice;
        }

        auto* target = findBySerial (drop.targetSerial);

        // The two special cells are tested first, in edit mode too, so nothing is swapped or
        // replaced there: the dropped device gets the ring, index and layer of the one shown.
        if (target != nullptr &&
            (target->getRing() == KNetDevice::unplacedCell || target->getRing() == KNetDevice::notUsedCell))
        {
            dropped->getPlacementLabel (target->getRing(), target->getIndex(), target->getLayer(), false);
            setup->applyBassManagement();
        }
        else if (target != nullptr && drop.editLayout)
        {
            if (!SystemSetup::isSameModel (target, dropped))
            {
                restoreAfterIdentification (*dropped);
                return DropResult::refused;
            }

            // The noise ends and the lights return before the records change hands: the dragged
            // record stands for the old unit afterwards.
            restoreAfterIdentification (*dropped);
            replaced = target;
        }
        else if (target != nullptr)
        {
            // The former place is read before either device moves. A device from ring 2, index 3
            // dropped on an occupied ring 1, index 0 sends the other one to 2, 3 and takes 1, 0
            // itself.
            const int formerRing = dropped->getRing(), formerIndex = dropped->getIndex();
            target->getPlacementLabel (formerRing, formerIndex, 0, false);
            dropped->getPlacementLabel (drop.ring, drop.index, 0, false);
        }
        else if (drop.editLayout)
        {
            dropped->getPlacementLabel (drop.ring, drop.index, 0, true);
            auto* group = setup->getActiveGroup();
            // Hands the input mode already in effect back to the setup, so that it is applied
            // again with the device in its new place; 0 is passed when no group is active.
            setup->setGroupInputType (group != nullptr ? group->getEffectiveInputMode() : 0);
            setup->applyBassManagement();
        }
        else
        {
            dropped->getPlacementLabel (drop.ring, drop.index, 0, false);

            // A group gets a crossover once it has a device and no subwoofer sets one; Confirm
            // Layout sets the final one.
            if (auto* group = setup->getActiveGroup();
                group != nullptr && !setup->hasSubwoofer() && !setup->isBassManagementActive())
                group->setCrossoverMode (bassManagementCrossoverHz, true);
        }

        // A replacement has had its lights dealt with above, and the refused case has returned, so
        // this covers the paths that placed the device.
        if (replaced == nullptr)
            dropped->setLayoutState (stateForRing (drop.ring));
    }

    // A replacement returns from here without the pause, because its noise was ended earlier. If
    // replaceDevice fails, the drop counts as refused with the noise already off.
    if (replaced != nullptr)
    {
        // Only the controller thread changes the lists, so both records are still there.
        if (!devices.replaceDevice (replaced, dropped))
            return DropResult::refused;

        supervision.requestNetworkRefresh();
        return DropResult::replaced;
    }

    context.sleeper.sleepMs (dropSettleMs);

    // Compares the pointers before touching the record: after the pause dropped may no longer
    // exist, so it must not be used until the lookup returns the same one.
    if (findBySerial (drop.serial) != dropped)
        return DropResult::placed; // the setup changed during the pause

    playSignal (*dropped, SignalState::silenced());
    // The placement has set a new light state. startIdentification does not overwrite an existing
    // entry, so a leftover one would be kept as the state before the next drag.
    statesBeforeDrag.erase (drop.serial);
    dropped->updateImageName();

    if (drop.cellName.isNotEmpty())
        dropped->setName (drop.cellName);

    return DropResult::placed;
}

//==============================================================================
void LayoutOperations::resetLayout (std::function<void()> done)
{
    context.runOnControllerThread (
        "reset layout",
        [this]
        {
            {
                if (auto* setup = context.getSetup())
                    for (int i = 0; i < setup->getNumDevices(); ++i)
                        if (auto* device = setup->getDevice (i))
                            device->getPlacementLabel (KNetDevice::unplacedCell, KNetDevice::unplacedCell, -1, false);
            }

            // Sent once after the loop, so listeners hear of the finished reset and not of each
            // device. It goes out even when there is no setup.
            context.broadcasters.networkChanged.send();
        },
        std::move (done));
}

void LayoutOperations::chooseLayout (const juce::String& layoutName, int rings, std::function<void()> done)
{
    context.changeSetup (
        "choose layout",
        [this, layoutName, rings]
        {
            // The setup is fetched inside the change, so a choice that had to wait goes to the
            // setup current at that time.
            if (auto* setup = context.getSetup())
            {
                setup->setLayoutSize (layoutName);
                setup->setGridSize (rings);
            }
        },
        std::move (done));
}

void LayoutOperations::confirmLayout (bool wizard, std::function<void()> done)
{
    context.runOnControllerThread (
        "confirm layout",
        [this, wizard]
        {
            auto* setup = context.getSetup();

            if (setup == nullptr)
                return;

            if (wizard)
            {
                // The crossover is set before bass management is applied, so that the latter finds
                // the final value: 85 Hz with a subwoofer, otherwise 1 for full band. Without an
                // active group this step is skipped, but bass management is still applied.
                if (auto* group = setup->getActiveGroup())
                    group->setCrossoverMode (setup->hasSubwoofer() ? bassManagementCrossoverHz : fullBandCrossover,
                                             true);

                setup->applyBassManagement();
            }

            // Runs outside the wizard as well, where it is the one thing Confirm Layout does.
            setup->sortDevicesByPosition();
        },
        std::move (done));
}
