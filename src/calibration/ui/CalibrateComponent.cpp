/*
 * Builds the page on which the active group is room-calibrated, and carries a run from the Start
 * button back to the main view. A start goes through the measurement checks and a cloud query,
 * stores the chosen route in the group and only then opens the preparations dialog;
 * startMeasurement() and startOptimization() launch the two later stages. What the page shows is
 * read from controller snapshots, while changes to the group are handed to the controller as
 * functions. Answers that come later hold a SafePointer, because the page may have been deleted by
 * then. calibrationFinished links the end of a run to the leaving: it decides whether result files
 * are copied.
 */
#include "calibration/ui/CalibrateComponent.h"

#include "calibration/RoomMeasurementRun.h"
#include "calibration/ui/CalibrationSave.h"
#include "calibration/ui/MeasurementChecks.h"
#include "calibration/ui/MeasurementProgressWindow.h"
#include "calibration/ui/OptimizationProgressWindow.h"
#include "calibration/ui/ResultsWait.h"
#include "calibration/ui/RoomFit2ProgressWindow.h"
#include "calibration/ui/RoomFitDefinition.h"
#include "cloud/MicrophoneFiles.h"
#include "controller/CloudService.h"
#include "controller/MainController.h"
#include "devices/SpeakerGroup.h"
#include "layout/DeviceWindowTitles.h"
#include "layout/ui/HexTestComponent.h"
#include "network/KNetAdapterNode.h"
#include "platform/PromptService.h"
#include "setup/SystemSetup.h"
#include "ui/NamedControls.h"
#include "ui/PageIds.h"
#include "ui/PageNavigation.h"
#include "ui/TextLines.h"
#include "ui/TextRoom.h"
#include "ui/Utils.h"

namespace
{
constexpr int initialWidth = 600, initialHeight = 400;
constexpr float labelFontHeight = 14.0f;
constexpr int buttonHeight = 32;
constexpr int stepListWidth = 450, stepListHeight = 50;
constexpr int calibrationStep = 3;
const juce::Colour separatorColour (0xFFF0FFFF); // azure

// Item ids start at 1 because a JUCE combo box keeps 0 for "nothing selected". The page works with
// the index, which is one less: MultiPoint has id 2 and index 1, and that 1 becomes
// calibrationMode.
enum ModeItem
{
    singlePointItem = 1,
    multiPointItem = 2
};

// The items are added in this order, so the index is also the value stored by setSymmetricalEQ():
// 0 for individual, 1 for symmetrical. Swapping them would reverse what the group stores.
enum EqItem
{
    individualItem = 1,
    symmetricalItem = 2
};

// clang-format off
juce::String startTooltip() { return TRANS ("Start the system Roomfit calibration."); }
// The texts are functions and not constants so that TRANS looks each one up when it is needed, in
// the language in use then. A constant at namespace scope would be translated while the program is
// still starting.
juce::String skipTooltip() { return TRANS ("Skip the system calibration and continue to the next phase."); }
juce::String confirmTooltip() { return TRANS ("Confirm the system calibration and continue to the next phase."); }
juce::String serialTooltip() { return TRANS ("Measurement microphone serial number used to calibrate."); }
juce::String modeTooltip() { return TRANS ("SinglePoint: Primary listening position. MultiPoint: Primary position + optional positions within 0.5m recommended radius."); }
juce::String eqTooltip() { return TRANS ("Symmetrical EQ: Left/Right pair of monitors will have same calibration filters (Symmetrical rooms and layouts). Individual EQ: Left/Right pair of monitors will have individual calibration filters (Non-symmetrical rooms and layouts)."); }
juce::String optimiserTooltip() { return TRANS ("Use Cloud Roomfit 2 (recommended) or Local Roomfit (need to be installed separately)."); }
juce::String correctionFileMissing() { return TRANS ("Microphone correction file could not be downloaded. Please connect to internet or contact Korvan to get missing file. You can also use default correction file (serial 000001) as a workaround."); }
juce::String reportText() { return TRANS ("A download link to VELDA Room Acoustic Report for this calibration is delivered to your email in a few minutes."); }
// clang-format on
} // namespace

// Uses the publisher given in the options, or makes one of its own. Members are initialised in the
// order of their declaration, so options, ownSnapshots and snapshots must stay declared in that
// order: each is read while the next is set up, and pageOptions is already moved from.
CalibrateComponent::CalibrateComponent (MainController& mainController, PromptService& promptService,
                                        Options pageOptions)
    : controller (mainController), prompts (promptService), options (std::move (pageOptions)),
      ownSnapshots (options.snapshots == nullptr ? std::make_unique<SnapshotPublisher> (controller) : nullptr),
      snapshots (options.snapshots != nullptr ? *options.snapshots : *ownSnapshots),
      stepList (calibrationStep, [this] { return snapshots.get(); })
{
    snapshots.refresh();
    const auto shown = snapshots.get(); // kept: a refresh may replace the latest
    // Stands in when there is no active group, so the rest of the constructor can read a name, an
    // EQ and a route without testing for null. The reference below points into it or into the kept
    // snapshot, and both live until the constructor ends.
    const ControllerSnapshot::Group noGroup;
    const auto* active = shown->activeGroup();
    const auto& group = active != nullptr ? *active : noGroup;
    hasGroup = active != nullptr;

    // 1. The controls.
    setUpLabel (groupNameLabel, {});
    // After setUpLabel(), which gives every label the plain font and would undo the bold one.
    groupNameLabel.setFont (juce::Font (labelFontHeight, juce::Font::bold));
    separator.setColour (juce::Label::backgroundColourId, separatorColour);
    addAndMakeVisible (separator);
    setUpLabel (serialLabel, TRANS ("Mic Serial"));
    serialEditor.setMultiLine (false);
    serialEditor.setTooltip (serialTooltip());
    addAndMakeVisible (serialEditor);

    setUpLabel (modeLabel, TRANS ("Calibration Mode"));
    setUpBox (modeBox, TRANS ("SinglePoint"), modeTooltip());
    modeBox.addItem (TRANS ("SinglePoint"), singlePointItem);
    modeBox.addItem (TRANS ("MultiPoint"), multiPointItem);

    setUpBox (eqBox, TRANS ("Symmetrical EQ"), eqTooltip());
    eqBox.addItem (TRANS ("Individual EQ"), individualItem);
    eqBox.addItem (TRANS ("Symmetrical EQ"), symmetricalItem);

    setUpBox (optimiserBox, TRANS ("Cloud RoomFit 2"), optimiserTooltip());
    NamedControls::setName (serialEditor, "Mic Serial");
    NamedControls::setName (modeBox, "Calibration Mode");
    NamedControls::setName (eqBox, "EQ");
    NamedControls::setName (optimiserBox, "Optimiser");
    // The order matters: startChecked() takes the selected index as the optimiser choice and
    // selectOptimiser() selects index 1 for the local program, so the cloud item has to stay
    // first.
    optimiserBox.addItem (TRANS ("Cloud RoomFit 2"), cloudRoomFit2Item);
    optimiserBox.addItem (TRANS ("Local Roomfit"), localRoomfitItem);

    setUpLabel (instructionsLabel, TRANS ("Click 'Start Calibration' button and follow instructions."));
    instructionsLabel.setJustificationType (juce::Justification::topLeft);
    WizardPageParts::setUpButton (*this, startButton, TRANS ("Start Calibration"), startTooltip());
    setUpLabel (hintLabel, TRANS ("Click the monitor or subwoofer icon to review or edit results after calibration."));
    hintLabel.setJustificationType (juce::Justification::topLeft);
    hintLabel.setVisible (false);
    WizardPageParts::setUpButton (*this, previousButton, TRANS ("Previous"), TRANS ("Back to the previous page."));
    WizardPageParts::setUpButton (*this, cancelButton, TRANS ("Cancel"), {});
    WizardPageParts::setUpButton (*this, skipButton, TRANS ("Skip RoomFit"), skipTooltip());
    // Runs resized() while the grid does not exist yet, which is why resized() tests it for null.
    setSize (initialWidth, initialHeight);

    // 2. The grid, only the active group's members shown.
    grid = std::make_unique<CustomHexLayoutComponent> (snapshots.snapshot().gridSize, false);
    addAndMakeVisible (*grid);
    // Behind the controls added before it, so that it neither covers them nor takes their clicks
    // where they overlap.
    grid->toBack();
    refreshCells();

    // 3. The step list.
    addAndMakeVisible (stepList);
    stepList.setStep (calibrationStep);
    stepList.toFront (false);

    // 4. The microphone serial.
    serialEditor.setInputRestrictions (maxSerialLength, "0123456789");
    updateMicSerial();

    // 5. The page's id, and the cells follow the network.
    setComponentID (PageIds::calibrate);
    setName (PageIds::calibrate);
    // The callback captures the bare page pointer, so the subscription must not outlive the page;
    // the destructor drops it first.
    subscription = snapshots.subscribe (
        [this] (const auto&, auto changes)
        {
            // The changes arrive as bits, and several may be set at once, so the network bit is
            // tested by mask and not by equality.
            if ((changes & SnapshotPublisher::networkChange) != 0)
                refreshCells();
        });

    // 6. Mode, Cancel and EQ.
    modeBox.setSelectedItemIndex (0, juce::dontSendNotification);

    // Cancel returns to the main page of the open setup. Without a setup path it is hidden, and
    // Previous and Skip remain.
    if (controller.getSetupPath().isEmpty())
        cancelButton.setVisible (false);

    eqBox.setSelectedItemIndex (group.symmetricalEq != 0 ? 1 : 0, juce::dontSendNotification);

    // 7. The previous calibration's files leave the calibration folder.
    controller.deleteCalibrationFiles();
    controller.deleteMeasurementFiles();

    // 8. The optimiser, 9. the group's name.
    selectOptimiser (group.roomFitCloud);
    groupNameLabel.setText (group.name, juce::dontSendNotification);

    if (!hasGroup)
        showNoGroup();
}

CalibrateComponent::~CalibrateComponent()
{
    // First of all, so that no network change can call refreshCells() on a page that is being
    // taken apart.
    subscription.reset();

    for (auto* box : {&modeBox, &eqBox, &optimiserBox})
        box->removeListener (this);
}

//==============================================================================
void CalibrateComponent::setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    addAndMakeVisible (label);
}

// The page becomes a listener here, before anything is selected. The constructor therefore selects
// with dontSendNotification; otherwise merely opening the page would run comboBoxChanged() and
// post a change of the setup.
void CalibrateComponent::setUpBox (juce::ComboBox& box, const juce::String& whenNothing, const juce::String& tooltip)
{
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setTextWhenNothingSelected (whenNothing);
    box.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    box.setTooltip (tooltip);
    box.addListener (this);
    addAndMakeVisible (box);
}

// The local program is selected only when it is installed and the group does not ask for the
// cloud. A group stored with the local route thus shows index 0, the cloud, on a computer without
// the program, and the local item stays visible but cannot be chosen. The group itself is not
// changed here; that happens at the next start.
void CalibrateComponent::selectOptimiser (bool roomFitCloud)
{
    const bool installed = controller.isRoomOptInstalled();
    optimiserBox.setSelectedItemIndex (installed && !roomFitCloud ? 1 : 0, juce::dontSendNotification);
    optimiserBox.setItemEnabled (localRoomfitItem, installed);
}

void CalibrateComponent::showNoGroup()
{
    startButton.setEnabled (false);
    prompts.inform (PromptService::Icon::info, TRANS ("Info"), TRANS ("The setup has no group preset to calibrate."));
}

void CalibrateComponent::updateMicSerial()
{
    // What the adapter last answered shows at once; the read itself, and the serial stored in the
    // group, are the controller thread's, and its answer ("000000" when the adapter does not
    // answer) follows.
    const auto& adapter = snapshots.snapshot().adapter;
    // An empty serial counts as no answer, so the editor begins with the generic serial and not
    // blank.
    const bool answered = adapter.present && adapter.online && adapter.microphoneSerial.isNotEmpty();
    showMicSerial (answered ? adapter.microphoneSerial : juce::String (genericSerial));

    controller.readMicrophoneSerial (
        [page = juce::Component::SafePointer<CalibrateComponent> (this)] (const juce::String& serial)
        {
            if (page != nullptr)
                page->showMicSerial (serial);
        });
}

// shownSerial is the last serial the page itself put forward, so an editor text equal to it means
// the user has not typed. Example: 000000 is shown, the user types 123456, then the adapter
// answers 000777: the editor keeps 123456 and shownSerial becomes 000777.
void CalibrateComponent::showMicSerial (const juce::String& serial)
{
    // A serial the user typed meanwhile stays in the editor.
    if (serialEditor.getText() == shownSerial)
        serialEditor.setText (serial, false);

    shownSerial = serial;
}

// The group is looked up when the change runs, not when it is posted, so it applies to the group
// active at that moment and does nothing if there is none. The change may run after the caller has
// returned: it must capture values, not references to locals or to the page.
void CalibrateComponent::changeActiveGroup (std::function<void (SpeakerGroup&)> change, std::function<void()> done)
{
    controller.changeSetup (
        [change = std::move (change)] (SystemSetup& setup)
        {
            if (auto* group = setup.getActiveGroup())
                change (*group);
        },
        std::move (done));
}

//==============================================================================
void CalibrateComponent::comboBoxChanged (juce::ComboBox* box)
{
    // The mode stays in the page until a measurement is launched, while the EQ goes into the group
    // at once. A change of the optimiser box needs nothing here, because startChecked() reads the
    // box.
    if (box == &modeBox)
    {
        // The index is -1 when nothing is selected; that counts as SinglePoint, index 0.
        calibrationMode = juce::jmax (0, modeBox.getSelectedItemIndex());
    }
    else if (box == &eqBox)
    {
        const int index = eqBox.getSelectedItemIndex();

        // An index of -1 is no choice and must not reach the group.
        if (index >= 0)
            changeActiveGroup ([index] (SpeakerGroup& group) { group.setSymmetricalEQ (index); });
    }
}

void CalibrateComponent::buttonClicked (juce::Button* button)
{
    // While a cloud query or an optimisation is under way, no click may start a second run or
    // leave the page that waits for the answer.
    if (waitingForResults || cloudCheck.isRunning())
        return;

    if (button == &startButton)
    {
        startCalibration();
    }
    else if (button == &skipButton)
    {
        skipOrConfirm();
    }
    else if (button == &previousButton)
    {
        navigate (PageIds::editGroup);
    }
    else if (button == &cancelButton)
    {
        // The switch deletes the page: a copy of what is needed afterwards.
        auto recall = options.recallActiveGroup;
        // Looked up before the switch, as it starts from the page, which is gone afterwards.
        auto* host = PageNavigation::hostOf (*this);

        if (options.showMainPage != nullptr)
            options.showMainPage();
        else if (host != nullptr)
            host->showMainPage();

        recallOnMainView (recall, host);
    }
}

// Both callers reach this after the switch has deleted the page, so it may work only with its
// arguments and must not read a member.
void CalibrateComponent::recallOnMainView (const std::function<void()>& recall, PageHost* host)
{
    if (recall != nullptr)
        recall();
    else
        PageNavigation::recallActiveGroup (host);
}

//==============================================================================
void CalibrateComponent::startCalibration()
{
    if (!hasGroup || cloudCheck.isRunning())
        return;

    MeasurementChecks::pass (controller, prompts, true,
                             [page = juce::Component::SafePointer<CalibrateComponent> (this)]
                             {
                                 // Tested again because the checks may answer later: the page may
                                 // be gone, or another start may already have its query running.
                                 // The null test has to come first.
                                 if (page != nullptr && !page->cloudCheck.isRunning())
                                     page->startChecked();
                             });
}

void CalibrateComponent::startChecked()
{
    // The choice is fixed here for the whole run, so moving the box later does not change the
    // route of a run in progress. The serial is likewise read once: the one looked up is the one
    // written afterwards.
    optimiserChoice = juce::jmax (0, optimiserBox.getSelectedItemIndex());
    const auto serial = serialEditor.getText();
    // Shared by the query, which fills it, and the completion, which reads it, so it lives as long
    // as either of them.
    auto found = std::make_shared<CloudFindings>();
    cloudCheck.start (askCloud (serial, found),
                      [page = juce::Component::SafePointer<CalibrateComponent> (this), found, serial]
                      {
                          if (page != nullptr)
                              page->continueStart (*found, serial);
                      });
}

PageCloudCheck::Ask CalibrateComponent::askCloud (const juce::String& serial,
                                                  std::shared_ptr<CloudFindings> found) const
{
    // Worked out before the function is made, so that the function captures nothing of the page.
    // It does hold a reference to the controller's cloud service, which has to outlive it.
    const bool local = optimiserChoice == RoomMeasurementRun::localProgram;

    return [&cloud = controller.getCloud(), local, serial, found] (const std::atomic<bool>& cancel)
    {
        // Asked for every route: the cloud route needs the answer, the local one only waits for it.
        found->serverAnswered = cloud.checkCloudServer (&cancel);

        // A file already found locally ends the test, and the download runs only when there is
        // none; its success then decides. On the cloud route the lookup is skipped when the server
        // did not answer, and cloudLookup keeps its initial value.
        if (local)
            found->microphoneFileReady = cloud.locateMicrophoneFile (MicrophoneFiles::modeLocal, serial, &cancel)
                                             .contains (MicrophoneFiles::foundLocally) ||
                                         cloud.downloadMicrophoneFile (serial, &cancel);
        else if (found->serverAnswered)
            found->cloudLookup = cloud.locateMicrophoneFile (MicrophoneFiles::modeCloud, serial, &cancel);
    };
}

void CalibrateComponent::continueStart (const CloudFindings& found, const juce::String& serial)
{
    // Each route has its own condition: the cloud one needs the server, the local one the
    // correction file. With a silent server but a file on disk, a local run goes on and a cloud
    // run stops.
    const bool cloudRoute = optimiserChoice != RoomMeasurementRun::localProgram;
    const bool ready = cloudRoute ? found.serverAnswered : found.microphoneFileReady;

    // An unknown serial does not stop a cloud run: the dialog still opens, but the serial is
    // written only when the lookup found its file.
    if (ready && cloudRoute &&
        (found.cloudLookup == MicrophoneFiles::foundLocally || found.cloudLookup == MicrophoneFiles::foundInCloud))
        controller.writeMicrophoneSerial (serial);

    // The route is stored in the group whatever the checks say; the dialog reads it from there, so
    // it opens once the controller thread stored it.
    changeActiveGroup ([cloudRoute] (SpeakerGroup& group) { group.setRoomFitCloud (cloudRoute); },
                       [page = juce::Component::SafePointer<CalibrateComponent> (this), ready]
                       {
                           if (ready && page != nullptr)
                               page->showRoomDefinition();
                       });

    // The message below appears at once and does not wait for the route to be stored.
    if (ready)
        return;

    if (cloudRoute)
        prompts.inform (PromptService::Icon::warning, TRANS ("Cloud connection error"),
                        TRANS ("Please check your Internet connection and then press Start Calibration!"));
    else
        prompts.inform (PromptService::Icon::warning, TRANS ("Error"), correctionFileMissing());
}

void CalibrateComponent::showRoomDefinition()
{
    // The dialog gets a reference to this page, and its ownership passes to whichever of the two
    // calls shows it.
    auto dialog = std::make_unique<RoomFitDefinition> (controller, prompts, *this);

    if (options.showRoomDefinition != nullptr)
        options.showRoomDefinition (std::move (dialog));
    else
        Utils::ShowDialog (std::move (dialog), TRANS ("Preparations for Measurements"), roomDialogWidth,
                           roomDialogHeight);
}

void CalibrateComponent::startMeasurement()
{
    // Earlier results stop counting when a new run begins: until its optimisation is applied,
    // leaving the page copies no files.
    calibrationFinished = false;
    measureAt (0);
}

void CalibrateComponent::measureAt (int positionIndex)
{
    if (options.launchMeasurement != nullptr)
        options.launchMeasurement (*this, positionIndex);
    else
        MeasurementProgressWindow::launch (*this, positionIndex, calibrationMode, optimiserChoice);
}

void CalibrateComponent::startOptimization (int choice, int positionCount, int measurementCount)
{
    RoomOptimisationLaunch launch;
    launch.controller = &controller;
    launch.prompts = &prompts;
    launch.optimiser = static_cast<RoomOptimiser> (choice);
    launch.loudspeakerCount = measurementCount;
    launch.positions = positionCount;
    launch.sendRoomReport = reportRequested;
    // Whatever the status, the wait ends, because buttonClicked() ignores clicks while it lasts
    // and the page would stay locked. Only an applied result turns Skip into Confirm.
    launch.done =
        [page = juce::Component::SafePointer<CalibrateComponent> (this)] (const RoomOptimisationResult& result)
    {
        if (page == nullptr)
            return;

        // The button's new text first: the page logs its controls once the results are in.
        if (result.status == RoomOptimisationResult::Status::applied)
            page->showConfirmButton();

        page->waitForResults (false);
    };

    juce::Logger::writeToLog ("Optimisation started (optimiser " + juce::String (choice) + ", " +
                              juce::String (positionCount) + " positions, " + juce::String (measurementCount) +
                              " loudspeakers)");
    bool launched = false;
    // Before the launch and not after it: if a launcher called done before returning, a later call
    // with true would start the wait again with nothing left to end it.
    waitForResults (true);

    // launch is moved from only inside the branch that is taken, so the test of its optimiser
    // still reads a valid value.
    if (options.launchOptimisation != nullptr)
        launched = options.launchOptimisation (std::move (launch));
    else if (launch.optimiser == RoomOptimiser::cloudVersion2)
        launched = RoomFit2ProgressWindow::launch (std::move (launch));
    else
        launched = OptimizationProgressWindow::launch (std::move (launch));

    // A refused launch takes back the wait begun above, which gives the buttons back for another
    // try.
    if (!launched)
    {
        juce::Logger::writeToLog ("The room optimisation could not be started");
        waitForResults (false);
    }
}

void CalibrateComponent::waitForResults (bool waiting)
{
    // Without a group the Start button is also passed by itself, since showNoGroup() disabled it
    // and the end of a wait is no reason to enable it.
    ResultsWait::set (waitingForResults, waiting, *this, {&startButton, &previousButton, &cancelButton, &skipButton},
                      hasGroup ? nullptr : &startButton);
}

void CalibrateComponent::showConfirmButton()
{
    // The same button serves both cases: skipOrConfirm() reads this flag, not the button's text.
    calibrationFinished = true;
    skipButton.setButtonText (TRANS ("Confirm RoomFit"));
    skipButton.setTooltip (confirmTooltip());
    hintLabel.setVisible (true);

    if (reportRequested)
        prompts.inform (PromptService::Icon::info, TRANS ("VELDA Room Acoustic Report"), reportText());
}

//==============================================================================
void CalibrateComponent::skipOrConfirm()
{
    // The next page depends on the setup as it is now, not as it was at the last update.
    snapshots.refresh();

    // Bass management is asked first, so a group that also has a woofer extension goes to
    // syncTune. On this route and the next one, neither the save nor the copying of files below
    // takes place. The return matters too, since the page may be gone after navigate().
    if (snapshots.snapshot().bassManagementActive)
        return navigate (PageIds::syncTune);

    if (snapshots.snapshot().hasWooferExtension)
        return navigate (PageIds::roDor);

    // The value at the click counts, even if the user takes a while to choose a file.
    const bool copyResults = calibrationFinished;

    // A setup that was not saved keeps the page, and its results stay where they are.
    CalibrationSave::toOpenOrChosenFile (controller, prompts,
                                         [page = juce::Component::SafePointer<CalibrateComponent> (this), copyResults]
                                         {
                                             if (page != nullptr)
                                                 page->goToMainView (copyResults);
                                         });
}

void CalibrateComponent::goToMainView (bool copyResults)
{
    // The switch deletes the page: copies of what is needed afterwards.
    auto& mainController = controller;
    auto recall = options.recallActiveGroup;
    auto* host = PageNavigation::hostOf (*this);

    // From here on only the locals above are used. mainController is a reference to the
    // controller, not to the page's member, so it stays valid when the page is deleted.
    navigate (PageIds::monitorController);

    // The copy is the setup's owner's work; the recall is asked for after it, so it runs after.
    if (copyResults)
        mainController.copyRoomFitFiles ({});

    recallOnMainView (recall, host);
}

void CalibrateComponent::navigate (const juce::String& pageId)
{
    // The page is deleted by the switch: nothing of it is touched afterwards.
    PageNavigation::show (*this, options.showPage, pageId);
}

//==============================================================================
void CalibrateComponent::cellPressed (HexTestComponent& cell, const juce::MouseEvent& event)
{
    juce::ignoreUnused (event);
    openAcousticEditor (cell);
}

void CalibrateComponent::openAcousticEditor (HexTestComponent& cell)
{
    const auto* device = cell.getDevice();

    // A cell may hold no device, and not every device has an acoustic editor; a click on either
    // does nothing.
    if (device == nullptr || !DeviceWindowTitles::hasAcousticEditor (*device))
        return;

    // The device's own editor, also for a monitor paired with a woofer extension: the pair's
    // shared editor is the woofer extension's, opened from its own cell.
    const auto now = snapshots.get();
    // The cell may hold an older record of the device, so the one in the latest snapshot is
    // preferred and the cell's serves only when the serial is no longer found. The pointer leads
    // into the snapshot, which is why that is kept in a local until the editor is open.
    const auto* current = now->findDevice (device->serial);
    const auto& own = current != nullptr ? *current : *device;
    getWindowOpener().openAcousticEditor (own, DeviceWindowTitles::calibrationAcousticEditor (own));
}

void CalibrateComponent::clearCellStates()
{
    // Before the refresh, so that the cells are not brought up to date with the solo and mute
    // states that are about to go.
    controller.clearSoloMute();
    refreshCells();
}

//==============================================================================
void CalibrateComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The side columns are as wide as their controls' texts need in the language in use.
    const int column = TextRoom::widest (
        {&modeLabel, &modeBox, &eqBox, &optimiserBox, &startButton, &cancelButton, &previousButton, &skipButton},
        sideWidth, buttonHeight);
    const int left = juce::jmin (w, column);

    // The left column from the top: each item keeps only the height that is left. The instructions
    // take the lines their language needs, three at least.
    const int instructionsHeight = juce::jmax (48, TextLines::heightOf (instructionsLabel, left));
    // An entry without a component is a gap. Added up from 53, the EQ box starts at 211: the name,
    // the serial label and editor, and the mode label and box take 24 each, and the gaps 7, 24 and
    // 7.
    const std::pair<juce::Component*, int> items[] = {{&groupNameLabel, 24},
                                                      {nullptr, 7},
                                                      {&serialLabel, 24},
                                                      {&serialEditor, 24},
                                                      {nullptr, 24},
                                                      {&modeLabel, 24},
                                                      {&modeBox, 24},
                                                      {nullptr, 7},
                                                      {&eqBox, 24},
                                                      {nullptr, 7},
                                                      {&optimiserBox, 24},
                                                      {nullptr, 24},
                                                      {&instructionsLabel, instructionsHeight},
                                                      {nullptr, 24},
                                                      {&startButton, 32}};
    // Just below the step list, which takes the top 50 pixels.
    int y = 53;

    for (const auto& [component, height] : items)
    {
        // y moves on by the full height even when an item is cut, so everything beyond the bottom
        // gets height 0 and never a negative one. With h = 300 and instructions 48 high, these
        // start at 290 and keep 10; the Start button would begin at 362 and gets 0.
        const int room = juce::jlimit (0, height, h - y);

        if (component != nullptr)
            component->setBounds (0, y, left, room);

        y += height;
    }

    // On the lower edge of the group name, which runs from 53 to 77.
    separator.setBounds (0, 76, juce::jmin (w, column), 2);

    // The grid is a square, as large as the space between the two columns and below the top strip
    // allows, and centred in it. With w = 600, columns of 150 and 250 pixels of free height, the
    // side is 250 and gridX is 150 + 25 = 175. In a window too small for it the side becomes 0.
    const int side = juce::jmax (0, juce::jmin (w - 2 * column, h - topHeight));
    const int gridX = column + juce::jmax (0, (w - 2 * column - side) / 2);
    const int gridY = topHeight + juce::jmax (0, (h - topHeight - side) / 2);

    if (grid != nullptr)
        grid->setBounds (gridX, gridY, side, side);

    stepList.setBounds (w / 2 - stepListWidth / 2, 0, stepListWidth, stepListHeight);
    hintLabel.setBounds (w - column, 264, column, 130);
    // The lower buttons are placed from the bottom edge: Previous and Skip leave 8 pixels under
    // them, and Cancel ends 15 pixels above Previous.
    previousButton.setBounds (0, h - 40, column, buttonHeight);
    cancelButton.setBounds (0, h - 87, column, buttonHeight);
    skipButton.setBounds (w - column, h - 40, column, buttonHeight);
}

void CalibrateComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
