#pragma once

#include "devices/DeviceModel.h"

/** A model whose every operation stores and sends nothing: no level, delay, filters, crossover,
    input, routing, calibration or node requests. Getters give 0 (or leave their outputs as the
    caller set them), setters and queries give false.

    It is the whole of the fallback model of a device the system does not know, and the base of
    the models of nodes that have no acoustic settings of their own (the digital interfaces), which
    replace only the operations their node has.
*/
class InertModel : public DeviceModel
{
public:
    void applyDefaultRouting() override {}
    bool setInputSelect (int, bool, bool, bool, bool) override { return false; }
    int getInputSelect() override { return 0; }
    bool prepareForMeasurement (float, int, bool, bool) override { return false; }
    int getAesChannel (int) override { return 0; }
    bool setAesChannels (int, int, int, int, bool, bool) override { return false; }
    bool setAesChannels8 (int, int, int, int, int, int, int, int, bool, bool) override { return false; }
    void backupSettings() override {}
    void restoreSettings() override {}
    bool sendAllSettings() override { return false; }
    void setFlat (bool) override {}
    bool setTestSignal (bool, bool, int, bool, bool, bool, bool, bool, bool, int, int) override { return false; }
    bool setLevel (double, bool) override { return false; }
    double getLevel() override { return 0.0; }
    void setCalibrationLevel (double) override {}
    double getCalibrationLevel() override { return 0.0; }
    bool setDelay (double, bool) override { return false; }
    double getDelay() override { return 0.0; }
    bool readStatus (StatusBytes&, double&) override { return false; }
    bool isStoredSwitchOn() override { return false; }
    void getLowShelf (int, float&, float&) override {}
    bool setLowShelf (int, float&, float&, bool) override { return false; }
    void getHighShelf (int, float&, float&) override {}
    bool setHighShelf (int, float&, float&, bool) override { return false; }
    void getNotch (int, float&, float&, float&) override {}
    bool setNotch (int, float&, float&, float&, bool) override { return false; }
    int getDelayHeadroom() override { return 0; }
    bool setVideoDelay (int, bool) override { return false; }
    int getVideoDelay() override { return 0; }

    /** Leaves hz as the caller set it, and gives it back. */
    int getCrossover (int& hz) override { return hz; }

    bool setCrossover (int, bool) override { return false; }
    bool importCalibrationText (juce::InputStream&) override { return false; }
    bool importRoomFit2Result (juce::InputStream&) override { return false; }
    bool importRoomFitResult (const juce::var&) override { return false; }
    bool getLatency (double&) override { return false; }
    bool storeSettingsWithLevelOffset (int, float) override { return false; }
    bool storeSettings() override { return false; }
    bool factoryReset() override { return false; }
    bool initializeNode() override { return false; }
    bool setPowerSaving (int, int) override { return false; }
    bool getPowerSaving (int&, int&) override { return false; }
    bool setLedDisabled (bool) override { return false; }
    bool getLedDisabled() override { return false; }
    bool setStartupLevel (double) override { return false; }
    bool setOptionalGain (float, bool) override { return false; }
    bool getOptionalGain (float&) override { return false; }

protected:
    InertModel() = default;
    InertModel (const DeviceModel& other, bool copyCalibration) : DeviceModel (other, copyCalibration) {}
};
