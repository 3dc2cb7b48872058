#include "app/ToastPanelModel.h"

#include "controller/ControllerInternals.h"
#include "devices/SpeakerGroup.h"

#include <mutex>

namespace ToastPanelModel
{
namespace
{
juce::String oneDecimal (double value)
{
    return juce::String::formatted ("%.1f", value);
}
} // namespace

Inputs read (MainController& controller)
{
    Inputs in;
    in.level = controller.getCurrentVolume();
    in.mute = controller.getMute();
    in.dim = controller.getDim();
    in.bypass = controller.getBassManagementBypass();
    in.calibrationBypass = controller.getCalibrationBypass();

    {
        std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));

        if (auto* setup = ControllerInternals::setup (controller))
            in.levelLimit = setup->getVolumeMaxLimit();

        if (const auto* group = controller.getActiveGroup())
        {
            in.hasGroup = true;
            in.groupName = group->getName();
            in.preset1 = group->getVolumePreset (1);
            in.preset2 = group->getVolumePreset (2);
            in.referenceActive = group->isReferenceLevelActive();
            int signal = 0;
            group->getLoudness (signal, in.referenceTarget, in.referenceCalibrated);
            juce::String status;
            group->getCalibrationTexts (in.calibrationText, status);
        }

        // Read under the same hold of the lock as the list, so that no device goes away meanwhile.
        if (auto* setup = ControllerInternals::setup (controller); setup != nullptr && in.hasGroup)
            for (int i = 0; i < setup->getNumDevices(); ++i)
                if (const auto* device = setup->getDevice (i);
                    device != nullptr && device->isGroupOn() && !device->isOnline())
                    in.groupDeviceOffline = true;
    }

    if (const auto* node = controller.getAdapterNode())
    {
        in.hasAdapter = true;
        in.adapterOnline = node->isOnline();
        in.microphonePresent = node->isMicrophonePresent();
        in.microphoneLevelDb = node->getMicrophoneLevelDb();
        in.microphoneOffset1 = node->getMicrophoneOffset1();
        in.microphoneOffset2 = node->getMicrophoneOffset2();
    }

    return in;
}

View describe (const Inputs& in)
{
    View view;

    if (in.hasGroup && in.referenceActive && in.referenceCalibrated > noReferenceBelowDb)
    {
        view.levelCaption = TRANS ("Level (dB SPL)");
        view.levelText = oneDecimal ((double)in.level - in.referenceCalibrated + in.referenceTarget);
    }
    else
    {
        view.levelCaption = TRANS ("Level (dBFS)");
        view.levelText = oneDecimal (in.level);
    }

    view.levelColour = in.mute ? StateColour::alert : in.dim ? StateColour::caution : StateColour::surface;
    view.groupName = in.hasGroup ? in.groupName : juce::String ("-");

    if (in.hasAdapter && in.microphonePresent)
        view.microphoneText = oneDecimal (in.microphoneLevelDb + static_cast<int> (in.microphoneOffset1) +
                                          static_cast<int> (in.microphoneOffset2) + microphoneLevelOffsetDb);
    else
        view.microphoneText = "-";

    if (!in.adapterOnline)
    {
        view.statusText = TRANS ("Adapter Offline");
        view.statusColour = StateColour::alert;
    }
    else if (in.groupDeviceOffline)
    {
        view.statusText = TRANS ("LS Offline");
        view.statusColour = StateColour::alert;
    }
    else
    {
        view.statusText = TRANS ("OK");
    }

    view.mute = in.mute;
    view.dim = in.dim;
    view.bypass = in.bypass;
    view.calibrationOn =
        in.hasGroup && !in.calibrationText.equalsIgnoreCase (SpeakerGroup::notCalibratedText) && !in.calibrationBypass;
    view.preset1On = in.hasGroup && in.level == in.preset1;
    view.preset2On = in.hasGroup && in.level == in.preset2;
    return view;
}

float presetTarget (const Inputs& in, int which)
{
    return juce::jmin (which == 1 ? in.preset1 : in.preset2, in.levelLimit);
}
} // namespace ToastPanelModel
