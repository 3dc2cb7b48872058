/*
 * Edits the low and high shelf of the active loudspeaker group through a preset list and filter
 * rows, with the result in a graph. The dialog works on copies: postOpening() fetches the first
 * one, and each later change is a step sent through post(), whose returned shelves replace
 * currentShelves for the graph and the rows. Until the first copy arrives the dialog is disabled
 * and groupFound is false. Leaving posts a last step, which either applies the chosen preset and
 * saves the setup or puts back what was read at opening.
 */
#include "calibration/ui/ProfilerComponent.h"

#include "calibration/TonalPresets.h"
#include "calibration/ui/EditorControls.h"
#include "controller/AcousticEditing.h"
#include "controller/MainController.h"
#include "devices/SpeakerGroup.h"
#include "platform/PromptService.h"
#include "ui/ControlLog.h"
#include "ui/NamedControls.h"
#include "ui/TextRoom.h"
#include "ui/Utils.h"

#include <utility>

namespace
{
// The values named Bottom reach from the window's lower edge up to the control's top: in a window
// 600 high, comboBottom 229 puts the list's top at 371.
constexpr int comboInset = 225, comboWidth = 220, comboHeight = 24, presetLabelBottom = 250, comboBottom = 229;
constexpr int textInset = 2, descriptionBottom = 154, descriptionHeight = 48, noteBottom = 95, noteHeight = 40;
constexpr int buttonWidth = 150, buttonHeight = 32, buttonBottom = 40;

} // namespace

ProfilerComponent::ProfilerComponent (MainController& controllerToUse, PromptService& promptsToUse,
                                      Options optionsToUse)
    : controller (controllerToUse), prompts (promptsToUse), options (std::move (optionsToUse)),
      shelfWarningDue (options.warnOfOldShelves)
{
    // The column must exist before setSize(), which calls resized(), and that dereferences
    // filterColumn.
    showColumn();
    buildControls();
    setSize (windowWidth, windowHeight);
    setEnabled (false); // until the copy of the group arrives
    postOpening();
}

// Called here because the virtual leaveEditor() would no longer reach this class from the base's
// destructor. After a click on Confirm or Cancel it adds nothing, since leaving happens once.
ProfilerComponent::~ProfilerComponent()
{
    // Closed without Confirm or the close button (all extra windows closed at once): as Cancel.
    leave();
}

void ProfilerComponent::postOpening()
{
    auto opening = std::make_shared<Opening>();
    juce::Component::SafePointer<ProfilerComponent> self (this);
    // No place is named, so the step takes whichever group is active. Later steps name the place
    // recorded here and are dropped when that group is no longer the active one. Both callbacks
    // share `opening`, which therefore outlives a dialog closed in between.
    controller.getAcoustics().onActiveGroup (
        std::nullopt,
        [opening] (SpeakerGroup& group, const EditPlace& where)
        {
            // Taken before the dialog changes anything; leaving without Confirm ends with
            // setShelvesAndRestoreMembers().
            group.backupMembers();
            opening->place = where;
            opening->preset = group.getProfilePreset();
            group.getShelves (opening->low, opening->high);
            opening->shelves = group.getShelfFilters();
            // Stays false when this callback does not run, which is how showOpening() learns that
            // there is no active group.
            opening->found = true;
        },
        [self, opening] (bool)
        {
            if (self != nullptr)
                self->showOpening (*opening);
        });
}

void ProfilerComponent::showOpening (const Opening& opening)
{
    if (!opening.found)
    {
        prompts.inform (PromptService::Icon::info, TRANS ("Tonecraft"),
                        TRANS ("There is no active group to give a preset to."));
        return;
    }

    groupFound = true;
    openedIn = opening.place;
    presetAtOpen = presetChoice = opening.preset;
    lowAtOpen = opening.low;
    highAtOpen = opening.high;
    currentShelves = opening.shelves;
    showColumn();
    setEnabled (true);
    // Set silently: a notification would reach comboBoxChanged() and apply the preset to the group
    // merely because the dialog opened.
    presetCombo.setSelectedItemIndex (TonalPresets::comboIndexOf (presetChoice), juce::dontSendNotification);
    updatePreview();
    // The column was replaced above and has no size yet, and as the window's own size has not
    // changed, JUCE does not call this by itself.
    resized();
    ControlLog::logWindowOf (*this); // the controls take clicks now
    juce::Logger::writeToLog ("Tonecraft shows the group's preset.");

    // The exchange clears the request as it reads it, so a warning asked for before the copy
    // arrived is given once.
    if (std::exchange (shelfWarningDue, false))
        warnOfOldShelvesFromCopy();
}

void ProfilerComponent::showColumn()
{
    // The rows of the group's shelves: none until the copy arrived.
    auto column = std::make_unique<FilterContainerComponent> (currentShelves);
    // The view gets the new column before the assignment below deletes the old one, so that it is
    // not left showing a deleted component.
    viewFilters (*column);
    filterColumn = std::move (column);
}

// One dialog at a time under windowKey. When it is already open it keeps the options it was built
// with, and those of this call are dropped.
void ProfilerComponent::open (MainController& controller, PromptService& prompts, Options options)
{
    // The warning is given from the dialog's copy of the group: a new dialog's when it arrives, the
    // open one's at once.
    if (auto* window = Utils::BringWindowToFront (windowKey))
    {
        if (auto* dialog = dynamic_cast<ProfilerComponent*> (window->getContentComponent()))
            dialog->warnOfOldShelvesFromCopy();

        return;
    }

    options.warnOfOldShelves = true;
    Utils::ShowInWindow (std::make_unique<ProfilerComponent> (controller, prompts, std::move (options)),
                         TRANS ("Tonecraft"), windowWidth, windowHeight);
}

void ProfilerComponent::warnOfOldShelvesFromCopy()
{
    if (!groupFound)
    {
        shelfWarningDue = true; // when the copy arrives
        return;
    }

    // Judged by the values read at opening, so changes made in the dialog since then do not affect
    // the warning.
    if (TonalPresets::warnsOfOldShelves (presetAtOpen, lowAtOpen.gain, highAtOpen.gain))
        prompts.inform (PromptService::Icon::warning, TRANS ("Tonecaft Version Warning"),
                        TRANS ("Tonecaft functionality updated, it uses now LF Shelf1 and HF Shelf1 filters. Please "
                               "check from acoustic editors if HF Shelf2 was previously set and clear that if needed. "
                               "Click Cancel to prevent any changes."));
}

void ProfilerComponent::buildControls()
{
    addAndMakeVisible (graph);

    EditorControls::setUpLabel (presetLabel, TRANS ("Profiler Preset"), juce::Justification::centredLeft);
    EditorControls::setUpLabel (
        description,
        TRANS ("Tonecraft can be used to set the frequency response profile for all active monitors in the "
               "group. Call the profile preset from the Profiler Preset  list or manually adjust the filters."),
        juce::Justification::topLeft);
    EditorControls::setUpLabel (
        note,
        TRANS ("Profiler shares Low Shelf 1 and High Shelf 1 HF filters. Previous settings of those filters "
               "will be overwritten."),
        juce::Justification::topLeft);

    for (auto* label : {&presetLabel, &description, &note})
        addAndMakeVisible (*label);

    // A text up to a third longer than its line is wrapped, never squeezed onto one line.
    for (auto* text : {&description, &note})
        text->setMinimumHorizontalScale (1.0f);

    // JUCE reserves the item id 0 for "nothing selected", so ids are the index plus 1: preset 0
    // has id 1. The rest of the class works with indexes.
    for (int i = 0; i < TonalPresets::count; ++i)
        presetCombo.addItem (TRANS (TonalPresets::itemText (i)), i + 1);

    presetCombo.addSeparator();
    presetCombo.setEditableText (false);
    NamedControls::setName (presetCombo, "Preset");
    presetCombo.setJustificationType (juce::Justification::centredLeft);
    presetCombo.setTextWhenNothingSelected (TRANS ("Select Preset"));
    presetCombo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    presetCombo.setTooltip (TRANS ("Sets the preset equalizer to the profiler filters."));
    presetCombo.addListener (this);
    addAndMakeVisible (presetCombo);

    addConfirmAndCancel (*this);
}

//==============================================================================
void ProfilerComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetCombo || !groupFound)
        return;

    presetChoice = presetCombo.getSelectedItemIndex();
    // The new shelf values are not computed here: the group applies the preset, and post() brings
    // the resulting shelves back for the graph and the rows.
    post ([choice = presetChoice] (SpeakerGroup& group) { group.applyProfilePreset (choice); });
    announce();
}

void ProfilerComponent::updatePreview()
{
    graph.setShelfFilters (currentShelves);
    filterColumn->repaint();
}

void ProfilerComponent::switchToManual()
{
    // Set silently, because a notification would make comboBoxChanged() post a preset over the
    // shelf that was just moved.
    presetCombo.setSelectedItemIndex (TonalPresets::manual, juce::dontSendNotification);
    presetChoice = presetCombo.getSelectedItemIndex();
    updatePreview();
    announce();
}

void ProfilerComponent::shelfRowMoved (const juce::String& type, double frequency, double gain)
{
    if (!groupFound || (type != FilterSection::lowShelf && type != FilterSection::highShelf))
        return;

    post (
        [type, frequency, gain] (SpeakerGroup& group)
        {
            // applyShelves() takes both shelves, so the one that was not moved is read and written
            // back unchanged. They are read from the group when the step runs, not from
            // currentShelves, which may lag behind steps still under way.
            FilterSection low, high;
            group.getShelves (low, high);
            auto& shelf = type == FilterSection::lowShelf ? low : high;
            shelf.frequency = frequency;
            shelf.gain = gain;
            group.applyShelves (low, high);
        });

    // The rows read their values from the last copy when they paint: the moved row shows the value
    // it was moved to until the group's shelves after the latest step come back.
    for (auto& shelf : currentShelves)
        if (shelf.type == type)
        {
            shelf.frequency = frequency;
            shelf.gain = gain;
        }

    switchToManual();
}

// Gives the first shelf of this type from the last copy. When there is none it returns false and
// leaves `shelf` as it was.
bool ProfilerComponent::readGroupShelf (const juce::String& type, FilterSection& shelf) const
{
    for (const auto& s : currentShelves)
        if (s.type == type)
        {
            shelf = s;
            return true;
        }

    return false;
}

// Sends one change to the group the dialog opened with, then reads the group's shelves back in the
// same step. If steps 4 and 5 are under way and 4 comes back first, lastPost is already 5, so the
// shelves of step 4 are ignored and those of step 5 are shown.
void ProfilerComponent::post (std::function<void (SpeakerGroup&)> work, std::function<void (bool ran)> after)
{
    // Only the latest step's shelves are shown: an earlier one, which may come back after later
    // moves, would put older values back under the user's hand.
    const int number = ++lastPost;
    // Filled by the step and read by its answer; being shared, it does not depend on the dialog
    // still existing.
    auto shelves = std::make_shared<std::vector<FilterSection>>();
    juce::Component::SafePointer<ProfilerComponent> self (this);
    controller.getAcoustics().onActiveGroup (
        openedIn,
        [work = std::move (work), shelves] (SpeakerGroup& group, const EditPlace&)
        {
            work (group);
            *shelves = group.getShelfFilters();
        },
        [self, shelves, number, after = std::move (after)] (bool ran)
        {
            if (!ran)
                juce::Logger::writeToLog ("Tonecraft: the group it opened with is no longer active: nothing changed.");
            else if (self != nullptr && self->lastPost == number)
            {
                self->currentShelves = *shelves;
                self->updatePreview();
            }

            // Runs for a dropped step as well, and also when the dialog is gone, so `after` must
            // not use the dialog's members and has to look at `ran` itself.
            if (after)
                after (ran);
        });
}

void ProfilerComponent::announce()
{
    controller.acousticSettingsChanged.send();
}

void ProfilerComponent::leaveEditor()
{
    // Without a copy there is nothing to confirm and nothing to put back.
    if (!groupFound)
        return;

    // What runs after the step has copies only: the dialog may be gone by then.
    auto& c = controller;
    auto& p = prompts;
    auto afterLeave = options.afterLeave;

    if (confirmed)
    {
        // A dropped step writes nothing: the setup or group active now is not the dialog's.
        post ([choice = presetChoice] (SpeakerGroup& group) { group.applyProfilePreset (choice); },
              [&c, &p, afterLeave] (bool ran)
              {
                  const auto path = c.getSetupPath();

                  // The order matters: a dropped step or an empty path ends the test before
                  // WriteSetup() is called, so the box appears only when a save was tried and
                  // failed.
                  if (ran && path.isNotEmpty() && !c.WriteSetup (path, false))
                      p.inform (PromptService::Icon::warning, TRANS ("Error"),
                                TRANS ("The setup could not be saved: ") + path);

                  if (afterLeave)
                      afterLeave();
              });
        return;
    }

    post (
        [preset = presetAtOpen, low = lowAtOpen, high = highAtOpen] (SpeakerGroup& group)
        {
            // The preset goes first because applying one can change the shelves; the opening
            // values written after it are the ones that remain.
            group.applyProfilePreset (preset);
            group.setShelvesAndRestoreMembers (low, high);
        },
        [&c, afterLeave] (bool)
        {
            // Sent once the step has been answered, and through the copied reference, because
            // announce() would need a dialog that may be deleted by now.
            c.acousticSettingsChanged.send();

            if (afterLeave)
                afterLeave();
        });
}

//==============================================================================
void ProfilerComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    layOutGraphOverFilters (graph, 0);
    // The presets' list is as wide as its names need in the language in use, growing to the left.
    const int presetWidth = TextRoom::widest ({&presetCombo}, comboWidth, comboHeight);
    // The right edge stays at w - 225 + 220, that is w - 5: a list 220 wide starts at w - 225, one
    // 300 wide at w - 305.
    const int presetX = w - comboInset + comboWidth - presetWidth;
    presetLabel.setBounds (presetX, h - presetLabelBottom, presetWidth, comboHeight);
    presetCombo.setBounds (presetX, h - comboBottom, presetWidth, comboHeight);
    // Keeps the list in front of siblings it may overlap; `false` leaves the keyboard focus where
    // it is.
    presetCombo.toFront (false);
    // The texts take the window's width: translations run longer than the English.
    description.setBounds (textInset, h - descriptionBottom, w - 2 * textInset, descriptionHeight);
    note.setBounds (textInset, h - noteBottom, w - 2 * textInset, noteHeight);
    confirmButton.setBounds (w - buttonWidth, h - buttonBottom, buttonWidth, buttonHeight);
    cancelButton.setBounds (0, h - buttonBottom, buttonWidth, buttonHeight);

    filterColumn->setSize (columnWidth, columnHeight);
    // Called explicitly because setSize() with an unchanged size does not trigger it, and the rows
    // would keep their old layout.
    filterColumn->resized();
}
