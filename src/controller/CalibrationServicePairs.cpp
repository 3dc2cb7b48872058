// The woofer-system and phase-alignment pair selection, the devices' preparation for a new layout
// and the phase-alignment pair for the phase worker.

#include "controller/CalibrationService.h"

#include "controller/SetupDocument.h"
#include "devices/ModelFactory.h"

namespace
{
constexpr const char* stateLayout = "layout";
constexpr const char* stateFlashing = "layout_flashing_mute";

bool isWooferExtension (const KNetDevice& device)
{
    return ModelFactory::traitsOfClassIgnoringCase (device.getClassName()).isWooferExtension();
}

bool isSubwoofer (const KNetDevice& device)
{
    return device.getModelTraits().isSubwoofer();
}

/** The monitors a woofer extension extends. */
bool isAcceptedMainMonitor (const KNetDevice& device)
{
    return CalibrationService::isWooferSystemMonitor (device.getModelName());
}

// A device without a model gives an empty text, which findByPartnerText takes as no partner.
juce::String partnerOf (const KNetDevice& device)
{
    return device.getModel() != nullptr ? device.getModel()->getPhaseCalibratedWith() : juce::String();
}

juce::String serialTextOf (const KNetDevice& device)
{
    return device.getModel() != nullptr ? device.getModel()->getSerialText() : juce::String();
}

/** Stores the partner's serial text in the device's model (nothing is sent), and logs it. */
void storePartner (KNetDevice& device, const KNetDevice& partner)
{
    if (device.getModel() == nullptr)
        return;

    // A partner without a model has an empty serial text, so storing it removes the device's
    // earlier pairing.
    device.getModel()->setPhaseCalibratedWith (serialTextOf (partner));
    juce::Logger::writeToLog ("Pair: " + serialTextOf (device) + " partner " + serialTextOf (partner));
}

/** Pairs the main monitor and its partner both ways (stored in their models, nothing sent), the
    partner flashing. */
void pairBothWays (KNetDevice& main, KNetDevice& partner)
{
    storePartner (partner, main);
    // The main monitor's state is not touched here, since chooseMain has set it to flashing before
    // the call.
    partner.setLayoutState (stateFlashing);
    storePartner (main, partner);
}

/** The first device whose model's serial text is the partner text; none for an empty text. */
KNetDevice* findByPartnerText (const std::vector<KNetDevice*>& devices, const juce::String& partner)
{
    if (partner.isEmpty())
        return nullptr;

    for (auto* device : devices)
        if (device != nullptr && device->getModel() != nullptr && device->getModel()->getSerialText() == partner)
            return device;

    return nullptr;
}
} // namespace

// The whole name has to match, in upper or lower case: "q203a" is accepted, "Q203A-2" is not.
bool CalibrationService::isWooferSystemMonitor (const juce::String& modelName)
{
    for (const auto* model : {"Q203A", "Q205A", "Q207B", "Q208A"})
        if (modelName.equalsIgnoreCase (model))
            return true;

    return false;
}

void CalibrationService::forgetSelectionOfOldSetup()
{
    // The two were chosen in another setup: a replaced setup empties them.
    if (selectionGeneration == document.getSetupGeneration())
        return;

    // Cleared before the new generation is noted, so the two serials and the generation belong to
    // the same setup from here on.
    selectedMainSerial.clear();
    selectedPartnerSerial.clear();
    selectionGeneration = document.getSetupGeneration();
}

// Being const, the getters cannot clear an outdated selection. They compare the generation
// themselves and answer with an empty text until the next selection command clears it.
juce::String CalibrationService::getSelectedMainSerial() const
{
    return selectionGeneration == document.getSetupGeneration() ? selectedMainSerial : juce::String();
}

juce::String CalibrationService::getSelectedPartnerSerial() const
{
    return selectionGeneration == document.getSetupGeneration() ? selectedPartnerSerial : juce::String();
}

void CalibrationService::selectWooferSystemPair (const juce::String& serial, SelectionDone done)
{
    postSelection ("woofer-system pair", serial, &CalibrationService::selectWooferSystemPairNow, std::move (done));
}

void CalibrationService::selectPhaseAlignmentPair (const juce::String& serial, SelectionDone done)
{
    postSelection ("phase-alignment pair", serial, &CalibrationService::selectPhaseAlignmentPairNow, std::move (done));
}

// Common path of both selections. The command turns the stored serials into devices, lets the
// given member function change the two slots, and stores the slots as serials again. The callback
// then learns whether the choice was accepted.
void CalibrationService::postSelection (const juce::String& name, const juce::String& serial,
                                        bool (CalibrationService::*select) (KNetDevice*, PairSlots&),
                                        SelectionDone done)
{
    // Shared between the command and the callback, because both may run after this function has
    // returned and its locals are gone.
    auto accepted = std::make_shared<bool> (false);
    context.runOnControllerThread (
        name,
        [this, serial, select, accepted]
        {
            // The selection writes the records the snapshot reads: by the setup's owner.
            forgetSelectionOfOldSetup();
            // The setup is fetched when the command runs, not when it is posted, since it may have
            // been replaced in between.
            auto* setup = context.getSetup();
            const auto named = [setup] (const juce::String& text)
            { return setup != nullptr && text.isNotEmpty() ? setup->getDeviceNamed (text) : nullptr; };
            // The slots hold device pointers for the length of this command alone. Between
            // commands the selection is kept as text, so no pointer to a removed device is left
            // behind.
            PairSlots slots{named (selectedMainSerial), named (selectedPartnerSerial)};
            *accepted = (this->*select) (named (serial), slots);
            // An emptied slot is stored as an empty text. After a completed pair that emptied both
            // slots, the next choice therefore starts from nothing.
            selectedMainSerial = slots.main != nullptr ? slots.main->getDisplayModelName() : juce::String();
            selectedPartnerSerial = slots.partner != nullptr ? slots.partner->getDisplayModelName() : juce::String();
        },
        CommandQueue::telling (accepted, std::move (done)));
}

// If a partner was chosen earlier, this completes the pair: both models are stored and both slots
// emptied. Otherwise the device stays in the main slot, flashing, until a partner is chosen.
void CalibrationService::PairSlots::chooseMain (KNetDevice& device)
{
    main = &device;
    device.setLayoutState (stateFlashing);

    if (partner != nullptr)
    {
        pairBothWays (device, *partner);
        main = nullptr;
        partner = nullptr;
    }
}

// The earlier selection stops flashing before the device is judged, so a null or refused device
// also ends the flashing, while the slots keep their content.
bool CalibrationService::selectWooferSystemPairNow (KNetDevice* device, PairSlots& slots)
{
    if (slots.main != nullptr)
        slots.main->setLayoutState (stateLayout);
    if (slots.partner != nullptr)
        slots.partner->setLayoutState (stateLayout);

    if (device == nullptr)
        return false;

    if (isWooferExtension (*device))
    {
        // Choosing the same extension again does not rewrite the pairing. A new one is paired both
        // ways with the main monitor already chosen.
        if (device != slots.partner && slots.main != nullptr)
        {
            storePartner (*device, *slots.main);
            storePartner (*slots.main, *device);
        }

        slots.partner = device;

        // The partner text may have been stored just above or in an earlier session of pairing. In
        // the second case choosing the extension alone brings its main monitor back, and both
        // flash. The slots stay filled here, unlike after chooseMain has completed a pair.
        if (auto* main = findByPartnerText (context.copyDeviceList(), partnerOf (*device)))
        {
            slots.main = main;
            main->setLayoutState (stateFlashing);
        }

        device->setLayoutState (stateFlashing);
    }
    else if (!isAcceptedMainMonitor (*device))
        return false;
    else
    {
        slots.chooseMain (*device);
    }

    // Sent for an accepted choice; the refusals above return before it.
    context.broadcasters.networkChanged.send();
    return true;
}

bool CalibrationService::selectPhaseAlignmentPairNow (KNetDevice* device, PairSlots& slots)
{
    // A null device leaves the earlier selection flashing, in contrast to the woofer-system
    // selection.
    if (device == nullptr)
        return false;

    if (slots.main != nullptr)
        slots.main->setLayoutState (stateLayout);
    if (slots.partner != nullptr)
        slots.partner->setLayoutState (stateLayout);

    if (!isSubwoofer (*device))
    {
        // The refusal comes after the earlier selection has stopped flashing, and the slots are
        // left as they were.
        if (isWooferExtension (*device))
            return false;

        slots.chooseMain (*device);
    }
    else
    {
        // Just the subwoofer's side is stored at this point. The main monitor's side follows
        // below, once it has been found through this text.
        if (device != slots.partner && slots.main != nullptr)
            storePartner (*device, *slots.main);

        slots.partner = device;
        const auto partner = partnerOf (*device);
        KNetDevice* main = nullptr;

        // The text "0" counts as no partner. A main monitor must also have been chosen first: a
        // subwoofer chosen first merely flashes and waits in its slot, even if its model remembers
        // a partner.
        if (partner != "0" && slots.main != nullptr)
            main = findByPartnerText (context.copyDeviceList(), partner);

        if (main != nullptr)
        {
            storePartner (*main, *device);
            main->setLayoutState (stateFlashing);
            device->setLayoutState (stateFlashing);
            // The pair is complete, so both slots are emptied and the next choice begins a new
            // pair.
            slots.main = nullptr;
            slots.partner = nullptr;
        }
        else
            device->setLayoutState (stateFlashing);
    }

    context.broadcasters.networkChanged.send();
    return true;
}

bool CalibrationService::prepareDevicesForNewLayout()
{
    context.runOnControllerThread ("new layout", [this] { prepareDevicesNow(); });
    // The answer is true whatever happened to the individual devices.
    return true;
}

void CalibrationService::prepareDevicesNow()
{
    // The output is silenced and given time before the inputs are switched in the loop.
    audio.applyVolume (AudioState::offLevelDb);
    context.sleeper.sleepMs (newLayoutSilenceMs);

    for (auto* device : context.copyDeviceList())
    {
        if (device == nullptr)
            continue;

        device->setLayoutState (stateLayout);
        device->updateImageName();
        const auto className = device->getClassName();

        // Devices without a class name or a model get just the layout state and the image; no
        // input is selected for them.
        if (className.isNotEmpty() && device->getModel() != nullptr)
        {
            // The model's traits decide which of the two calls selects the input. The second
            // branch passes the same arguments as recordMeasurement does.
            if (device->getModelTraits().selectsInputByAesChannels)
                device->getModel()->setAesChannels (0, 0, 0, 0, true, true);
            else
                device->getModel()->setInputSelect (0, false, false, true, true);
        }

        device->setLayoutState (stateLayout);
        device->updateImageName();
    }

    context.broadcasters.networkChanged.send();
}

//==============================================================================
// The phase-alignment pair. The phase worker hands each call to the controller thread (the bus to
// itself: no cycle or command in between), which owns the setup for each call.

void CalibrationService::soloSyncTunePair (const juce::String& subwooferSerial)
{
    context.assertControllerThread ("soloSyncTunePair");

    if (auto* setup = context.getSetup())
        setup->phasePair().soloSyncTunePair (subwooferSerial);
}

bool CalibrationService::routeSyncTunePair()
{
    context.assertControllerThread ("routeSyncTunePair");
    // Without a setup the answer is false, and the short-circuit keeps the second getSetup() from
    // being dereferenced; the other calls on the pair follow the same pattern.
    return context.getSetup() != nullptr && context.getSetup()->phasePair().routeSyncTunePair();
}

bool CalibrationService::playSyncTunePair (int phase)
{
    context.assertControllerThread ("playSyncTunePair");
    return context.getSetup() != nullptr && context.getSetup()->phasePair().playSyncTunePair (phase);
}

bool CalibrationService::setSyncTunePhase (int phase)
{
    context.assertControllerThread ("setSyncTunePhase");
    return context.getSetup() != nullptr && context.getSetup()->phasePair().setSyncTunePhase (phase);
}

bool CalibrationService::isSyncTuneCalibrated()
{
    // Asked by the phase-alignment page before it starts a run, not by the worker: while the
    // controller thread runs, as the snapshot that thread handed over last says.
    if (const auto viewed = context.viewedSnapshot())
        return viewed->syncTuneCalibrated;

    // With no snapshot to read, the setup itself is asked. The turn needs a name so that it lasts
    // until the return value is computed; an unnamed one would end at this line.
    const auto turn = context.readersTurn();
    return context.getSetup() != nullptr && context.getSetup()->phasePair().isSyncTuneCalibrated();
}

void CalibrationService::clearSyncTunePair()
{
    context.assertControllerThread ("clearSyncTunePair");

    if (auto* setup = context.getSetup())
        setup->phasePair().clearSyncTunePair();
}
