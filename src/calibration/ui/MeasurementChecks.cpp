#include "calibration/ui/MeasurementChecks.h"

#include "calibration/MeasurementPreChecks.h"
#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"
#include "devices/record/KNetDevice.h"
#include "platform/PromptService.h"

namespace MeasurementChecks
{
bool pass (MainController& controller, PromptService& prompts, bool markMembers)
{
    const auto snapshot = controller.makeSnapshot();
    MeasurementPreChecks::SystemState state;
    state.adapterOnline = snapshot.adapter.present && snapshot.adapter.online;

    if (state.adapterOnline)
    {
        for (const auto& device : snapshot.devices)
        {
            if (!device.hasModel || !device.inGroup)
                continue;

            if (markMembers)
                controller.setDeviceLayoutState (device.serial, KNetDevice::stateLayout);

            if (!device.online)
            {
                state.groupMemberOffline = true;
                break;
            }
        }

        state.microphoneConnected = snapshot.microphone.present;
        state.microphoneLevel = controller.checkMicrophoneLevel();
    }

    const auto check = MeasurementPreChecks::firstFailure (state);

    if (check == MeasurementPreChecks::Check::passed)
        return true;

    const auto message = MeasurementPreChecks::messageFor (check);

    if (check == MeasurementPreChecks::Check::backgroundNoise)
        return prompts.ask (message.title, message.text, TRANS ("Yes"), TRANS ("No"));

    prompts.inform (PromptService::Icon::info, message.title, message.text);
    return false;
}
} // namespace MeasurementChecks
