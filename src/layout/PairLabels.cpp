/*
 * Finds the caption for one cell in a single pass over the device list, counting the partners that
 * qualify and collecting the numbers that concern the cell.
 */
#include "layout/PairLabels.h"

namespace PairLabels
{
namespace
{
// Doubles as the "nothing found yet" mark that labelFor compares its text against.
const juce::String blank (" ");
} // namespace

bool isPartner (const ControllerSnapshot::Device& device, Partners partners)
{
    if (partners == Partners::wooferExtensions)
        return device.kind == ModelTraits::Kind::wooferExtension;

    return device.kind == ModelTraits::Kind::subwoofer;
}

juce::String labelFor (const std::vector<ControllerSnapshot::Device>& setupDevices,
                       const ControllerSnapshot::Device& cellDevice, Partners partners)
{
    const bool cellIsPartner = isPartner (cellDevice, partners);
    const auto& cellText = cellDevice.serial;
    juce::String text (blank);
    int number = 0;

    for (const auto& device : setupDevices)
    {
        if (!isPartner (device, partners) || !device.hasModel || !device.inGroup)
            continue;

        // Counted before the cell is compared, so that the number depends on list order alone and
        // is the same for every cell.
        ++number;

        if (cellIsPartner)
        {
            if (device.serial == cellText)
            {
                text = "[" + juce::String (number);
                break;
            }
        }
        else if (cellText.isNotEmpty() && device.pairedWith == cellText)
        {
            // With partners 1 and 3 paired the text grows from "[1" to "[1,3"; the bracket is
            // closed after the loop.
            text = text == blank ? "[" + juce::String (number) : text + "," + juce::String (number);
        }
    }

    if (text != blank)
        text << "]";

    return text;
}
} // namespace PairLabels
