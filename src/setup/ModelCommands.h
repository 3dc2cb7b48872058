#pragma once

#include "devices/DeviceModel.h"

#include <tuple>

/** Commands the setup sends to a device's model in more than one place. */
namespace ModelCommands
{
/** Switches the device's test signal off (its answer is not used). */
inline void testSignalOff (DeviceModel& model)
{
    std::ignore = model.setTestSignal (DeviceModel::SignalState::idle());
}

/** Sends the stored input selection again (send set, nothing stored). */
inline void reapplyInputSelect (DeviceModel& model)
{
    model.setInputSelect (model.getInputSelect(), false, false, true, true);
}
} // namespace ModelCommands
