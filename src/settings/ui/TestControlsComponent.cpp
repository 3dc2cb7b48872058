/*
 * Turns clicks and slider moves in the test-signal window into requests to the device's model. The
 * callbacks of the controls end in sendTestSignal(), which reads the complete state from the
 * toggles and the slider and hands it to send(), so no second copy of the state has to be kept in
 * step. The destructor goes through send() too, but with the closing state in place of what the
 * controls show. The outer component holds these controls and the Close button, whose click
 * deletes the window around both.
 */
#include "settings/ui/TestControlsComponent.h"

#include "devices/DeviceModel.h"
#include "ui/TextRoom.h"

#include <cmath>
#include <tuple>

namespace
{
void fillBackground (juce::Component& component, juce::Graphics& g)
{
    g.fillAll (component.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

// The toggle starts at x 10, so it ends at 225, just short of the mutes' label at 227.
constexpr int pinkWidth = 215; // up to the mutes' column
} // namespace

TestControlContainer::TestControlContainer (DeviceTarget targetToUse, const juce::String& className)
    : target (std::move (targetToUse))
{
    signalsLabel.setText (TRANS ("Test Signals:"), juce::dontSendNotification);
    signalsLabel.setBounds (9, 12, 150, 24);
    addAndMakeVisible (signalsLabel);

    const auto signalToggle = [this] (juce::ToggleButton& b, const char* text, const char* tip, int y)
    {
        b.setButtonText (TRANS (text));
        b.setTooltip (TRANS (tip));
        // A radio group works among the children of one parent: the three signal toggles must stay
        // siblings for one choice to switch the others off.
        b.setRadioGroupId (signalRadioGroup);
        b.setBounds (10, y, 150, 24);
        b.addListener (this);
        addAndMakeVisible (b);
    };
    signalToggle (offButton, "Off", "Turn the test signal generator OFF.", 37);
    signalToggle (pinkButton, "Pink (500-2000 Hz)", "Turn the band limited pink noise ON.", 61);
    signalToggle (sineButton, "Sine Tone", "Turn tone generator ON at the selected frequency.", 101);
    offButton.setToggleState (true, juce::dontSendNotification);

    // The pink noise's name is long in some languages: it takes the room up to the mutes' column,
    // and a second line down to the sine tone where it needs one.
    pinkButton.setSize (pinkWidth, pinkButton.getHeight());

    // The sine toggle must have its place by now, as the gap to it gives the taller height: 101 -
    // 61 = 40 in place of 24.
    if (TextRoom::toggleWidth (pinkButton) > pinkWidth)
        pinkButton.setSize (pinkWidth, sineButton.getY() - pinkButton.getY());

    frequencySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    frequencySlider.setTextBoxStyle (juce::Slider::TextBoxAbove, false, 80, 20);
    // The range comes before the value, because setValue() limits what it is given to the range in
    // force.
    frequencySlider.setRange (TestSignalRules::minFrequencyHz, TestSignalRules::maxFrequencyHz, 1.0);
    frequencySlider.setValue (TestSignalRules::minFrequencyHz, juce::dontSendNotification);
    frequencySlider.setBounds (16, 136, 160, 33);
    frequencySlider.addListener (this);
    addAndMakeVisible (frequencySlider);

    mutesLabel.setText (TRANS ("Driver Mute:"), juce::dontSendNotification);
    addAndMakeVisible (mutesLabel);

    for (auto& b : muteButtons)
    {
        // The mutes join no radio group, so they switch independently and a mute switched off is
        // sent as well.
        b.addListener (this);
        addAndMakeVisible (b);
    }

    // The new size runs resized(), which gives the mutes and their label their places.
    setSize (width, height);
    createDriverMuteButtons (className);
}

TestControlContainer::~TestControlContainer()
{
    // The members still exist while the destructor's body runs, so the target can take this last
    // change.
    send (TestSignalRules::SignalState::closing());
}

void TestControlContainer::createDriverMuteButtons (const juce::String& className)
{
    const auto toggles = TestSignalRules::muteTogglesFor (className);

    for (size_t i = 0; i < muteButtons.size(); ++i)
    {
        auto& b = muteButtons[i];
        b.setButtonText (TRANS (toggles[i].text));
        b.setTooltip (TRANS (toggles[i].tooltip));
        // The toggle is reset silently, so a mute chosen under another class is not carried over
        // to the new label and nothing is sent by the change itself.
        b.setToggleState (false, juce::dontSendNotification);
        b.setEnabled (toggles[i].enabled);
        b.setVisible (toggles[i].visible);
    }
}

TestSignalRules::SignalState TestControlContainer::readState() const
{
    // Off has no field of its own: it is the state with both pink and sine false.
    TestSignalRules::SignalState state;
    state.pink = pinkButton.getToggleState();
    state.sine = sineButton.getToggleState();

    for (size_t i = 0; i < muteButtons.size(); ++i)
    {
        const auto& b = muteButtons[i];
        state.mutes[i] = b.isEnabled() && b.isVisible() && b.getToggleState();
    }

    // The fraction is cut off, not rounded: 440.9 would read as 440.
    state.frequencyHz = static_cast<int> (std::trunc (frequencySlider.getValue()));
    return state;
}

void TestControlContainer::sendTestSignal()
{
    send (readState());
}

// The state is captured by value, so the change does not depend on the controls, which may be on
// their way out when the destructor calls this.
void TestControlContainer::send (const TestSignalRules::SignalState& s)
{
    // The model sends nothing to an offline device; its answer is not used.
    target.changeModel ([s] (DeviceModel& model, KNetDevice&, SystemSetup&)
                        { std::ignore = model.setTestSignal (s.toModelState()); });
}

// Going from pink to sine calls this twice: pink, now off, returns early, and sine sends. A mute
// has another group id, so it passes the test in both directions.
void TestControlContainer::buttonClicked (juce::Button* button)
{
    // A signal toggle that the radio group switched off tells of it too; only the one chosen sends,
    // so that each click sends one request.
    if (button->getRadioGroupId() == signalRadioGroup && !button->getToggleState())
        return;

    sendTestSignal();
}

// The frequency goes out with the toggles as they stand, also while the sine tone is not chosen.
void TestControlContainer::sliderValueChanged (juce::Slider*)
{
    sendTestSignal();
}

void TestControlContainer::paint (juce::Graphics& g)
{
    fillBackground (*this, g);
}

void TestControlContainer::resized()
{
    // At the usual width of 400 the label gets 400 - 227 = 173.
    mutesLabel.setBounds (227, 10, getWidth() - 227, 24); // its text is long in some languages
    muteButtons[0].setBounds (228, 41, 150, 24);
    muteButtons[1].setBounds (228, 66, 150, 24);
    muteButtons[2].setBounds (228, 90, 150, 24);
}

//==============================================================================
TestControlsComponent::TestControlsComponent (MainController& controller, const ControllerSnapshot::Device& device)
    : container (std::make_unique<TestControlContainer> (DeviceTarget (controller, device.serial), device.className))
{
    addAndMakeVisible (*container);
    closeButton.setButtonText (TRANS ("Close"));
    closeButton.setTooltip (TRANS ("Close."));
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);
    // Sizing comes last: it runs resized(), which places the container and the button.
    setSize (width, height);
}

// Deleting the window destroys this component and the clicked button with it, so nothing here may
// touch a member after the delete. Without a DocumentWindow among the parents a click does
// nothing.
void TestControlsComponent::buttonClicked (juce::Button* button)
{
    if (button != &closeButton)
        return;

    // The window owns this content: deleting it ends both (the controls send the closing state).
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        delete window;
}

void TestControlsComponent::paint (juce::Graphics& g)
{
    fillBackground (*this, g);
}

void TestControlsComponent::resized()
{
    // At 400 x 300 the container gets a height of 240, and the button stands at x 250 from y 260
    // to 292.
    const int w = getWidth(), h = getHeight();
    container->setBounds (0, 0, w, juce::roundToInt (h * 0.8));
    closeButton.setBounds (w - 150, h - 40, 150, 32);
}
