/*
 * Gathers what a panel shows of one device as ready texts. Name, identity, layout state and
 * firmware status come from the device itself; the other rows need its model, and without one they
 * keep their defaults. The crossover row is first filled as bass management, then overwritten when
 * the device is a woofer system itself or is paired with a woofer extension. The live values are a
 * plain copy out of a snapshot, with clipping ranked above protection.
 */
#include "settings/DeviceInfo.h"

#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "devices/record/KNetDevice.h"
#include "setup/SystemSetup.h"

#include <cstdio>

namespace
{
// Compared exactly, case included, while class names are looked up ignoring case.
const juce::String wooferSystemModel ("R602A");

/** Case B: the in-group woofer extension that this monitor names as its partner and that names
    the monitor back; nullptr when there is none. */
KNetDevice* pairedWooferExtension (KNetDevice& monitor, SystemSetup& setup)
{
    // The monitor must have a model here; read() calls this only after its own null check.
    const auto partner = monitor.getModel()->getPhaseCalibratedWith();

    // An empty partner text means no pairing; let through, it could match an extension whose
    // serial text is empty.
    if (partner.isEmpty())
        return nullptr;

    const auto ownId = monitor.getUniqueIdText();

    for (int i = 0; i < setup.getNumDevices(); ++i)
    {
        auto* other = setup.getDevice (i);
        auto* model = other != nullptr ? other->getModel() : nullptr;

        // The link is checked in both directions: the extension's serial text against the
        // monitor's partner, and the extension's partner against the monitor's unique id text.
        if (model != nullptr && ModelFactory::traitsOfClassIgnoringCase (other->getClassName()).isWooferExtension() &&
            model->getSerialText() == partner && model->getPhaseCalibratedWith() == ownId && other->isGroupOn())
            return other;
    }

    return nullptr;
}
} // namespace

DeviceInfo DeviceInfo::read (KNetDevice& device, SystemSetup& setup)
{
    DeviceInfo info;
    info.name = device.getName();
    info.modelText = device.getModelName();
    info.barcode = device.getBarcode();
    info.idText = juce::String (static_cast<juce::int64> (device.getSerialNumber()));
    info.versionText = device.getVersionText();
    info.soloed = device.getLayoutState() == DeviceStateCode::soloed;
    info.muted = device.getLayoutState() == DeviceStateCode::muted;

    // The call needs a string to be passed; only the number it returns is kept.
    juce::String ignored;
    info.firmwareStatus = device.getFirmwareStatus (ignored);

    auto* model = device.getModel();
    info.hasModel = model != nullptr;

    if (model == nullptr)
        return info;

    info.inputsText = inputsTextOf (model->getInputSelect());

    int crossover = 0;
    model->getCrossover (crossover);
    info.bassManagementFilterSent = device.isBassManagementFilterSent();
    info.crossoverText = bassManagementText (info.bassManagementFilterSent, crossover);

    const auto className = device.getClassName();
    const bool itself = isWooferSystemItself (className, info.modelText);

    // A device whose class forms a woofer system but whose model is another one fails both tests:
    // it keeps its bass-management row, and the setup is not searched for a partner.
    if (itself || (!isWooferSystemClass (className) && pairedWooferExtension (device, setup) != nullptr))
    {
        // -1 lies outside the mode names, so a mode left unset shows as "N/A".
        int mode = -1, hz = 0;
        model->getBassExtension (mode, hz); // the device's own values, also for a paired monitor
        info.modeText = modeName (mode);
        info.crossoverCaption = wooferSystemCaption;
        // Only 1 has a name here: 0 shows as "0", not as the "85Hz / A-HP" of the bass-management
        // row.
        info.crossoverText = hz == 1 ? juce::String ("Full Band") : juce::String (hz);
    }

    float flatness = -1.0f, correlation = -1.0f;

    // When this returns false, both rating rows keep their "N/A".
    if (model->getCalibrationRatings (flatness, correlation))
    {
        info.flatnessText = ratingText (flatness);
        info.correlationText = ratingText (correlation);
    }

    return info;
}

juce::String DeviceInfo::inputsTextOf (int mask)
{
    // The mask is the index, so the order matters: 1 stands for Dig.A, 2 for Dig.B and 4 for
    // Analog, and 5 (4 + 1) gives "Analog + Dig.A".
    static const juce::StringArray texts{"none",   "Dig.A",          "Dig.B",          "Dig.A+B",
                                         "Analog", "Analog + Dig.A", "Analog + Dig.B", "Analog + Dig.A+B"};
    return mask >= 0 && mask < texts.size() ? texts[mask] : juce::String();
}

juce::String DeviceInfo::bassManagementText (bool filterSent, int crossover)
{
    if (!filterSent)
        return notAvailable;

    if (crossover == 1)
        return "Full Band";

    return crossover == 0 ? juce::String ("85Hz / A-HP") : juce::String (crossover);
}

juce::String DeviceInfo::modeName (int mode)
{
    static const juce::StringArray names{"Complementary", "Directivity continous", "Directivity back",
                                         "Directivity side", "Directivity floor"};
    return mode >= 0 && mode < names.size() ? names[mode] : juce::String (notAvailable);
}

juce::String DeviceInfo::ratingText (float percent)
{
    char text[32];
    // %g drops trailing zeros: 98.0 gives "98" and 97.5 gives "97.5".
    std::snprintf (text, sizeof (text), "%g", static_cast<double> (percent));
    return text;
}

bool DeviceInfo::isWooferSystemItself (const juce::String& className, const juce::String& modelText)
{
    // Both parts are needed: the same model text under a class that forms no woofer system does
    // not count.
    return isWooferSystemClass (className) && modelText == wooferSystemModel;
}

bool DeviceInfo::isWooferSystemClass (const juce::String& className)
{
    return ModelFactory::traitsOfClassIgnoringCase (className).formsWooferSystem;
}

//==============================================================================
DeviceLiveValues DeviceLiveValues::read (const ControllerSnapshot::Device& device)
{
    DeviceLiveValues v;
    v.inputLevelDb = device.inputLevelDb;
    // The output level is taken from the snapshot's ioLevelDb; a field not copied here would keep
    // its default and show as "N/A" or off.
    v.outputLevelDb = device.ioLevelDb;
    v.temperature = device.temperature;
    v.clipped = device.clipped;
    v.protection = device.protection;
    v.layoutState = device.layoutState;
    return v;
}

juce::String DeviceLiveValues::valueText (int value)
{
    return value == noValue ? juce::String (DeviceInfo::notAvailable) : juce::String (value);
}

DeviceLiveValues::Status DeviceLiveValues::status() const
{
    if (clipped)
        return Status::clipped;

    return protection ? Status::protection : Status::state;
}
