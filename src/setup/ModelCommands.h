#pragma once

#include "devices/DeviceModel.h"

/** Commands the setup sends to a device's model in more than one place. */
namespace ModelCommands
{
/** Switches the device's test signal off. */
inline void testSignalOff (DeviceModel& model)
{
    model.setTestSignal (false, false, 0, false, false, false, false, false, false, 0, 0);
}

/** Sends the stored input selection again (send set, nothing stored). */
inline void reapplyInputSelect (DeviceModel& model)
{
    model.setInputSelect (model.getInputSelect(), false, false, true, true);
}
} // namespace ModelCommands
