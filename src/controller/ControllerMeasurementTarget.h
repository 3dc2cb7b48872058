#pragma once

#include "calibration/RoomMeasurementTarget.h"

class MainController;
class KNetDevice;

/** The room measurement run's way to the controller: the device list copied under the state lock,
    each device looked up by its serial text when it is acted on, the recording through the engine. */
class ControllerMeasurementTarget final : public RoomMeasurementTarget
{
public:
    explicit ControllerMeasurementTarget (MainController& controller);

    std::vector<Device> copyDevices() override;
    void deleteCalibrationFiles() override;
    void deleteMeasurementFiles() override;
    void setLayoutState (const juce::String& serial, const juce::String& state) override;
    bool setCaptureFileName (const juce::String& fileName) override;
    bool startMeasurement (const juce::String& serial, float offsetDb, bool flat) override;
    void applyVolume (float levelDb) override;
    MeasurementCapture readCapture() override;
    void addMeasurementToJob (const juce::String& serial, int position, double offsetDb, bool json) override;

private:
    MainController& controller;
};
