#pragma once

#include "calibration/MeasurementAcceptance.h"

#include <vector>

/** What a room measurement run needs of the controller. Devices are named by their serial text;
    the controller looks each one up when it acts, so a device that went away meanwhile is simply
    not played. Called from the run's worker thread. */
class RoomMeasurementTarget
{
public:
    /** A device of the setup as the run sees it when it starts. */
    struct Device
    {
        juce::String serial;       ///< the serial text that names it in every command
        juce::String uniqueIdText; ///< its unique id in decimal: the recording's name
        juce::String className, name;
        bool hasModel = false; ///< it has a model in the active group
        bool inGroup = false;  ///< ... which plays in the group
    };

    virtual ~RoomMeasurementTarget() = default;

    /** The setup's devices in list order, copied by the setup's owner. */
    virtual std::vector<Device> copyDevices() = 0;

    /** The previous calibration's files and recordings leave the calibration folder. */
    virtual void deleteCalibrationFiles() = 0;
    virtual void deleteMeasurementFiles() = 0;

    /** The device's grid cell state ("layout", "layout_flashing"); back at "layout" its picture
        is refreshed too. */
    virtual void setLayoutState (const juce::String& serial, const juce::String& state) = 0;

    /** The next recording goes to this file in the calibration folder. */
    virtual bool setCaptureFileName (const juce::String& fileName) = 0;

    /** The device plays its measurement signal at the offset while the adapter records (the
        supervision paused, the master level at -130 dB before and after). */
    virtual bool startMeasurement (const juce::String& serial, float offsetDb, bool flat) = 0;

    virtual void applyVolume (float levelDb) = 0;

    /** The last recording's length and levels. */
    virtual MeasurementCapture readCapture() = 0;

    /** The device enters the optimiser's input ("toroomfit.json" when json, else "roomopt.txt"). */
    virtual void addMeasurementToJob (const juce::String& serial, int position, double offsetDb, bool json) = 0;
};
