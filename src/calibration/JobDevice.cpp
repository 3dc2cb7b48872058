/*
 * Copies a device's descriptive values into a plain record that keeps no pointer to the device or
 * its model.
 */
#include "calibration/JobDevice.h"

#include "devices/DeviceModel.h"
#include "devices/record/KNetDevice.h"

JobDevice JobDevice::fromDevice (const KNetDevice& device)
{
    JobDevice job;
    job.serialText = device.getDisplayModelName();
    job.name = device.getName();
    job.model = device.getModelName();
    job.type = device.getType();
    job.className = device.getClassName();
    job.firmwareVersion = device.getMicroVersion();
    job.barcode = device.getBarcode();

    if (auto* model = device.getModel())
    {
        job.calibrationGroupId = model->getCalibrationGroupId();

        int mode = 0;

        // The value counts only when the call returns true; otherwise the record keeps its default
        // of 0.
        if (model->getGroupDelayCompensation (mode))
            job.groupDelayCompensation = mode;
    }

    return job;
}
