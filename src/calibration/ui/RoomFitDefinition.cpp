/*
 * The dialog shown before a room measurement: it collects a description, the room's dimensions and
 * the report choice. Dimensions go to the controller's setup at each slider change, whereas the
 * description and report choice are handed over only when the measurement starts. Measure first
 * runs a cloud check in the background; its end calls `startMeasurement`, which branches on the
 * page's optimiser choice, starts the page's measurement where it can, and closes the dialog. The
 * code after construction allows for a page that has become null.
 */
#include "calibration/ui/RoomFitDefinition.h"

#include "calibration/RoomMeasurementRun.h"
#include "calibration/ui/CalibrateComponent.h"
#include "cloud/MicrophoneFiles.h"
#include "controller/CloudService.h"
#include "controller/GroupSettingsOperations.h"
#include "controller/MainController.h"
#include "controller/SnapshotPublisher.h"
#include "devices/SpeakerGroup.h"
#include "platform/PromptService.h"
#include "setup/SystemSetup.h"

namespace
{
constexpr int firstWidth = 800, firstHeight = 600, initialWidth = 600, initialHeight = 400;
constexpr int buttonWidth = 150, buttonHeight = 32;
constexpr float feetFontHeight = 12.0f;
// Limits in metres: length and width share 1 to 20, height has 1 to 10, all in steps of one
// centimetre.
constexpr double lowestDimension = 1.0, highestLength = 20.0, highestHeight = 10.0, dimensionStep = 0.01;
const juce::Colour dialogFill (0xFF323E44);

// clang-format off
juce::String singlePointText() { return TRANS ("Place the microphone at the listening position (A). The microphone should point upwards at ear height (B). Make sure the room is quiet when measuring."); }
juce::String multiPointText() { return TRANS ("Place the microphone at the listening position first, then to optional measurement positions. Optional positions should be within 0.5m from the listening position (A). The microphone should point upwards and at the ear height (B). Make sure the room is quiet when measuring."); }
juce::String descriptionTooltip() { return TRANS ("Describe the purpose for the Group Preset and how the measurements were taken, for example where the calibration microphone was placed when taking the measurements."); }
juce::String reportTooltip() { return TRANS ("The VELDA Room Acoustic Report is generated after RoomFit finishes (you must be logged-in). The VELDA report is delivered to your email."); }
// clang-format on

bool isCloudRoute (int optimiserChoice)
{
    return optimiserChoice == RoomMeasurementRun::cloudVersion2 || optimiserChoice == RoomMeasurementRun::cloudVersion1;
}

juce::String feetText (double metres)
{
    return juce::String::formatted ("%.1f ft", metres * RoomFitDefinition::feetPerMetre);
}
} // namespace

RoomFitDefinition::RoomFitDefinition (MainController& mainController, PromptService& promptService,
                                      CalibrateComponent& calibrationPage)
    : controller (mainController), prompts (promptService), page (&calibrationPage),
      drawing (calibrationPage.getCalibrationMode() <= 0, captionFontHeight)
{
    // A mode of zero or below means a single measurement point; the drawing in the initialiser
    // list uses the same test, and the two must agree for text and picture to match.
    const bool singlePoint = calibrationPage.getCalibrationMode() <= 0;

    setUpLabel (instructions, singlePoint ? singlePointText() : multiPointText());
    // Set after `setUpLabel`, which would otherwise put the justification back to centred left.
    instructions.setJustificationType (juce::Justification::topLeft);
    setUpLabel (descriptionHeading, TRANS ("Description of the system to be calibrated:"));
    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReturnKeyStartsNewLine (true);
    descriptionEditor.setScrollbarsShown (true);
    descriptionEditor.setCaretVisible (true);
    descriptionEditor.setPopupMenuEnabled (true);
    descriptionEditor.setTooltip (descriptionTooltip());
    addAndMakeVisible (descriptionEditor);
    setUpLabel (counter, "0/" + juce::String (maxDescriptionLength));

    setUpLabel (dimensionsLabel, TRANS ("Room Dimensions:"));
    setUpLabel (lengthLetter, TRANS ("L"));
    setUpLabel (widthLetter, TRANS ("W"));
    setUpLabel (heightLetter, TRANS ("H"));
    heightLetter.setTooltip (TRANS ("Room height in meters"));
    setUpSlider (lengthSlider, TRANS ("Room lenght in meters (Optional information)"), highestLength);
    setUpSlider (widthSlider, TRANS ("Room width in meters (Optional information)"), highestLength);
    setUpSlider (heightSlider, TRANS ("Room height in meters (Optional information)"), highestHeight);

    // These texts and the volume below are placeholders; the `sliderValueChanged` call at the end
    // of the constructor replaces them.
    for (auto* feet : {&lengthFeet, &widthFeet, &heightFeet})
        setUpLabel (*feet, "10 ft", feetFontHeight);

    setUpLabel (volumeHeading, TRANS ("Room Volume:"));
    setUpLabel (volume, "3.0 m3 (32 ft3)");
    volume.setTooltip (TRANS ("Room volume"));
    setUpLabel (reportLabel, TRANS ("Generate VELDA Report"));
    reportLabel.setJustificationType (juce::Justification::centredRight);
    reportToggle.setTooltip (reportTooltip());
    addAndMakeVisible (reportToggle);

    for (auto* button : {&cancelButton, &measureButton})
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    cancelButton.setButtonText (TRANS ("Cancel"));
    measureButton.setButtonText (TRANS ("Measure"));

    // 1. The drawing of the page's mode (the drawing takes the theme's colours itself).
    addAndMakeVisible (drawing);

    // 2. The report only on the cloud route with a logged-in user.
    auto& snapshots = calibrationPage.getSnapshots();
    // Refreshed first so that the dialog opens with the group's and room's present values.
    snapshots.refresh();
    const auto shown = snapshots.get(); // kept: a refresh may replace the latest
    const auto& snapshot = *shown;
    const auto* group = snapshot.activeGroup();
    // Without an active group the route counts as not cloud and the description starts empty, so
    // the report is not offered.
    const bool roomFitCloud = group != nullptr && group->roomFitCloud;
    const auto description = group != nullptr ? SpeakerGroup::editableDescription (group->description) : juce::String();
    const bool reportOffered = roomFitCloud && controller.isLoggedIn();

    // Switched off as well as disabled, because `startMeasurement` reads the toggle's state and
    // not whether it is enabled.
    if (!reportOffered)
        reportToggle.setToggleState (false, juce::dontSendNotification);

    reportToggle.setEnabled (reportOffered);
    reportLabel.setEnabled (reportOffered);

    // 3. The heading gives the editor the focus; the counter follows the editor.
    descriptionHeading.addMouseListener (this, true);
    descriptionEditor.onTextChange = [this] { updateCounter(); };
    descriptionEditor.setInputRestrictions (maxDescriptionLength);
    // Cut to the limit before it goes in, as the input restrictions act on what is typed or
    // pasted. A longer stored description therefore loses its end once the measurement stores the
    // text again.
    descriptionEditor.setText (description.substring (0, maxDescriptionLength), true);
    // Called directly too, so that the counter is right at once and does not depend on the
    // editor's change callback.
    updateCounter();

    setSize (firstWidth, firstHeight);
    setSize (initialWidth, initialHeight);

    // 4. The dimensions (clamped to the sliders' ranges); the labels and the setup follow them once.
    widthSlider.setValue (snapshot.roomWidth, juce::dontSendNotification);
    lengthSlider.setValue (snapshot.roomLength, juce::dontSendNotification);
    heightSlider.setValue (snapshot.roomHeight, juce::dontSendNotification);
    sliderValueChanged (&heightSlider);
}

RoomFitDefinition::~RoomFitDefinition()
{
    // The registration in the constructor is undone while both the heading and this listener still
    // exist.
    descriptionHeading.removeMouseListener (this);

    for (auto* slider : {&lengthSlider, &widthSlider, &heightSlider})
        slider->removeListener (this);
}

// Sets the justification to centred left each time, so a caller that wants another must set it
// afterwards.
void RoomFitDefinition::setUpLabel (juce::Label& label, const juce::String& text, float height)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
}

void RoomFitDefinition::setUpSlider (juce::Slider& slider, const juce::String& tooltip, double maximum)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    // The `false` leaves the text box editable, so a dimension can be typed as well as stepped.
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 20);
    slider.setRange (lowestDimension, maximum, dimensionStep);
    slider.setTooltip (tooltip);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

void RoomFitDefinition::updateCounter()
{
    counter.setText (juce::String (descriptionEditor.getText().length()) + "/" + juce::String (maxDescriptionLength),
                     juce::dontSendNotification);
}

//==============================================================================
void RoomFitDefinition::sliderValueChanged (juce::Slider*)
{
    // Reads all three sliders whichever one moved, which is why the parameter is unnamed and the
    // constructor may pass any of them.
    const double width = widthSlider.getValue(), length = lengthSlider.getValue(), height = heightSlider.getValue();
    // The lambda takes the values by copy and touches no slider, so it does not depend on the
    // dialog when the controller runs it.
    controller.changeSetup (
        [width, length, height] (SystemSetup& setup)
        {
            auto& settings = setup.getSettings();
            settings.roomWidth = width;
            settings.roomLength = length;
            settings.roomHeight = height;
        });
    updateRoomVolumeLabels();
}

void RoomFitDefinition::updateRoomVolumeLabels()
{
    const double width = widthSlider.getValue(), length = lengthSlider.getValue(), height = heightSlider.getValue();
    lengthFeet.setText (feetText (length), juce::dontSendNotification);
    widthFeet.setText (feetText (width), juce::dontSendNotification);
    heightFeet.setText (feetText (height), juce::dontSendNotification);

    // Each side is converted before multiplying, so the factor enters three times. A room of 5 x 4
    // x 2.5 m gives 50.0 m3 in the first figure.
    const double cubicFeet = width * feetPerMetre * length * feetPerMetre * height * feetPerMetre;
    volume.setText (juce::String::formatted ("%.1f m3 (%.1f ft3)", width * length * height, cubicFeet),
                    juce::dontSendNotification);
}

void RoomFitDefinition::mouseUp (const juce::MouseEvent& event)
{
    // The dialog also receives its own mouse events through this method; only a click on the
    // heading may move the focus.
    if (event.eventComponent != &descriptionHeading)
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // With the editor or one of its children already focused, the caret stays where the user put
    // it.
    if (focused == &descriptionEditor || descriptionEditor.isParentOf (focused))
        return;

    descriptionEditor.moveCaretToEnd();
    descriptionEditor.grabKeyboardFocus();
}

//==============================================================================
void RoomFitDefinition::buttonClicked (juce::Button* button)
{
    // Both buttons are ignored while the cloud check runs: a second Measure cannot start another
    // check, and Cancel works again only after the check has ended.
    if (cloudCheck.isRunning())
        return;

    if (button == &measureButton)
        measure();
    else if (button == &cancelButton)
        close();
}

void RoomFitDefinition::measure()
{
    // Page values are read here, before the work is handed over, so the background function
    // touches neither page nor dialog. With a null page the check still runs, and
    // `startMeasurement` then only closes the dialog.
    const bool cloudRoute = page != nullptr && isCloudRoute (page->getOptimiserChoice());
    const auto serial = page != nullptr ? page->getSerialText() : juce::String();
    // Shared by the two functions below: the first fills it and the second reads it, and it lives
    // on even if the dialog is deleted in between.
    auto found = std::make_shared<CloudFindings>();

    cloudCheck.start (
        [&cloud = controller.getCloud(), cloudRoute, serial, found] (JobStop cancel)
        {
            // Asked for every route; the cloud route also looks for the microphone's file there.
            found->serverAnswered = cloud.checkCloudServer (cancel);

            // The file is looked for only after the server has answered; otherwise `cloudLookup`
            // keeps its initial value.
            if (cloudRoute && found->serverAnswered)
                found->cloudLookup = cloud.locateMicrophoneFile (MicrophoneFiles::modeCloud, serial, cancel);
        },
        [dialog = juce::Component::SafePointer<RoomFitDefinition> (this), found, serial]
        {
            // The dialog may have been closed during the check; the findings are then dropped and
            // no measurement starts.
            if (dialog != nullptr)
                dialog->startMeasurement (*found, serial);
        });
}

void RoomFitDefinition::startMeasurement (const CloudFindings& found, const juce::String& serial)
{
    if (page != nullptr)
    {
        // The choice is read afresh from the page, whereas `serial` is the one the lookup was made
        // with. A choice that is neither local nor cloud starts nothing and just closes the
        // dialog.
        const int choice = page->getOptimiserChoice();
        const auto description = SpeakerGroup::storedDescription (descriptionEditor.getText());

        // The description is a change posted to the controller thread: the measurement's steps,
        // which write it into the job, queue behind it.
        if (choice == RoomMeasurementRun::localProgram)
        {
            // The local route goes ahead whether or not the server answered, and it clears any
            // report request left on the page.
            controller.getGroupSettings().setDescription (description);
            page->setReportRequested (false);
            page->startMeasurement();
        }
        else if (isCloudRoute (choice))
        {
            // Stored again: the active group may have changed while the dialog was open.
            page->changeActiveGroup ([] (SpeakerGroup& group) { group.setRoomFitCloud (true); });

            if (found.serverAnswered)
            {
                // The serial is stored only when the lookup found its file. Any other result
                // leaves the stored serial alone, yet the measurement still starts.
                if (found.cloudLookup == MicrophoneFiles::foundLocally ||
                    found.cloudLookup == MicrophoneFiles::foundInCloud)
                    controller.writeMicrophoneSerial (serial);

                controller.getGroupSettings().setDescription (description);
                page->setReportRequested (reportToggle.getToggleState());
                page->startMeasurement();
            }
            else
            {
                // Without an answer nothing is measured, and the description and report choice are
                // not handed over. The dialog still closes below, so the user starts again from
                // the page.
                prompts.inform (PromptService::Icon::warning, TRANS ("Cloud connection error"),
                                TRANS ("Please check your Internet connection and then press Start Calibration!"));
            }
        }
    }

    // Must stay the last statement, since closing can delete this object.
    close();
}

void RoomFitDefinition::close()
{
    // The dialog window deletes the dialog with itself: nothing of it is touched afterwards.
    if (onClose != nullptr)
        onClose();
    else if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

//==============================================================================
void RoomFitDefinition::resized()
{
    // The instructions and the drawing are placed from the top, everything else from the bottom
    // edge, so extra height opens space between the two groups.
    const int w = getWidth(), h = getHeight();

    instructions.setBounds (5, 16, w - 16, 64);
    drawing.setBounds (2, 100, w - 4, 200);
    dimensionsLabel.setBounds (4, h - 314, 172, 27);
    descriptionHeading.setBounds (192, h - 314, w - 192 - 8, 26);
    // Editor and counter share their right edge at `w - 14`, and the counter starts where the
    // editor ends, at `h - 122`. At a width of 800 the editor runs from 192 to 786 and the counter
    // from 698 to 786.
    descriptionEditor.setBounds (192, h - 282, w - 206, 160);
    counter.setBounds (w - 102, h - 122, 88, 24);

    // One row for each dimension, 36 pixels apart: at a height of 600 they start at 322, 358 and
    // 394. The last number is the width of the feet label, which must end before the description's
    // column at 192.
    const std::tuple<juce::Label*, juce::Slider*, juce::Label*, int, int> rows[] = {
        {&lengthLetter, &lengthSlider, &lengthFeet, h - 278, 48},
        {&widthLetter, &widthSlider, &widthFeet, h - 242, 47},
        {&heightLetter, &heightSlider, &heightFeet, h - 206, 48}};

    for (const auto& [letter, slider, feet, y, feetWidth] : rows)
    {
        letter->setBorderSize ({1, 0, 1, 0}); // a single letter: the label's width is its own
        letter->setBounds (4, y, 24, 24);
        slider->setBounds (30, y, 104, 24);
        feet->setBorderSize ({1, 0, 1, 0}); // it ends where the description's column begins
        feet->setBounds (136, y + 1, feetWidth, 24);
    }

    volumeHeading.setBounds (0, h - 169, 172, 20);
    volume.setBounds (4, h - 144, 184, 20);        // up to the description's column
    reportLabel.setBounds (0, h - 98, w - 39, 40); // right-aligned, ending left of its toggle
    reportToggle.setBounds (w - 35, h - 90, 24, 24);
    cancelButton.setBounds (0, h - 42, buttonWidth, buttonHeight);
    measureButton.setBounds (w - buttonWidth, h - 42, buttonWidth, buttonHeight);
}

void RoomFitDefinition::paint (juce::Graphics& g)
{
    g.fillAll (dialogFill);
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    // Focus can be taken only by a component that is on screen, so the first paint triggers it,
    // and the flag keeps later repaints from pulling the focus back to the editor.
    if (!painted)
    {
        painted = true;

        // Posted so that the focus change happens after painting. By then the editor may be
        // deleted or hidden, hence both checks.
        juce::MessageManager::callAsync (
            [editor = juce::Component::SafePointer<juce::TextEditor> (&descriptionEditor)]
            {
                if (editor != nullptr && editor->isShowing())
                    editor->grabKeyboardFocus();
            });
    }
}
