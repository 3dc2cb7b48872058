/*
 * Builds and parses the texts of listed partners and pairs two devices by writing each one's id
 * into the other's model. apply() walks the setup once, releasing old partners and setting the new
 * one in the same pass.
 */
#include "settings/PartnerChoice.h"

#include "devices/DeviceModel.h"
#include "devices/record/KNetDevice.h"
#include "setup/SystemSetup.h"

namespace PartnerChoice
{
namespace
{
const juce::String itemSeparator (" : ");
const juce::String released ("0");
} // namespace

juce::String itemText (const juce::String& name, const juce::String& uniqueIdText, const juce::String& separator)
{
    return name + separator + uniqueIdText;
}

juce::String idOfItem (const juce::String& text)
{
    // The last separator counts, so a name may hold one itself: "A : B : 12" gives "12".
    const int at = text.lastIndexOf (itemSeparator);
    return at < 0 ? juce::String() : text.substring (at + itemSeparator.length()).trimStart();
}

bool sameId (const juce::String& a, const juce::String& b)
{
    const auto left = a.trim();
    // Checking one side is enough, as an empty right side cannot equal a non-empty left.
    return left.isNotEmpty() && left.equalsIgnoreCase (b.trim());
}

bool apply (SystemSetup& setup, DeviceModel& own, const juce::String& ownSerial, const juce::String& partnerId)
{
    bool paired = false;

    for (int i = 0; i < setup.getNumDevices(); ++i)
    {
        auto* device = setup.getDevice (i);
        auto* model = device != nullptr ? device->getModel() : nullptr;

        if (model == nullptr || !model->isGroupOn())
            continue;

        // Release comes before pairing: a partner that already names `ownSerial` is set to "0" and
        // then back, and ends paired.
        if (sameId (model->getPhaseCalibratedWith(), ownSerial))
            model->setPhaseCalibratedWith (released);

        if (sameId (device->getUniqueIdText(), partnerId))
        {
            model->setPhaseCalibratedWith (ownSerial);
            own.setPhaseCalibratedWith (partnerId);
            paired = true;
        }
    }

    return paired;
}
} // namespace PartnerChoice
