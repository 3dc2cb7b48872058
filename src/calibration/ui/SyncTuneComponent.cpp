/*
 * Builds and runs the wizard page on which subwoofers are paired with monitors and the phase
 * calibration is started. A click on a grid cell goes to the controller by serial text, and the
 * cells are redrawn from the snapshots once the controller has answered. Start passes a chain of
 * checks and prompts before the run, and waitingForResults blocks the buttons from then on.
 * Leaving goes through navigate or showMainView, after which the page must not be touched.
 * Callbacks that can arrive late hold the page through a SafePointer and test it first.
 */
#include "calibration/ui/SyncTuneComponent.h"

#include "calibration/MeasurementPreChecks.h"
#include "calibration/ui/CalibrationSave.h"
#include "calibration/ui/ResultsWait.h"
#include "calibration/ui/SyncTuneProgressWindow.h"
#include "controller/CalibrationService.h"
#include "controller/GroupSettingsChoices.h"
#include "controller/GroupSettingsOperations.h"
#include "controller/MainController.h"
#include "layout/PairLabels.h"
#include "layout/ui/HexTestComponent.h"
#include "platform/PromptService.h"
#include "setup/SystemSetup.h"
#include "ui/NamedControls.h"
#include "ui/PageIds.h"
#include "ui/PageNavigation.h"
#include "ui/TextLines.h"
#include "ui/TextRoom.h"

namespace
{
constexpr int initialWidth = 600, initialHeight = 400;
constexpr int buttonHeight = 32;
constexpr int rowHeight = 24;
// These stack the left column's texts: with the help text at its least height the instructions
// start at 76 + 96 + 24 = 196. A longer translation makes the help text taller and pushes them
// down.
constexpr int pairHelpTop = 76, pairHelpHeight = 96, instructionGap = 24, instructionHeight = 75;
constexpr int startTop = 378;
constexpr float titleFontHeight = 32.0f, helpFontHeight = 15.0f, labelFontHeight = 14.0f, smallFontHeight = 10.0f;
const juce::Colour separatorColour (0xfff0ffff); // azure

// Item ids start at 1 because a JUCE ComboBox reserves id 0 for "nothing selected".
enum BassManagementItem
{
    globalItem = 1,
    individualItem = 2
};

// clang-format off
juce::String pairQuestion() { return TRANS ("Please select the subwoofer and monitor pair(s) by first clicking the subwoofer icon, then clicking the monitor icon that is used to calibrate the subwoofer phase.Then click the Calibrate button again."); }
juce::String startQuestion() { return TRANS ("The system will automatically calibrate the correct phase between the subwoofer and monitor pair(s). Place the microphone in the listening position at ear height, and make sure the room is quiet when measuring."); }
juce::String offlineText() { return TRANS ("One(or more) loudspeakers are offline and calibration cannot be started, please check the connections, power and re - try."); }
// clang-format on

juce::String crossoverItemText (int index)
{
    // Index 0 is the entry without a crossover frequency, so it gets words; the other indices show
    // their frequency with "Hz" appended.
    return index == 0 ? TRANS ("Full band") : juce::String (GroupSettingsChoices::crossoverOfIndex (index)) + "Hz";
}
} // namespace

// The initialisers depend on the member order in the class: options is filled first, then the page
// makes its own publisher only if none was handed in, and the snapshots reference binds to
// whichever exists. The step list's lambda reads through that reference. The body then builds the
// controls, reads one snapshot, makes the grid from it and subscribes to later changes.
SyncTuneComponent::SyncTuneComponent (MainController& mainController, PromptService& promptService, Options pageOptions)
    : controller (mainController), prompts (promptService), options (std::move (pageOptions)),
      ownSnapshots (options.snapshots == nullptr ? std::make_unique<SnapshotPublisher> (controller) : nullptr),
      snapshots (options.snapshots != nullptr ? *options.snapshots : *ownSnapshots),
      stepList (4, [this] { return snapshots.get(); })
{
    setUpLabel (titleLabel, TRANS ("SyncTune"), titleFontHeight);
    // setUpLabel sets a plain font and left justification, so a label that differs has to be
    // changed after that call, here and for the labels below.
    titleLabel.setFont (juce::Font (titleFontHeight, juce::Font::plain).withExtraKerningFactor (-0.07f));
    titleLabel.setJustificationType (juce::Justification::centred);
    setUpLabel (groupNameLabel, {}, labelFontHeight);
    groupNameLabel.setFont (juce::Font (labelFontHeight, juce::Font::bold));
    setUpLabel (separator, {}, smallFontHeight);
    separator.setColour (juce::Label::backgroundColourId, separatorColour);
    setUpLabel (pairHelpLabel,
                TRANS ("Click subwoofer and monitor icons to define a calibration pair. A pair marked [1] etc."),
                helpFontHeight);
    setUpLabel (instructionLabel, TRANS ("Click 'Start Calibration' button and follow instructions."), helpFontHeight);

    setUpLabel (bassManagementLabel, TRANS ("Bass Management"), labelFontHeight);
    setUpBox (bassManagementBox);
    bassManagementBox.addItem (TRANS ("Global"), globalItem);
    bassManagementBox.addItem (TRANS ("Individual"), individualItem);
    setUpLabel (individualLabel, TRANS ("Set individually ->"), smallFontHeight);
    individualLabel.setFont (juce::Font (smallFontHeight, juce::Font::plain).withExtraKerningFactor (0.14f));
    individualLabel.setJustificationType (juce::Justification::centredRight);
    setUpBox (crossoverBox);
    NamedControls::setName (bassManagementBox, "Bass Management");
    NamedControls::setName (crossoverBox, "Crossover");

    // Ids are index + 1 to avoid the reserved 0; comboBoxChanged reads the item index back, so the
    // order of the items must stay that of GroupSettingsChoices.
    for (int index = 0; index < GroupSettingsChoices::crossoverItemCount; ++index)
        crossoverBox.addItem (crossoverItemText (index), index + 1);

    WizardPageParts::setUpButton (*this, startButton, TRANS ("Start Calibration"),
                                  TRANS ("Start the subwoofer SyncTune calibration."));
    WizardPageParts::setUpButton (*this, previousButton, TRANS ("Previous"), TRANS ("Back to the previous page."));
    WizardPageParts::setUpButton (*this, cancelButton, TRANS ("Cancel"), {});
    WizardPageParts::setUpButton (*this, skipButton, TRANS ("Confirm Calibration"), {});
    skipButton.setButtonText (TRANS ("Skip SyncTune"));
    skipButton.setTooltip (TRANS ("Skip the SyncTune calibration and continue to the next phase."));

    addAndMakeVisible (stepList);
    setSize (initialWidth, initialHeight);

    // Refreshing first lets the page open on the current state. The grid size, the devices and the
    // group name below all come from this one snapshot, so they agree with each other.
    snapshots.refresh();
    const auto snapshot = snapshots.get();
    const auto* group = snapshot->activeGroup();
    hasGroup = group != nullptr;

    grid = std::make_unique<CustomHexLayoutComponent> (snapshot->gridSize, false);
    addAndMakeVisible (*grid);
    // The grid goes behind the labels and buttons, and the step list is later brought to the front
    // without taking the keyboard focus.
    grid->toBack();
    grid->setDevices (snapshot->devices, true);

    stepList.setStep (4);
    stepList.toFront (false);
    // The title shares the top centre with the step list. It has to be hidden here because
    // setUpLabel made it visible.
    titleLabel.setVisible (false);
    setComponentID (PageIds::syncTune);
    setName (PageIds::syncTune);
    // Subscribing comes after the grid is made, since the callback redraws its cells. Changes
    // without the networkChange bit are ignored.
    subscription = snapshots.subscribe (
        [this] (const auto&, auto changes)
        {
            if ((changes & SnapshotPublisher::networkChange) != 0)
                refreshCells();
        });
    grid->refreshCells();
    // The change is handed to the controller with a completion callback; the cells are redrawn
    // from there, and by then the page may have been closed.
    controller.changeSetup ([] (SystemSetup& setup) { setup.applyBassManagement(); },
                            [page = juce::Component::SafePointer<SyncTuneComponent> (this)]
                            {
                                if (page != nullptr)
                                    page->refreshCells();
                            });

    // setUpLabel and setUpBox made these four visible. They stay hidden because they lie over the
    // same part of the left column as the help text.
    for (juce::Component* c : std::initializer_list<juce::Component*>{&bassManagementLabel, &bassManagementBox,
                                                                      &individualLabel, &crossoverBox})
        c->setVisible (false);

    // Cancel returns by way of showMainView (true), which is meant for a saved setup, so the
    // button is not offered while the setup has no path.
    if (controller.getSetupPath().isEmpty())
        cancelButton.setVisible (false);

    if (group != nullptr)
        groupNameLabel.setText (group->name, juce::dontSendNotification);

    // Without a group the page still opens, so that the user can go back or skip. Start stays
    // disabled, and startCalibration and comboBoxChanged test hasGroup again themselves.
    if (!hasGroup)
    {
        startButton.setEnabled (false);
        prompts.inform (PromptService::Icon::info, TRANS ("Info"),
                        TRANS ("The setup has no group preset to calibrate."));
    }
}

SyncTuneComponent::~SyncTuneComponent()
{
    // The subscription ends first, so that no snapshot change calls into a page that is being
    // taken down.
    subscription.reset();

    for (auto* box : {&bassManagementBox, &crossoverBox})
        box->removeListener (this);
}

//==============================================================================
void SyncTuneComponent::setUpLabel (juce::Label& label, const juce::String& text, float height)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (label);
}

void SyncTuneComponent::setUpBox (juce::ComboBox& box)
{
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setTextWhenNothingSelected ({});
    box.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    // The destructor removes this listener again; a box added here must be added to its list too.
    box.addListener (this);
    addAndMakeVisible (box);
}

// Only the caption and the tooltip change. The button keeps calling skipOrConfirm, which takes the
// same path for skipping and for confirming.
void SyncTuneComponent::showConfirmButton()
{
    skipButton.setButtonText (TRANS ("Confirm SyncTune"));
    skipButton.setTooltip (TRANS ("Confirm the calibration and continue to the next phase."));
}

//==============================================================================
juce::String SyncTuneComponent::getCellCaption (const ControllerSnapshot::Device& device) const
{
    // The caption is worked out from the whole device list at each call, because a pair mark
    // depends on the other devices as well.
    return PairLabels::labelFor (snapshots.snapshot().devices, device, PairLabels::Partners::subwoofers);
}

void SyncTuneComponent::cellPressed (HexTestComponent& cell, const juce::MouseEvent&)
{
    // A cell without a device ignores the click.
    if (const auto* device = cell.getDevice())
        pairDevice (device->serial);
}

void SyncTuneComponent::pairDevice (const juce::String& serial)
{
    // Posted by serial text; the cells show the pair once the controller thread took it.
    juce::Component::SafePointer<SyncTuneComponent> self (this);
    // The outcome flag is not used: the cells are redrawn either way, so they show the pairing the
    // controller really holds.
    controller.selectPhaseAlignmentPair (serial,
                                         [self] (bool)
                                         {
                                             if (self != nullptr)
                                                 self->refreshCells();
                                         });
}

void SyncTuneComponent::clearCellStates()
{
    controller.clearSoloMute();
    refreshCells();
}

//==============================================================================
void SyncTuneComponent::buttonClicked (juce::Button* button)
{
    // The buttons are disabled during a run as well, but this also stops a click that reaches the
    // handler by another way, before it can leave the page or save.
    if (waitingForResults)
        return;

    if (button == &startButton)
        startCalibration();
    else if (button == &skipButton)
        skipOrConfirm();
    else if (button == &previousButton)
        navigate (PageIds::calibrate);
    else if (button == &cancelButton)
        showMainView (true);
}

void SyncTuneComponent::checkMicrophone (std::function<void()> passed)
{
    // The level is read first, whether or not a microphone is there; the adapter and the members
    // were checked before.
    MeasurementPreChecks::SystemState state;
    // startCalibration has already turned back an offline adapter, so this is set without asking
    // again.
    state.adapterOnline = true;
    state.microphoneLevel = controller.checkMicrophoneLevel();
    // The refresh follows the level reading so that the microphone's presence is taken from a
    // snapshot newer than that reading.
    snapshots.refresh();
    state.microphoneConnected = snapshots.snapshot().microphone.present;
    MeasurementPreChecks::answer (state, prompts, std::move (passed));
}

// The checks run in a fixed order and the first failure ends the attempt with its own message:
// group, pairs, adapter, loudspeakers, microphone, and last the user's Start. Nothing is retried;
// the user clicks the button again.
void SyncTuneComponent::startCalibration()
{
    if (!hasGroup)
        return;

    if (!controller.getCalibration().isSyncTuneCalibrated())
    {
        // No callback is given, so OK and Cancel do the same: the user is back on the page, can
        // pair the icons and click again.
        prompts.ask (TRANS ("Select the subwoofer and monitor pair(s)"), pairQuestion(), TRANS ("OK"), TRANS ("Cancel"),
                     nullptr);
        return;
    }

    snapshots.refresh();
    const auto snapshot = snapshots.get();

    if (!snapshot->adapter.online)
    {
        prompts.inform (PromptService::Icon::info, TRANS ("KNet adapter offline"),
                        TRANS ("The KNet adapter is offline, please check the USB connection and re-try."));
        return;
    }

    // Only group members with a model count. An offline device outside the group does not block
    // the run, and the first offline member ends the search, so several offline ones give a single
    // message.
    for (const auto& device : snapshot->devices)
        if (device.hasModel && device.inGroup && !device.online)
        {
            prompts.inform (PromptService::Icon::info, TRANS ("Loudspeakers offline"), offlineText());
            return;
        }

    const juce::Component::SafePointer<SyncTuneComponent> page (this);
    checkMicrophone (
        [page]
        {
            if (page == nullptr)
                return;

            page->prompts.ask (TRANS ("Start SyncTune"), startQuestion(), TRANS ("Start"), TRANS ("Cancel"),
                               [page] (bool start)
                               {
                                   // The page may have closed while the question was open, and a
                                   // second question may already have started a run; testing
                                   // waitingForResults keeps two runs from going at once.
                                   if (start && page != nullptr && !page->waitingForResults)
                                       page->startRun();
                               });
        });
}

void SyncTuneComponent::startRun()
{
    // The waiting state is set before the launch. If the run ended within the launch call and
    // reset the state, setting it afterwards would leave the buttons locked.
    waitForResults (true);

    if (options.startRun != nullptr)
        options.startRun (*this);
    else
        SyncTuneProgressWindow::launch (controller, prompts, this);
}

void SyncTuneComponent::waitForResults (bool waiting)
{
    // Without a group, Start is named separately, because the constructor disabled it and the end
    // of a wait must not make it usable.
    ResultsWait::set (waitingForResults, waiting, *this, {&startButton, &previousButton, &cancelButton, &skipButton},
                      hasGroup ? nullptr : &startButton);
}

//==============================================================================
void SyncTuneComponent::skipOrConfirm()
{
    snapshots.refresh();

    // With a woofer extension the wizard has one more page, so the save is left out and the page
    // switches at once.
    if (TextProgressComponent::hasWooferExtension (snapshots.snapshot()))
    {
        navigate (PageIds::roDor); // nothing is saved here
        return;
    }

    // The steps are chained through callbacks: first the save, then the copy of the room fit
    // files, then the main view. The page is tested at each link because it may close in between.
    CalibrationSave::toOpenOrChosenFile (controller, prompts,
                                         [page = juce::Component::SafePointer<SyncTuneComponent> (this)]
                                         {
                                             if (page == nullptr)
                                                 return;

                                             // The main view follows the copy, made by the
                                             // setup's owner.
                                             page->controller.copyRoomFitFiles (
                                                 [page]
                                                 {
                                                     if (page != nullptr)
                                                         page->showMainView (false);
                                                 });
                                         });
}

void SyncTuneComponent::navigate (const juce::String& pageId)
{
    // The page is deleted by the switch: nothing of it is touched afterwards.
    PageNavigation::show (*this, options.showPage, pageId);
}

void SyncTuneComponent::showMainView (bool readSavedSetup)
{
    // The host is looked up while this page is still inside it. The pointer stays usable after the
    // switch, when the page's own members no longer are.
    auto* main = PageNavigation::hostOf (*this);

    // A handler from the options replaces the host's switch completely: the function returns at
    // once, and the group recall at its end is left to the host path.
    if (readSavedSetup && options.showMainPage != nullptr)
        return options.showMainPage();

    if (!readSavedSetup && options.showPage != nullptr)
        return options.showPage (PageIds::monitorController);

    if (main == nullptr)
        return;

    // This page is gone after the switch.
    if (readSavedSetup)
        main->showMainPage();
    else
        main->showPage (PageIds::monitorController);

    PageNavigation::recallActiveGroup (main);
}

//==============================================================================
void SyncTuneComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (!hasGroup)
        return;

    auto& settings = controller.getGroupSettings();

    // Choosing the global mode does not return here but falls through, so the crossover already
    // selected in the other box is applied at once. Individual mode stores its setting and needs
    // no crossover.
    if (box == &bassManagementBox)
    {
        const bool global = bassManagementBox.getSelectedId() == globalItem;
        individualLabel.setVisible (!global);
        crossoverBox.setVisible (global);

        if (!global)
        {
            settings.setIndividualBassManagement();
            return;
        }
    }

    const int index = crossoverBox.getSelectedItemIndex();

    // The index is -1 while no crossover is selected; then nothing is stored and the cells are
    // only redrawn.
    if (index >= 0)
        settings.setGlobalCrossover (GroupSettingsChoices::crossoverOfIndex (index),
                                     [page = juce::Component::SafePointer<SyncTuneComponent> (this)]
                                     {
                                         if (page != nullptr)
                                             page->refreshCells();
                                     });
    else
        refreshCells();
}

//==============================================================================
void SyncTuneComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The side columns are as wide as their controls' texts need in the language in use.
    const int column = TextRoom::widest ({&bassManagementLabel, &bassManagementBox, &individualLabel, &crossoverBox,
                                          &startButton, &cancelButton, &previousButton, &skipButton},
                                         sideWidth, buttonHeight);

    stepList.setBounds (w / 2 - TextProgressComponent::width / 2, 0, TextProgressComponent::width,
                        TextProgressComponent::height);
    titleLabel.setBounds (w / 2 - 100, 8, 200, 40);
    groupNameLabel.setBounds (0, 53, 200, rowHeight);
    separator.setBounds (0, pairHelpTop, column, 2);
    // The hints take the lines their language needs (at least their English heights).
    const int helpHeight = juce::jlimit (0, juce::jmax (0, h - pairHelpTop),
                                         juce::jmax (pairHelpHeight, TextLines::heightOf (pairHelpLabel, column)));
    pairHelpLabel.setBounds (0, pairHelpTop, column, helpHeight);
    const int instructionTop = pairHelpTop + helpHeight + instructionGap;
    const int wanted = juce::jmax (instructionHeight, TextLines::heightOf (instructionLabel, column));
    instructionLabel.setBounds (0, instructionTop, column,
                                juce::jlimit (0, juce::jmax (0, h - instructionTop), wanted));
    // These hidden controls keep their places between 90 and 184, over the help text; showing them
    // would need the texts below moved.
    bassManagementLabel.setBounds (0, 90, column, rowHeight);
    bassManagementBox.setBounds (0, 114, column, rowHeight);
    individualLabel.setBounds (0, 136, column - 1, rowHeight);
    crossoverBox.setBounds (0, 160, column, rowHeight);

    // The grid gets the largest centred square between the columns and below the top strip. With
    // 600 x 400 and columns of 150 the area is 300 x 360, so the side is 300 and the square starts
    // at x = 150, y = 40 + 30 = 70.
    const auto area = getLocalBounds().withTrimmedLeft (column).withTrimmedRight (column).withTrimmedTop (topHeight);
    const int side = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight()));

    // The constructor's setSize calls this before the grid exists.
    if (grid != nullptr)
        grid->setBounds (area.getX() + (area.getWidth() - side) / 2, area.getY() + (area.getHeight() - side) / 2, side,
                         side);

    startButton.setBounds (0, startTop, column, buttonHeight);
    // The lower buttons are placed from the bottom edge and move with the height. At 400, Cancel
    // covers 313 to 345 and Previous starts at 360.
    cancelButton.setBounds (0, h - 87, column, buttonHeight);
    previousButton.setBounds (0, h - 40, column, buttonHeight);
    skipButton.setBounds (w - column, h - 40, column, buttonHeight);
}

void SyncTuneComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
