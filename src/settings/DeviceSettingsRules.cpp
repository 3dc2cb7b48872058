#include "settings/DeviceSettingsRules.h"

#include <utility>

namespace DeviceSettingsRules
{
DialogKind dialogKindFor (const juce::String& className)
{
    static const std::pair<const char*, DialogKind> table[] = {
        {"SubwooferGen1", DialogKind::subwooferGen1}, {"TKSubwooferGen1", DialogKind::subwooferGen1},
        {"SubwooferGen2", DialogKind::subwooferGen2}, {"TwowayGen1", DialogKind::monitorGen1},
        {"ThreewayGen1", DialogKind::monitorGen1},    {"ThreewayGen1_1", DialogKind::monitorGen1},
        {"TKMonitorGen1", DialogKind::tkMonitor},     {"TwowayGen2", DialogKind::monitorGen2},
        {"ThreewayGen2", DialogKind::monitorGen2},    {"WooferExtensionGen2", DialogKind::wooferExtension},
        {"AesEbuDev", DialogKind::digitalInterface},  {"AesEbuDevGen2", DialogKind::digitalInterface}};

    for (const auto& [name, kind] : table)
        if (className == name) // exactly: case matters
            return kind;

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

    return firstCrossoverHz - crossoverStepHz + crossoverStepHz * index;
}

juce::String crossoverText (int value)
{
    return value == fullBand ? juce::String ("Full Band") : juce::String (value) + "Hz";
}
} // namespace DeviceSettingsRules
