#include "layout/PairLabels.h"

#include "devices/DeviceModel.h"
#include "devices/ModelTraits.h"
#include "devices/record/KNetDevice.h"

namespace PairLabels
{
namespace
{
const juce::String blank (" ");
} // namespace

bool isPartner (const KNetDevice& device, Partners partners)
{
    const auto kind = device.getModelTraits().kind;

    if (partners == Partners::wooferExtensions)
        return kind == ModelTraits::Kind::wooferExtension;

    return kind == ModelTraits::Kind::subwoofer;
}

juce::String labelFor (const std::vector<KNetDevice*>& setupDevices, KNetDevice& cellDevice, Partners partners)
{
    const bool cellIsPartner = isPartner (cellDevice, partners);
    const auto cellText = cellDevice.getDisplayModelName(); // rebuilt: a TK output may have changed since
    juce::String text (blank);
    int number = 0;

    for (auto* device : setupDevices)
    {
        if (device == nullptr || !isPartner (*device, partners))
            continue;

        auto* model = device->getModel();

        if (model == nullptr || !model->isGroupOn())
            continue;

        ++number;

        if (cellIsPartner)
        {
            if (device->getDisplayModelName() == cellText)
            {
                text = "[" + juce::String (number);
                break;
            }
        }
        else if (cellText.isNotEmpty() && model->getPhaseCalibratedWith() == cellText)
        {
            text = text == blank ? "[" + juce::String (number) : text + "," + juce::String (number);
        }
    }

    if (text != blank)
        text << "]";

    return text;
}
} // namespace PairLabels
