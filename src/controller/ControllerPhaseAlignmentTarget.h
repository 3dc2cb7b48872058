#pragma once

#include "calibration/PhaseAlignmentTarget.h"

class MainController;

/** The phase alignment run's way to the controller: the device list from a snapshot, the pair
    operations of the open setup each with the bus to itself (each handed to the controller thread
    while the run waits, as the pair operations ask), the microphone as the adapter node last
    reported it. */
class ControllerPhaseAlignmentTarget final : public PhaseAlignmentTarget
{
public:
    explicit ControllerPhaseAlignmentTarget (MainController& controller);

    std::vector<Device> copyDevices() override;
    void setLayoutState (const juce::String& serial, const juce::String& state) override;
    void applyVolume (float levelDb) override;
    void resendAllDeviceSettings() override;
    void soloPair (const juce::String& subwooferSerial) override;
    bool routePair() override;
    bool playPair (int phase) override;
    bool storePhase (int phase) override;
    void clearPair() override;
    void clearSoloMute() override;
    Microphone readMicrophone() override;

private:
    uint32_t adapterReplies() const;

    MainController& controller;
    uint32_t repliesAtTrial = 0; // the adapter's replies read when the last trial phase went out
};
