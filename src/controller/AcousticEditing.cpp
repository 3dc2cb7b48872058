#include "controller/AcousticEditing.h"

#include "calibration/ResponseReaders.h"
#include "devices/DeviceModel.h"
#include "devices/record/KNetDevice.h"
#include "setup/SystemSetup.h"

AcousticEditing::AcousticEditing (ControllerContext& contextToUse) : context (contextToUse) {}

KNetDevice* AcousticEditing::findPartner (SystemSetup& setup, KNetDevice& device)
{
    auto* model = device.getModel();

    if (model == nullptr || !ResponseReaders::isWooferExtensionClass (device.getClassName()))
        return nullptr;

    const auto partnerText = model->getPhaseCalibratedWith();

    if (partnerText.isEmpty())
        return nullptr;

    for (int i = 0; i < setup.getNumDevices(); ++i)
        if (auto* other = setup.getDevice (i); other != nullptr && other->getUniqueIdText() == partnerText)
            return other;

    return nullptr;
}

bool AcousticEditing::withDevice (const juce::String& serial, const std::function<void (AcousticTarget&)>& work)
{
    if (!context.stateLock.assertNotHeldByMe ("AcousticEditing::withDevice"))
        return false;

    AcousticTarget target;

    {
        std::lock_guard<StateLock> state (context.stateLock);
        auto* setup = context.getSetup();

        if (setup == nullptr)
            return false;

        target.device = setup->getDeviceNamed (serial);

        if (target.device == nullptr || target.device->getModel() == nullptr)
            return false;

        target.model = target.device->getModel();
        target.partner = findPartner (*setup, *target.device);
        target.partnerModel = target.partner != nullptr ? target.partner->getModel() : nullptr;

        if (target.partnerModel == nullptr)
            target.partner = nullptr;

        target.group = context.getActiveGroup();
    }

    work (target);
    return true;
}

bool AcousticEditing::withActiveGroup (const std::function<void (SpeakerGroup&)>& work)
{
    if (!context.stateLock.assertNotHeldByMe ("AcousticEditing::withActiveGroup"))
        return false;

    SpeakerGroup* group = nullptr;

    {
        std::lock_guard<StateLock> state (context.stateLock);
        group = context.getActiveGroup();
    }

    if (group == nullptr)
        return false;

    work (*group);
    return true;
}
