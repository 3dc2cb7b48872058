/*
 * Fills a read-only text box with a summary of the active group and swaps in a second editor while
 * its description is being changed. The displayed text is built from a controller snapshot, so a
 * change shows only after it has gone through the controller and the summary has been rebuilt.
 * There is no separate mode flag: the visibility of the description editor decides what the Edit
 * and Cancel buttons do. Saving is asynchronous, and the panel stays in editing until the
 * controller's completion runs.
 */
#include "layout/ui/GroupPresetInfoComponent.h"

#include "controller/ControllerSnapshot.h"
#include "controller/GroupSettingsOperations.h"
#include "controller/MainController.h"
#include "devices/SpeakerGroup.h"
#include "layout/GroupPresetSummary.h"

namespace
{
constexpr int initialWidth = 600, initialHeight = 400;
constexpr float labelFontHeight = 15.0f;
/** The heading's and the summary's top: laid out from the top, whatever the dialog's height. */
constexpr int headingTop = 58, summaryTop = 90;

// clang-format off
juce::String viewingText() { return TRANS ("Summary of the group preset:"); }
// These texts are functions, not constants, so that TRANS looks them up at the moment of use, with
// the translation then in force.
juce::String editingText() { return TRANS ("Edit the group preset description"); }
juce::String descriptionTooltip() { return TRANS ("Describe the purpose for the Group Preset and how the measurements were taken, for example where the calibration microphone was placed when taking the measurements."); }
// clang-format on

void setUpLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    label.setJustificationType (justification);
    // With editing off for single and double clicks, a click on the heading never opens a text
    // field and can serve mouseUp() instead.
    label.setEditable (false, false, false);
}
} // namespace

GroupPresetInfoComponent::GroupPresetInfoComponent (MainController& mainController, std::function<void()> closeAction)
    : controller (mainController), close (std::move (closeAction))
{
    setUpLabel (summaryLabel, viewingText(), juce::Justification::centredLeft);
    addAndMakeVisible (summaryLabel);

    editButton.setButtonText (TRANS ("Edit"));
    editButton.setTooltip (TRANS ("Edit the group preset description."));
    cancelButton.setButtonText (TRANS ("Cancel"));
    closeButton.setButtonText (TRANS ("Close"));

    for (auto* button : {&editButton, &cancelButton, &closeButton})
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    summaryEditor.setMultiLine (true);
    summaryEditor.setReadOnly (true);
    summaryEditor.setScrollbarsShown (true);
    summaryEditor.setCaretVisible (false);
    summaryEditor.setPopupMenuEnabled (true);
    summaryEditor.setTooltip (descriptionTooltip());
    addAndMakeVisible (summaryEditor);

    descriptionEditor.setMultiLine (true);
    descriptionEditor.setReturnKeyStartsNewLine (true);
    descriptionEditor.setReadOnly (false);
    descriptionEditor.setScrollbarsShown (true);
    descriptionEditor.setCaretVisible (true);
    descriptionEditor.setPopupMenuEnabled (true);
    descriptionEditor.setTooltip (descriptionTooltip());
    // Added without being made visible, which is what makes isEditing() false at the start.
    addChildComponent (descriptionEditor);

    setUpLabel (reportLabel,
                TRANS ("Send me VELDA Room Acoustic Report after calibration (available for logged-in users only)."),
                juce::Justification::centredRight);
    reportLabel.setEnabled (false);
    addChildComponent (reportLabel);
    reportToggle.setTooltip (TRANS ("The VELDA Room Acoustic Report is generated after RoomFit finishes. The link to "
                                    "download the report is delivered in email."));
    reportToggle.setEnabled (false);
    addChildComponent (reportToggle);

    // Clicks on the label go to the label, so the panel has to listen there to get them in
    // mouseUp(); true includes the label's child components.
    summaryLabel.addMouseListener (this, true);
    setSize (initialWidth, initialHeight);
    buildSummaryText();
}

GroupPresetInfoComponent::~GroupPresetInfoComponent()
{
    // The label holds a plain pointer to its listener, so the registration is undone before the
    // panel goes.
    summaryLabel.removeMouseListener (this);
}

std::shared_ptr<const ControllerSnapshot> GroupPresetInfoComponent::latestSnapshot() const
{
    // The controller thread's newest; while none runs, made here (the setup has no other user).
    return controller.latestSnapshot();
}

void GroupPresetInfoComponent::buildSummaryText()
{
    // The shared pointer is held in a local so that the snapshot outlives the reference below,
    // even if the controller publishes a newer one meanwhile.
    const auto latest = latestSnapshot();
    const auto& snapshot = *latest;
    const auto values = GroupSettingsOperations::read (snapshot);

    GroupPresetInfo::SummaryInput input;
    input.setupName = controller.getSetupFileName();
    input.groupName = values.name;
    input.roomLength = values.roomLength;
    input.roomWidth = values.roomWidth;
    input.roomHeight = values.roomHeight;
    // Group and devices come from the same snapshot as the values above, so those parts of the
    // summary agree with each other; only the setup name is asked from the controller directly.
    input.group = GroupPresetInfo::summarise (snapshot.activeGroup(), snapshot.devices);
    input.description = values.description;
    summaryEditor.setText (GroupPresetInfo::buildSummaryText (input), true);

    editButton.setEnabled (values.hasGroup); // no group: nothing to describe
}

//==============================================================================
void GroupPresetInfoComponent::buttonClicked (juce::Button* button)
{
    if (button == &editButton)
    {
        if (isEditing())
            saveDescription();
        else
            startEditing();
    }
    else if (button == &cancelButton)
    {
        // Cancel has two steps: the first press while editing drops the typed text and returns to
        // the summary, the next one closes the panel.
        if (isEditing())
            leaveEditing();
        else
            closePanel();
    }
    else if (button == &closeButton)
    {
        closePanel();
    }
}

void GroupPresetInfoComponent::startEditing()
{
    // The description editor takes the summary's place while it is edited.
    summaryEditor.setVisible (false);
    // From here isEditing() is true, so the next press of the same button saves.
    descriptionEditor.setVisible (true);
    descriptionEditor.toFront (false);
    // Loaded afresh from the group on each start, so text from an earlier cancelled edit does not
    // come back.
    descriptionEditor.setText (
        SpeakerGroup::editableDescription (GroupSettingsOperations::read (*latestSnapshot()).description), true);
    editButton.setButtonText (TRANS ("Save"));
    summaryLabel.setText (editingText(), juce::dontSendNotification);
}

void GroupPresetInfoComponent::saveDescription()
{
    // The summary shows the description and the file is written once it is in the group (also
    // when the panel was closed meanwhile: the controller's completions end with the controller).
    controller.getGroupSettings().setDescription (
        SpeakerGroup::storedDescription (descriptionEditor.getText()),
        [self = juce::Component::SafePointer<GroupPresetInfoComponent> (this), &c = controller]
        {
            // The pointer turns null when the panel is deleted. The file is written either way,
            // because that part uses only the controller.
            if (self != nullptr)
                self->leaveEditing();

            // A setup never saved keeps the description in memory until its first save.
            const auto path = c.getSetupPath();

            // The empty path is tested first, so no write is tried without a file. A failed write
            // is only logged; the group keeps the new description.
            if (path.isNotEmpty() && !c.WriteSetup (path, false))
                juce::Logger::writeToLog ("The group description was not written to " + path);
        });
}

// Shared by Cancel and a completed save. It never reads the description editor, so after Cancel
// the rebuilt summary shows the group's description as it stands.
void GroupPresetInfoComponent::leaveEditing()
{
    buildSummaryText();
    editButton.setButtonText (TRANS ("Edit"));
    descriptionEditor.setVisible (false);
    summaryEditor.setVisible (true);
    summaryLabel.setText (viewingText(), juce::dontSendNotification);
}

void GroupPresetInfoComponent::closePanel()
{
    // A supplied action replaces the dialog's dismissal, and the return keeps both from happening.
    if (close != nullptr)
    {
        close();
        return;
    }

    // The dialog owns the panel: dismissing it deletes both.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

void GroupPresetInfoComponent::mouseUp (const juce::MouseEvent& event)
{
    // The panel's own clicks arrive here too, since a component receives its own mouse events;
    // only those on the heading or its children count.
    if (event.eventComponent != &summaryLabel && !summaryLabel.isParentOf (event.eventComponent))
        return;

    // If the summary already has the focus, its caret and scroll position stay where the user left
    // them.
    if (summaryEditor.hasKeyboardFocus (true))
        return;

    summaryEditor.moveCaretToEnd();
    summaryEditor.grabKeyboardFocus();
}

void GroupPresetInfoComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // From the top: the heading and Edit, the summary under them; the buttons along the bottom edge.
    summaryLabel.setBounds (5, headingTop, w - 165 - 5 - 5, 26);
    // At a width of 600 the heading spans 5 to 430 and this button 435 to 585, leaving a gap of 5.
    // The 165 here and in the heading's width must change together.
    editButton.setBounds (w - 165, headingTop + 3, 150, 24);
    summaryEditor.setBounds (5, summaryTop, w - 16, 440);
    descriptionEditor.setBounds (5, summaryTop, w - 22, 440);
    // Label and toggle share a vertical centre, h - 78: the label is 40 high from h - 98, the
    // toggle 24 high from h - 90.
    reportLabel.setBounds (0, h - 98, w - 39, 40); // right-aligned, ending left of its toggle
    reportToggle.setBounds (w - 35, h - 90, 24, 24);
    // Cancel and Close keep a fixed width of 150 at opposite edges, so they would overlap in a
    // panel narrower than 300.
    cancelButton.setBounds (0, h - 42, 150, 32);
    closeButton.setBounds (w - 150, h - 42, 150, 32);
}

void GroupPresetInfoComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
