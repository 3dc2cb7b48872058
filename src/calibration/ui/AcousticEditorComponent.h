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
class SpeakerGroup;

/** The per-device acoustic editor: the device's measured response with the sum of its correction
    filters and the corrected result, one row per filter, and the level, optional gain, delay and
    (subwoofers) phase. Level, gain, delay and phase are sent while they move and stored only when
    the user keeps them; filter changes are stored at once. A woofer extension is edited together
    with its paired monitor. Leaving by Confirm stores and writes the setup; leaving otherwise after
    a change asks "Save settings" (Yes stores, No undoes everything to the state at open).

    The device is named by its serial text; every step finds it again through the controller's
    AcousticEditing. Message thread only. */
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

    /** A filter row moved: stored on the device (and the partner), then filtersChanged. */
    void filterRowMoved (const FilterSection& row, double frequency, double gain, double q);

    /** Enables Confirm and recomputes the graph. */
    void filtersChanged();
    void refreshGraph();

    /** For the shared shelf rows: whether the group's preset locks them, and the model's current
        first low shelf (index 0) or first high shelf (index 2). */
    bool readPresetShelf (int index, float& frequency, float& gain) const;

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void windowClosing() override;
    void resized() override;

    /** Asks (when needed) and stores or undoes; once. The answer comes after the window has gone:
        what it needs is kept apart from the editor (a close with the page, or a quit, answers No). */
    void leave();

    bool hasChanges() const { return confirmButton.isEnabled() && isEnabled(); }
    bool hasPartner() const { return partnerFound; }
    bool isOptionalGainShown() const { return optionalGainSlider.isVisible(); }
    bool isPhaseShown() const { return phaseSlider.isVisible(); }
    juce::String getPhaseLabelText() const { return phaseLabel.getText(); }
    juce::String getClassName() const { return className; }

    FrequencyGraphComponent& getGraph() { return *graph; }
    FilterContainerComponent& getFilterColumn() { return *filterColumn; }
    juce::Slider& getLevelSlider() { return levelSlider; }
    juce::Slider& getOptionalGainSlider() { return optionalGainSlider; }
    juce::Slider& getDelaySlider() { return delaySlider; }
    juce::Slider& getPhaseSlider() { return phaseSlider; }
    juce::TextButton& getConfirmButton() { return confirmButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

private:
    void readDevice();
    ResponseRows readResponseRows (const AcousticTarget& target);
    void refreshPresetShelves();
    AcousticEdits::Values sliderValues() const;
    bool withTarget (const std::function<void (AcousticTarget&)>& work) const;

    /** What the store or the undo at the leave needs, without the editor. */
    struct Leaving
    {
        MainController& controller;
        PromptService& prompts;
        juce::String serial;
        const SpeakerGroup* groupAtOpen;
        AcousticEdits::Values values;
        AcousticEdits::OpenState openState;
        std::function<void()> afterStore;
    };

    static bool withTargetOf (MainController& controller, const juce::String& serial, const SpeakerGroup* groupAtOpen,
                              const std::function<void (AcousticTarget&)>& work);
    static void settle (const Leaving& leaving, AcousticEdits::Leaving how);
    void buildControls();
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

    const SpeakerGroup* groupAtOpen = nullptr; // compared, never used: the steps act only in this group
    bool confirmed = false;
    bool left = false;
    bool presetLocked = false;
    float lowShelfHz = 0.0f, lowShelfDb = 0.0f, highShelfHz = 0.0f, highShelfDb = 0.0f;

    juce::Label levelLabel, optionalGainLabel, delayLabel, phaseLabel;
    TypedNumberSlider levelSlider, optionalGainSlider, delaySlider, phaseSlider;
    juce::TextButton confirmButton, cancelButton;
    std::unique_ptr<FrequencyGraphComponent> graph;
    std::unique_ptr<FilterContainerComponent> filterColumn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AcousticEditorComponent)
};
