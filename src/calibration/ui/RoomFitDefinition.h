#pragma once

#include "calibration/ui/MicrophonePositionDrawing.h"
#include "calibration/ui/PageCloudCheck.h"
#include "ui/TypedNumberSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CalibrateComponent;
class MainController;
class PromptService;

/** The dialog "Preparations for Measurements" of the room calibration: where to place the
    microphone (a drawing for one or for several positions), a description of the group preset
    (at most 1000 characters), the room's length, width and height (stored in the setup at every
    change, with the volume shown in metres and feet) and, on the cloud route with a logged-in
    user, whether the room-acoustic report is wanted. Measure checks the cloud again on the
    dialog's cloud check (its buttons waiting meanwhile), then stores the description and starts
    the page's measurement for the cloud route when the server answered; Cancel only closes.

    Made by the calibration page, which must outlive it (the dialog is modal). Message thread. */
class RoomFitDefinition : public juce::Component, public juce::Button::Listener, public juce::Slider::Listener
{
public:
    static constexpr int maxDescriptionLength = 1000;
    static constexpr double feetPerMetre = 1.0 / 0.3048;
    static constexpr float captionFontHeight = 15.0f; ///< the dialog's captions, the drawing's too

    RoomFitDefinition (MainController& controller, PromptService& prompts, CalibrateComponent& page);
    ~RoomFitDefinition() override;

    /** The feet labels and the volume label from the sliders. */
    void updateRoomVolumeLabels();

    /** The dialog's window closes (nullptr: the dialog window around it). */
    std::function<void()> onClose;

    /** True while Measure's cloud check runs. */
    bool isCheckingCloud() const { return cloudCheck.isRunning(); }

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    //==============================================================================
    // For tests and the screenshot tool.
    juce::Label& getInstructions() { return instructions; }
    juce::TextEditor& getDescriptionEditor() { return descriptionEditor; }
    juce::Label& getCounter() { return counter; }
    juce::Slider& getLengthSlider() { return lengthSlider; }
    juce::Slider& getWidthSlider() { return widthSlider; }
    juce::Slider& getHeightSlider() { return heightSlider; }
    juce::Label& getLengthFeet() { return lengthFeet; }
    juce::Label& getWidthFeet() { return widthFeet; }
    juce::Label& getHeightFeet() { return heightFeet; }
    juce::Label& getVolumeLabel() { return volume; }
    juce::ToggleButton& getReportToggle() { return reportToggle; }
    juce::Label& getReportLabel() { return reportLabel; }
    juce::TextButton& getMeasureButton() { return measureButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    MicrophonePositionDrawing& getDrawing() { return drawing; }
    juce::String getDrawingName() const { return drawing.getDrawingName(); }

private:
    /** What Measure's cloud check found. */
    struct CloudFindings
    {
        bool serverAnswered = false;
        juce::String cloudLookup; // the cloud route's lookup of the microphone's file
    };

    void measure();
    void startMeasurement (const CloudFindings& found, const juce::String& serial);
    void close();
    void updateCounter();
    void setUpLabel (juce::Label& label, const juce::String& text, float height = captionFontHeight);
    void setUpSlider (juce::Slider& slider, const juce::String& tooltip, double maximum);

    MainController& controller;
    PromptService& prompts;
    juce::Component::SafePointer<CalibrateComponent> page;

    MicrophonePositionDrawing drawing;
    bool painted = false;

    juce::Label instructions, descriptionHeading, counter, dimensionsLabel, lengthLetter, widthLetter, heightLetter,
        lengthFeet, widthFeet, heightFeet, volumeHeading, volume, reportLabel;
    juce::TextEditor descriptionEditor;
    TypedNumberSlider lengthSlider, widthSlider, heightSlider;
    juce::ToggleButton reportToggle;
    juce::TextButton cancelButton, measureButton;
    PageCloudCheck cloudCheck{&cancelButton, &measureButton};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomFitDefinition)
};
