#pragma once

#include "control/ui/FirmwareUpdateProgressWindow.h"
#include "controller/ControllerSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The adapter's information panel, which the main view shows in a call-out box: its status, its
    firmware version with the firmware state and an update button (offered while an update is
    available and the adapter is online), the measurement microphone and the wired level
    potentiometer. It reads the controller's latest snapshot again twice a second (the page that
    opened it keeps the snapshot fresh). Without a snapshot, or one without an adapter, it says so. */
class AdapterInfoComponent : public juce::Component, private juce::Timer, private juce::Button::Listener
{
public:
    static constexpr int panelWidth = 320;
    static constexpr int panelHeight = 170;
    static constexpr int refreshMs = 500;

    /** The latest snapshot; nullptr once the page that keeps it is gone. */
    using LatestSnapshot = std::function<std::shared_ptr<const ControllerSnapshot>()>;

    /** `adapterUpdate` is the controller's firmware update of the adapter, which the update button
        starts in a progress window. */
    AdapterInfoComponent (LatestSnapshot latest, juce::Component* owner,
                          FirmwareUpdateProgressWindow::Job adapterUpdate);
    ~AdapterInfoComponent() override;

    /** Reads the latest snapshot's adapter and microphone into the texts. */
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String getStatusText() const { return status.getText(); }
    juce::String getFirmwareText() const { return firmware.getText(); }
    juce::String getMicrophoneText() const { return microphone.getText(); }
    juce::String getPotentiometerText() const { return potentiometer.getText(); }
    juce::TextButton& getUpdateButton() { return updateButton; }

private:
    void timerCallback() override { refresh(); }
    void buttonClicked (juce::Button*) override;

    LatestSnapshot latest;
    FirmwareUpdateProgressWindow::Job adapterUpdate;
    juce::Component::SafePointer<juce::Component> owner;
    juce::Label title, status, firmware, microphone, potentiometer;
    juce::TextButton updateButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdapterInfoComponent)
};
