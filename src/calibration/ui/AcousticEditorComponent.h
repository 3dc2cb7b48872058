#pragma once

#include "calibration/AcousticEdits.h"
#include "calibration/ResponseRow.h"
#include "calibration/ui/FilterContainerComponent.h"
#include "calibration/ui/FrequencyGraphComponent.h"
#include "calibration/ui/GraphOverFiltersComponent.h"
#include "ui/ClosingWindowContent.h"
#include "ui/TypedNumberSlider.h"
#include "ui/UniqueWindowContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;
class PromptService;

/** The per-device acoustic editor: the device's measured response with the sum of its correction
    filters and the corrected result, one row per filter, and the level, optional gain, delay and
    (subwoofers) phase. Level, gain, delay and phase are sent while they move and stored only when
    the user keeps them; filter changes are stored at once. A woofer extension is edited together
    with its paired monitor. Leaving by Confirm stores and writes the setup; leaving otherwise after
    a change asks "Save settings" (Yes stores, No undoes everything to the state at open).

    The device is named by its serial text. The editor never touches a model: it opens at once
    with its controls disabled and posts a step to the controller thread (AcousticEditing) that
    hands back a copy of what it shows; the controls are enabled when the copy arrives. Every
    change is posted the same way, in order, and the editor shows its result when it ran; the steps
    act only in the setup and group the editor opened in. Message thread only. */
class AcousticEditorComponent : public GraphOverFiltersComponent,
                                public juce::Slider::Listener,
                                public juce::Button::Listener,
                                public juce::ChangeListener,
                                public UniqueWindowContent,
                                public ClosingWindowContent
{
public:
    struct Options
    {
        /** Opened from the calibration page while its finished result waits for confirmation. */
        bool unconfirmedResults = false;

        /** After a stored change: the main view's group tooltip. */
        std::function<void()> afterStore;

        /** Confirm and Cancel close the window this way; by default the window holding the editor
            is deleted (after the click handler returned). */
        std::function<void (AcousticEditorComponent&)> closeWindow;

        /** The +6 dB warning of the graph; empty: the graph's own box. */
        std::function<void()> positiveGainWarning;
    };

    static constexpr int madeWidth = 600, madeHeight = 400;

    AcousticEditorComponent (MainController& controller, PromptService& prompts, const juce::String& serial,
                             Options options);
    ~AcousticEditorComponent() override;

    juce::String getSerial() const { return serial; }
    juce::String getUniqueWindowKey() const override { return "AcousticEditor:" + serial; }

    /** A filter row moved: posted to be stored on the device (and the partner); the graph follows
        when it ran. */
    void filterRowMoved (const FilterSection& row, double frequency, double gain, double q);

    /** Recomputes the graph from the last copy of the filters. */
    void refreshGraph();

    /** For the shared shelf rows: whether the group's preset locks them, and the model's first
        low shelf (index 0) or first high shelf (index 2), as the last copy showed them. */
    bool readPresetShelf (int index, float& frequency, float& gain) const;

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override { confirmOrCancelClicked (button, options.closeWindow); }
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void windowClosing() override { leave(); }
    void resized() override;

    /** A control moved since the copy arrived (whatever the window's enablement). */
    bool hasChanges() const { return changed; }

    /** The copy of the device arrived: the controls show it and are enabled. */
    bool isReady() const { return ready; }
    bool hasPartner() const { return partnerFound; }
    bool isOptionalGainShown() const { return optionalGainSlider.isVisible(); }
    bool isPhaseShown() const { return phaseSlider.isVisible(); }
    juce::String getPhaseLabelText() const { return phaseLabel.getText(); }
    juce::String getClassName() const { return className; }

    FrequencyGraphComponent& getGraph() { return *graph; }
    FilterContainerComponent& getFilterColumn() { return *filterColumn; }
    juce::Slider& getLevelSlider() { return levelSlider; }
    juce::Slider& getDelaySlider() { return delaySlider; }
    juce::TextButton& getConfirmButton() { return confirmButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

private:
    /** Asks (when needed) and stores or undoes (leave() asks it once). The answer comes after the window has gone:
        what it needs is kept apart from the editor (a close with the page, or a quit, answers No). */
    void leaveEditor() override;

    /** What the opening step hands back. */
    struct Opening
    {
        bool found = false;
        AcousticEdits::DeviceCopy copy;
        ResponseRows rows;
    };

    void postOpening();
    void showOpening (const Opening& opening);
    static ResponseRows readResponseRows (MainController& controller, const AcousticTarget& target,
                                          bool unconfirmedResults);
    void showCurrent (const AcousticEdits::Current& current);
    void markChanged();
    AcousticEdits::Values sliderValues() const;

    /** Posts the work on the device in the setup and group the editor opened in; with showAfter, what the device shows
        after it comes back to the editor (while it lives), unless a later showing step was posted meanwhile. */
    void post (std::function<void (AcousticTarget&)> work, bool showAfter = false);

    /** What the store or the undo at the leave needs, without the editor. */
    struct Leaving
    {
        MainController& controller;
        PromptService& prompts;
        juce::String serial;
        EditPlace openedIn;
        AcousticEdits::Values values;
        AcousticEdits::OpenState openState;
        std::function<void()> afterStore;
    };

    /** The store or the undo, posted with copies only: it outlives the editor. */
    static void settle (const Leaving& leaving, AcousticEdits::Leaving how);

    void buildControls();
    void showCopy();
    void layOutColumn (int x, int width, int top, int bottom);

    MainController& controller;
    PromptService& prompts;
    const juce::String serial;
    Options options;

    juce::String className;
    bool supportsOptionalGain = false;
    bool partnerFound = false;
    int crossoverHz = 0;
    AcousticEdits::Values stored;
    AcousticEdits::OpenState openState;
    ResponseRows rows;

    EditPlace openedIn; // the setup and group of the opening: the steps act only there
    bool ready = false;
    bool changed = false;
    int lastShowingPost = 0; // the number of the latest step whose result is to be shown
    AcousticEdits::Current current;

    juce::Label levelLabel, optionalGainLabel, delayLabel, phaseLabel;
    TypedNumberSlider levelSlider, optionalGainSlider, delaySlider, phaseSlider;
    std::unique_ptr<FrequencyGraphComponent> graph;
    std::unique_ptr<FilterContainerComponent> filterColumn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AcousticEditorComponent)
};
