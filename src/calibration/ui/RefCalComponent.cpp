/*
 * Takes a listening level from choice to measurement to saved setup for the active group. The
 * combo box fills the two sliders, Start reads them, and a chain of callbacks follows: microphone
 * checks, a question, the values stored in the target, the run, and a flag that turns Confirm on.
 * Those callbacks may arrive after the page is gone, so they hold it by SafePointer. Confirm saves
 * at once or, with the removal item selected, first asks and resets the stored level. Grid presses
 * are a separate path: they solo a device through the controller, then the cells are refreshed
 * from the snapshots.
 */
#include "calibration/ui/RefCalComponent.h"

#include "calibration/LoudnessStandards.h"
#include "calibration/MeasurementPreChecks.h"
#include "calibration/ui/CalibrationSave.h"
#include "calibration/ui/ReferenceLevelProgressWindow.h"
#include "calibration/ui/WizardPageParts.h"
#include "controller/ControllerReferenceLevelTarget.h"
#include "controller/MainController.h"
#include "devices/ModelFactory.h"
#include "layout/ui/HexTestComponent.h"
#include "platform/PromptService.h"
#include "ui/PageIds.h"
#include "ui/PageNavigation.h"
#include "ui/TextRoom.h"

namespace
{
constexpr float labelFontHeight = 15.0f;
constexpr int buttonHeight = 32;
constexpr int sliderTextWidth = 60, sliderTextHeight = 32;

// clang-format off
juce::String descriptionText() { return TRANS ("Calibrate the listening SPL level to standard loudness. The calibrated monitoring level will be set to Level Preset1. "); }
juce::String startQuestionText() { return TRANS ("The system will automatically calibrate the standard loudness SPL"); }
juce::String placeMicrophoneText() { return TRANS ("Place the microphone in the listening position at ear height, and make sure the room is quiet when measuring."); }
juce::String refusedTitle() { return TRANS ("Invalid loudspeaker type selected for the calibration"); }
juce::String refusedText() { return TRANS ("Please select a monitor to calibrate the standard reference level, subwoofers not allowed."); }
// clang-format on

int truncated (double value)
{
    // The cast drops the fraction towards zero, so -23.6 would become -23, not -24.
    return static_cast<int> (value);
}
} // namespace

// The initialisers run in the order the members are declared: options is filled first, and the
// later ones read it because pageOptions has been moved from. ownSnapshots must stay declared
// before snapshots, since the reference may bind to the object it owns.
RefCalComponent::RefCalComponent (MainController& mainController, PromptService& promptService, Options pageOptions)
    : controller (mainController), prompts (promptService), options (std::move (pageOptions)),
      target (options.target != nullptr ? options.target
                                        : std::make_shared<ControllerReferenceLevelTarget> (mainController)),
      ownSnapshots (options.snapshots == nullptr ? std::make_unique<SnapshotPublisher> (controller) : nullptr),
      snapshots (options.snapshots != nullptr ? *options.snapshots : *ownSnapshots)
{
    setUpLabel (descriptionLabel, descriptionText());
    // Has to follow setUpLabel, which sets the text to the left.
    descriptionLabel.setJustificationType (juce::Justification::centred);
    setUpLabel (standardLabel, TRANS ("Standard"));
    setUpLabel (lufsLabel, TRANS ("Standard Loudness Level (LUFS):"));
    setUpLabel (splLabel, TRANS ("SPL at Standard") + "\n" + TRANS ("Level (dB SPL):"));

    standardBox.setEditableText (false);
    standardBox.setJustificationType (juce::Justification::centredLeft);
    standardBox.setTextWhenNothingSelected (juce::translate (LoudnessStandards::at (0).name));
    standardBox.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));

    // Item ids start at 1 because a ComboBox keeps id 0 for "nothing selected". The item index
    // still equals the index into LoudnessStandards, which the handlers rely on.
    for (int i = 0; i < LoudnessStandards::count; ++i)
        standardBox.addItem (juce::translate (LoudnessStandards::at (i).name), i + 1);

    standardBox.addListener (this);
    addAndMakeVisible (standardBox);

    setUpSlider (lufsSlider, LoudnessStandards::minLufs, LoudnessStandards::maxLufs);
    setUpSlider (splSlider, LoudnessStandards::minSplDb, LoudnessStandards::maxSplDb);

    setUpButton (startButton, TRANS ("Start Calibration"));
    setUpButton (helpButton, TRANS ("Help"));
    setUpButton (cancelButton, TRANS ("Cancel"));
    setUpButton (confirmButton, TRANS ("Confirm"));

    // Refreshed before the first read, so that the group test and the grid size below come from
    // the current state.
    snapshots.refresh();
    const auto& snapshot = snapshots.snapshot();
    // Taken once, here; startCalibration relies on this value for as long as the page lives.
    hasGroup = snapshot.activeGroup() != nullptr;
    grid = std::make_unique<CustomHexLayoutComponent> (snapshot.gridSize, false);
    addAndMakeVisible (*grid);
    // The standards' box can reach over the grid: with side columns of 150 it is 200 wide and
    // covers the grid's left 50 pixels. Behind the controls, the grid neither hides the box nor
    // takes its clicks.
    grid->toBack();
    refreshCells();

    // These values show until the selection posted further down is handled, which puts the first
    // standard's values in their place.
    const auto stored = target->readLoudness();
    lufsSlider.setValue (stored.signalLufs, juce::dontSendNotification);
    splSlider.setValue (stored.targetSplDb, juce::dontSendNotification);

    setComponentID (PageIds::refCal);
    setName (PageIds::refCal);
    // Runs resized(), so it comes after the grid and the controls have been made.
    setSize (pageWidth, pageHeight);
    helpButton.setVisible (false);
    // The callback holds a plain this, so the subscription must not outlive the page. changes is a
    // bit mask, and changes without the network bit leave the cells alone.
    subscription = snapshots.subscribe (
        [this] (const auto&, auto changes)
        {
            if ((changes & SnapshotPublisher::networkChange) != 0)
                refreshCells();
        });

    confirmButton.setEnabled (false);
    // Sent asynchronously, so comboBoxChanged runs after the constructor has returned. It then
    // sets both sliders and the Confirm flag for item 0.
    standardBox.setSelectedItemIndex (0, juce::sendNotificationAsync);

    if (!hasGroup)
    {
        // Blocks the button only; startCalibration is public and tests hasGroup again for its
        // other callers.
        startButton.setEnabled (false);
        prompts.inform (PromptService::Icon::info, TRANS ("Info"),
                        TRANS ("The setup has no group preset to calibrate."));
    }
}

RefCalComponent::~RefCalComponent()
{
    // Ended first, so that no snapshot callback can reach a page that is being taken apart.
    subscription.reset();
    standardBox.removeListener (this);
}

//==============================================================================
void RefCalComponent::setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    addAndMakeVisible (label);
}

void RefCalComponent::setUpSlider (juce::Slider& slider, int minimum, int maximum)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, sliderTextWidth, sliderTextHeight);
    // The step of 1.0 keeps the values whole, which is what the int parameters of the run expect.
    slider.setRange (minimum, maximum, 1.0);
    addAndMakeVisible (slider);
}

void RefCalComponent::setUpButton (juce::TextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.addListener (this);
    addAndMakeVisible (button);
}

void RefCalComponent::refreshCells()
{
    WizardPageParts::refreshGrid (snapshots, grid.get());
}

void RefCalComponent::setConfirmEnabled (bool enabled)
{
    // Only the flag changes here; the button itself is switched in paint(), so without the repaint
    // it would keep its old state.
    confirmEnabled = enabled;
    repaint();
}

//==============================================================================
void RefCalComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &standardBox)
        return;

    const int index = standardBox.getSelectedItemIndex();
    const auto& standard = LoudnessStandards::at (index);
    lufsSlider.setValue (standard.lufs, juce::dontSendNotification);
    splSlider.setValue (standard.splDb, juce::dontSendNotification);
    // The removal item needs no measurement, so Confirm is available at once. Choosing another
    // item turns Confirm off, even after a successful run, until a new run succeeds.
    setConfirmEnabled (index == LoudnessStandards::removeIndex);
}

void RefCalComponent::buttonClicked (juce::Button* button)
{
    if (button == &startButton)
    {
        // For an item that does not measure, a click on Start does nothing.
        if (LoudnessStandards::measures (standardBox.getSelectedItemIndex()))
            startCalibration (truncated (lufsSlider.getValue()), truncated (splSlider.getValue()));
    }
    else if (button == &confirmButton)
    {
        confirm();
    }
    else if (button == &cancelButton)
    {
        // What a run found stays in memory; the setup is written later with it.
        navigate (PageIds::monitorController);
    }
}

void RefCalComponent::startCalibration (int lufs, int splDb)
{
    if (!hasGroup)
        return;

    MeasurementPreChecks::SystemState state;
    state.adapterOnline = true; // no adapter or loudspeaker check here: without a monitor the run fails
    // The microphone may have been plugged in or removed since the last refresh, so its presence
    // is read anew for this start.
    snapshots.refresh();
    state.microphoneConnected = snapshots.snapshot().microphone.present;
    state.microphoneLevel = controller.checkMicrophoneLevel();
    // The two levels are captured by value: what was set when Start was clicked goes through the
    // checks, the question and the store, even if the sliders move in the meantime.
    MeasurementPreChecks::answer (state, prompts,
                                  [page = juce::Component::SafePointer<RefCalComponent> (this), lufs, splDb]
                                  {
                                      if (page != nullptr)
                                          page->askToStart (lufs, splDb);
                                  });
}

void RefCalComponent::askToStart (int lufs, int splDb)
{
    const auto question = startQuestionText() + " (" + juce::String (splDb) + "dBSPL @" + juce::String (lufs) +
                          "LUFS. " + ") " + placeMicrophoneText();

    prompts.ask (TRANS ("Standard Loudness SPL Calibration"), question, TRANS ("Start"), TRANS ("Cancel"),
                 [page = juce::Component::SafePointer<RefCalComponent> (this), lufs, splDb] (bool start)
                 {
                     if (!start || page == nullptr)
                         return;

                     // Stored before the launch, because the run works on this same target. The
                     // silent level marks the group as not calibrated, so a run that fails or is
                     // stopped cannot leave an older result standing beside the new target values.
                     page->target->storeLoudness ({lufs, splDb, ReferenceLevelRun::silentDb});
                     page->launchRun();
                 });
}

void RefCalComponent::launchRun()
{
    // A run can outlast the page; its success then has nothing to enable and is ignored.
    auto succeeded = [page = juce::Component::SafePointer<RefCalComponent> (this)]
    {
        if (page != nullptr)
            page->setConfirmEnabled (true);
    };

    if (options.startRun != nullptr)
        options.startRun (target, std::move (succeeded));
    else
        ReferenceLevelProgressWindow::launch (target, prompts, std::move (succeeded));
}

void RefCalComponent::confirm()
{
    // The selection at the moment of the click decides, not the one at the time of the last run.
    if (standardBox.getSelectedItemIndex() == LoudnessStandards::removeIndex)
        removeCalibration();
    else
        writeSetupAndShowMainView();
}

void RefCalComponent::removeCalibration()
{
    prompts.ask (TRANS ("Remove Standard Loudness SPL Calibration"),
                 TRANS ("The standard loudness SPL calibration will be removed, are you sure?"), TRANS ("Yes"),
                 TRANS ("No"),
                 [page = juce::Component::SafePointer<RefCalComponent> (this)] (bool yes)
                 {
                     if (!yes || page == nullptr)
                         return;

                     // Read, changed and stored as a whole, so that the loudness and SPL targets
                     // survive and only the measured level is reset.
                     auto loudness = page->target->readLoudness();
                     loudness.calibratedDb = ReferenceLevelRun::silentDb;
                     page->target->storeLoudness (loudness);
                     // Comes after the store, so that the saved setup holds the removal. It must
                     // also stay the last statement, since it can end in the page being deleted.
                     page->writeSetupAndShowMainView();
                 });
}

void RefCalComponent::writeSetupAndShowMainView()
{
    // Without an open setup file nothing is written; the main view follows all the same. A setup
    // that could not be written keeps the page.
    if (CalibrationSave::toOpenFile (controller, prompts))
        navigate (PageIds::monitorController);
}

void RefCalComponent::navigate (const juce::String& pageId)
{
    // The page is deleted by the switch: nothing of it is touched afterwards.
    PageNavigation::show (*this, options.showPage, pageId);
}

//==============================================================================
bool RefCalComponent::isRefusedClass (const juce::String& className)
{
    const auto& traits = ModelFactory::traitsOfClassIgnoringCase (className);
    return traits.isSubwoofer() || traits.isWooferExtension();
}

void RefCalComponent::cellPressed (HexTestComponent& cell, const juce::MouseEvent& event)
{
    juce::ignoreUnused (event);

    // A press on an empty cell is ignored and leaves a current solo as it is.
    if (const auto* device = cell.getDevice())
    {
        const auto pressed = *device; // the refresh replaces the cell's device
        pressDevice (pressed);
    }
}

void RefCalComponent::pressDevice (const ControllerSnapshot::Device& device)
{
    // Done before the class is tested, so a refused press also ends the previous solo: with a
    // monitor soloed, pressing a subwoofer shows the message and leaves nothing soloed.
    controller.clearSoloMute();

    if (isRefusedClass (device.className))
        prompts.inform (PromptService::Icon::info, refusedTitle(), refusedText());
    else
        controller.soloDevice (device.serial, false);

    // Needed after both outcomes, because the solo state has been cleared even when the device was
    // refused.
    refreshCells();
}

void RefCalComponent::clearCellStates()
{
    controller.clearSoloMute();
    refreshCells();
}

DeviceWindowOpener& RefCalComponent::getWindowOpener()
{
    return options.windows != nullptr ? *options.windows : DeviceWindowOpener::loggingOnly();
}

//==============================================================================
void RefCalComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The side columns are as wide as their controls' texts need in the language in use.
    const int column = TextRoom::widest (
        {&standardBox, &lufsLabel, &splLabel, &startButton, &helpButton, &cancelButton, &confirmButton}, sideWidth,
        buttonHeight);

    descriptionLabel.setBounds (w - column, 88, column, 408);
    standardLabel.setBounds (0, 83, 216, 24);
    // Takes the larger of its own minimum and the column, so it may be wider than the controls
    // below it.
    standardBox.setBounds (0, 111, juce::jmax (standardBoxWidth, column), 24); // the standards' names are long
    lufsLabel.setBounds (0, 151, column, 40);
    lufsSlider.setBounds (0, 188, 152, 32);
    splLabel.setBounds (0, 228, column, 40);
    splSlider.setBounds (0, 266, 152, 32);
    startButton.setBounds (0, 376, column, buttonHeight);
    helpButton.setBounds (0, h - 87, column, buttonHeight);
    cancelButton.setBounds (0, h - 40, column, buttonHeight);
    confirmButton.setBounds (w - column, h - 40, column, buttonHeight);

    const auto area = getLocalBounds().withTrimmedLeft (column).withTrimmedRight (column).withTrimmedTop (topHeight);
    // The grid is the largest square that fits between the columns, centred in that area. At 800 x
    // 600 with columns of 150 the area is 500 x 560, so the side is 500 and the grid starts at x
    // 150, y 70. The floor of 0 covers a page too narrow for both columns.
    const int side = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight()));

    if (grid != nullptr)
        grid->setBounds (area.getX() + (area.getWidth() - side) / 2, area.getY() + (area.getHeight() - side) / 2, side,
                         side);
}

void RefCalComponent::paint (juce::Graphics& g)
{
    // Applies the flag kept by setConfirmEnabled. Setting a state the button already has changes
    // nothing, so this does not cause one repaint after another.
    confirmButton.setEnabled (confirmEnabled);
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
