#pragma once

#include "controller/ControllerSnapshot.h"
#include "settings/DeviceTarget.h"
#include "settings/TestSignalRules.h"
#include "ui/TypedNumberSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The controls of the test-signal window: Off, pink noise or a sine tone (one radio group), the
    sine frequency and the three driver mutes that the device's class offers. Every click of a
    toggle and every change of the slider sends the whole signal state to the device's model in
    the active group; nothing is sent while it is built, and the closing state (no signal, no mute,
    85 Hz) once when it goes. Message thread only. */
class TestControlContainer final : public juce::Component, public juce::Button::Listener, public juce::Slider::Listener
{
public:
    static constexpr int width = 400, height = 244;
    static constexpr int signalRadioGroup = 1;

    TestControlContainer (DeviceTarget target, const juce::String& className);
    ~TestControlContainer() override;

    /** Enables, relabels or hides the three driver mutes by the class (ignoring case). */
    void createDriverMuteButtons (const juce::String& className);

    /** The signal state of the controls now (a disabled or hidden mute reads off). */
    TestSignalRules::SignalState readState() const;

    /** Sends readState() to the device. */
    void sendTestSignal();

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::ToggleButton& getOffButton() { return offButton; }
    juce::ToggleButton& getPinkButton() { return pinkButton; }
    juce::ToggleButton& getSineButton() { return sineButton; }
    juce::Slider& getFrequencySlider() { return frequencySlider; }
    juce::ToggleButton& getMuteButton (int driver) { return muteButtons[static_cast<size_t> (driver)]; }

private:
    void send (const TestSignalRules::SignalState& state);

    DeviceTarget target;
    juce::Label signalsLabel, mutesLabel;
    juce::ToggleButton offButton, pinkButton, sineButton;
    TypedNumberSlider frequencySlider;
    std::array<juce::ToggleButton, 3> muteButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestControlContainer)
};

/** The test-signal window's content: the controls and a Close button, which deletes the window
    (and with it the controls, which switch the signal off). */
class TestControlsComponent final : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int width = 400, height = 300;

    TestControlsComponent (MainController& controller, const ControllerSnapshot::Device& device);

    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    TestControlContainer& getContainer() { return *container; }
    juce::TextButton& getCloseButton() { return closeButton; }

private:
    std::unique_ptr<TestControlContainer> container;
    juce::TextButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestControlsComponent)
};
