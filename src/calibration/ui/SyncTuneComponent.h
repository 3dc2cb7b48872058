#pragma once

#include "calibration/ui/WizardPageOptions.h"
#include "calibration/ui/WizardPageParts.h"
#include "controller/SnapshotPublisher.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/GridHostPage.h"
#include "layout/ui/TextProgressComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;
class PromptService;
class SyncTuneComponent;

/** What the program gives the phase alignment page where it is put together. */
struct SyncTuneOptions : WizardPageOptions
{
    std::function<void (SyncTuneComponent&)> startRun; // nullptr: the progress window
};

/** Step 4 of the set-up wizard: the user pairs each subwoofer of the active group with the monitor
    whose phase it is to follow (a click on the subwoofer, then one on the monitor; the cells show
    the pair numbers), starts the phase alignment after the microphone checks, and goes on to the
    woofer-system page or saves the setup and returns to the main view.

    The grid shows the active group's members. The bass-management controls are made hidden; their
    handler stays for the group's crossover. Message thread only. */
class SyncTuneComponent : public juce::Component,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public GridHostPage
{
public:
    using Options = SyncTuneOptions;

    static constexpr int sideWidth = 150, topHeight = 40;

    SyncTuneComponent (MainController& controller, PromptService& prompts, Options options = Options());
    ~SyncTuneComponent() override;

    /** After a completed run: the button confirms instead of skipping. */
    void showConfirmButton();

    /** From the run's start until its end has reported (the phases in the devices, or nothing)
        the page's buttons are disabled: nothing leaves the page or saves the setup before. */
    void waitForResults (bool waiting);
    bool isWaitingForResults() const { return waitingForResults; }

    /** The checks of Start Calibration in their order; the run starts once the user said Start. */
    void startCalibration();

    /** Skip or Confirm: the woofer-system page, or the setup saved and the main view. */
    void skipOrConfirm();

    /** A click on the cell of this device (serial text): pairs subwoofers with monitors. */
    void pairDevice (const juce::String& serial);

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // GridHostPage
    bool showsCellCaptions() const override { return true; }
    juce::String getCellCaption (const ControllerSnapshot::Device& device) const override;
    void cellPressed (HexTestComponent& cell, const juce::MouseEvent& event) override;
    void clearCellStates() override;
    DeviceWindowOpener& getWindowOpener() override { return WizardPageParts::windowOpener (options.windows); }

    //==============================================================================
    // For tests and the screenshot tool.
    CustomHexLayoutComponent* getGrid() const { return grid.get(); }
    juce::TextButton& getStartButton() { return startButton; }
    juce::TextButton& getSkipButton() { return skipButton; }
    juce::TextButton& getPreviousButton() { return previousButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::ComboBox& getBassManagementBox() { return bassManagementBox; }
    juce::ComboBox& getCrossoverBox() { return crossoverBox; }
    juce::Label& getIndividualLabel() { return individualLabel; }
    juce::Label& getGroupNameLabel() { return groupNameLabel; }
    juce::Label& getTitleLabel() { return titleLabel; }
    TextProgressComponent& getStepList() { return stepList; }

private:
    void setUpLabel (juce::Label& label, const juce::String& text, float height);
    void setUpBox (juce::ComboBox& box);
    void refreshCells() { WizardPageParts::refreshGrid (snapshots, grid.get()); }
    /** Runs `passed` when the microphone is there and the room quiet enough (or the user goes on). */
    void checkMicrophone (std::function<void()> passed);
    /** The run, once every check passed and the user said Start. */
    void startRun();
    void navigate (const juce::String& pageId);
    void showMainView (bool readSavedSetup);

    MainController& controller;
    PromptService& prompts;
    Options options;
    std::unique_ptr<SnapshotPublisher> ownSnapshots;
    SnapshotPublisher& snapshots;

    std::unique_ptr<CustomHexLayoutComponent> grid;
    TextProgressComponent stepList;
    juce::Label titleLabel, groupNameLabel, separator, pairHelpLabel, instructionLabel, bassManagementLabel,
        individualLabel;
    juce::ComboBox bassManagementBox, crossoverBox;
    juce::TextButton startButton, previousButton, cancelButton, skipButton;
    bool hasGroup = false;
    bool waitingForResults = false;
    SnapshotPublisher::Subscription subscription;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncTuneComponent)
};
