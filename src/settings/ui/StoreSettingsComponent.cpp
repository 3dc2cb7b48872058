#include "settings/ui/StoreSettingsComponent.h"

#include "controller/DeviceOperations.h"
#include "controller/MainController.h"
#include "layout/HexGridGeometry.h"
#include "layout/ui/GridColours.h"
#include "layout/ui/HexTestComponent.h"
#include "platform/PromptService.h"
#include "setup/SystemSetup.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/TextRoom.h"

namespace Rules = StoreSettingsRules;

namespace
{
constexpr int buttonWidth = 150, buttonHeight = 32, gridSide = 500, gridStep = 10;

/** The width a cell's caption needs for the widest switch state in the language in use, measured
    as the cells draw it (one line, the whole width of the cell). */
int captionWidth()
{
    juce::Label caption;
    caption.setFont (juce::Font (HexTestComponent::labelFontHeight, juce::Font::plain));
    caption.setBorderSize (juce::BorderSize<int> (0));
    int widest = 0;

    for (auto state : {StoredSwitchReader::State::notAvailable, StoredSwitchReader::State::on,
                       StoredSwitchReader::State::off, StoredSwitchReader::State::notRead})
    {
        caption.setText (TRANS (StoredSwitchReader::text (state)), juce::dontSendNotification);
        widest = juce::jmax (widest, TextRoom::labelWidth (caption));
    }

    return widest;
}

/** The grid's side: as much larger than the least as its cells need for their captions, so that
    a word is never split. */
int gridSideFor (const ControllerSnapshot& snapshot)
{
    const int rings = HexGridGeometry::clampRings (snapshot.hasSetup ? snapshot.gridSize : 1);
    const int caption = captionWidth();
    int side = gridSide;

    while (HexGridGeometry::computeLayout (side, side, rings).cellWidth < caption)
        side += gridStep;

    return side;
}
constexpr int descriptionHeight = 198, textGap = 8;

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

int selectedIndex (const juce::ComboBox& box)
{
    return juce::jmax (0, box.getSelectedItemIndex()); // no selection counts as the first item
}
} // namespace

//==============================================================================
SequenceProgressComponent::SequenceProgressComponent (std::shared_ptr<SequenceProgress> progressToShow)
    : progress (std::move (progressToShow))
{
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    stepLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (stepLabel);
    addAndMakeVisible (bar);
    timerCallback();
    startTimer (refreshMs);
}

void SequenceProgressComponent::timerCallback()
{
    fraction = progress->getFraction();
    titleLabel.setText (TRANS (progress->getTitle()), juce::dontSendNotification);
    stepLabel.setText (juce::String (progress->getDone()) + " / " + juce::String (progress->getTotal()),
                       juce::dontSendNotification);
}

void SequenceProgressComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (getLookAndFeel().findColour (juce::Label::textColourId).withAlpha (0.5f));
    g.drawRect (getLocalBounds());
}

void SequenceProgressComponent::resized()
{
    auto b = getLocalBounds().reduced (10);
    titleLabel.setBounds (b.removeFromTop (24));
    stepLabel.setBounds (b.removeFromTop (20));
    bar.setBounds (b.removeFromTop (20));
}

//==============================================================================
StoreSettingsComponent::StoreSettingsComponent (Services servicesToUse) : services (std::move (servicesToUse))
{
    snapshot = *services.controller->latestSnapshot();
    buildControls();
    buildLayout();
    loadFromSetup();
    // The window is as much wider as its columns need for their texts in the language in use.
    // The grid as much larger as its cells need for their captions.
    const int side = gridSideFor (snapshot);
    setSize (juce::jmax (width, side + 2 * columnWidth()), height + side - gridSide);

    const auto warning = GridColours::find (*this, KorvanLookAndFeel::alertColourId);
    factoryResetButton.setColour (juce::TextButton::buttonColourId, warning);
    factoryResetButton.setColour (juce::TextButton::buttonOnColourId, warning);

    const auto* group = snapshot.activeGroup();
    groupNameLabel.setText (group != nullptr ? group->name : juce::String(), juce::dontSendNotification);

    // The cells' Stored switches, read on a worker; the captions follow the answers.
    auto read = services.readStoredSwitch ? services.readStoredSwitch
                                          : StoredSwitchReader::fromController (*services.controller);
    storedSwitches = std::make_unique<StoredSwitchReader> (
        std::move (read),
        [safe = SafePage (this)] (const juce::String& serial, StoredSwitchReader::State state)
        {
            if (safe != nullptr)
                safe->storedSwitchAnswered (serial, state);
        });

    juce::StringArray withSwitch;

    for (const auto& device : snapshot.devices)
        if (device.hasStoredSwitch && device.hasModel && device.ring >= 0)
            withSwitch.add (device.serial);

    if (!withSwitch.isEmpty())
        storedSwitches->request (withSwitch);
}

StoreSettingsComponent::~StoreSettingsComponent()
{
    storedSwitches.reset();
}

void StoreSettingsComponent::buildControls()
{
    const auto label = [this] (juce::Label& l, const juce::String& text, juce::Rectangle<int> bounds)
    {
        l.setText (text, juce::dontSendNotification);
        l.setBounds (bounds);
        addAndMakeVisible (l);
    };

    label (groupNameLabel, {}, {0, 53, 200, 24});
    groupNameLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    groupNameLabel.setTooltip (TRANS ("Group preset name."));
    label (lineLabel, {}, {0, 76, 150, 2});
    lineLabel.setColour (juce::Label::backgroundColourId, juce::Colours::azure);

    label (startupLabel, TRANS ("Startup Level (dB)"), {0, 96, 150, 24});
    startupLabel.setSize (juce::jmax (startupLabel.getWidth(), TextRoom::labelWidth (startupLabel)), 24);
    startupLevelSlider.setSliderStyle (juce::Slider::IncDecButtons);
    startupLevelSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 32);
    startupLevelSlider.setRange (Rules::minStartupLevelDb, Rules::maxStartupLevelDb, Rules::startupLevelStepDb);
    startupLevelSlider.setBounds (0, 121, 152, 32);
    startupLevelSlider.setTooltip (
        TRANS ("Startup level what is used when monitor/subwoofer is started without ORV (default 0dB). xTIP: set this "
               "lower to avoid monitors to play at full level in standalone mode."));
    startupLevelSlider.addListener (this);
    addAndMakeVisible (startupLevelSlider);

    const auto combo = [this, &label] (juce::Label& l, const char* caption, int labelY, juce::ComboBox& box,
                                       const juce::StringArray& items, const char* tip)
    {
        label (l, TRANS (caption), {0, labelY, 216, 24});

        for (int i = 0; i < items.size(); ++i)
            box.addItem (TRANS (items[i]), i + 1);

        box.setEditableText (false);
        box.setJustificationType (juce::Justification::centredLeft);
        box.setTextWhenNothingSelected (TRANS (items[0]));
        box.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
        box.setTooltip (TRANS (tip));
        box.setBounds (0, labelY + 24, 150, 24);
        box.addListener (this);
        addAndMakeVisible (box);
    };

    combo (delayLabel, "ZDT Sleep Delay", 174, delayBox, Rules::delayItems(),
           "Select how the ZDT energy saving mode should be enabled (not available for all models). NOTE: AES/EBU "
           "clock signal in the digital input will prevent the sleep mode if exists.");
    combo (sensitivityLabel, "ZDT Sensitivity", 230, sensitivityBox, Rules::sensitivityItems(),
           "Select the ZDT energy saving analog input sensitivity (High setting wakes up monitors with smallest "
           "signal). High = -75dBu, Medium = -68dBu, Low = -61dBu.");
    combo (ledLabel, "LED", 302, ledBox, Rules::ledItems(),
           "Select LEDs should be enabled (not available for all models).");
    combo (inputLabel, "Input Selection", 372, inputBox, Rules::inputItems(),
           "Select the input mode to be used in standalone use  (not available for all models). Automatic: If "
           "digital signal exits digital input reproduced else analog input activated. Analog: Analog input is "
           "always active. Digital: Digital input is always active.");

    label (descriptionLabel,
           TRANS ("Store the current group acoustic settings to the memory of the TYR monitors and subwoofers. Set "
                  "optional settings, like ZDT Power Saving, before storing."),
           {});
    label (noteLabel,
           TRANS ("Stored settings will be activated when the TYR monitors and subwoofers have the Stored Switch in "
                  "the On position (if available on back panel), and are powered up without ORV."),
           {});

    for (auto* l : {&descriptionLabel, &noteLabel})
        l->setJustificationType (juce::Justification::topLeft);

    const auto button = [this] (juce::TextButton& b, const char* text, const char* tip)
    {
        b.setButtonText (TRANS (text));
        b.setTooltip (TRANS (tip));
        b.addListener (this);
        addAndMakeVisible (b);
    };
    button (factoryResetButton, "Factory Reset",
            "Clears the memory of the TYR monitors and subwoofers currently active in the group.");
    button (cancelButton, "Cancel", "Cancel changes and exit.");
    button (storeButton, "Store",
            "Store selected settings with the acoustic settings of the current group preset to the monitors and exit.");
}

void StoreSettingsComponent::buildLayout()
{
    layout = std::make_unique<CustomHexLayoutComponent> (snapshot.hasSetup ? snapshot.gridSize : 1, false);
    addAndMakeVisible (*layout);
    showDevices();
}

void StoreSettingsComponent::showDevices()
{
    layout->setDevices (snapshot.devices, true);
    layout->refreshCells();
}

void StoreSettingsComponent::clearCellStates()
{
    // The cells show the states once the setup's owner has cleared them.
    services.controller->clearSoloMute (
        [page = juce::Component::SafePointer<StoreSettingsComponent> (this)]
        {
            if (page == nullptr)
                return;

            page->snapshot = *page->services.controller->latestSnapshot();
            page->showDevices();
        });
}

void StoreSettingsComponent::loadFromSetup()
{
    const auto& s = snapshot.storedValues;
    const auto choice = Rules::load ({s.startupLevel, s.zdtDelay, s.zdtSensitivity, s.ledDisable, s.inputMode});
    startupLevelSlider.setValue (choice.startupLevelDb, juce::dontSendNotification);
    delayBox.setSelectedItemIndex (choice.delayIndex, juce::dontSendNotification);
    sensitivityBox.setSelectedItemIndex (choice.sensitivityIndex, juce::dontSendNotification);
    ledBox.setSelectedItemIndex (choice.ledIndex, juce::dontSendNotification);
    inputBox.setSelectedItemIndex (choice.inputIndex, juce::dontSendNotification);
}

Rules::Choice StoreSettingsComponent::readChoice() const
{
    Rules::Choice c;
    c.startupLevelDb = startupLevelSlider.getValue();
    c.delayIndex = selectedIndex (delayBox);
    c.sensitivityIndex = selectedIndex (sensitivityBox);
    c.ledIndex = selectedIndex (ledBox);
    c.inputIndex = selectedIndex (inputBox);
    return c;
}

//==============================================================================
void StoreSettingsComponent::storeSettings()
{
    if (isRunning())
        return;

    const auto choice = readChoice();
    const SafePage page (this);

    if (!Rules::asksLowStartupLevel (choice.startupLevelDb))
    {
        confirmStore (choice);
        return;
    }

    services.prompts->ask (
        TRANS ("Low Startup Level"),
        TRANS ("'Startup Level' is less than -40dB. That can cause inaudible audio with small signal "
               "levels and without the ORV volume control. Are you sure that you want to save these "
               "settings?"),
        TRANS ("Yes"), TRANS ("No"),
        [page, choice] (bool yes)
        {
            if (yes && page != nullptr)
                page->confirmStore (choice);
        });
}

void StoreSettingsComponent::confirmStore (const Rules::Choice& choice)
{
    // The answer comes later: the window may have been closed meanwhile (every extra window goes
    // at a group change); then nothing is written or sent.
    services.prompts->ask (TRANS ("Store Acoustic Settings"),
                           TRANS ("Previous settings stored to TYR monitors and subwoofers will be overwritten. Store "
                                  "the current group settings?"),
                           TRANS ("Yes"), TRANS ("No"),
                           [page = SafePage (this), choice] (bool yes)
                           {
                               if (yes && page != nullptr && !page->isRunning())
                                   page->storeChosen (choice);
                           });
}

void StoreSettingsComponent::storeChosen (const Rules::Choice& choice)
{
    const SafePage page (this);
    const auto values = Rules::toValues (choice);

    for (const auto& line : Rules::settingsLogLines (values))
        log (line);

    // The store reads the values from the setup: it starts once the controller thread has written them.
    services.controller->changeSetup (
        [values] (SystemSetup& setup)
        {
            setup.setStartupLevel (values.startupLevel);
            setup.setZdtDelay (static_cast<float> (values.zdtDelay));
            setup.setZdtSensitivity (static_cast<float> (values.zdtSensitivity));
            setup.setLedDisable (values.ledDisable);
            setup.setInputMode (static_cast<unsigned int> (values.inputMode));
        },
        [page]
        {
            if (page != nullptr)
                page->startStore();
        });
}

void StoreSettingsComponent::startStore()
{
    if (isRunning())
        return;

    const SafePage page (this);
    auto progress = std::make_shared<SequenceProgress>();
    auto& devices = services.controller->getDevices();
    const auto s = services;
    setRunning (progress);

    const bool started = devices.startStoreSettings (
        progress.get(),
        [page, s, progress] (DeviceStoring::StoreResult stored)
        {
            // A store the quit stopped is only reported: the program is closing.
            if (stored.stopped)
                return finishStore (page, s, stored, Rules::SwitchCount::notStarted);

            // The count runs whatever else the store gave; a count without its end has no number.
            const bool counting = s.controller->getDevices().startCountStoredSwitchOff (
                progress.get(),
                [page, s, progress, stored] (std::optional<int> off) {
                    finishStore (page, s, stored, off ? Rules::SwitchCount::counted : Rules::SwitchCount::stopped,
                                 off.value_or (0));
                });

            if (!counting)
                finishStore (page, s, stored, Rules::SwitchCount::notStarted); // not read: not reported on
        });

    if (!started)
    {
        log ("Storing settings: another device sequence is under way; nothing was stored");
        setRunning (nullptr);
        services.prompts->inform (PromptService::Icon::warning, TRANS ("Store Acoustic Settings"),
                                  TRANS ("Nothing was stored: another operation on the loudspeakers is still running. "
                                         "Please try again when it has ended."));
    }
}

void StoreSettingsComponent::finishStore (SafePage page, Services s, const DeviceStoring::StoreResult& stored,
                                          Rules::SwitchCount count, int switchesOff)
{
    const auto outcome =
        stored.stopped ? Rules::Outcome::stopped : Rules::outcomeOf (stored.stored, count, switchesOff);
    log (Rules::resultLogLine (outcome));

    if (!stored.notStored.isEmpty())
        log (Rules::notStoredLogLine (stored.notStored));

    log (Rules::endLogLine);
    auto& prompts = *s.prompts;

    if (outcome == Rules::Outcome::stopped)
    {
        // The store left the network at -130 dB: the requested level comes back until the program
        // has closed.
        s.controller->applyVolume (s.controller->getVolume());
        prompts.inform (PromptService::Icon::warning, TRANS ("Store Acoustic Settings"),
                        TRANS ("Storing was stopped because the program is closing. Not every TYR monitor and "
                               "subwoofer holds the settings of the current group: store them again after the next "
                               "start."));

        if (page != nullptr)
            page->setRunning (nullptr);

        return;
    }

    if (outcome == Rules::Outcome::failed)
    {
        // The store left the network at -130 dB: the requested level (with mute and dim as they
        // are) comes back; the page stays with its values.
        s.controller->applyVolume (s.controller->getVolume());
        auto message = TRANS ("Failed to store acoustic settings of the current group!! All TYR monitors and "
                              "subwoofers not found from the ORV network, please check the power and network "
                              "connections.");

        // The devices left out, so that the user knows which to look at.
        if (!stored.notStored.isEmpty())
            message << "\n\n"
                    << TRANS ("These loudspeakers were not stored:") << "\n"
                    << stored.notStored.joinIntoString ("\n");

        prompts.inform (PromptService::Icon::warning, TRANS ("Operation Failed"), message);

        if (page != nullptr)
            page->setRunning (nullptr);

        return;
    }

    if (outcome == Rules::Outcome::stored)
        prompts.inform (PromptService::Icon::info, TRANS ("Settings Stored"),
                        TRANS ("Acoustic settings of the current group have been stored to the TYR monitors and "
                               "subwoofers."));
    else
        prompts.inform (PromptService::Icon::warning, TRANS ("Settings Stored"),
                        TRANS ("WARNING! Please check the Stored switches of TYR monitors and subwoofers! Acoustic "
                               "settings of the current group have been stored to the TYR monitors and subwoofers."));

    if (page != nullptr)
        page->closeWindow();

    if (s.afterStored)
        s.afterStored();
}

void StoreSettingsComponent::factoryReset()
{
    if (isRunning())
        return;

    services.prompts->ask (TRANS ("Factory Reset"),
                           TRANS ("Previous settings stored to TYR monitors and subwoofers will be cleared. Are you "
                                  "sure?"),
                           TRANS ("Yes"), TRANS ("No"),
                           [page = SafePage (this)] (bool yes)
                           {
                               if (yes && page != nullptr && !page->isRunning())
                                   page->resetChosen();
                           });
}

void StoreSettingsComponent::resetChosen()
{
    const SafePage page (this);
    auto progress = std::make_shared<SequenceProgress>();
    const auto s = services;
    setRunning (progress);

    if (!services.controller->getDevices().startFactoryReset (progress.get(),
                                                              [page, s, progress] (DeviceOperations::ResetResult reset)
                                                              { finishReset (page, s, reset); }))
    {
        log ("Factory reset: another device sequence is under way; nothing was reset");
        setRunning (nullptr);
        services.prompts->inform (PromptService::Icon::warning, TRANS ("Factory Reset"),
                                  TRANS ("Nothing was reset: another operation on the loudspeakers is still running. "
                                         "Please try again when it has ended."));
    }
}

void StoreSettingsComponent::finishReset (SafePage page, Services s, DeviceOperations::ResetResult reset)
{
    if (reset.stopped)
    {
        log (Rules::factoryStoppedLogLine);
        s.prompts->inform (PromptService::Icon::warning, TRANS ("Factory Reset"),
                           TRANS ("The factory reset was stopped because the program is closing. Not every TYR "
                                  "monitor and subwoofer was reset: run it again after the next start."));
    }
    else if (reset.reset)
    {
        log (Rules::factoryDoneLogLine);
        s.prompts->inform (PromptService::Icon::info, TRANS ("Factory Reset Successful"),
                           TRANS ("Factory reset completed."));
    }
    else
    {
        log (Rules::factoryFailedLogLine);
        s.prompts->inform (
            PromptService::Icon::warning, TRANS ("Operation Failed"),
            TRANS ("Factory reset Failed!! Not all TYR monitors and subwoofers found on the ORV network, "
                   "please check the power and network connections."));
    }

    log (Rules::endLogLine);

    if (page != nullptr)
        page->setRunning (nullptr);
}

//==============================================================================
void StoreSettingsComponent::setRunning (std::shared_ptr<SequenceProgress> progress)
{
    const bool running = progress != nullptr;

    for (auto* b : {&storeButton, &cancelButton, &factoryResetButton})
        b->setEnabled (!running);

    if (running)
    {
        progressView = std::make_unique<SequenceProgressComponent> (std::move (progress));
        addAndMakeVisible (*progressView);
        resized();
    }
    else
    {
        progressView.reset();
    }
}

void StoreSettingsComponent::closeWindow()
{
    // The page lives in its own window: deleting the window ends both.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        delete window;
}

void StoreSettingsComponent::storedSwitchAnswered (const juce::String& serial, StoredSwitchReader::State state)
{
    switchStates[serial] = state;

    if (layout != nullptr)
        layout->refreshCells();
}

juce::String StoreSettingsComponent::getCellCaption (const ControllerSnapshot::Device& device) const
{
    auto state = device.storedSwitchOn ? StoredSwitchReader::State::on : StoredSwitchReader::State::off;

    if (!device.hasStoredSwitch)
        state = StoredSwitchReader::State::notAvailable;
    else if (const auto found = switchStates.find (device.serial); found != switchStates.end())
        state = found->second;

    return TRANS (StoredSwitchReader::text (state));
}

void StoreSettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &storeButton)
        storeSettings();
    else if (button == &factoryResetButton)
        factoryReset();
    else if (button == &cancelButton)
        closeWindow();
}

void StoreSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

int StoreSettingsComponent::columnWidth()
{
    return TextRoom::widest (
        {&delayBox, &sensitivityBox, &ledBox, &inputBox, &factoryResetButton, &cancelButton, &storeButton}, buttonWidth,
        buttonHeight);
}

void StoreSettingsComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int column = columnWidth();
    const int side = gridSideFor (snapshot);
    layout->setBounds (w / 2 - side / 2, h / 2 - side / 2 + 6, side, side);
    factoryResetButton.setBounds (w - column, 56, column, buttonHeight);
    cancelButton.setBounds (0, h - 40, column, buttonHeight);
    storeButton.setBounds (w - column, h - 40, column, buttonHeight);

    // The two texts share the column down to the Store button: 13 lines for the first, which runs
    // longest in some translations, the rest for the note.
    descriptionLabel.setBounds (w - column, 101, column, descriptionHeight);
    const int noteTop = descriptionLabel.getBottom() + textGap;
    noteLabel.setBounds (w - column, noteTop, column, storeButton.getY() - textGap - noteTop);

    if (progressView != nullptr)
        progressView->setBounds (juce::Rectangle<int> (320, 90).withCentre (getLocalBounds().getCentre()));

    for (auto* box : {&delayBox, &sensitivityBox, &ledBox, &inputBox})
        box->setSize (column, box->getHeight());
}
