/*
 * Names the model at construction and adds the group key to the common setup table.
 */
#include "devices/models/UnKnowDevice.h"

namespace
{
constexpr const char* unknownClassName = "UnKnowDevice";
} // namespace

UnKnowDevice::UnKnowDevice()
{
    className = unknownClassName;
}

UnKnowDevice::UnKnowDevice (const DeviceModel& other, bool copyCalibration) : InertModel (other, copyCalibration)
{
    // Set after the base copy, so the name holds whatever class other has.
    className = unknownClassName;
}

SetupSectionTable UnKnowDevice::makeSectionTable()
{
    auto table = makeSetupTable();
    addCommonKeys (table, {CommonKey::groupOn});
    return table;
}
