/*
 * Runs edits of a device's model or of the active group as commands on the controller thread. Each
 * command looks up its target afresh when its turn comes, compares the place it finds with the one
 * the caller named, and only then runs the work. A flag shared with the completion tells the
 * caller whether the work ran.
 */
#include "controller/AcousticEditing.h"

#include "calibration/ResponseReaders.h"
#include "devices/DeviceModel.h"
#include "devices/record/KNetDevice.h"
#include "setup/SystemSetup.h"

#include <memory>

AcousticEditing::AcousticEditing (ControllerContext& contextToUse) : context (contextToUse) {}

KNetDevice* AcousticEditing::findPartner (SystemSetup& setup, KNetDevice& device)
{
    auto* model = device.getModel();

    if (model == nullptr || !ResponseReaders::isWooferExtensionClass (device.getClassName()))
        return nullptr;

    const auto partnerText = model->getPhaseCalibratedWith();

    // Without this return, an empty text would match a device whose own id text is empty.
    if (partnerText.isEmpty())
        return nullptr;

    for (int i = 0; i < setup.getNumDevices(); ++i)
        if (auto* other = setup.getDevice (i); other != nullptr && other->getUniqueIdText() == partnerText)
            return other;

    return nullptr;
}

EditPlace AcousticEditing::placeNow() const
{
    // The generation goes with the group because a group's address alone could recur after another
    // setup is opened.
    return {context.setupGeneration.load(), context.getActiveGroup()};
}

AcousticTarget AcousticEditing::findTarget (const juce::String& serial)
{
    AcousticTarget target;
    auto* setup = context.getSetup();

    if (setup == nullptr)
        return target;

    target.place = placeNow();
    target.device = setup->getDeviceNamed (serial);

    if (target.device == nullptr || target.device->getModel() == nullptr)
        return target;

    target.model = target.device->getModel();
    target.partner = findPartner (*setup, *target.device);
    target.partnerModel = target.partner != nullptr ? target.partner->getModel() : nullptr;

    // Partner and partner model are either both set or both null, so work can test one.
    if (target.partnerModel == nullptr)
        target.partner = nullptr;

    target.group = context.getActiveGroup();
    return target;
}

void AcousticEditing::onDevice (const juce::String& serial, std::optional<EditPlace> place,
                                std::function<void (AcousticTarget&)> work, Done done)
{
    // Shared because command and completion outlive this call; it stays false on an early return.
    auto ran = std::make_shared<bool> (false);
    context.runOnControllerThread (
        "acoustic edit",
        [this, serial, place, ran, work = std::move (work)]
        {
            // The step writes the records the snapshot reads: by the setup's owner.
            auto target = findTarget (serial);

            // A null model also covers no open setup and an unknown serial, as findTarget returns
            // before setting it.
            if (target.model == nullptr || (place.has_value() && target.place != *place))
                return;

            work (target);
            *ran = true;
        },
        CommandQueue::telling (ran, std::move (done)));
}

void AcousticEditing::onActiveGroup (std::optional<EditPlace> place,
                                     std::function<void (SpeakerGroup&, const EditPlace&)> work, Done done)
{
    auto ran = std::make_shared<bool> (false);
    context.runOnControllerThread (
        "group edit",
        [this, place, ran, work = std::move (work)]
        {
            auto* group = context.getActiveGroup();
            const auto now = placeNow();

            if (group == nullptr || (place.has_value() && now != *place))
                return;

            // An opening step, posted without a place, learns it from this argument.
            work (*group, now);
            *ran = true;
        },
        CommandQueue::telling (ran, std::move (done)));
}
