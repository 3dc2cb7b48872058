#pragma once

#include "controller/ControllerSnapshot.h"
#include "settings/DeviceInfo.h"
#include "settings/DeviceTarget.h"
#include "settings/StoredSwitchReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class HexTestComponent;
class SnapshotPublisher;

/** The device information panel, the content of a call-out box at the device's cell on the main
    control view: the device's name, model, serial and id, its status, solo and mute buttons, the
    Stored switch, input and output level, temperature, bass-management or woofer-system crossover
    and mode, calibration ratings, the inputs in use and the firmware version with its update
    button.

    Most rows are read once when it opens (DeviceInfo, with the device's bass-management filter
    sent once); every 500 ms the tick shows the levels, temperature and status of the latest
    snapshot (no lock, no request) and asks the Stored switch of a worker, one read at a time,
    whose answer fills the row when it comes. The panel names its device by serial and keeps no
    pointer into the setup; the cell is kept as a safe pointer. Message thread only. */
class DeviceControlComponent final : public juce::Component, public juce::Timer, public juce::Button::Listener
{
public:
    static constexpr int width = 250, height = 475;
    static constexpr int tickMs = 500;

    struct Services
    {
        MainController* controller = nullptr;
        SnapshotPublisher* snapshots = nullptr; ///< the live rows read its latest snapshot
        /** The main view's confirmation and update start for the device of this serial; called
            after the call-out box was dismissed. */
        std::function<void (const juce::String& serial)> confirmFirmwareUpdate;
        /** Reads a Stored switch (nullptr: through the controller). */
        StoredSwitchReader::Read readStoredSwitch;
    };

    DeviceControlComponent (Services services, const ControllerSnapshot::Device& device, HexTestComponent* cell);
    ~DeviceControlComponent() override;

    /** One tick: the live rows from the latest snapshot, and a Stored-switch read asked for. */
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    //==============================================================================
    // For tests and the screenshot tool.
    const DeviceInfo& getInfo() const { return info; }
    juce::String getValueText (const juce::String& caption) const;
    juce::TextButton& getSoloButton() { return soloButton; }
    juce::TextButton& getMuteButton() { return muteButton; }
    juce::TextButton& getUpdateButton() { return updateButton; }
    juce::Label& getStatusLabel() { return *statusValue; }
    juce::Label& getStoredSwitchLabel() { return *storedValue; }
    juce::Label& getInputLevelLabel() { return *inputLevel; }
    juce::Label& getOutputLevelLabel() { return *outputLevel; }
    juce::Label& getTemperatureLabel() { return *temperatureValue; }
    juce::Label& getCrossoverCaption() { return *crossoverCaption; }
    StoredSwitchReader& getStoredSwitchReader() { return *storedSwitch; }

private:
    juce::Label& addLabel (const juce::String& text, juce::Rectangle<int> bounds, bool caption,
                           juce::Justification justification = juce::Justification::centredLeft);
    juce::Label& addSeparator (int y, bool light);
    /** A row's height and its value's width (the caption takes the rest of the row). */
    static constexpr int rowHeight = 18, valueWidth = 95;

    /** A caption on the left and its value of one line on the right: a row of that height, the
        value that wide. */
    juce::Label& addRow (const juce::String& caption, const juce::String& initial, int& y,
                         int rowValueWidth = valueWidth, int captionHeight = rowHeight);
    void build();
    void readConstructionRows();
    void showCopy (const DeviceInfo& copy);
    void fillConstructionRows();
    void showLiveValues();

    Services services;
    const juce::String serial;
    DeviceTarget target;
    juce::Component::SafePointer<HexTestComponent> cell;
    DeviceInfo info;
    bool bassManagementFilterAsked = false; ///< asked once, whatever the copies say after

    std::vector<std::unique_ptr<juce::Label>> labels;
    juce::TextButton soloButton{"S"}, muteButton{"M"}, updateButton;
    juce::Label *titleLabel = nullptr, *modelValue = nullptr, *serialValue = nullptr, *idValue = nullptr,
                *statusValue = nullptr, *storedValue = nullptr, *inputLevel = nullptr, *outputLevel = nullptr,
                *temperatureValue = nullptr, *crossoverCaption = nullptr, *crossoverValue = nullptr,
                *modeValue = nullptr, *flatnessValue = nullptr, *correlationValue = nullptr, *inputsValue = nullptr,
                *firmwareValue = nullptr;
    std::unique_ptr<StoredSwitchReader> storedSwitch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceControlComponent)
};
