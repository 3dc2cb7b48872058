#pragma once

#include "controller/ControllerSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class PromptService;

/** The adapter's information panel, which the main view shows in a call-out box: the adapter's
    online state, its wired volume potentiometer, the measurement microphone plugged into it, its
    remote-control commands and its firmware version, with a button that starts the adapter's
    firmware update.

    It reads the controller's latest snapshot (the page that opened it keeps it fresh) at
    construction and every 500 ms after; the timer sends nothing to the adapter. At construction it
    asks the controller for the microphone's serial (one request to the adapter, on the controller
    thread); the answer shows once a snapshot carries it. The firmware status is read once, at
    construction: the button does not follow later changes. */
class AdapterInfoComponent : public juce::Component, private juce::Timer, public juce::Button::Listener
{
public:
    static constexpr int panelWidth = 250;
    static constexpr int panelHeight = 400;
    static constexpr int refreshMs = 500;

    /** The latest snapshot; nullptr once the page that keeps it is gone. */
    using LatestSnapshot = std::function<std::shared_ptr<const ControllerSnapshot>()>;

    /** What the panel has the controller do. */
    struct Actions
    {
        std::function<void()> requestMicrophoneSerial; ///< the controller's request of the serial
        std::function<void()> startUpdate;             ///< the adapter's update in its progress window
    };

    /** The value rows, top to bottom. */
    enum class Row
    {
        status,
        potentiometer,
        level,
        microphone,
        serial,
        peak,
        rms,
        remote,
        lastCommand,
        firmware
    };
    static constexpr int rowCount = 10;

    AdapterInfoComponent (LatestSnapshot latest, PromptService& prompts, Actions actions, juce::Component* mainView);
    ~AdapterInfoComponent() override;

    /** Reads the latest snapshot into the timer's rows. */
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override {}

    juce::String getValueText (Row row) const;
    juce::String getValueTooltip (Row row) { return value (row).getTooltip(); }
    juce::String getTitleText() const { return title.getText(); }
    juce::TextButton& getUpdateButton() { return updateButton; }
    int getFirmwareStatus() const { return firmwareStatus; }

    /** The update button: asks, and on "Yes" starts the update and closes the call-out box. */
    void buttonClicked (juce::Button*) override;

private:
    void timerCallback() override { refresh(); }

    void buildRows();
    void setValue (Row row, const juce::String& text);
    void showStatusTooltip (const juce::String& openProblem);
    juce::Label& value (Row row) { return values[static_cast<size_t> (row)]; }

    LatestSnapshot latest;
    PromptService& prompts;
    Actions actions;
    juce::Component::SafePointer<juce::Component> mainView;
    int firmwareStatus = ControllerSnapshot::noFirmwareUpdate;

    juce::Label title;
    std::array<juce::Label, rowCount> captions, values;
    std::array<juce::Label, 5> separators;
    juce::TextButton updateButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdapterInfoComponent)
};
