#include "control/MainViewState.h"

#include "controller/MainController.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"

#include <cmath>

namespace MainViewState
{
namespace
{
constexpr int modifiedByFirstMethod = 2;
constexpr int modifiedBySecondMethod = 4;

bool modelInGroup (const KNetDevice& device)
{
    return device.getModel() != nullptr && device.getModel()->isGroupOn();
}
} // namespace

juce::String statusText (bool adapterOnline, const std::vector<KNetDevice*>& devices)
{
    if (!adapterOnline)
        return TRANS ("Status: Adapter Offline");

    for (const auto* device : devices)
        if (device != nullptr && modelInGroup (*device) && !device->isOnline())
            return TRANS ("Status: LS Offline");

    return TRANS ("Status: OK");
}

CalibrationButton calibrationButton (const juce::String& calibrationStatus, bool modified, bool bypass)
{
    CalibrationButton button;

    if (calibrationStatus.equalsIgnoreCase (SpeakerGroup::notCalibratedText))
    {
        button.text = TRANS ("Not Calibrated");
        return button;
    }

    button.calibrated = true;
    button.enabled = true;

    if (bypass)
    {
        button.text = TRANS ("Cal Bypassed");
        button.on = false;
    }
    else
    {
        button.text = TRANS ("Calibrated") + (modified ? "*" : "");
        button.on = true;
    }

    return button;
}

bool isCalibrationModified (const std::vector<KNetDevice*>& devices)
{
    for (const auto* device : devices)
    {
        if (device == nullptr || !modelInGroup (*device))
            continue;

        const int status = device->getModel()->getCalibrationStatusFlag();

        if (status == modifiedByFirstMethod || status == modifiedBySecondMethod)
            return true;
    }

    return false;
}

const juce::StringArray& clickModeWords()
{
    static const juce::StringArray words{"solo", "mute", "info", "edit"};
    return words;
}

int clickModeIndex (const juce::String& stored)
{
    if (stored == "solo-x")
        return 0;

    return clickModeWords().indexOf (stored);
}

juce::String splText (int microphoneLevelDb, double correctionOffsetDb)
{
    const int offset = std::isfinite (correctionOffsetDb) ? static_cast<int> (correctionOffsetDb) : 0;
    return juce::String (microphoneLevelDb + offset + MainController::microphoneLevelOffsetDb) + " dBSPL";
}

bool isSubwooferClass (const juce::String& className)
{
    return className == "SubwooferGen2" || className == "SubwooferGen1" || className == "TKSubwooferGen1";
}

bool isBassManagementActive (const std::vector<KNetDevice*>& devices)
{
    for (const auto* device : devices)
    {
        if (device == nullptr || device->getRing() < 0 || !modelInGroup (*device) ||
            !isSubwooferClass (device->getClassName()))
            continue;

        int hz = 0;
        device->getModel()->getCrossover (hz);

        if (hz > 1)
            return true;
    }

    return false;
}
} // namespace MainViewState
