/*
 * Lets the user edit the active group's settings and confirm the group. The controls are filled
 * from a snapshot; a user's change travels the other way, through the listener callbacks to the
 * settings operations, whose completions refresh the cells or the controls. Confirming is a chain
 * in which each step starts the next: a possible full-band question, the rename, the storing of
 * the name, then the calibration page or the first save. A completion may arrive after the page is
 * deleted, so it goes through a SafePointer test before it touches the page.
 */
#include "layout/ui/EditGroupComponent.h"

#include "controller/GroupSettingsChoices.h"
#include "controller/MainController.h"
#include "platform/PromptService.h"
#include "setup/SetupNames.h"
#include "setup/SetupSaveDialog.h"
#include "ui/NamedControls.h"
#include "ui/PageIds.h"
#include "ui/PageNavigation.h"
#include "ui/TextRoom.h"

namespace
{
namespace Choices = GroupSettingsChoices;

constexpr int initialWidth = 600, initialHeight = 400;
constexpr float labelFontHeight = 14.0f, smallFontHeight = 10.0f;
constexpr int buttonHeight = 32;
constexpr int stepListWidth = 450, stepListHeight = 50;
constexpr int rowHeight = 24;
constexpr int sliderTextWidth = 75, sliderTextHeight = 32;

// Item ids start at 1 because a JUCE combo box reserves id 0 for "nothing selected". The same
// holds for the two lists below.
enum BassManagementItem
{
    globalItem = 1,
    individualItem = 2
};

enum InputItem
{
    analogItem = 1,
    digitalItem = 2
};

enum PhaseLinearityItem
{
    onItem = 1,
    offItem = 2
};

// clang-format off
juce::String phaseLinearityTooltip() { return TRANS ("ON setting keeps the delay constant down to 100 Hz and has slightly higher input-to-output latency.") + "\n\n" + TRANS ("OFF setting keeps the delay constant down to 500 Hz and has short input-to-output latency."); }
juce::String fullBandQuestion() { return TRANS ("The Bass Management is set to full band.To use Synctune calibration, set bass management crossover frequency.Otherwise, external bass management and phase calibration must be available.Are you sure that you want to continue?"); }
juce::String invalidGroupName() { return TRANS ("Group name contains invalid charaters, please type in a name without special characters."); }
// clang-format on

/** The crossover list's text for a stored crossover ("Full band", "85Hz"). */
juce::String crossoverItemText (int index)
{
    // Index 0 is the full-band entry, which has no frequency to print; the other entries take
    // theirs from crossoverOfIndex().
    return index == 0 ? TRANS ("Full band") : juce::String (Choices::crossoverOfIndex (index)) + "Hz";
}
} // namespace

// A caller that passes no publisher gets one owned by the page, and snapshots refers to whichever
// is in use; a publisher passed in has to outlive the page. C++ initialises members in the order
// of their declaration, not of this list, so options, ownSnapshots and snapshots must stay
// declared in that order: each is read by the next.
EditGroupComponent::EditGroupComponent (MainController& mainController, PromptService& promptService,
                                        Options pageOptions)
    : controller (mainController), settings (mainController.getGroupSettings()), prompts (promptService),
      options (std::move (pageOptions)),
      ownSnapshots (options.snapshots == nullptr ? std::make_unique<SnapshotPublisher> (controller) : nullptr),
      snapshots (options.snapshots != nullptr ? *options.snapshots : *ownSnapshots),
      stepList (2, [this] { return snapshots.get(); })
{
    const auto values = readGroup();
    // Decided once, here. The change handlers and confirmGroup() test this flag rather than a new
    // snapshot, so a group that appears later does not bring the page to life.
    hasGroup = values.hasGroup;

    setUpLabel (nameLabel, TRANS ("Group Name"));
    nameEditor.setMultiLine (false);
    nameEditor.setInputRestrictions (Choices::maxNameLength);
    nameEditor.setTooltip (TRANS ("Group preset name."));
    // Return renames the group and stays on the page; the confirm button runs the same rename with
    // a next step attached.
    nameEditor.onReturnKey = [this] { renameGroup(); };
    addAndMakeVisible (nameEditor);
    NamedControls::setName (nameEditor, "Group Name");
    NamedControls::setName (delaySlider, "System Delay");
    NamedControls::setName (bassManagementBox, "Bass Management");
    NamedControls::setName (crossoverBox, "Crossover");
    NamedControls::setName (inputBox, "Input Mode");
    NamedControls::setName (sensitivitySlider, "Group Sensitivity");
    NamedControls::setName (phaseLinearityBox, "Extended Phase Linearity");

    setUpLabel (delayLabel, TRANS ("System Delay (ms)"));
    setUpSlider (delaySlider, TRANS ("System delay to be applied to all monitors and subwoofers in the group."));

    setUpLabel (bassManagementLabel, TRANS ("Bass Management"));
    setUpBox (bassManagementBox, TRANS ("Bass Management crossover mode in the group."));
    bassManagementBox.addItem (TRANS ("Global"), globalItem);
    bassManagementBox.addItem (TRANS ("Individual"), individualItem);

    setUpBox (crossoverBox,
              TRANS ("Bass Management crossover frequency between subwoofers and monitors in the group."));

    // The id is the index plus one, since id 0 is reserved: full band is index 0 with id 1. The
    // handlers work with the index, so the order of the items has to match crossoverOfIndex().
    for (int index = 0; index < Choices::crossoverItemCount; ++index)
        crossoverBox.addItem (crossoverItemText (index), index + 1);

    setUpLabel (individualLabel, TRANS ("Set individually ->"));
    individualLabel.setFont (juce::Font (smallFontHeight, juce::Font::plain).withExtraKerningFactor (0.14f));
    individualLabel.setJustificationType (juce::Justification::centredRight);

    setUpLabel (inputLabel, TRANS ("Input Mode"));
    setUpBox (inputBox, TRANS ("Audio input mode selection in the group."));
    inputBox.addItem (TRANS ("Analog"), analogItem);
    inputBox.addItem (TRANS ("Digital"), digitalItem);

    setUpLabel (sensitivityLabel, TRANS ("Group Sensitivity"));
    sensitivityLabel.setName ("groupSensitivityLabel");
    setUpSlider (sensitivitySlider,
                 TRANS ("System sensitivity to be applied to all monitors and subwoofers in the group."));
    sensitivitySlider.setRange (Choices::minSensitivityDb, Choices::maxSensitivityDb, Choices::sensitivityStepDb);

    setUpLabel (phaseLinearityLabel, TRANS ("Extended Phase Linearity"));
    phaseLinearityLabel.setName ("linearPhase");
    setUpBox (phaseLinearityBox, phaseLinearityTooltip());
    phaseLinearityBox.setName ("linearPhaseSelect");
    phaseLinearityBox.setTextWhenNothingSelected (TRANS ("ON"));
    phaseLinearityBox.addItem (TRANS ("ON"), onItem);
    phaseLinearityBox.addItem (TRANS ("OFF"), offItem);

    setUpLabel (hintLabel, TRANS ("Click the monitor or subwoofer icon to edit e.g. input settings."));
    hintLabel.setJustificationType (juce::Justification::topLeft);

    setUpButton (confirmButton, TRANS ("Confirm Group"),
                 TRANS ("Confirm the group preset definition and continue to the next phase."));
    setUpButton (previousButton, TRANS ("Previous"), TRANS ("Back to the previous page."));
    setUpButton (cancelButton, TRANS ("Cancel"), TRANS ("Cancel the group preset definition."));

    addAndMakeVisible (stepList);
    // Comes after the controls have their texts, because resized() derives the width of the side
    // columns from them. The grid does not exist yet, which is why resized() tests it for null.
    setSize (initialWidth, initialHeight);

    grid = std::make_unique<CustomHexLayoutComponent> (values.gridSize, false);
    addAndMakeVisible (*grid);
    // Puts the grid behind the controls added before it, so they stay visible and clickable
    // wherever the two overlap.
    grid->toBack();
    refreshCells();

    setComponentID (PageIds::editGroup);
    setName (PageIds::editGroup);
    stepList.setStep (2);
    // The changes are a set of bits, so a notification that reports a network change together with
    // others still refreshes the cells. The callback holds a plain this, which is valid only
    // because the destructor drops the subscription.
    subscription = snapshots.subscribe (
        [this] (const auto&, auto changes)
        {
            if ((changes & SnapshotPublisher::networkChange) != 0)
                refreshCells();
        });

    // An empty path means the setup has no file yet, the same test by which leaveNamedGroup()
    // decides to ask for one.
    if (controller.getSetupPath().isEmpty())
        cancelButton.setVisible (false);

    if (!hasGroup)
    {
        // Leaves the controls disabled and unfilled. The early return also skips
        // updateFromGroup(), so no bass management handler is queued.
        showNoGroup();
        return;
    }

    updateFromGroup();
    setUpInputList (values);
    // The range goes before the value because a JUCE slider clamps a value to its range. jmax
    // keeps the range at least 1 ms wide: a maximum of 0 gives 0 to 1, a maximum of 200 gives 0 to
    // 200. Setting the values silently keeps this first fill from being sent back to the group as
    // a user's change.
    delaySlider.setRange (0.0, static_cast<double> (juce::jmax (1, values.delayMaximumMs)), 1.0);
    delaySlider.setValue (Choices::delayForSlider (values.systemDelayMs, values.delayMaximumMs),
                          juce::dontSendNotification);
    sensitivitySlider.setValue (Choices::sensitivityForSlider (values.sensitivityDb), juce::dontSendNotification);
    nameEditor.setText (values.name, false);
    setUpPhaseLinearity (values);
}

EditGroupComponent::~EditGroupComponent()
{
    // Ends the two callbacks that reach the page through a plain this, the queued bass management
    // handler and the snapshot subscription, before the members they use are destroyed.
    cancelPendingUpdate();
    subscription.reset();

    for (auto* box : {&bassManagementBox, &crossoverBox, &inputBox, &phaseLinearityBox})
        box->removeListener (this);

    for (auto* slider : {&delaySlider, &sensitivitySlider})
        slider->removeListener (this);
}

//==============================================================================
void EditGroupComponent::setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    addAndMakeVisible (label);
}

void EditGroupComponent::setUpBox (juce::ComboBox& box, const juce::String& tooltip)
{
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setTextWhenNothingSelected ({});
    box.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    box.setTooltip (tooltip);
    box.addListener (this);
    addAndMakeVisible (box);
}

void EditGroupComponent::setUpSlider (juce::Slider& slider, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, sliderTextWidth, sliderTextHeight);
    slider.setTooltip (tooltip);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

void EditGroupComponent::setUpButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip)
{
    button.setButtonText (text);
    button.setTooltip (tooltip);
    button.addListener (this);
    addAndMakeVisible (button);
}

void EditGroupComponent::showNoGroup()
{
    // The previous and cancel buttons are left out of the list, so the user can still leave the
    // page.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &nameEditor, &delaySlider, &sensitivitySlider, &bassManagementBox, &crossoverBox, &inputBox,
             &phaseLinearityBox, &phaseLinearityLabel, &confirmButton})
        c->setEnabled (false);

    prompts.inform (PromptService::Icon::info, TRANS ("Info"), TRANS ("The setup has no group preset to edit."));
}

//==============================================================================
GroupSettingsOperations::Values EditGroupComponent::readGroup()
{
    snapshots.refresh(); // the newest the controller thread handed over
    return GroupSettingsOperations::read (snapshots.snapshot());
}

// Brings the crossover and the bass management mode from the group into their controls. Besides
// the first fill it runs after operations that can alter them: keeping a stored crossover as the
// global one, and toggling a subwoofer's membership.
void EditGroupComponent::updateFromGroup()
{
    const auto values = readGroup();

    if (!values.hasGroup)
        return;

    // Full band is stored as a special value, so it is matched on its own and mapped to the first
    // item instead of being looked up among the frequencies.
    if (values.crossoverHz == Choices::fullBandCrossover)
        crossoverBox.setSelectedItemIndex (0, juce::dontSendNotification);
    else
        crossoverBox.setSelectedItemIndex (Choices::indexOfCrossover (values.crossoverHz), juce::dontSendNotification);

    const int item = values.globalBassManagement ? globalItem : individualItem;
    // Needed here because the selection below is made without notification, so no listener would
    // switch the visible control.
    showGlobal (values.globalBassManagement);

    // The handler runs once afterwards when the choice changed, as after a user's choice.
    if (bassManagementBox.getSelectedId() != item)
    {
        // The handler is queued instead of called, so it sees both boxes in their final state, and
        // several requests before the message loop turns collapse into one run. In the constructor
        // nothing is selected yet (id 0), so the first fill queues a run; a later call with an
        // unchanged mode does not.
        bassManagementBox.setSelectedId (item, juce::dontSendNotification);
        triggerAsyncUpdate();
    }
}

void EditGroupComponent::handleAsyncUpdate()
{
    bassManagementChanged();
}

void EditGroupComponent::showGlobal (bool global)
{
    // The label and the crossover box nearly share one place in the column (y 224 and 231), so
    // exactly one of them may be visible.
    individualLabel.setVisible (!global);
    crossoverBox.setVisible (global);
}

void EditGroupComponent::setUpInputList (const GroupSettingsOperations::Values& values)
{
    inputBox.setEnabled (values.inputSelectable);
    // Any stored type other than digital is shown as analog.
    inputBox.setSelectedId (values.inputType == Choices::digitalInputMode ? digitalItem : analogItem,
                            juce::dontSendNotification);
}

void EditGroupComponent::setUpPhaseLinearity (const GroupSettingsOperations::Values& values)
{
    // Starts from the disabled state, so that the early return for a group without a suitable
    // member leaves label and box greyed out, with ON shown.
    phaseLinearityLabel.setEnabled (false);
    phaseLinearityBox.setEnabled (false);

    if (!values.hasPhaseLinearityMember)
    {
        phaseLinearityBox.setSelectedId (onItem, juce::dontSendNotification);
        return;
    }

    phaseLinearityLabel.setEnabled (true);
    phaseLinearityBox.setEnabled (true);
    settings.resendDelayCompensation();

    // A stored value that is neither on nor off selects id 0, which clears the selection. Picking
    // either item then counts as a change and reaches phaseLinearityChanged().
    if (values.delayCompensation == Choices::phaseLinearityOn)
        phaseLinearityBox.setSelectedId (onItem, juce::dontSendNotification);
    else if (values.delayCompensation == Choices::phaseLinearityOff)
        phaseLinearityBox.setSelectedId (offItem, juce::dontSendNotification);
    else
        phaseLinearityBox.setSelectedId (0, juce::dontSendNotification);
}

void EditGroupComponent::refreshCells()
{
    snapshots.refresh();

    if (grid != nullptr)
    {
        // The flag false also shows devices outside the active group, since a Ctrl-click has to
        // reach them to change their membership. The devices are placed first; the second call
        // then makes the cells re-read the states of what they now hold.
        grid->setDevices (snapshots.snapshot().devices, false);
        grid->refreshCells();
    }
}

GroupSettingsOperations::Done EditGroupComponent::afterChange (std::function<void (EditGroupComponent&)> then)
{
    // Wraps a follow-up step for an operation that completes later. The SafePointer turns null
    // when the page is deleted, and the step is then dropped; otherwise it receives the page as an
    // argument and needs no captured this.
    return [page = juce::Component::SafePointer<EditGroupComponent> (this), then = std::move (then)]
    {
        if (page != nullptr)
            then (*page);
    };
}

GroupSettingsOperations::Done EditGroupComponent::refreshCellsAfterChange()
{
    return afterChange ([] (EditGroupComponent& page) { page.refreshCells(); });
}

//==============================================================================
void EditGroupComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (!hasGroup)
        return;

    if (box == &bassManagementBox)
        bassManagementChanged();
    else if (box == &crossoverBox)
        crossoverChanged();
    else if (box == &inputBox)
        inputChanged();
    else if (box == &phaseLinearityBox)
        phaseLinearityChanged();
}

void EditGroupComponent::bassManagementChanged()
{
    // Reached by a user's choice and, through handleAsyncUpdate(), after updateFromGroup() has
    // changed the box silently. Individual mode needs nothing more from this page, while global
    // mode also needs a frequency from the crossover list.
    const bool global = bassManagementBox.getSelectedId() == globalItem;
    showGlobal (global);

    if (!global)
    {
        settings.setIndividualBassManagement();
        return;
    }

    // The index is -1 when nothing is selected, and that must not reach crossoverOfIndex().
    const int index = crossoverBox.getSelectedItemIndex();

    if (index < 0)
    {
        // A crossover from a hand-edited file that the list does not offer.
        settings.keepStoredCrossoverGlobal (afterChange (
            [] (EditGroupComponent& page)
            {
                // This does not go round in circles: updateFromGroup() queues this handler again
                // only if the group's mode differs from the one the box shows.
                page.updateFromGroup();
                page.refreshCells();
            }));
    }
    else
    {
        settings.setGlobalCrossover (Choices::crossoverOfIndex (index), refreshCellsAfterChange());
    }
}

void EditGroupComponent::crossoverChanged()
{
    const int index = crossoverBox.getSelectedItemIndex();

    // With nothing selected there is no frequency to store, so the group keeps its value and only
    // the cells are refreshed.
    if (index >= 0)
        settings.setGlobalCrossover (Choices::crossoverOfIndex (index), refreshCellsAfterChange());
    else
        refreshCells();
}

void EditGroupComponent::inputChanged()
{
    const int id = inputBox.getSelectedId();

    if (id == digitalItem)
        settings.setInputMode (Choices::digitalInputMode, refreshCellsAfterChange());
    else if (id == analogItem)
        settings.setInputMode (Choices::analogInputMode, refreshCellsAfterChange());
    else
        refreshCells();
}

void EditGroupComponent::phaseLinearityChanged()
{
    const int id = phaseLinearityBox.getSelectedId();

    // An empty selection is neither ON nor OFF and must not be stored as OFF, which the choice
    // below would otherwise do with it.
    if (id != onItem && id != offItem)
        return;

    // The completion reports whether calibrations are due again, and the user is told only in that
    // case. The cells are not refreshed here, unlike after a change of crossover or input.
    settings.setDelayCompensation (
        id == onItem ? Choices::phaseLinearityOn : Choices::phaseLinearityOff,
        [page = juce::Component::SafePointer<EditGroupComponent> (this)] (bool recalibrationDue)
        {
            if (page != nullptr && recalibrationDue)
                page->prompts.inform (PromptService::Icon::info, TRANS ("Phase linearity changed"),
                                      TRANS ("Phase linearity has been changed and calibrations must be run again."));
        });
}

void EditGroupComponent::sliderValueChanged (juce::Slider* slider)
{
    if (!hasGroup)
        return;

    // The delay slider steps by 1, so its value is already whole and the cast drops nothing: 12.0
    // becomes 12. Neither slider waits for a completion or refreshes the cells.
    if (slider == &delaySlider)
        settings.setSystemDelay (static_cast<int> (delaySlider.getValue()));
    else if (slider == &sensitivitySlider)
        settings.setSensitivity (static_cast<float> (sensitivitySlider.getValue()));
}

//==============================================================================
void EditGroupComponent::showInvalidName (const juce::String& message)
{
    prompts.inform (PromptService::Icon::warning, TRANS ("Error"),
                    message + "\n" + Utils::getInvalidSetupNameCharactersText());
}

void EditGroupComponent::renameGroup (std::function<void()> accepted)
{
    // Works on the trimmed text, so "  Main " is checked and passed on as "Main". The follow-up in
    // accepted runs only after the controller has allowed the name; an invalid name, a refused one
    // or a deleted page ends the chain here.
    const auto name = nameEditor.getText().trim();

    if (!Utils::IsValidSetupName (name))
    {
        showInvalidName (invalidGroupName());
        // Puts the trimmed text back without notification, so the user corrects exactly what was
        // checked.
        nameEditor.setText (name, false);
        return;
    }

    controller.renameActiveGroup (name,
                                  [self = juce::Component::SafePointer<EditGroupComponent> (this),
                                   accepted = std::move (accepted)] (bool mayTakeIt, const juce::String& shown)
                                  {
                                      if (self == nullptr)
                                          return;

                                      if (!mayTakeIt)
                                      {
                                          self->prompts.inform (
                                              PromptService::Icon::info, TRANS ("Info"),
                                              TRANS ("Group name exists, please type in an unique name."));
                                          // The controller decides which text the editor shows
                                          // after a refusal, and the follow-up step is not run.
                                          self->nameEditor.setText (shown, false);
                                          return;
                                      }

                                      // The Return key passes no follow-up, and calling an empty
                                      // std::function would throw.
                                      if (accepted != nullptr)
                                          accepted();
                                  });
}

void EditGroupComponent::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        confirmGroup();
    else if (button == &previousButton)
        navigate (PageIds::createLayout);
    else if (button == &cancelButton)
        navigateToMainPage();
}

void EditGroupComponent::confirmGroup()
{
    if (!hasGroup)
        return;

    // Read anew, because the settings may have changed since the page was filled.
    const auto values = readGroup();

    // The question appears only when all three conditions hold; a group without a subwoofer, for
    // example, goes straight on. Answering No changes nothing and leaves the page open.
    if (values.hasSubwoofer && !values.bassManagementActive && values.fullBandSubwoofer)
    {
        prompts.ask (TRANS ("Confirm Bass Management"), fullBandQuestion(), TRANS ("Yes"), TRANS ("No"),
                     [self = juce::Component::SafePointer<EditGroupComponent> (this)] (bool yes)
                     {
                         if (yes && self != nullptr)
                             self->confirmNamedGroup();
                     });
        // The answer arrives through the callback, so going on here would confirm the group before
        // the user has replied.
        return;
    }

    confirmNamedGroup();
}

// The name is copied when the chain starts, in the same call in which renameGroup() reads the
// editor, so later typing cannot make the stored name differ from the checked one. The plain this
// is valid because renameGroup() tests its SafePointer before it runs the step.
void EditGroupComponent::confirmNamedGroup()
{
    // The next page and the first save come once the name is in the group: the name checked.
    renameGroup (
        [this, name = nameEditor.getText().trim()]
        {
            settings.setGroupName (name,
                                   [self = juce::Component::SafePointer<EditGroupComponent> (this)]
                                   {
                                       if (self != nullptr)
                                           self->leaveNamedGroup();
                                   });
        });
}

void EditGroupComponent::leaveNamedGroup()
{
    // A setup without a file has to get one first; saveNewSetup() then moves on to calibration
    // itself once the file is written.
    if (controller.getSetupPath().isNotEmpty())
    {
        navigate (PageIds::calibrate); // nothing is written here: File > Save does it
        return;
    }

    saveNewSetup();
}

void EditGroupComponent::saveNewSetup()
{
    SetupSaveDialog::choose (
        prompts, controller.getSetupFilesFolder(),
        [self = juce::Component::SafePointer<EditGroupComponent> (this)] (SetupSaveDialog::Choice choice)
        {
            // Leaving the dialog without a file keeps the page open. The group already has its new
            // name by then, and confirming again repeats the whole chain.
            if (self == nullptr || choice.outcome != SetupSaveDialog::Choice::chosen)
                return;

            const auto& file = choice.file;
            auto& c = self->controller;
            c.setVolume (self->readGroup().storedVolume, false);

            // A failed write is reported and keeps the page open, so the user can confirm again
            // and choose another place. Only a successful write leads to the calibration page.
            if (!c.WriteSetup (file.getFullPathName(), false))
            {
                self->prompts.inform (PromptService::Icon::warning, TRANS ("Error"),
                                      TRANS ("The setup could not be saved: ") + file.getFullPathName());
                return;
            }

            // Has to stay the last step, since the switch deletes the page that self points to.
            self->navigate (PageIds::calibrate);
        });
}

//==============================================================================
void EditGroupComponent::cellPressed (HexTestComponent& cell, const juce::MouseEvent& event)
{
    // Ctrl counts if it was down at the time of the event or is down now.
    pressCell (cell, event.mods.isCtrlDown() || juce::ModifierKeys::getCurrentModifiers().isCtrlDown());
}

void EditGroupComponent::pressCell (HexTestComponent& cell, bool ctrlDown)
{
    const auto* device = cell.getDevice();

    if (device == nullptr)
        return;

    if (!ctrlDown)
    {
        const auto state = *device; // the opener may replace the cell's device
        getWindowOpener().openDeviceSettings (state, cell);
        return;
    }

    // The serial and the kind are taken out of the device now: the pointer leads to what the cell
    // holds, and a refresh before the completion can replace that.
    settings.toggleMembership (device->serial,
                               [page = juce::Component::SafePointer<EditGroupComponent> (this),
                                subwoofer = device->kind == ModelTraits::Kind::subwoofer] (bool toggled)
                               {
                                   if (page == nullptr)
                                       return;

                                   // A subwoofer joining or leaving can affect bass management, so
                                   // those controls are read again. The cells are refreshed in
                                   // either case, also when nothing was toggled.
                                   if (toggled && subwoofer)
                                       page->updateFromGroup();

                                   page->refreshCells();
                               });
}

void EditGroupComponent::clearCellStates()
{
    controller.clearSoloMute();
    refreshCells();
}

DeviceWindowOpener& EditGroupComponent::getWindowOpener()
{
    // Without an opener in the options a click on a device still works, but only leaves a log
    // line.
    return options.windows != nullptr ? *options.windows : DeviceWindowOpener::loggingOnly();
}

void EditGroupComponent::navigate (const juce::String& pageId)
{
    // The page is deleted by the switch: nothing of it is touched afterwards.
    PageNavigation::show (*this, options.showPage, pageId);
}

void EditGroupComponent::navigateToMainPage()
{
    // A callback from the options takes precedence over the host found from this component; with
    // neither, the call does nothing.
    if (options.showMainPage != nullptr)
        options.showMainPage();
    else if (auto* main = PageNavigation::hostOf (*this))
        main->showMainPage();
}

//==============================================================================
void EditGroupComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Rows shrink on a low window: a height of 400 gives 20 pixels, and from 480 upwards the full
    // 24 apply.
    const int row = juce::jmin (rowHeight, juce::jmax (0, h / 20));
    // The side columns are as wide as their controls' texts need in the language in use.
    const int columnWidth = TextRoom::widest (
        {&cancelButton, &previousButton, &confirmButton},
        TextRoom::widest ({&nameLabel, &delayLabel, &bassManagementLabel, &bassManagementBox, &individualLabel,
                           &crossoverBox, &inputLabel, &inputBox, &sensitivityLabel, &phaseLinearityBox},
                          sideWidth, rowHeight),
        buttonHeight);
    // Keeps the left column inside the page when the window is narrower than the texts need.
    const int left = juce::jmin (w, columnWidth);

    // Centred on the page: at a width of 600 the list runs from 75 to 525.
    stepList.setBounds (w / 2 - stepListWidth / 2, 0, stepListWidth, stepListHeight);

    // Fixed distances from the top. A label stands 24 above its control, so at the full row height
    // it ends exactly where the control begins: the name label covers 32 to 56.
    const std::pair<juce::Component*, int> column[] = {
        {&nameLabel, 32},         {&nameEditor, 56},           {&delayLabel, 104},
        {&delaySlider, 128},      {&bassManagementLabel, 176}, {&bassManagementBox, 200},
        {&individualLabel, 224},  {&crossoverBox, 231},        {&inputLabel, 272},
        {&inputBox, 296},         {&sensitivityLabel, 344},    {&sensitivitySlider, 368},
        {&phaseLinearityBox, 440}};

    for (const auto& [component, y] : column)
        component->setBounds (0, y, left, row);

    // Its name is long: two lines over its box.
    phaseLinearityLabel.setBounds (0, 400, left, 40);

    const auto area =
        getLocalBounds().withTrimmedLeft (columnWidth).withTrimmedRight (columnWidth).withTrimmedTop (topHeight);
    // The grid gets the largest square that fits between the columns, centred in the area: 600 by
    // 500 gives a side of 500, moved 50 to the right. jmax keeps the side from going negative in a
    // tiny window.
    const int side = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight()));

    if (grid != nullptr)
        grid->setBounds (area.getX() + (area.getWidth() - side) / 2, area.getY() + (area.getHeight() - side) / 2, side,
                         side);

    hintLabel.setBounds (w - columnWidth, 264, columnWidth, 130);
    // The buttons count from the bottom edge while the rows above count from the top, so only the
    // gap between them changes with the height.
    cancelButton.setBounds (0, h - 87, columnWidth, buttonHeight);
    previousButton.setBounds (0, h - 40, columnWidth, buttonHeight);
    confirmButton.setBounds (w - columnWidth, h - 40, columnWidth, buttonHeight);
}

void EditGroupComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
