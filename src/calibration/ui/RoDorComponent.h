#pragma once

#include "calibration/WooferSystemMeasurementRun.h"
#include "calibration/WooferSystemStart.h"
#include "calibration/ui/PageCloudCheck.h"
#include "calibration/ui/RoDorOptimizationProgressWindow.h"
#include "calibration/ui/WizardPageOptions.h"
#include "calibration/ui/WizardPageParts.h"
#include "controller/SnapshotPublisher.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/GridHostPage.h"
#include "layout/ui/TextProgressComponent.h"
#include "ui/TypedNumberSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;
class PromptService;
class RoDorMeasurementProgressWindow;

/** What the program gives the woofer-system page where it is put together. */
struct RoDorOptions : WizardPageOptions
{
    std::function<void()> showMainView; // after Skip/Confirm saved; nullptr: the main component's
    std::function<void (bool useLocalOptimiser)> startMeasurement; // nullptr: the measurement window
    /** Starts the optimisation window once the measurements are done; false when it could not
        start (nullptr: the woofer-system optimisation window). */
    std::function<bool (const RoDorOptimizationProgressWindow::Request&, RoDorOptimizationProgressWindow::Completion)>
        launchOptimisation;
    std::function<bool()> localOptimiserInstalled; // nullptr: MainController::isRoomOptInstalled
    /** nullptr: from the cloud service into the microphones folder; called on the page's cloud
        check's thread. */
    std::function<bool()> downloadMicrophoneFile;
    std::function<void (WooferSystemStart::Probe&)> adjustProbe; // tests: replace what the checks look at
};

/** The woofer-system step of the set-up wizard: the user pairs each woofer extension of the active
    group with its main monitor by clicking their cells, chooses the operating mode and the window
    in which the optimiser may place the crossover to the monitor, and starts the calibration: the
    start checks, then the measurement window, which hands over to the optimisation.

    The mode and the crossover window go at once into the active group. A stored mode outside the
    list is shown as the first mode and kept until the user changes the mode or a crossover. The
    window keeps its ends 50 Hz apart: the end the user moves is pushed back, and after the first
    change the sliders' ranges keep it so. Message thread only. */
class RoDorComponent : public juce::Component,
                       public juce::Button::Listener,
                       public juce::Slider::Listener,
                       public juce::ComboBox::Listener,
                       public GridHostPage
{
public:
    using Options = RoDorOptions;

    static constexpr int sideWidth = 150, topHeight = 40;
    static constexpr int lowestCrossoverHz = 150, highestCrossoverHz = 300, crossoverStepHz = 25;
    static constexpr int continuousDirectivityMode = 1;

    RoDorComponent (MainController& controller, PromptService& prompts, Options options = Options());
    ~RoDorComponent() override;

    /** The active group's mode and crossover window, as the page's snapshot holds them, into the
        controls. */
    void loadFromGroup();

    /** The two sliders' values into the group (posted to the controller thread), the window kept
        at least 50 Hz wide; the sliders show what the group keeps once it was changed. */
    void updateCrossoverWindow();

    /** The calibration has succeeded: "Confirm BassWeld" and the results help. */
    void showConfirmButton();

    /** From the optimisation's start until its end has reported (its results in the devices and
        the files copied, or nothing to apply) the page's buttons are disabled: nothing leaves the
        page or saves the setup before the results are in. */
    void waitForResults (bool waiting);
    bool isWaitingForResults() const { return waitingForResults; }

    bool isCalibrationStarted() const { return calibrationStarted; }

    /** Every woofer extension of the group paired with a monitor model it can extend. */
    static bool pairsHaveAcceptedMonitors (const std::vector<ControllerSnapshot::Device>& devices);

    /** "Start Calibration": the checks in order, then the measurement run. The cloud's questions run
        on the page's cloud check after the user's go: this returns then, the page's buttons
        waiting for the check, and the run (or the box of a failed check) follows. */
    void startCalibration();

    /** True while Start Calibration's cloud check runs. */
    bool isCheckingCloud() const { return cloudCheck.isRunning(); }

    /** "Skip BassWeld" / "Confirm BassWeld": the setup written (through the save dialog when it was
        never saved), then the main view. */
    void skipOrConfirm();

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // GridHostPage
    bool showsCellCaptions() const override { return true; }
    juce::String getCellCaption (const ControllerSnapshot::Device& device) const override;
    void cellPressed (HexTestComponent& cell, const juce::MouseEvent& event) override;
    void openAcousticEditor (HexTestComponent& cell) override;
    void clearCellStates() override;
    DeviceWindowOpener& getWindowOpener() override { return WizardPageParts::windowOpener (options.windows); }

    /** What a press on a cell does: pairing before the start, the acoustic editor after it. */
    void pressCell (const ControllerSnapshot::Device& device);

    //==============================================================================
    // For tests and the screenshot tool.
    CustomHexLayoutComponent* getGrid() const { return grid.get(); }
    juce::ComboBox& getModeBox() { return modeBox; }
    juce::ComboBox& getOptimiserBox() { return optimiserBox; }
    juce::Slider& getMinimumSlider() { return minimumSlider; }
    juce::Slider& getMaximumSlider() { return maximumSlider; }
    juce::Label& getLimitsLabel() { return limitsLabel; }
    juce::Label& getResultsHelpLabel() { return resultsHelpLabel; }
    juce::Label& getPairingHelpLabel() { return pairingHelpLabel; }
    juce::Label& getGroupNameLabel() { return groupNameLabel; }
    juce::TextButton& getStartButton() { return startButton; }
    juce::TextButton& getSkipButton() { return skipButton; }
    juce::TextButton& getPreviousButton() { return previousButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    TextProgressComponent& getStepList() { return stepList; }
    int getModeIndex() const { return modeIndex; }

private:
    friend class RoDorMeasurementProgressWindow;

    /** The measurement run has succeeded: the optimisation of its recordings follows. */
    void startOptimization (const WooferSystemMeasurementRun::Result& measured);

    void openEditorFor (const ControllerSnapshot::Device& device);
    WooferSystemStart::Probe makeProbe();
    WooferSystemStart::CloudProbe makeCloudProbe();
    /** After the user's go: the cloud's questions on their thread, then finishStart. */
    void askCloudAndStart();
    void finishStart (const WooferSystemStart::CloudAnswers& answers, bool localChosen);
    bool markMembersFindOffline();
    /** Posts the window to the active group; then, with a new snapshot, runs thenShow unless a
        later window was posted meanwhile or the page is gone (so it may use the page). */
    void storeWindow (int mode, int lowerHz, int upperHz, std::function<void()> thenShow);
    void showStoredWindow();
    /** The sliders' ranges keep the window's ends 50 Hz apart, and the sliders show its ends. */
    void narrowRanges (int lowerHz, int upperHz);
    void showCrossoverControls (bool show);
    void refreshCells() { WizardPageParts::refreshGrid (snapshots, grid.get()); }
    void goToMainView();
    void navigate (const juce::String& pageId);
    void navigateToMainPage();

    void setUpLabel (juce::Label& label, const juce::String& text, float height, juce::Justification justification);
    void setUpBox (juce::ComboBox& box, const juce::String& tooltip);
    void setUpSlider (juce::Slider& slider, double lowest, double highest);

    MainController& controller;
    PromptService& prompts;
    Options options;
    std::unique_ptr<SnapshotPublisher> ownSnapshots;
    SnapshotPublisher& snapshots;

    int modeIndex = 0;
    int crossoverMin = 150, crossoverMax = 250;
    int lastWindowPost = 0; // the number of the latest window posted: only its store is shown
    bool calibrationStarted = false;
    bool waitingForResults = false;
    bool useLocalOptimiser = false; // the optimiser of the last start, for the optimisation

    std::unique_ptr<CustomHexLayoutComponent> grid;
    juce::Label groupNameLabel, separatorLabel, modeLabel, limitsLabel, dashLabel, hertzLabel, pairingHelpLabel,
        startHelpLabel, resultsHelpLabel;
    juce::ComboBox modeBox, optimiserBox;
    TypedNumberSlider minimumSlider, maximumSlider;
    juce::TextButton startButton, cancelButton, previousButton, skipButton;
    TextProgressComponent stepList;
    SnapshotPublisher::Subscription subscription;
    PageCloudCheck cloudCheck{&startButton, &cancelButton, &previousButton, &skipButton};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoDorComponent)
};
