/*
 * Shows the active group's devices, mode and crossover limits from controller snapshots, posts the
 * user's edits to the controller and reads them back once stored. A start goes through the user's
 * confirmation, the cloud check on its own thread and the decision in finishStart; from then on a
 * cell press opens the editor instead of pairing. The measurement result enters through
 * startOptimization, which keeps the buttons disabled until its completion reports. Callbacks that
 * can arrive after the page is gone hold a SafePointer and test it before touching the page.
 */
#include "calibration/ui/RoDorComponent.h"

#include "calibration/WooferSystemMeasurementRun.h"
#include "calibration/ui/CalibrationSave.h"
#include "calibration/ui/ResultsWait.h"
#include "calibration/ui/RoDorMeasurementProgressWindow.h"
#include "controller/CalibrationService.h"
#include "controller/CloudService.h"
#include "controller/MainController.h"
#include "devices/SpeakerGroup.h"
#include "layout/DeviceWindowTitles.h"
#include "layout/PairLabels.h"
#include "layout/ui/HexTestComponent.h"
#include "platform/PromptService.h"
#include "setup/SystemSetup.h"
#include "ui/NamedControls.h"
#include "ui/PageIds.h"
#include "ui/PageNavigation.h"
#include "ui/TextLines.h"
#include "ui/TextRoom.h"
#include "ui/TextSizes.h"

namespace
{
constexpr int initialWidth = 600, initialHeight = 400;
constexpr int buttonHeight = 32;
constexpr int stepListHeight = 50;
constexpr int wizardStep = 5;
// Taken from SpeakerGroup, so the slider ranges and the group share one spacing.
constexpr int windowSpacingHz = SpeakerGroup::minBassExtensionSpacingHz;
constexpr double smallLabelHeightRatio = 0.0234;
constexpr int smallLabelMinimumHeight = 18;

// The ids start at 1 because a ComboBox uses id 0 for "nothing selected".
enum OptimiserItem
{
    cloudItem = 1,
    localItem = 2
};

// clang-format off
juce::String modeTooltip() { return TRANS ("Select the woofer system operating mode. Check the ORV manual for more info about the modes."); }
juce::String optimiserTooltip() { return TRANS ("Use Cloud Bassweld (recommended) or Local Bassweld (need to be installed separately)."); }
juce::String crossoverTooltip() { return TRANS ("Select a crossover window for the woofer system calibration algorithm."); }
juce::String pairingHelp() { return TRANS ("Click a woofer extension and monitor icons to define a calibration pair. A pair marked [1] etc."); }
juce::String resultsHelp() { return TRANS ("Click the woofer extension or monitor icon to review or edit results after calibration."); }
juce::String skipTooltip() { return TRANS ("Skip the woofer system calibration and continue to the next phase."); }
juce::String confirmTooltip() { return TRANS ("Confirm the calibration and continue to the next phase."); }
// clang-format on

juce::StringArray modeTexts()
{
    // The order is part of the stored data: the index of a text is the mode number kept in the
    // group. "Continuous Directivity" must stay at index 1 to match continuousDirectivityMode.
    return {TRANS ("Complementary"), TRANS ("Continuous Directivity"), TRANS ("Back Reduction"),
            TRANS ("Side Reduction"), TRANS ("Floor Reduction")};
}
} // namespace

// The initialisers depend on the declaration order in the class: options is filled before
// ownSnapshots looks at it, and ownSnapshots exists before snapshots binds to it. The page creates
// its own publisher just when the options bring none.
RoDorComponent::RoDorComponent (MainController& mainController, PromptService& promptService, Options pageOptions)
    : controller (mainController), prompts (promptService), options (std::move (pageOptions)),
      ownSnapshots (options.snapshots == nullptr ? std::make_unique<SnapshotPublisher> (controller) : nullptr),
      snapshots (options.snapshots != nullptr ? *options.snapshots : *ownSnapshots),
      stepList (wizardStep, [this] { return snapshots.get(); })
{
    snapshots.refresh();

    setUpLabel (groupNameLabel, TRANS ("Group Name"), 14.0f, juce::Justification::centredLeft);
    groupNameLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    groupNameLabel.setTooltip (TRANS ("Group preset name."));
    setUpLabel (separatorLabel, {}, 10.0f, juce::Justification::centredLeft);
    separatorLabel.setColour (juce::Label::backgroundColourId, juce::Colours::azure);
    setUpLabel (modeLabel, TRANS ("Calibration Mode"), 15.0f, juce::Justification::topLeft);

    setUpBox (modeBox, modeTooltip());
    modeBox.setTextWhenNothingSelected (TRANS ("Complementary"));
    // Item ids run from 1 to 5, while modeIndex and the group use the index, 0 to 4.
    modeBox.addItemList (modeTexts(), 1);

    setUpBox (optimiserBox, optimiserTooltip());
    NamedControls::setName (modeBox, "Calibration Mode");
    NamedControls::setName (optimiserBox, "Optimiser");
    NamedControls::setName (minimumSlider, "Lowest Crossover");
    NamedControls::setName (maximumSlider, "Highest Crossover");
    optimiserBox.setTextWhenNothingSelected (TRANS ("Cloud Bassweld"));
    optimiserBox.addItem (TRANS ("Cloud Bassweld"), cloudItem);
    optimiserBox.addItem (TRANS ("Local Bassweld"), localItem);

    setUpLabel (limitsLabel, TRANS ("Select the crossover limits to main monitor."), 15.0f,
                juce::Justification::bottomLeft);
    // At first the two ranges overlap from 200 to 250 Hz, so the sliders alone do not keep the
    // ends apart. narrowRanges tightens them once a moved slider has been stored.
    setUpSlider (minimumSlider, lowestCrossoverHz, 250);
    setUpLabel (dashLabel, "-", 15.0f, juce::Justification::topLeft);
    setUpSlider (maximumSlider, 200, highestCrossoverHz);
    setUpLabel (hertzLabel, TRANS ("Hz"), TextSizes::caption, juce::Justification::topLeft); // as the fields
    setUpLabel (pairingHelpLabel, pairingHelp(), 14.0f, juce::Justification::topLeft);
    setUpLabel (startHelpLabel, TRANS ("Click 'Start Calibration' button and follow instructions."), 14.0f,
                juce::Justification::topLeft);
    setUpLabel (resultsHelpLabel, resultsHelp(), 14.0f, juce::Justification::topLeft);
    resultsHelpLabel.setVisible (false);

    WizardPageParts::setUpButton (*this, startButton, TRANS ("Start Calibration"),
                                  TRANS ("Start the woofer system calibration."));
    WizardPageParts::setUpButton (*this, cancelButton, TRANS ("Cancel"), {});
    WizardPageParts::setUpButton (*this, previousButton, TRANS ("Previous"), TRANS ("Back to the previous page."));
    WizardPageParts::setUpButton (*this, skipButton, TRANS ("Skip BassWeld"), skipTooltip());

    addAndMakeVisible (stepList);
    // This calls resized() while grid is still null, which is why resized() tests the pointer.
    setSize (initialWidth, initialHeight);

    if (const auto* group = snapshots.snapshot().activeGroup())
        groupNameLabel.setText (group->name, juce::dontSendNotification);

    grid = std::make_unique<CustomHexLayoutComponent> (snapshots.snapshot().gridSize, false);
    addAndMakeVisible (*grid);
    grid->toBack();
    stepList.setStep (wizardStep);
    stepList.toFront (false);

    loadFromGroup();
    setComponentID (PageIds::roDor);
    setName (PageIds::roDor);
    // Other kinds of change do not redraw the cells here; the page's own actions call refreshCells
    // themselves.
    subscription = snapshots.subscribe (
        [this] (const auto&, auto changes)
        {
            if ((changes & SnapshotPublisher::networkChange) != 0)
                refreshCells();
        });
    refreshCells();

    if (controller.getSetupPath().isEmpty())
        cancelButton.setVisible (false);

    // Cloud is the default. The local item is disabled when the optimiser is not installed,
    // whatever the stored choice says; when it is installed, a stored choice other than cloud
    // selects it. The box is read again at each start, so no listener needs to hear of this.
    optimiserBox.setSelectedId (cloudItem, juce::dontSendNotification);
    const bool installed = options.localOptimiserInstalled != nullptr ? options.localOptimiserInstalled()
                                                                      : controller.isRoomOptInstalled();

    if (!installed)
        optimiserBox.setItemEnabled (localItem, false);
    else if (!controller.getRoomFitCloud())
        optimiserBox.setSelectedId (localItem, juce::dontSendNotification);

    calibrationStarted = false;
}

RoDorComponent::~RoDorComponent()
{
    // A publisher passed in through the options can outlive the page, so the callback that
    // captures this goes first, before the controls and the grid are taken down.
    subscription.reset();

    for (auto* box : {&modeBox, &optimiserBox})
        box->removeListener (this);

    for (auto* slider : {&minimumSlider, &maximumSlider})
        slider->removeListener (this);
}

//==============================================================================
void RoDorComponent::setUpLabel (juce::Label& label, const juce::String& text, float height,
                                 juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, juce::Font::plain));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    addAndMakeVisible (label);
}

void RoDorComponent::setUpBox (juce::ComboBox& box, const juce::String& tooltip)
{
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    box.setTooltip (tooltip);
    box.addListener (this);
    addAndMakeVisible (box);
}

void RoDorComponent::setUpSlider (juce::Slider& slider, double lowest, double highest)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxAbove, false, 50, 20);
    slider.setRange (lowest, highest, crossoverStepHz);
    slider.setTooltip (crossoverTooltip());
    slider.addListener (this);
    addAndMakeVisible (slider);
}

//==============================================================================
void RoDorComponent::loadFromGroup()
{
    // Without an active group the first mode is shown, with the limits the page already holds.
    int mode = 0;

    if (const auto* group = snapshots.snapshot().activeGroup())
    {
        mode = group->bassExtensionMode;
        crossoverMin = group->bassExtensionMinHz;
        crossoverMax = group->bassExtensionMaxHz;
    }

    modeIndex = WooferSystemMeasurementRun::validMode (mode); // the group keeps what it holds
    modeBox.setSelectedItemIndex (modeIndex, juce::dontSendNotification);

    // This mode hides the crossover controls. The group's limits stay in crossoverMin and
    // crossoverMax, and the next mode choice posts them again, so they are not lost while hidden.
    if (modeIndex == continuousDirectivityMode)
    {
        showCrossoverControls (false);
        return;
    }

    minimumSlider.setValue (crossoverMin, juce::dontSendNotification);
    maximumSlider.setValue (crossoverMax, juce::dontSendNotification);
    showCrossoverControls (true);
}

void RoDorComponent::showCrossoverControls (bool show)
{
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&minimumSlider, &maximumSlider, &dashLabel, &hertzLabel, &limitsLabel})
        c->setVisible (show);
}

void RoDorComponent::storeWindow (int mode, int lowerHz, int upperHz, std::function<void()> thenShow)
{
    // Only the latest store is shown: an earlier one, which may come back after later moves, would
    // put an older window back on the sliders under the user's hand.
    const int number = ++lastWindowPost;
    // The first function changes the setup and looks up the active group when it runs, not when it
    // is posted. Without a group it stores nothing, yet the second function still follows and
    // shows what the snapshot holds.
    controller.changeSetup (
        [mode, lowerHz, upperHz] (SystemSetup& setup)
        {
            if (auto* group = setup.getActiveGroup())
                group->setBassExtensionRange (mode, lowerHz, upperHz);
        },
        [page = juce::Component::SafePointer<RoDorComponent> (this), thenShow = std::move (thenShow), number]
        {
            // With posts 4 and 5 under way, the answer to 4 finds lastWindowPost at 5 and leaves
            // the controls alone; the answer to 5 refreshes and shows. The null test comes first
            // because thenShow uses the page through a plain this.
            if (page == nullptr || page->lastWindowPost != number)
                return;

            page->snapshots.refresh();
            thenShow();
        });
}

void RoDorComponent::updateCrossoverWindow()
{
    crossoverMin = static_cast<int> (minimumSlider.getValue());
    crossoverMax = static_cast<int> (maximumSlider.getValue());
    // The mode goes along unchanged, since the group takes the mode and both ends in one call.
    storeWindow (modeIndex, crossoverMin, crossoverMax, [this] { showStoredWindow(); });
}

void RoDorComponent::showStoredWindow()
{
    // The group moves an end that came too close to the other.
    const auto* group = snapshots.snapshot().activeGroup();
    // The ends come from the refreshed snapshot, not from the sliders, so a correction made by the
    // group becomes visible. Without a group the page's own values are used.
    const int lowerHz = group != nullptr ? group->bassExtensionMinHz : crossoverMin;
    const int upperHz = group != nullptr ? group->bassExtensionMaxHz : crossoverMax;
    narrowRanges (lowerHz, upperHz);
}

void RoDorComponent::narrowRanges (int lowerHz, int upperHz)
{
    // Each slider's range ends one spacing away from the other slider's value. With a spacing of
    // 50 and a window of 150 to 250 Hz, the lower slider gets 150 to 200 and the upper one 200 to
    // 300. The jmax and jmin keep a range from turning inside out when a stored end lies too near
    // its limit.
    minimumSlider.setRange (lowestCrossoverHz, juce::jmax (lowestCrossoverHz, upperHz - windowSpacingHz),
                            crossoverStepHz);
    maximumSlider.setRange (juce::jmin (highestCrossoverHz, lowerHz + windowSpacingHz), highestCrossoverHz,
                            crossoverStepHz);
    // The values follow the ranges because setValue clamps to the range in force; with the old
    // range a valid new end could be cut off.
    minimumSlider.setValue (lowerHz, juce::dontSendNotification);
    maximumSlider.setValue (upperHz, juce::dontSendNotification);
}

void RoDorComponent::comboBoxChanged (juce::ComboBox* box)
{
    // A change of the optimiser box stores nothing here, and index -1 means that no mode is
    // selected.
    if (box != &modeBox || modeBox.getSelectedItemIndex() < 0)
        return;

    modeIndex = modeBox.getSelectedItemIndex();
    // Reloading after the store also shows or hides the crossover controls to suit the new mode.
    storeWindow (modeIndex, crossoverMin, crossoverMax, [this] { loadFromGroup(); });
}

void RoDorComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &minimumSlider || slider == &maximumSlider)
        updateCrossoverWindow();
}

void RoDorComponent::showConfirmButton()
{
    // The button still leads to skipOrConfirm; its wording and tooltip are all that change.
    skipButton.setButtonText (TRANS ("Confirm BassWeld"));
    skipButton.setTooltip (confirmTooltip());
    resultsHelpLabel.setVisible (true);
}

void RoDorComponent::startOptimization (const WooferSystemMeasurementRun::Result& measured)
{
    RoDorOptimizationProgressWindow::Request request;
    request.controller = &controller;
    request.prompts = &prompts;
    request.useLocalOptimiser = optimiserBox.getSelectedId() == localItem;
    request.measurementCount = measured.measurementCount;
    // The mode and the pairs come from the measurement, not from the controls, so they belong to
    // the recordings even if the user has changed the page since.
    request.modeIndex = measured.modeIndex;
    request.calibrationFolder = juce::File (controller.getCalibrationFolder());
    request.pairs = measured.pairs;

    // Waiting ends for each outcome that reaches a living page; the confirm wording appears just
    // for results that were applied.
    RoDorOptimizationProgressWindow::Completion completion =
        [page =
             juce::Component::SafePointer<RoDorComponent> (this)] (const WooferSystemOptimisationEnd::Outcome& outcome)
    {
        if (page == nullptr)
            return;

        // The button's new text first: the page logs its controls once the results are in.
        if (outcome.isApplied())
            page->showConfirmButton();

        page->waitForResults (false);
    };

    juce::Logger::writeToLog ("Optimisation started (" + juce::String (measured.measurementCount) +
                              " measurements, mode " + juce::String (measured.modeIndex) + ", " +
                              juce::String (static_cast<int> (measured.pairs.size())) + " pairs)");
    // Set before the launch, so that a completion arriving early is not followed by a late switch
    // to waiting. If the launch fails, the block below must undo it or the buttons would stay
    // disabled.
    waitForResults (true);
    const bool launched = options.launchOptimisation != nullptr
                              ? options.launchOptimisation (request, std::move (completion))
                              : RoDorOptimizationProgressWindow::launch (request, std::move (completion));

    if (!launched)
    {
        juce::Logger::writeToLog ("The woofer-system optimisation could not be started");
        waitForResults (false);
    }
}

void RoDorComponent::waitForResults (bool waiting)
{
    ResultsWait::set (waitingForResults, waiting, *this, {&startButton, &cancelButton, &previousButton, &skipButton});
}

//==============================================================================
void RoDorComponent::buttonClicked (juce::Button* button)
{
    // Disabled buttons stop the user's clicks, but this method is public: the test also holds back
    // a direct call while results or the cloud check are pending.
    if (waitingForResults || cloudCheck.isRunning())
        return;

    if (button == &startButton)
        startCalibration();
    else if (button == &skipButton)
        skipOrConfirm();
    else if (button == &previousButton)
    {
        // The page before this one depends on bass management, so its state is read afresh rather
        // than from when the page opened.
        snapshots.refresh();
        navigate (snapshots.snapshot().bassManagementActive ? PageIds::syncTune : PageIds::calibrate);
    }
    else if (button == &cancelButton)
        navigateToMainPage();
}

bool RoDorComponent::pairsHaveAcceptedMonitors (const std::vector<ControllerSnapshot::Device>& devices)
{
    // A hand-edited setup may pair a woofer extension with a monitor that it cannot extend.
    for (const auto& device : devices)
    {
        // Devices without a model, outside the group or of another kind are passed over, so a list
        // without woofer extensions yields true. That the extensions are paired at all is judged
        // separately in makeProbe.
        if (!device.hasModel || !device.inGroup || device.kind != ModelTraits::Kind::wooferExtension)
            continue;

        const auto* partner = [&]() -> const ControllerSnapshot::Device*
        {
            for (const auto& other : devices)
                if (other.serial == device.pairedWith)
                    return &other;
            return nullptr;
        }();

        // A partner serial that matches no device counts as a bad pair, just like a monitor of the
        // wrong model.
        if (partner == nullptr || !CalibrationService::isWooferSystemMonitor (partner->modelName))
            return false;
    }

    return true;
}

bool RoDorComponent::markMembersFindOffline()
{
    snapshots.refresh();

    for (const auto& device : snapshots.snapshot().devices)
    {
        if (!device.hasModel || !device.inGroup)
            continue;

        // The state is set before the online test, so the first offline member is marked too, and
        // the loop ends there. With A online, B offline and C after them, A and B are marked and C
        // is not. If all are online, all are marked and the result is false.
        controller.setDeviceLayoutState (device.serial, "layout");

        if (!device.online)
            return true;
    }

    return false;
}

WooferSystemStart::CloudProbe RoDorComponent::makeCloudProbe()
{
    snapshots.refresh();
    const auto* group = snapshots.snapshot().activeGroup();
    // The serial and the download function are copied into the probe because its functions run on
    // the cloud check's thread, where the page and its snapshots must not be read. The cloud
    // service is held by reference and has to outlive the check.
    const auto serial = group != nullptr ? group->microphoneSerial : juce::String();

    auto& cloud = controller.getCloud();
    WooferSystemStart::CloudProbe probe;
    // The flag is handed on by address, so a cancelled check can be noticed inside the call.
    probe.serverAnswers = [&cloud] (const std::atomic<bool>& cancel) { return cloud.checkCloudServer (&cancel); };
    probe.microphoneFileLocal = [&cloud, serial] {
        return cloud.locateMicrophoneFile (MicrophoneFiles::modeLocal, serial).contains (MicrophoneFiles::foundLocally);
    };
    probe.downloadMicrophoneFile =
        [&cloud, serial, download = options.downloadMicrophoneFile] (const std::atomic<bool>& cancel)
    { return download != nullptr ? download() : cloud.downloadMicrophoneFile (serial, &cancel); };
    return probe;
}

WooferSystemStart::Probe RoDorComponent::makeProbe()
{
    WooferSystemStart::Probe probe;
    probe.pairsComplete = [this]
    {
        snapshots.refresh();
        // Both conditions are judged on this one snapshot, so they cannot mix two states of the
        // setup.
        const auto now = snapshots.get();
        return now->wooferExtensionsPaired && pairsHaveAcceptedMonitors (now->devices);
    };
    probe.adapterOnline = [this]
    {
        snapshots.refresh();
        return snapshots.snapshot().adapter.online;
    };
    probe.markMembersFindOffline = [this] { return markMembersFindOffline(); };
    probe.microphoneLevel = [this] { return controller.checkMicrophoneLevel(); };
    probe.microphoneConnected = [this]
    {
        // The microphone as the adapter reports it in its pings (not the wired level knob).
        snapshots.refresh();
        return snapshots.snapshot().microphone.present;
    };
    probe.setCloudCalibration = [this] (bool cloud) { controller.setRoomFitCloud (cloud); };
    probe.cloud = makeCloudProbe();

    // Comes last, so that it can replace any of the functions set above.
    if (options.adjustProbe != nullptr)
        options.adjustProbe (probe);

    return probe;
}

void RoDorComponent::startCalibration()
{
    if (cloudCheck.isRunning())
        return;

    // A new attempt returns cell presses to pairing until a measurement has really been launched;
    // a failed check therefore leaves the pairs editable.
    calibrationStarted = false;
    WooferSystemStart::confirm (makeProbe(), prompts,
                                [page = juce::Component::SafePointer<RoDorComponent> (this)]
                                {
                                    // The confirmation can come back later, when the page may be
                                    // gone or another check may already be running.
                                    if (page != nullptr && !page->cloudCheck.isRunning())
                                        page->askCloudAndStart();
                                });
}

void RoDorComponent::askCloudAndStart()
{
    // Read once, before the thread starts: the worker must not touch the box, and the decision
    // afterwards has to use the same choice as the questions did.
    const bool localChosen = optimiserBox.getSelectedId() == localItem;
    const auto probe = makeProbe();
    auto answers = std::make_shared<WooferSystemStart::CloudAnswers>();
    // The worker gets a copy of the cloud part alone, as the other probe functions use the page.
    // It writes into answers, which both functions share, and the second one reads it after the
    // work is done.
    cloudCheck.start ([cloud = probe.cloud, localChosen, answers] (const std::atomic<bool>& cancel)
                      { *answers = WooferSystemStart::askCloud (cloud, localChosen, cancel); },
                      [page = juce::Component::SafePointer<RoDorComponent> (this), localChosen, answers]
                      {
                          if (page != nullptr)
                              page->finishStart (*answers, localChosen);
                      });
}

void RoDorComponent::finishStart (const WooferSystemStart::CloudAnswers& answers, bool localChosen)
{
    // The probe is built anew, so the decision looks at the devices as they are after the cloud
    // check, not as they were at the confirmation. When it says no, calibrationStarted stays false
    // and pairing remains possible.
    const auto decision = WooferSystemStart::decide (makeProbe(), answers, prompts, localChosen);

    if (!decision.start)
        return;

    useLocalOptimiser = decision.useLocalOptimiser;

    if (options.startMeasurement != nullptr)
        options.startMeasurement (decision.useLocalOptimiser);
    else
        RoDorMeasurementProgressWindow::launch (*this, controller, prompts, 0, decision.useLocalOptimiser);

    // From here pressCell opens the acoustic editor instead of changing a pair.
    calibrationStarted = true;
}

//==============================================================================
void RoDorComponent::skipOrConfirm()
{
    // The page is left from the callback, not straight after this call, so the view changes once
    // the save has called back.
    CalibrationSave::toOpenOrChosenFile (controller, prompts,
                                         [page = juce::Component::SafePointer<RoDorComponent> (this)]
                                         {
                                             if (page != nullptr)
                                                 page->goToMainView();
                                         });
}

void RoDorComponent::goToMainView()
{
    // The page is deleted by the switch: nothing of it is touched afterwards.
    if (options.showMainView != nullptr)
    {
        options.showMainView();
        return;
    }

    // Fetched into a local before the switch, because the host can no longer be looked up through
    // the page once that is deleted.
    auto* main = PageNavigation::hostOf (*this);

    if (main == nullptr)
    {
        juce::Logger::writeToLog ("The woofer-system page is not in the main window: the main view not shown");
        return;
    }

    main->showPage (PageIds::monitorController);
    PageNavigation::recallActiveGroup (main);
}

void RoDorComponent::navigate (const juce::String& pageId)
{
    // The page is deleted by the switch: nothing of it is touched afterwards.
    PageNavigation::show (*this, options.showPage, pageId);
}

void RoDorComponent::navigateToMainPage()
{
    if (options.showMainPage != nullptr)
    {
        options.showMainPage();
        return;
    }

    if (auto* main = PageNavigation::hostOf (*this))
    {
        main->showMainPage();
        PageNavigation::recallActiveGroup (main);
    }
}

//==============================================================================
juce::String RoDorComponent::getCellCaption (const ControllerSnapshot::Device& device) const
{
    return PairLabels::labelFor (snapshots.snapshot().devices, device, PairLabels::Partners::wooferExtensions);
}

void RoDorComponent::cellPressed (HexTestComponent& cell, const juce::MouseEvent&)
{
    // A cell without a device ignores the press.
    if (const auto* device = cell.getDevice())
    {
        const auto state = *device; // the press may replace the cell's device
        pressCell (state);
    }
}

void RoDorComponent::openAcousticEditor (HexTestComponent& cell)
{
    if (const auto* device = cell.getDevice())
    {
        // Copied for the same reason as in cellPressed: the cell's device may be replaced while
        // the editor opens.
        const auto state = *device;
        openEditorFor (state);
    }
}

void RoDorComponent::openEditorFor (const ControllerSnapshot::Device& device)
{
    if (!DeviceWindowTitles::hasAcousticEditor (device))
        return;

    // The cell's copy may be a turn old: the partner is looked up in the latest snapshot.
    snapshots.refresh();
    // Kept until the end of the function, since current points into its device list. A device that
    // has vanished from the snapshot falls back to the copy passed in.
    const auto now = snapshots.get();
    const auto* current = now->findDevice (device.serial);
    const auto& target =
        DeviceWindowTitles::acousticEditorTarget (now->devices, current != nullptr ? *current : device);
    getWindowOpener().openAcousticEditor (target, DeviceWindowTitles::acousticEditor (target));
}

void RoDorComponent::pressCell (const ControllerSnapshot::Device& device)
{
    if (calibrationStarted)
    {
        openEditorFor (device);
        return;
    }

    // Posted by serial text; the cells show the pair (or the refusal) once the controller thread
    // took it.
    juce::Component::SafePointer<RoDorComponent> self (this);
    // The answer comes later, so the page is tested first. The cells are refreshed after a refusal
    // as well, which brings them back to the pairs the controller holds.
    controller.selectWooferSystemPair (
        device.serial,
        [self] (bool accepted)
        {
            if (self == nullptr)
                return;

            if (!accepted)
                self->prompts.inform (
                    PromptService::Icon::info, TRANS ("Invalid loudspeaker type selected for the calibration"),
                    TRANS ("Please select a valid monitor/R602 pair to calibrate the woofer system."));

            self->refreshCells();
        });
}

void RoDorComponent::clearCellStates()
{
    // Cleared before the refresh, so that the cells are redrawn after the request and not before
    // it.
    controller.clearSoloMute();
    refreshCells();
}

//==============================================================================
void RoDorComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The side columns are as wide as their controls' texts need in the language in use.
    const int column = TextRoom::widest (
        {&modeLabel, &modeBox, &optimiserBox, &startButton, &cancelButton, &previousButton, &skipButton}, sideWidth,
        buttonHeight);
    // The right column is also as wide as the longest word of its hints (or phrase, in a script
    // written without blanks): their lines end between words, never inside one.
    const int right =
        juce::jmax (column, TextRoom::labelUnitWidth (pairingHelpLabel), TextRoom::labelUnitWidth (resultsHelpLabel));
    // A small label follows the page's height, but is never lower than its text.
    const int smallHeight = juce::jmax (juce::roundToInt (smallLabelHeightRatio * h), smallLabelMinimumHeight);

    // The step list's title is long in some languages: it takes the page's width, above the columns.
    stepList.setBounds (0, 0, w, stepListHeight);
    groupNameLabel.setBounds (0, 53, 200, 24);
    separatorLabel.setBounds (0, 76, column, 2);
    modeLabel.setBounds (0, 90, column, 24);
    modeBox.setBounds (0, 114, column, 24);
    optimiserBox.setBounds (0, 142, column, 24);
    limitsLabel.setBounds (0, 176, 164, 54); // three lines: the longer translations take them
    minimumSlider.setBounds (0, 231, 64, 55);
    dashLabel.setBounds (60, 233, 24, smallHeight);
    maximumSlider.setBounds (72, 231, 64, 55);
    hertzLabel.setBounds (136, 233, 26, smallHeight); // beside the fields, level with the dash

    // The hints take the lines their language needs: the pairing hint, the longest, in the right
    // column above the results' hint, the start hint under the limits, the Start button after it.
    const auto heightOf = [] (const juce::Label& label, int width) { return TextLines::heightOf (label, width); };
    pairingHelpLabel.setBounds (w - right, 53, right, heightOf (pairingHelpLabel, right));
    startHelpLabel.setBounds (0, 296, juce::jmax (164, column), heightOf (startHelpLabel, juce::jmax (164, column)));
    // The button sits at 435 unless a long start hint reaches further. A hint 150 high ends at
    // 446, which moves the button down to 454.
    startButton.setBounds (0, juce::jmax (435, startHelpLabel.getBottom() + 8), column, buttonHeight);
    cancelButton.setBounds (0, h - 87, column, buttonHeight);
    previousButton.setBounds (0, h - 40, column, buttonHeight);
    skipButton.setBounds (w - right, h - 40, right, buttonHeight);
    resultsHelpLabel.setBounds (w - right, 270, right, juce::jmax (130, heightOf (resultsHelpLabel, right)));

    const auto area =
        juce::Rectangle<int> (column, topHeight, juce::jmax (0, w - column - right), juce::jmax (0, h - topHeight));
    // The grid stays square and centred in the space between the columns. On a page of 1000 by 800
    // with columns of 150 and 200, the area is 650 by 760, so the side is 650 and the grid starts
    // at x 150, y 95.
    const int side = juce::jmin (area.getWidth(), area.getHeight());

    // Null during the constructor's setSize; the grid gets its bounds at a later resize.
    if (grid != nullptr)
        grid->setBounds (area.getX() + (area.getWidth() - side) / 2, area.getY() + (area.getHeight() - side) / 2, side,
                         side);
}

void RoDorComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
