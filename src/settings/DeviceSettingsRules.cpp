/*
 * Turns a model's class name into the settings dialog it opens, and converts crossover items
 * between index, value and text. The list of item texts is built from crossoverOfItem() and
 * crossoverText(), so the shown items follow the same arithmetic as the values.
 */
#include "settings/DeviceSettingsRules.h"

#include "devices/ModelFactory.h"

namespace DeviceSettingsRules
{
DialogKind dialogKindFor (const juce::String& className)
{
    const auto& traits = ModelFactory::traitsOf (className); // exactly: case matters

    // Any generation other than 2 falls to the first-generation dialog, here and for monitors.
    if (traits.isSubwoofer())
        return traits.generation == 2 ? DialogKind::subwooferGen2 : DialogKind::subwooferGen1;

    if (traits.isMonitor())
        return traits.generation == 2 ? DialogKind::monitorGen2 : DialogKind::monitorGen1;

    if (traits.isTkMonitor())
        return DialogKind::tkMonitor;

    if (traits.isWooferExtension())
        return DialogKind::wooferExtension;

    if (traits.isDigitalInterface())
        return DialogKind::digitalInterface;

    return DialogKind::none;
}

const juce::StringArray& crossoverItemTexts()
{
    static const juce::StringArray items = []
    {
        juce::StringArray texts{"Full Band"};

        for (int i = 1; i < crossoverItems; ++i)
            texts.add (crossoverText (crossoverOfItem (i)));

        return texts;
    }();
    return items;
}

int crossoverOfItem (int index)
{
    if (index < 1 || index >= crossoverItems)
        return fullBand;

    // Index 1 gives 50 - 5 + 5 = 50, index 11 gives 50 - 5 + 55 = 100.
    return firstCrossoverHz - crossoverStepHz + crossoverStepHz * index;
}

juce::String crossoverText (int value)
{
    return value == fullBand ? juce::String ("Full Band") : juce::String (value) + "Hz";
}
} // namespace DeviceSettingsRules
