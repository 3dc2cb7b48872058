/*
 * Carries the measurement runs' requests to the controller, naming devices by serial text so that
 * a run holds no device pointer between two calls. The device list and the small state queries are
 * taken from a fresh snapshot, while the two measurement starts look the device up and start it
 * inside one step on the bus. Other requests go directly to the controller, or to its engine for
 * the sample count. The object keeps nothing but a reference to the controller, which must outlive
 * it.
 */
#include "controller/ControllerMeasurementTarget.h"

#include "controller/ControllerInternals.h"
#include "controller/ControllerSnapshot.h"
#include "controller/MainController.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "network/kvnKNetEngine.h"
#include "setup/SystemSetup.h"

ControllerMeasurementTarget::ControllerMeasurementTarget (MainController& c) : controller (c) {}

std::vector<RoomMeasurementTarget::Device> ControllerMeasurementTarget::copyDevices()
{
    std::vector<Device> devices;

    // Looping over the data member keeps a snapshot returned by value alive until the loop ends;
    // an accessor returning a reference to the list would not do so before C++23.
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
    // Found and measured in one step of the controller thread: no other setup is put in place
    // between the two.
    bool started = false;
    // The step writes its result into a local by reference, so this relies on runOnBus not
    // returning while the step may still run. The result stays false if the step did not run, no
    // device has the serial, or the controller did not start.
    ControllerInternals::context (controller)
        .runOnBus ("Measurement",
                   [&]
                   {
                       auto* device = controller.findDeviceBySerialText (serial);
                       started = device != nullptr && controller.startMeasurement (offsetDb, device, flat);
                   });
    return started;
}

void ControllerMeasurementTarget::applyVolume (float levelDb)
{
    controller.applyVolume (levelDb);
}

MeasurementCapture ControllerMeasurementTarget::readCapture()
{
    MeasurementCapture capture;
    controller.getCaptureLevel (capture.peakDb, capture.averageDb);

    // Without an engine the sample count keeps its default, while the two levels are still filled
    // in above.
    if (auto* engine = controller.getEngine())
        capture.samples = engine->getCapturedSampleCount();

    return capture;
}

void ControllerMeasurementTarget::addMeasurementToJob (const juce::String& serial, int position, double offsetDb,
                                                       bool json)
{
    // An unknown serial adds nothing, and the caller gets no result that tells it so.
    if (auto* device = controller.findDeviceBySerialText (serial))
        controller.addMeasurementToJob (device, position, offsetDb, json);
}

//==============================================================================
void ControllerMeasurementTarget::neutraliseTonalBalance()
{
    controller.changeSetup (
        [] (SystemSetup& setup)
        {
            if (auto* group = setup.getActiveGroup())
            {
                FilterSection low, high;
                // Both shelves are read first so that only their gains change; whatever else the
                // sections hold is written back as it was read.
                group->getShelves (low, high);
                low.gain = 0.0;
                high.gain = 0.0;
                // The preset is set before the shelves, so the zero gains are the last thing
                // written whatever choosing a preset does to them.
                group->setProfilePreset (0);
                group->applyShelves (low, high);
            }
        });
}

int ControllerMeasurementTarget::getBassExtensionMode()
{
    // Read from the snapshot: a plain read never waits behind the controller thread's cycles and
    // sequences.
    const auto snapshot = controller.makeSnapshot();
    const auto* group = snapshot.activeGroup();
    // No active group also gives 0, so a caller cannot tell it from a group whose mode is 0.
    return group != nullptr ? group->bassExtensionMode : 0;
}

bool ControllerMeasurementTarget::measureWooferExtension (const juce::String& serial, float offsetDb, DriverFlags flags)
{
    bool measured = false;
    ControllerInternals::context (controller)
        .runOnBus ("Woofer system measurement",
                   [&]
                   {
                       // Looked up inside the step for the same reason as in startMeasurement: the
                       // pointer is used before another setup can replace this one.
                       auto* device = controller.findDeviceBySerialText (serial);
                       measured = device != nullptr && controller.startWooferSystemMeasurement (
                                                           offsetDb, device, flags.first, flags.second, flags.third);
                   });
    return measured;
}

bool ControllerMeasurementTarget::isOnline (const juce::String& serial)
{
    // Kept in a local because findDevice returns a pointer into the snapshot's own device list.
    const auto snapshot = controller.makeSnapshot();
    const auto* device = snapshot.findDevice (serial);
    // An unknown serial counts as offline.
    return device != nullptr && device->online;
}

juce::String ControllerMeasurementTarget::partnerOf (const juce::String& serial)
{
    const auto snapshot = controller.makeSnapshot();
    const auto* device = snapshot.findDevice (serial);
    // The text is copied out before the snapshot goes; an unknown serial gives an empty text.
    return device != nullptr ? device->pairedWith : juce::String();
}

bool ControllerMeasurementTarget::writeBassWeldConfig()
{
    return controller.writeBassWeldConfig();
}
