#include "calibration/ui/AcousticEditorComponent.h"

#include "calibration/FilterRowTable.h"
#include "calibration/ResponseReaders.h"
#include "calibration/ResponseSource.h"
#include "calibration/ui/EditorControls.h"
#include "controller/AcousticEditing.h"
#include "controller/CalibrationService.h"
#include "controller/MainController.h"
#include "devices/record/KNetDevice.h"
#include "platform/FileKind.h"
#include "platform/PromptService.h"
#include "ui/ControlLog.h"
#include "ui/NamedControls.h"
#include "ui/TextRoom.h"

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
    buildControls();
    setSize (madeWidth, madeHeight);
    confirmButton.setEnabled (false);
    setEnabled (false); // until the copy of the device arrives
    controller.acousticSettingsChanged.addChangeListener (this);
    postOpening();
}

AcousticEditorComponent::~AcousticEditorComponent()
{
    controller.acousticSettingsChanged.removeChangeListener (this);

    // Gone without the close button, Confirm or the closing of every extra window (which ask):
    // the windows discarded at shutdown, when no question can be answered. Nothing was stored, so
    // the devices get their stored values and the filters at open back.
    if (!hasLeft && hasChanges())
    {
        hasLeft = true;
        settle ({controller, prompts, serial, openedIn, sliderValues(), openState, options.afterStore},
                AcousticEdits::Leaving::undo);
    }
}

void AcousticEditorComponent::postOpening()
{
    auto opening = std::make_shared<Opening>();
    juce::Component::SafePointer<AcousticEditorComponent> self (this);
    controller.getAcoustics().onDevice (
        serial, std::nullopt,
        [opening, &c = controller, unconfirmed = options.unconfirmedResults] (AcousticTarget& target)
        {
            opening->copy = AcousticEdits::copyForEditor (target);
            opening->rows = readResponseRows (c, target, unconfirmed);
            opening->found = true;
        },
        [self, opening] (bool)
        {
            if (self != nullptr)
                self->showOpening (*opening);
        });
}

void AcousticEditorComponent::showOpening (const Opening& opening)
{
    if (opening.found)
    {
        const auto& copy = opening.copy;
        openedIn = copy.place;
        className = copy.className;
        supportsOptionalGain = copy.supportsOptionalGain;
        partnerFound = copy.partnerFound;
        crossoverHz = copy.crossoverHz;
        stored = copy.stored;
        openState = copy.openState;
        current = copy.current;
        rows = opening.rows;
        showCopy();
        ready = true;
        setEnabled (true);
        ControlLog::logWindowOf (*this); // the controls and the filter rows take clicks now
        juce::Logger::writeToLog ("The acoustic editor of " + serial + " shows the device's values.");
    }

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
}

ResponseRows AcousticEditorComponent::readResponseRows (MainController& controller, const AcousticTarget& target,
                                                        bool unconfirmedResults)
{
    // On the controller thread, in the opening step, never on the message thread. The readers
    // read the program's own result files whole through BoundedFileRead: at most maxFileBytes, and
    // nothing that is no regular file is opened, so the step never waits for a writer or a device.
    // A reply under the name that is no regular file is no reply, as the reader says.
    const auto dataFolder = controller.getActiveGroupDataFolder();
    const bool dataFolderKnown = dataFolder != juce::File();
    const auto choice = ResponseSource::choose (
        dataFolderKnown, dataFolderKnown && FileKind::isRegularFile (dataFolder.getChildFile (replyFileName)),
        ResponseReaders::isWooferExtensionClass (target.device->getClassName()), unconfirmedResults);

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

void AcousticEditorComponent::post (std::function<void (AcousticTarget&)> work, bool showAfter)
{
    // Only the latest showing step's result is shown: an earlier one, which may come back after
    // later moves, would put older values back under the user's hand.
    const int number = showAfter ? ++lastShowingPost : 0;
    auto after = std::make_shared<AcousticEdits::Current>();
    juce::Component::SafePointer<AcousticEditorComponent> self (this);
    controller.getAcoustics().onDevice (
        serial, openedIn,
        [work = std::move (work), after, showAfter] (AcousticTarget& target)
        {
            work (target);

            if (showAfter)
                *after = AcousticEdits::readCurrent (target);
        },
        [self, after, number, serialText = serial] (bool ran)
        {
            if (!ran)
                juce::Logger::writeToLog ("The acoustic editor of " + serialText +
                                          " no longer finds its device in the group it opened with: nothing changed.");
            else if (number != 0 && self != nullptr && self->lastShowingPost == number)
                self->showCurrent (*after);
        });
}

void AcousticEditorComponent::markChanged()
{
    changed = true;
    confirmButton.setEnabled (true);
}

void AcousticEditorComponent::showCurrent (const AcousticEdits::Current& now)
{
    current = now;
    refreshGraph();
    filterColumn->repaint();
}

void AcousticEditorComponent::buildControls()
{
    addConfirmAndCancel (*this);

    graph = std::make_unique<FrequencyGraphComponent> ([this] { return current.filters; });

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

    showCopy();
}

void AcousticEditorComponent::showCopy()
{
    // The controls as the copy says (the column of the class and its filters at open): empty, with
    // no optional control, until the copy arrived.
    auto column = std::make_unique<FilterContainerComponent> (className, openState.filters);
    viewFilters (*column);
    filterColumn = std::move (column);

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

    resized();
}

//==============================================================================
void AcousticEditorComponent::filterRowMoved (const FilterSection& row, double frequency, double gain, double q)
{
    if (!ready)
        return;

    markChanged();
    post ([row, frequency, gain, q] (AcousticTarget& target)
          { AcousticEdits::applyFilterRow (target, row, frequency, gain, q); },
          true);

    // A shared shelf row reads its values from the last copy when it paints: it shows the value it
    // was moved to until what the device shows after the latest move comes back.
    if (FilterRowTable::isPresetShelfRow (className, row.index))
    {
        auto& shelves = current.shelves;
        (row.index == 2 ? shelves.highHz : shelves.lowHz) = (float)frequency;
        (row.index == 2 ? shelves.highDb : shelves.lowDb) = (float)gain;
    }
}

void AcousticEditorComponent::refreshGraph()
{
    graph->refresh();
}

bool AcousticEditorComponent::readPresetShelf (int index, float& frequency, float& gain) const
{
    const auto& shelves = current.shelves;
    frequency = index == 2 ? shelves.highHz : shelves.lowHz;
    gain = index == 2 ? shelves.highDb : shelves.lowDb;
    return shelves.locked;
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

        if (!ready)
            return;

        markChanged();
        const auto value = slider->getValue();
        post ([which = which, value] (AcousticTarget& target) { AcousticEdits::sendLive (target, which, value); });
        return;
    }
}

void AcousticEditorComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &controller.acousticSettingsChanged || !ready)
        return;

    // The group's shelves changed (Tonecraft): what the device shows now comes back.
    post ([] (AcousticTarget&) {}, true);
}

void AcousticEditorComponent::leaveEditor()
{
    if (!hasChanges())
        return; // nothing sent, nothing to save

    const Leaving leaving{controller, prompts, serial, openedIn, sliderValues(), openState, options.afterStore};

    if (confirmed)
    {
        settle (leaving, AcousticEdits::Leaving::store);
        return;
    }

    prompts.ask (TRANS ("Save settings"), TRANS ("Settings have changed. Do you want to save changes before exit?"),
                 TRANS ("Yes"), TRANS ("No"),
                 [leaving] (bool save)
                 { settle (leaving, save ? AcousticEdits::Leaving::store : AcousticEdits::Leaving::undo); });
}

void AcousticEditorComponent::settle (const Leaving& leaving, AcousticEdits::Leaving how)
{
    // Copies only: the answer and the steps come after the editor may be gone.
    const auto& values = leaving.values;
    const auto toldIfGone = [serialText = leaving.serial] (bool ran)
    {
        if (!ran)
            juce::Logger::writeToLog ("The acoustic editor of " + serialText +
                                      " no longer finds its device in the group it opened with: nothing changed.");
    };

    if (how == AcousticEdits::Leaving::undo)
    {
        leaving.controller.getAcoustics().onDevice (
            leaving.serial, leaving.openedIn,
            [values, open = leaving.openState] (AcousticTarget& target)
            { AcousticEdits::undoEdits (target, values, open); },
            toldIfGone);
        return;
    }

    // The setup is written once the values are stored; a dropped store writes nothing (the setup
    // or group active now is not the editor's).
    auto& c = leaving.controller;
    auto& p = leaving.prompts;
    c.getAcoustics().onDevice (
        leaving.serial, leaving.openedIn,
        [values] (AcousticTarget& target) { AcousticEdits::storeEdits (target, values); },
        [&c, &p, afterStore = leaving.afterStore, toldIfGone] (bool ran)
        {
            toldIfGone (ran);
            const auto path = c.getSetupPath();

            if (ran && path.isNotEmpty() && !c.WriteSetup (path, false))
                p.inform (PromptService::Icon::warning, TRANS ("Error"),
                          TRANS ("The setup could not be saved: ") + path);

            if (afterStore)
                afterStore();
        });
}

//==============================================================================
void AcousticEditorComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int half = h / 2;
    // The column as wide as its one-line headings need in the language in use (the phase heading
    // has two lines); the graph takes the rest.
    int headings = 0;

    for (auto* label : {&levelLabel, &optionalGainLabel, &delayLabel})
        headings = juce::jmax (headings, TextRoom::labelWidth (*label));

    const int column = juce::jmin (w, juce::jmax (columnWidth, headings + 2 * inset));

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
