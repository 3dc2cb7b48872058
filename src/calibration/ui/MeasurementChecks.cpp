/*
 * Gathers the adapter, the group's loudspeakers and the microphone into one state from a single
 * controller snapshot; only the level is asked separately. MeasurementPreChecks::answer then
 * judges that state and is handed `passed`.
 */
#include "calibration/ui/MeasurementChecks.h"

#include "calibration/MeasurementPreChecks.h"
#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"
#include "devices/record/KNetDevice.h"

namespace MeasurementChecks
{
void pass (MainController& controller, PromptService& prompts, bool markMembers, std::function<void()> passed)
{
    // Asked while the controller thread may be busy with a whole sequence.
    const auto snapshot = controller.latestSnapshot();
    MeasurementPreChecks::SystemState state;
    state.adapterOnline = snapshot->adapter.present && snapshot->adapter.online;

    // With the adapter offline the remaining fields keep their defaults and no member is marked.
    if (state.adapterOnline)
    {
        for (const auto& device : snapshot->devices)
        {
            if (!device.hasModel || !device.inGroup)
                continue;

            // Marked before the online test: with A online, B offline and C behind them, A and B
            // are marked.
            if (markMembers)
                controller.setDeviceLayoutState (device.serial, DeviceStateCode::layout);

            if (!device.online)
            {
                state.groupMemberOffline = true;
                break;
            }
        }

        state.microphoneConnected = snapshot->microphone.present;
        state.microphoneLevel = controller.checkMicrophoneLevel();
    }

    MeasurementPreChecks::answer (state, prompts, std::move (passed));
}
} // namespace MeasurementChecks
