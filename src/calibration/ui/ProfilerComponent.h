#pragma once

#include "calibration/AcousticTarget.h"
#include "calibration/ui/FilterContainerComponent.h"
#include "calibration/ui/FrequencyGraphComponent.h"
#include "calibration/ui/GraphOverFiltersComponent.h"
#include "ui/ClosingWindowContent.h"
#include "ui/UniqueWindowContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;
class PromptService;
class SpeakerGroup;

/** The tonal-balance presets dialog ("Tonecraft"): the active group's two shelving filters set by a
    preset or by hand, applied to every member at once, previewed on a graph, and kept (Confirm:
    stored and the setup written) or undone (Cancel or the close button: the preset, the shelves
    and every member's settings as they were at open). One window at a time. Message thread only.

    The dialog never touches the group: it opens at once, disabled, and posts a step to the
    controller thread (AcousticEditing) that backs the members up and hands back a copy of the
    preset and the shelves; it is enabled when the copy arrives. Every change is posted the same
    way, in order, and acts only on the group (of the setup) the dialog opened with. */
class ProfilerComponent : public GraphOverFiltersComponent,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public UniqueWindowContent,
                          public ClosingWindowContent
{
public:
    struct Options
    {
        /** After leaving either way: the main view's group tooltip. */
        std::function<void()> afterLeave;

        /** Confirm and Cancel close the window this way; by default the window holding the dialog
            is deleted (after the click handler returned). */
        std::function<void (ProfilerComponent&)> closeWindow;

        /** The opener's: once the copy of the group arrived, the warning about the shelves the
            presets now use, for a stored preset above 0 with both shelf gains at 0 dB. */
        bool warnOfOldShelves = false;
    };

    static constexpr int windowWidth = 800, windowHeight = 600;
    static constexpr int columnWidth = 700, columnHeight = 1200;

    ProfilerComponent (MainController& controller, PromptService& prompts, Options options);
    ~ProfilerComponent() override;

    /** Shows a dialog in its window ("Tonecraft", 800 x 600) and, for a group whose stored preset
        is above 0 with both shelf gains at 0 dB, the warning about the shelves the presets now use.
        While a dialog is open it only comes to the front (warning again from its copy of the group
        at open): no second one is made, since making one backs up every member and throwing it
        away would undo the open one's choices. The group is read once, by the dialog's opening. */
    static void open (MainController& controller, PromptService& prompts, Options options);

    static constexpr const char* windowKey = "Tonecraft";
    juce::String getUniqueWindowKey() const override { return windowKey; }

    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override { confirmOrCancelClicked (button, options.closeWindow); }
    void windowClosing() override { leave(); }

    /** The group's shelves (the last copy) to the preview graph and the rows. */
    void updatePreview();

    /** "Manual" selected without running the combo's handler, the preview refreshed, and the
        change announced to open acoustic editors. */
    void switchToManual();

    /** A shelf row moved: both shelves applied to the group with the row's new values, then
        switchToManual. */
    void shelfRowMoved (const juce::String& type, double frequency, double gain);

    /** The group's shelf of this type ("LOWSHELF", "HISHELF") as the last copy showed it; false
        for another type. */
    bool readGroupShelf (const juce::String& type, FilterSection& shelf) const;

    void resized() override;

    /** The copy of the group arrived. */
    bool hasGroup() const { return groupFound; }
    int getPresetChoice() const { return presetChoice; }
    juce::ComboBox& getPresetCombo() { return presetCombo; }
    FrequencyGraphComponent& getGraph() { return graph; }
    FilterContainerComponent& getFilterColumn() { return *filterColumn; }
    juce::TextButton& getConfirmButton() { return confirmButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

private:
    /** Confirmed or not (leave() asks it once): the choice kept and the setup written, or everything at open back. */
    void leaveEditor() override;

    /** What the opening step hands back. */
    struct Opening
    {
        bool found = false;
        EditPlace place;
        int preset = 0;
        FilterSection low, high;
        std::vector<FilterSection> shelves;
    };

    void postOpening();
    void showOpening (const Opening& opening);
    void showColumn();
    void buildControls();

    /** The warning of the open() doc, from the copy at open; once the copy arrived when it has not
        yet. */
    void warnOfOldShelvesFromCopy();

    /** Posts the work on the group the dialog opened with; `after` runs on the message thread when
        it ran or was dropped (told which), after the group's shelves then were shown (while the
        dialog lives and no later step was posted). Only copies may be captured: the dialog may be
        gone by then. */
    void post (std::function<void (SpeakerGroup&)> work, std::function<void (bool ran)> after = {});
    void announce();

    MainController& controller;
    PromptService& prompts;
    Options options;

    bool groupFound = false;
    EditPlace openedIn;           // the setup and group of the opening: the steps act only there
    bool shelfWarningDue = false; // the warning waits for the copy of the group
    int presetChoice = 0;
    int presetAtOpen = 0;
    int lastPost = 0; // the number of the latest step: only its shelves are shown
    FilterSection lowAtOpen, highAtOpen;
    std::vector<FilterSection> currentShelves;

    FrequencyGraphComponent graph;
    std::unique_ptr<FilterContainerComponent> filterColumn;
    juce::Label presetLabel, description, note;
    juce::ComboBox presetCombo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProfilerComponent)
};
