#pragma once

#include "calibration/ReferenceLevelTarget.h"
#include "controller/SnapshotPublisher.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/GridHostPage.h"
#include "ui/TypedNumberSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;
class PromptService;

/** What the program gives the standard loudness page where it is put together. */
struct RefCalOptions
{
    SnapshotPublisher* snapshots = nullptr;                    // nullptr: the page follows the controller itself
    DeviceWindowOpener* windows = nullptr;                     // nullptr: DeviceWindowOpener::loggingOnly()
    std::function<void (const juce::String& pageId)> showPage; // nullptr: the main component's
    std::shared_ptr<ReferenceLevelTarget> target;              // nullptr: the controller's
    /** Starts the run once the group holds the values (nullptr: the progress window); the
        callback enables Confirm after a success. */
    std::function<void (std::shared_ptr<ReferenceLevelTarget>, std::function<void()> succeeded)> startRun;
};

/** The standard loudness page: the user picks a loudness standard (or sets the values by hand),
    solos the monitor to measure by clicking its cell, and starts the reference level run, which
    finds the master level at which the monitor's reference noise reaches the target level at the
    microphone; the monitoring level found becomes the group's preset level 1. The last item of
    the list removes the calibration instead. Confirm saves the setup; Cancel keeps what the run
    found in memory and writes nothing.

    The grid shows the active group's members. Message thread only. */
class RefCalComponent : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener,
                        public GridHostPage
{
public:
    using Options = RefCalOptions;

    static constexpr int pageWidth = 800, pageHeight = 600;
    static constexpr int sideWidth = 150, topHeight = 40;
    static constexpr int standardBoxWidth = 200;

    RefCalComponent (MainController& controller, PromptService& prompts, Options options = Options());
    ~RefCalComponent() override;

    /** The microphone checks, the question, the group marked not calibrated and the run. */
    void startCalibration (int lufs, int splDb);

    /** After the question: the group's level back to not calibrated, the setup written, the main
        view shown. */
    void removeCalibration();

    /** Confirm follows at the next paint. */
    void setConfirmEnabled (bool enabled);
    bool isConfirmEnabled() const { return confirmEnabled; }

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // GridHostPage
    void cellPressed (HexTestComponent& cell, const juce::MouseEvent& event) override;
    void clearCellStates() override;
    DeviceWindowOpener& getWindowOpener() override;

    /** A press on a cell with this device: every member "normal", then the monitor soloed;
        subwoofers and woofer extensions are refused. */
    void pressDevice (const ControllerSnapshot::Device& device);

    /** Whether a click on a device of this class is refused: subwoofers and woofer extensions
        (the case ignored). */
    static bool isRefusedClass (const juce::String& className);

    //==============================================================================
    // For tests and the screenshot tool.
    CustomHexLayoutComponent* getGrid() const { return grid.get(); }
    juce::ComboBox& getStandardBox() { return standardBox; }
    juce::Slider& getLufsSlider() { return lufsSlider; }
    juce::Slider& getSplSlider() { return splSlider; }
    juce::TextButton& getStartButton() { return startButton; }
    juce::TextButton& getConfirmButton() { return confirmButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::TextButton& getHelpButton() { return helpButton; }

private:
    void setUpLabel (juce::Label& label, const juce::String& text);
    void setUpSlider (juce::Slider& slider, int minimum, int maximum);
    void setUpButton (juce::TextButton& button, const juce::String& text);
    void refreshCells();
    void confirm();
    void writeSetupAndShowMainView();
    void navigate (const juce::String& pageId);
    void launchRun();
    /** The start question, and the run once the user said Start. */
    void askToStart (int lufs, int splDb);

    MainController& controller;
    PromptService& prompts;
    Options options;
    std::shared_ptr<ReferenceLevelTarget> target;
    std::unique_ptr<SnapshotPublisher> ownSnapshots;
    SnapshotPublisher& snapshots;

    std::unique_ptr<CustomHexLayoutComponent> grid;
    juce::Label descriptionLabel, standardLabel, lufsLabel, splLabel;
    juce::ComboBox standardBox;
    TypedNumberSlider lufsSlider, splSlider;
    juce::TextButton startButton, helpButton, cancelButton, confirmButton;
    bool confirmEnabled = false;
    bool hasGroup = false;
    SnapshotPublisher::Subscription subscription;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RefCalComponent)
};
