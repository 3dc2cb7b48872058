#include "calibration/ui/AcousticEditorComponent.h"

#include "calibration/ResponseReaders.h"
#include "calibration/ResponseSource.h"
#include "calibration/TonalPresets.h"
#include "calibration/ui/EditorControls.h"
#include "controller/AcousticEditing.h"
#include "controller/CalibrationService.h"
#include "controller/MainController.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "devices/record/KNetDevice.h"
#include "platform/PromptService.h"
#include "ui/NamedControls.h"

namespace
{
constexpr int textBoxWidth = 80, textBoxHeight = 25;
constexpr int labelHeight = 24, sliderHeight = 25, gap = 10;
constexpr int buttonWidth = 150, buttonHeight = 32, confirmInset = 151, buttonBottom = 36;
constexpr int columnWidth = 200;
constexpr const char* replyFileName = "toorv.json";

void setUpSlider (juce::Slider& slider, double minimum, double maximum, double step)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, textBoxWidth, textBoxHeight);
    slider.setRange (minimum, maximum, step);
}
} // namespace

AcousticEditorComponent::AcousticEditorComponent (MainController& controllerToUse, PromptService& promptsToUse,
                                                  const juce::String& serialText, Options optionsToUse)
    : controller (controllerToUse), prompts (promptsToUse), serial (serialText), options (std::move (optionsToUse))
{
    readDevice();
    buildControls();
    setSize (madeWidth, madeHeight);

    if (rows.empty())
    {
        prompts.inform (PromptService::Icon::warning, TRANS ("Error"), TRANS ("Calibration data not found!"));
        juce::Logger::writeToLog ("Response data not found for the acoustic editor..");
    }
    else
    {
        graph->setResponses (rows);
    }

    refreshGraph();
    refreshPresetShelves();
    confirmed = false;
    confirmButton.setEnabled (false);
    controller.acousticSettingsChanged.addChangeListener (this);
}

AcousticEditorComponent::~AcousticEditorComponent()
{
    controller.acousticSettingsChanged.removeChangeListener (this);

    // Gone without the close button, Confirm or the closing of every extra window (which ask):
    // the windows discarded at shutdown, when no question can be answered. Nothing was stored, so
    // the devices get their stored values and the filters at open back.
    if (!left && hasChanges())
    {
        left = true;
        const auto shown = sliderValues();
        withTarget ([this, shown] (AcousticTarget& target) { AcousticEdits::undoEdits (target, shown, openState); });
    }
}

bool AcousticEditorComponent::withTarget (const std::function<void (AcousticTarget&)>& work) const
{
    return withTargetOf (controller, serial, groupAtOpen, work);
}

bool AcousticEditorComponent::withTargetOf (MainController& controller, const juce::String& serial,
                                            const SpeakerGroup* groupAtOpen,
                                            const std::function<void (AcousticTarget&)>& work)
{
    bool done = false;
    controller.getAcoustics().withDevice (serial,
                                          [&] (AcousticTarget& target)
                                          {
                                              // Another group (or setup) since the editor opened: its
                                              // models are not the ones the editor shows.
                                              if (target.group != groupAtOpen)
                                                  return;

                                              work (target);
                                              done = true;
                                          });

    if (!done && groupAtOpen != nullptr)
        juce::Logger::writeToLog ("The acoustic editor of " + serial +
                                  " no longer finds its device in the group it opened with: nothing changed.");

    return done;
}

void AcousticEditorComponent::readDevice()
{
    controller.getAcoustics().withDevice (serial, [this] (AcousticTarget& target) { groupAtOpen = target.group; });
    withTarget (
        [this] (AcousticTarget& target)
        {
            className = target.device->getClassName();
            supportsOptionalGain = target.device->supportsOptionalGain();
            partnerFound = target.partnerModel != nullptr;
            openState = AcousticEdits::captureOpenState (target);
            stored =
                AcousticEdits::readStored (*target.model, supportsOptionalGain, AcousticEdits::showsPhase (className));
            target.model->getCrossover (crossoverHz);
            rows = readResponseRows (target);
        });
}

ResponseRows AcousticEditorComponent::readResponseRows (const AcousticTarget& target)
{
    const auto dataFolder = controller.getActiveGroupDataFolder();
    const bool dataFolderKnown = dataFolder != juce::File();
    const auto choice = ResponseSource::choose (
        dataFolderKnown, dataFolderKnown && dataFolder.getChildFile (replyFileName).existsAsFile(),
        ResponseReaders::isWooferExtensionClass (className), options.unconfirmedResults);

    try
    {
        ResponseReaders::Readout readout;

        if (choice.reader == ResponseSource::Reader::reply)
        {
            readout = controller.getCalibration().readRoomFitReply (*target.device, choice.fromCalibrationFolder);
        }
        else
        {
            juce::String progressText;
            readout =
                controller.getCalibration().readRoomFitText (target.device, progressText, choice.fromCalibrationFolder);
        }

        return readout.fileFound ? readout.rows : ResponseRows();
    }
    catch (const std::exception&)
    {
        juce::Logger::writeToLog ("Catched an error in reading response data for the acoustic editor.");
        return {};
    }
}

void AcousticEditorComponent::buildControls()
{
    confirmButton.setButtonText (TRANS ("Confirm"));
    confirmButton.setTooltip (TRANS ("Confirm changes and exit."));
    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.setTooltip (TRANS ("Cancel changes and exit."));

    for (auto* button : {&confirmButton, &cancelButton})
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    graph = std::make_unique<FrequencyGraphComponent> (
        [this]
        {
            std::vector<FilterSection> filters;
            withTarget ([&filters] (AcousticTarget& target) { filters = target.model->getActiveFilters(); });
            return filters;
        });

    if (options.positiveGainWarning)
        graph->setWarning (options.positiveGainWarning);

    addAndMakeVisible (*graph);

    EditorControls::setUpLabel (levelLabel, TRANS ("Level Compensation (dB)"));
    EditorControls::setUpLabel (optionalGainLabel, TRANS ("Optional Gain (dB)"));
    EditorControls::setUpLabel (delayLabel, TRANS ("Time Of Flight Delay (ms)"));
    EditorControls::setUpLabel (phaseLabel, TRANS ("Phase (degrees)"));

    using namespace AcousticEdits;
    setUpSlider (levelSlider, minLevelDb, maxLevelDb, levelStep);
    setUpSlider (optionalGainSlider, minOptionalGainDb, maxOptionalGainDb, optionalGainStep);
    setUpSlider (delaySlider, minDelayMs, maxDelayMs, delayStep);
    setUpSlider (phaseSlider, minPhaseDegrees, maxPhaseDegrees, phaseStep);
    NamedControls::setName (levelSlider, "Level Compensation");
    NamedControls::setName (optionalGainSlider, "Optional Gain");
    NamedControls::setName (delaySlider, "Time Of Flight Delay");
    NamedControls::setName (phaseSlider, "Phase");

    for (auto* label : {&levelLabel, &optionalGainLabel, &delayLabel, &phaseLabel})
        addAndMakeVisible (*label);

    for (auto* slider : {&levelSlider, &optionalGainSlider, &delaySlider, &phaseSlider})
    {
        addAndMakeVisible (*slider);
        slider->addListener (this);
    }

    filterColumn = std::make_unique<FilterContainerComponent> (className, openState.filters);
    viewFilters (*filterColumn);

    levelSlider.setValue (stored.levelDb, juce::dontSendNotification);
    optionalGainSlider.setValue (stored.optionalGainDb, juce::dontSendNotification);
    delaySlider.setValue (stored.delayMs, juce::dontSendNotification);
    phaseSlider.setValue (stored.phaseDegrees, juce::dontSendNotification);

    optionalGainLabel.setVisible (stored.optionalGainShown);
    optionalGainSlider.setVisible (stored.optionalGainShown);
    phaseLabel.setVisible (stored.phaseShown);
    phaseSlider.setVisible (stored.phaseShown);

    if (stored.phaseShown)
        phaseLabel.setText (TRANS ("Phase (degrees) - Crossover ") + juce::String (crossoverHz) + "Hz",
                            juce::dontSendNotification);
}

//==============================================================================
void AcousticEditorComponent::filterRowMoved (const FilterSection& row, double frequency, double gain, double q)
{
    withTarget ([&] (AcousticTarget& target) { AcousticEdits::applyFilterRow (target, row, frequency, gain, q); });
    filtersChanged();
}

void AcousticEditorComponent::filtersChanged()
{
    confirmButton.setEnabled (true);
    refreshPresetShelves();
    refreshGraph();
}

void AcousticEditorComponent::refreshGraph()
{
    graph->refresh();
}

void AcousticEditorComponent::refreshPresetShelves()
{
    withTarget (
        [this] (AcousticTarget& target)
        {
            presetLocked =
                target.group != nullptr && TonalPresets::locksSharedShelves (target.group->resolveProfilePreset());
            const auto low = static_cast<DeviceModel&> (*target.model).getLowShelf (0);
            const auto high = static_cast<DeviceModel&> (*target.model).getHighShelf (0);
            lowShelfHz = low.frequencyHz;
            lowShelfDb = low.gainDb;
            highShelfHz = high.frequencyHz;
            highShelfDb = high.gainDb;
        });
}

bool AcousticEditorComponent::readPresetShelf (int index, float& frequency, float& gain) const
{
    frequency = index == 2 ? highShelfHz : lowShelfHz;
    gain = index == 2 ? highShelfDb : lowShelfDb;
    return presetLocked;
}

AcousticEdits::Values AcousticEditorComponent::sliderValues() const
{
    auto values = stored;
    values.levelDb = levelSlider.getValue();
    values.delayMs = delaySlider.getValue();
    values.optionalGainDb = (float)optionalGainSlider.getValue();
    values.phaseDegrees = (int)phaseSlider.getValue();
    return values;
}

void AcousticEditorComponent::sliderValueChanged (juce::Slider* slider)
{
    using AcousticEdits::Slider;
    const std::pair<juce::Slider*, Slider> sliders[] = {{&levelSlider, Slider::level},
                                                        {&delaySlider, Slider::delay},
                                                        {&optionalGainSlider, Slider::optionalGain},
                                                        {&phaseSlider, Slider::phase}};

    for (const auto& [control, which] : sliders)
    {
        if (control != slider)
            continue;

        confirmButton.setEnabled (true);
        const auto value = slider->getValue();
        withTarget ([which = which, value] (AcousticTarget& target)
                    { AcousticEdits::sendLive (target, which, value); });
        return;
    }
}

void AcousticEditorComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &controller.acousticSettingsChanged)
        return;

    refreshPresetShelves();
    graph->refresh();
    filterColumn->repaint();
}

void AcousticEditorComponent::buttonClicked (juce::Button* button)
{
    if (button != &confirmButton && button != &cancelButton)
        return;

    confirmed = button == &confirmButton;
    leave();
    closeOwnWindow (options.closeWindow);
}

void AcousticEditorComponent::windowClosing()
{
    leave();
}

void AcousticEditorComponent::leave()
{
    if (left)
        return;

    left = true;
    const Leaving leaving{controller, prompts, serial, groupAtOpen, sliderValues(), openState, options.afterStore};

    if (!hasChanges() || confirmed)
    {
        settle (leaving, AcousticEdits::decideLeaving (hasChanges(), confirmed, nullptr));
        return;
    }

    prompts.ask (TRANS ("Save settings"), TRANS ("Settings have changed. Do you want to save changes before exit?"),
                 TRANS ("Yes"), TRANS ("No"),
                 [leaving] (bool save)
                 { settle (leaving, AcousticEdits::decideLeaving (true, false, [save] { return save; })); });
}

void AcousticEditorComponent::settle (const Leaving& leaving, AcousticEdits::Leaving how)
{
    auto onTarget = [&leaving] (const std::function<void (AcousticTarget&)>& work)
    { return withTargetOf (leaving.controller, leaving.serial, leaving.groupAtOpen, work); };
    const auto& values = leaving.values;

    if (how == AcousticEdits::Leaving::undo)
    {
        onTarget ([&leaving, values] (AcousticTarget& target)
                  { AcousticEdits::undoEdits (target, values, leaving.openState); });
        return;
    }

    if (how != AcousticEdits::Leaving::store)
        return;

    onTarget ([values] (AcousticTarget& target) { AcousticEdits::storeEdits (target, values); });
    auto& controller = leaving.controller;
    const auto path = controller.getSetupPath();

    if (path.isNotEmpty() && !controller.WriteSetup (path, false))
        leaving.prompts.inform (PromptService::Icon::warning, TRANS ("Error"),
                                TRANS ("The setup could not be saved: ") + path);

    if (leaving.afterStore)
        leaving.afterStore();
}

//==============================================================================
void AcousticEditorComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int half = h / 2;
    const int column = juce::jmin (w, columnWidth);

    const auto filterView = layOutGraphOverFilters (*graph, column);
    confirmButton.setBounds (w - confirmInset, h - buttonBottom, buttonWidth, buttonHeight);
    cancelButton.setBounds (0, h - buttonBottom, buttonWidth, buttonHeight);
    layOutColumn (inset, column - 2 * inset, half + inset, h);
    filterColumn->setSize (filterView.getWidth(), filterView.getHeight());
    filterColumn->resized();
}

void AcousticEditorComponent::layOutColumn (int x, int width, int top, int bottom)
{
    int y = top;
    const auto place = [&] (juce::Component& c, int height)
    {
        const int cut = juce::jlimit (0, height, bottom - y);
        c.setBounds (x, y, width, cut);
        y += cut;
    };
    const auto skip = [&] { y = juce::jmin (bottom, y + gap); };

    place (levelLabel, labelHeight);
    place (levelSlider, sliderHeight);

    if (optionalGainLabel.isVisible())
    {
        skip();
        place (optionalGainLabel, labelHeight);
        place (optionalGainSlider, sliderHeight);
    }

    skip();
    place (delayLabel, labelHeight);
    place (delaySlider, sliderHeight);

    if (phaseLabel.isVisible())
    {
        skip();
        place (phaseLabel, 2 * labelHeight); // with the crossover it is long: room for two lines
        place (phaseSlider, sliderHeight);
    }
}
