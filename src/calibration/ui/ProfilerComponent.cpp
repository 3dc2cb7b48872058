#include "calibration/ui/ProfilerComponent.h"

#include "calibration/TonalPresets.h"
#include "calibration/ui/EditorControls.h"
#include "controller/AcousticEditing.h"
#include "controller/MainController.h"
#include "devices/SpeakerGroup.h"
#include "platform/PromptService.h"
#include "ui/NamedControls.h"
#include "ui/TextRoom.h"
#include "ui/Utils.h"

namespace
{
constexpr int comboInset = 225, comboWidth = 220, comboHeight = 24, presetLabelBottom = 250, comboBottom = 229;
constexpr int textInset = 2, descriptionBottom = 154, descriptionHeight = 48, noteBottom = 95, noteHeight = 40;
constexpr int buttonWidth = 150, buttonHeight = 32, buttonBottom = 40;

} // namespace

ProfilerComponent::ProfilerComponent (MainController& controllerToUse, PromptService& promptsToUse,
                                      Options optionsToUse)
    : controller (controllerToUse), prompts (promptsToUse), options (std::move (optionsToUse))
{
    groupFound = controller.getAcoustics().withActiveGroup (
        [this] (SpeakerGroup& group)
        {
            groupAtOpen = &group;
            group.backupMembers();
            presetAtOpen = group.getProfilePreset();
            group.getShelves (lowAtOpen, highAtOpen);
            currentShelves = group.getShelfFilters();
        });

    presetChoice = presetAtOpen;
    filterColumn = std::make_unique<FilterContainerComponent> (currentShelves);
    buildControls();
    setSize (windowWidth, windowHeight);

    if (!groupFound)
    {
        setEnabled (false);
        prompts.inform (PromptService::Icon::info, TRANS ("Tonecraft"),
                        TRANS ("There is no active group to give a preset to."));
        return;
    }

    presetCombo.setSelectedItemIndex (TonalPresets::comboIndexOf (presetChoice), juce::dontSendNotification);
    updatePreview();
}

ProfilerComponent::~ProfilerComponent()
{
    // Closed without Confirm or the close button (all extra windows closed at once): as Cancel.
    leave();
}

void ProfilerComponent::open (MainController& controller, PromptService& prompts, Options options)
{
    if (Utils::BringWindowToFront (windowKey) == nullptr)
        Utils::ShowInWindow (std::make_unique<ProfilerComponent> (controller, prompts, std::move (options)),
                             TRANS ("Tonecraft"), windowWidth, windowHeight);

    int stored = 0;
    FilterSection low, high;
    const bool hasGroup = controller.getAcoustics().withActiveGroup (
        [&] (SpeakerGroup& group)
        {
            stored = group.getProfilePreset();
            group.getShelves (low, high);
        });

    if (hasGroup && TonalPresets::warnsOfOldShelves (stored, low.gain, high.gain))
        prompts.inform (PromptService::Icon::warning, TRANS ("Tonecaft Version Warning"),
                        TRANS ("Tonecaft functionality updated, it uses now LF Shelf1 and HF Shelf1 filters. Please "
                               "check from acoustic editors if HF Shelf2 was previously set and clear that if needed. "
                               "Click Cancel to prevent any changes."));
}

void ProfilerComponent::buildControls()
{
    addAndMakeVisible (graph);
    viewFilters (*filterColumn);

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

    confirmButton.setButtonText (TRANS ("Confirm"));
    confirmButton.setTooltip (TRANS ("Confirm changes and exit."));
    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.setTooltip (TRANS ("Cancel changes and exit."));

    for (auto* button : {&confirmButton, &cancelButton})
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
}

//==============================================================================
void ProfilerComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetCombo || !groupFound)
        return;

    presetChoice = presetCombo.getSelectedItemIndex();
    withGroup ([this] (SpeakerGroup& group) { group.applyProfilePreset (presetChoice); });
    updatePreview();
    announce();
}

void ProfilerComponent::updatePreview()
{
    withGroup ([this] (SpeakerGroup& group) { currentShelves = group.getShelfFilters(); });
    graph.setShelfFilters (currentShelves);
    filterColumn->repaint();
}

void ProfilerComponent::switchToManual()
{
    presetCombo.setSelectedItemIndex (TonalPresets::manual, juce::dontSendNotification);
    presetChoice = presetCombo.getSelectedItemIndex();
    updatePreview();
    announce();
}

void ProfilerComponent::shelfRowMoved (const juce::String& type, double frequency, double gain)
{
    if (!groupFound)
        return;

    withGroup (
        [&] (SpeakerGroup& group)
        {
            FilterSection low, high;
            group.getShelves (low, high);
            auto& shelf = type == FilterSection::lowShelf ? low : high;

            if (type != FilterSection::lowShelf && type != FilterSection::highShelf)
                return;

            shelf.frequency = frequency;
            shelf.gain = gain;
            group.applyShelves (low, high);
        });

    switchToManual();
}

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

bool ProfilerComponent::withGroup (const std::function<void (SpeakerGroup&)>& work)
{
    bool done = false;
    controller.getAcoustics().withActiveGroup (
        [&] (SpeakerGroup& group)
        {
            // Another group is active since the dialog opened: it is not the one the dialog edits.
            if (&group != groupAtOpen)
                return;

            work (group);
            done = true;
        });

    if (!done && groupFound)
        juce::Logger::writeToLog ("Tonecraft: the group it opened with is no longer active: nothing changed.");

    return done;
}

void ProfilerComponent::announce()
{
    controller.acousticSettingsChanged.send();
}

void ProfilerComponent::buttonClicked (juce::Button* button)
{
    if (button != &confirmButton && button != &cancelButton)
        return;

    confirmed = button == &confirmButton;
    leave();
    closeOwnWindow (options.closeWindow);
}

void ProfilerComponent::windowClosing()
{
    leave();
}

void ProfilerComponent::leave()
{
    if (left)
        return;

    left = true;

    if (!groupFound)
        return;

    if (confirmed)
    {
        withGroup ([this] (SpeakerGroup& group) { group.applyProfilePreset (presetChoice); });
        const auto path = controller.getSetupPath();

        if (path.isNotEmpty() && !controller.WriteSetup (path, false))
            prompts.inform (PromptService::Icon::warning, TRANS ("Error"),
                            TRANS ("The setup could not be saved: ") + path);
    }
    else
    {
        presetChoice = presetCombo.getSelectedItemIndex();
        withGroup (
            [this] (SpeakerGroup& group)
            {
                group.applyProfilePreset (presetAtOpen);
                group.setShelvesAndRestoreMembers (lowAtOpen, highAtOpen);
                currentShelves = group.getShelfFilters();
            });
        resized();
        announce();
    }

    if (options.afterLeave)
        options.afterLeave();
}

//==============================================================================
void ProfilerComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    layOutGraphOverFilters (graph, 0);
    // The presets' list is as wide as its names need in the language in use, growing to the left.
    const int presetWidth = TextRoom::widest ({&presetCombo}, comboWidth, comboHeight);
    const int presetX = w - comboInset + comboWidth - presetWidth;
    presetLabel.setBounds (presetX, h - presetLabelBottom, presetWidth, comboHeight);
    presetCombo.setBounds (presetX, h - comboBottom, presetWidth, comboHeight);
    presetCombo.toFront (false);
    // The texts take the window's width: translations run longer than the English.
    description.setBounds (textInset, h - descriptionBottom, w - 2 * textInset, descriptionHeight);
    note.setBounds (textInset, h - noteBottom, w - 2 * textInset, noteHeight);
    confirmButton.setBounds (w - buttonWidth, h - buttonBottom, buttonWidth, buttonHeight);
    cancelButton.setBounds (0, h - buttonBottom, buttonWidth, buttonHeight);

    filterColumn->setSize (columnWidth, columnHeight);
    filterColumn->resized();
}
