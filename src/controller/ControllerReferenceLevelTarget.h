#pragma once

#include "calibration/ReferenceLevelTarget.h"

class MainController;

/** The reference level run's and the standard loudness page's way to the controller: the group's
    values read and written by the setup's owner (the controller thread reads them for the views
    meanwhile), the devices named by serial text, the microphone through the adapter node. */
class ControllerReferenceLevelTarget final : public ReferenceLevelTarget
{
public:
    explicit ControllerReferenceLevelTarget (MainController& controller);

    Loudness readLoudness() override;
    void storeLoudness (const Loudness& loudness) override;
    void supervise() override;
    std::vector<Device> copyDevices() override;
    void showSoloed (const juce::String& serial) override;
    void applyVolume (float levelDb) override;
    void setReferenceNoise (const juce::String& serial, bool on) override;
    int readMicrophoneSpl() override;
    void setPresetLevel1 (float levelDb) override;
    void setReferenceLevelActive (bool on) override;
    void clearSoloMute() override;

    /** The reading without an adapter node: far below any target. */
    static constexpr int noMicrophoneSpl = -999;

private:
    MainController& controller;
};
