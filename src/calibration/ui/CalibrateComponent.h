#pragma once

#include "calibration/ui/PageCloudCheck.h"
#include "calibration/ui/RoomOptimisationLaunch.h"
#include "calibration/ui/WizardPageOptions.h"
#include "calibration/ui/WizardPageParts.h"
#include "controller/SnapshotPublisher.h"
#include "layout/ui/CustomHexLayoutComponent.h"
#include "layout/ui/GridHostPage.h"
#include "layout/ui/TextProgressComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PageHost;
class SpeakerGroup;

class MainController;
class PromptService;
class CalibrateComponent;

/** What the program gives the room-calibration page where it is put together. */
struct CalibrateOptions : WizardPageOptions
{
    /** Shows the room definition dialog (nullptr: in a modal dialog window). */
    std::function<void (std::unique_ptr<juce::Component> dialog)> showRoomDefinition;

    /** Starts the measurement at a listening position (nullptr: the measurement window). */
    std::function<void (CalibrateComponent& page, int positionIndex)> launchMeasurement;

    /** Starts the optimisation window once the measurements are done; false when it could not
        start (nullptr: the room optimisation or cloud RoomFit2 window by the optimiser chosen). */
    std::function<bool (RoomOptimisationLaunch launch)> launchOptimisation;

    /** Called on the main control view after a Skip, Confirm or Cancel led there (nullptr: the
        main component's current page recalls the active group). */
    std::function<void()> recallActiveGroup;
};

/** The third page of the set-up wizard: the room calibration of the active group. The user sets
    the measurement microphone's serial, the calibration mode (one or several listening positions),
    the EQ mode and the optimiser; Start Calibration checks that the system can be measured and
    opens the room definition dialog, whose Measure starts the measurement window. When the
    optimisation has applied its results, showConfirmButton turns Skip into Confirm; a click on a
    cell opens the device's acoustic editor.

    The page is built anew each time it is shown; measurement and optimisation windows reach it
    through SafePointers. Message thread only. */
class CalibrateComponent : public juce::Component,
                           public juce::Button::Listener,
                           public juce::ComboBox::Listener,
                           public GridHostPage
{
public:
    /** The room definition dialog's size. */
    static constexpr int roomDialogWidth = 600, roomDialogHeight = 700;

    using Options = CalibrateOptions;

    static constexpr int sideWidth = 150, topHeight = 40;
    static constexpr int maxSerialLength = 6;
    static constexpr const char* genericSerial = "000000";

    /** The optimiser combo's items (their index is the optimiser choice). */
    enum OptimiserItem
    {
        cloudRoomFit2Item = 1, // choice 0
        localRoomfitItem = 2   // choice 1
    };

    CalibrateComponent (MainController& controller, PromptService& prompts, Options options = Options());
    ~CalibrateComponent() override;

    /** The adapter's microphone serial into the editor: the snapshot's at once, then the answer
        of the controller's read ("000000" when the adapter does not answer), which the controller
        stores in the active group (MainController::readMicrophoneSerial). The page never waits
        for the bus. */
    void updateMicSerial();

    /** The change made to the active group, when there is one, on the controller thread; `done`
        runs on the message thread afterwards. */
    void changeActiveGroup (std::function<void (SpeakerGroup&)> change, std::function<void()> done = {});

    /** The checks before a calibration, in their order, then the room definition dialog. The
        cloud's part runs on the page's cloud check: this returns at once, the page's buttons
        waiting for the check, and the dialog (or the box of a failed check) follows. */
    void startCalibration();

    /** True while Start Calibration's cloud check runs. */
    bool isCheckingCloud() const { return cloudCheck.isRunning(); }

    /** The room definition dialog's Measure: the measurement at the primary position. */
    void startMeasurement();

    /** The optimisation applied its results: Skip becomes Confirm. */
    void showConfirmButton();

    /** From the optimisation's start until its end has reported (its results in the devices and
        the files copied, or nothing to apply) the page's buttons are disabled: nothing leaves the
        page or saves the setup before the results are in. */
    void waitForResults (bool waiting);
    bool isWaitingForResults() const { return waitingForResults; }

    bool isCalibrationFinished() const override { return calibrationFinished; }

    int getCalibrationMode() const { return calibrationMode; }
    int getOptimiserChoice() const { return optimiserChoice; }
    juce::String getSerialText() const { return serialEditor.getText(); }
    bool isReportRequested() const { return reportRequested; }

    /** The snapshots the page and its dialogs read. */
    SnapshotPublisher& getSnapshots() { return snapshots; }
    void setReportRequested (bool requested) { reportRequested = requested; }

    /** Skip or Confirm: the next wizard page, or the setup saved and the main control view. */
    void skipOrConfirm();

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // GridHostPage
    void cellPressed (HexTestComponent& cell, const juce::MouseEvent& event) override;
    void openAcousticEditor (HexTestComponent& cell) override;
    void clearCellStates() override;
    DeviceWindowOpener& getWindowOpener() override { return WizardPageParts::windowOpener (options.windows); }

    //==============================================================================
    // For tests and the screenshot tool.
    CustomHexLayoutComponent* getGrid() const { return grid.get(); }
    juce::TextEditor& getSerialEditor() { return serialEditor; }
    juce::ComboBox& getModeBox() { return modeBox; }
    juce::ComboBox& getEqBox() { return eqBox; }
    juce::ComboBox& getOptimiserBox() { return optimiserBox; }
    juce::Label& getGroupNameLabel() { return groupNameLabel; }
    juce::Label& getHintLabel() { return hintLabel; }
    juce::TextButton& getStartButton() { return startButton; }
    juce::TextButton& getSkipButton() { return skipButton; }
    juce::TextButton& getPreviousButton() { return previousButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    TextProgressComponent& getStepList() { return stepList; }

private:
    friend class MeasurementProgressWindow;

    /** The measurement window at a listening position (0 primary). */
    void measureAt (int positionIndex);

    /** The hand-over from the measurement to the optimisation of the chosen route. */
    void startOptimization (int optimiserChoice, int positionCount, int measurementCount);

    /** What Start Calibration's cloud check found. */
    struct CloudFindings
    {
        bool serverAnswered = false;
        bool microphoneFileReady = false; // the local route: the correction file in place
        juce::String cloudLookup;         // the cloud route: the lookup's status word
    };

    /** The start once the checks before a measurement passed: the cloud's answers, then the room. */
    void startChecked();
    PageCloudCheck::Ask askCloud (const juce::String& serial, std::shared_ptr<CloudFindings> found) const;
    void continueStart (const CloudFindings& found, const juce::String& serial);
    void showMicSerial (const juce::String& serial);
    void showRoomDefinition();
    void selectOptimiser (bool roomFitCloud);
    void goToMainView (bool copyResults);
    static void recallOnMainView (const std::function<void()>& recall, PageHost* host);
    void refreshCells() { WizardPageParts::refreshGrid (snapshots, grid.get()); }
    void showNoGroup();
    void navigate (const juce::String& pageId);

    void setUpLabel (juce::Label& label, const juce::String& text);
    void setUpBox (juce::ComboBox& box, const juce::String& whenNothing, const juce::String& tooltip);

    MainController& controller;
    PromptService& prompts;
    Options options;
    std::unique_ptr<SnapshotPublisher> ownSnapshots;
    SnapshotPublisher& snapshots;

    juce::String shownSerial; // the serial the page last put into the editor
    bool calibrationFinished = false;
    bool waitingForResults = false;
    int calibrationMode = 0;
    int optimiserChoice = 0;
    bool reportRequested = false;
    bool hasGroup = false;

    std::unique_ptr<CustomHexLayoutComponent> grid;
    TextProgressComponent stepList;
    juce::Label groupNameLabel, separator, serialLabel, modeLabel, instructionsLabel, hintLabel;
    juce::TextEditor serialEditor;
    juce::ComboBox modeBox, eqBox, optimiserBox;
    juce::TextButton startButton, previousButton, cancelButton, skipButton;
    SnapshotPublisher::Subscription subscription;
    PageCloudCheck cloudCheck{&startButton, &previousButton, &cancelButton, &skipButton};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalibrateComponent)
};
