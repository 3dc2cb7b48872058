#include "controller/ControllerMeasurementTarget.h"

#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"
#include "network/kvnKNetEngine.h"

ControllerMeasurementTarget::ControllerMeasurementTarget (MainController& c) : controller (c) {}

std::vector<RoomMeasurementTarget::Device> ControllerMeasurementTarget::copyDevices()
{
    std::vector<Device> devices;

    for (const auto& device : controller.makeSnapshot().devices)
        devices.push_back (
            {device.serial, device.uniqueIdText, device.className, device.name, device.hasModel, device.inGroup});

    return devices;
}

void ControllerMeasurementTarget::deleteCalibrationFiles()
{
    controller.deleteCalibrationFiles();
}

void ControllerMeasurementTarget::deleteMeasurementFiles()
{
    controller.deleteMeasurementFiles();
}

void ControllerMeasurementTarget::setLayoutState (const juce::String& serial, const juce::String& state)
{
    controller.setDeviceLayoutState (serial, state);
}

bool ControllerMeasurementTarget::setCaptureFileName (const juce::String& fileName)
{
    return controller.setCaptureFileName (fileName);
}

bool ControllerMeasurementTarget::startMeasurement (const juce::String& serial, float offsetDb, bool flat)
{
    auto* device = controller.findDeviceBySerialText (serial);
    return device != nullptr && controller.startMeasurement (offsetDb, device, flat);
}

void ControllerMeasurementTarget::applyVolume (float levelDb)
{
    controller.applyVolume (levelDb);
}

MeasurementCapture ControllerMeasurementTarget::readCapture()
{
    MeasurementCapture capture;
    controller.getCaptureLevel (capture.peakDb, capture.averageDb);

    if (auto* engine = controller.getEngine())
        capture.samples = engine->getCapturedSampleCount();

    return capture;
}

void ControllerMeasurementTarget::addMeasurementToJob (const juce::String& serial, int position, double offsetDb,
                                                       bool json)
{
    if (auto* device = controller.findDeviceBySerialText (serial))
        controller.addMeasurementToJob (device, position, offsetDb, json);
}
