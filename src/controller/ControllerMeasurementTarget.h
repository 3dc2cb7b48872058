#pragma once

#include "calibration/WooferSystemTarget.h"

class MainController;
class KNetDevice;

/** The measurement runs' way to the controller (the room run's and the woofer-system run's): the
    device list copied by the setup's owner, each device looked up by its serial text when it is
    acted on, the recording through the engine. */
class ControllerMeasurementTarget final : public WooferSystemTarget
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

    void neutraliseTonalBalance() override;
    int getBassExtensionMode() override;
    bool measureWooferExtension (const juce::String& serial, float offsetDb, DriverFlags flags) override;
    bool isOnline (const juce::String& serial) override;
    juce::String partnerOf (const juce::String& serial) override;
    bool writeBassWeldConfig() override;

private:
    MainController& controller;
};
