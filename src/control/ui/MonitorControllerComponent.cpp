// The main control view: construction, layout, painting, the timer, the change reactions and the
// state buttons. The level controls are in MonitorControllerLevels.cpp, the group buttons in
// MonitorControllerGroups.cpp.

#include "control/ui/MonitorControllerComponent.h"

#include "OrvVersion.h"
#include "app/ui/KorvanLookAndFeel.h"
#include "app/ui/Utils.h"
#include "cloud/CloudUtils.h"
#include "cloud/JuceHttpClient.h"
#include "control/LevelTexts.h"
#include "control/MainViewLayout.h"
#include "control/MainViewState.h"
#include "control/ui/AdapterInfoComponent.h"
#include "control/ui/FirmwareUpdateProgressWindow.h"
#include "controller/ControllerInternals.h"
#include "controller/FirmwareOperation.h"
#include "layout/ui/DevicePictureLibrary.h"
#include "layout/ui/GridColours.h"
#include "platform/PromptService.h"

namespace
{
constexpr float smallFontHeight = 15.0f;
constexpr float largeFontHeight = 20.0f;
constexpr int maxLevelLabelX = 81, maxLevelLabelY = 2, maxLevelLabelWidth = 150, maxLevelLabelHeight = 24;
constexpr int calloutGap = 32;

// The long tooltips, each one text for the translation tables.
// clang-format off
juce::String presetTooltip() { return TRANS ("Set system level to preset level. A new preset level value can be set by first adjusting the system level at the desired level and then click the Set Current Level to Preset -menu from the Group Preset : Set Preset Levels -menu."); }
juce::String statusTooltip() { return TRANS ("ORV status. OK: network is working normally. Adapter Offline: check ORV adapter USB connection. LS Offline: check that all loudspeakers are powered and network cables connected."); }
juce::String bassManTooltip() { return TRANS ("Bypass the bass management processing and direct all main channel frequencies to the monitors, including the low bass frequencies."); }
juce::String calibratedTooltip() { return TRANS ("Bypass of the system acoustic calibration settings. Not calibrated -status means that the group has not been calibrated."); }
juce::String referenceTooltip() { return TRANS ("Standard loudness SPL level (calibration from the Group Preset : Standard Loudness SPL Calibration -menu)"); }
// clang-format on

juce::Rectangle<int> toRectangle (const MainViewLayout::Box& box)
{
    return {box.x, box.y, box.width, box.height};
}

void setUpLabel (juce::Label& label, const juce::String& text, const juce::String& tooltip, float fontHeight,
                 juce::Justification justification)
{
    label.setName ("new label");
    label.setText (text, juce::dontSendNotification);
    label.setTooltip (tooltip);
    label.setFont (juce::Font (fontHeight, juce::Font::plain));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
}
} // namespace

MonitorControllerComponent::MonitorControllerComponent (MainController& mainController, PromptService& promptService,
                                                        Options viewOptions)
    : controller (mainController), prompts (promptService), options (std::move (viewOptions))
{
    setName ("MonitorController"); // 1

    addAndMakeVisible (linkBracket); // 2 (the slider is made with the view)
    setUpChildren();                 // 3

    adapterPicture = DevicePictureLibrary::create ("adapter_svg"); // 4
    microphonePicture = DevicePictureLibrary::create ("microphone_svg");

    updateGroupButtons();                  // 5
    setSize (initialWidth, initialHeight); // 6

    auto* setup = ControllerInternals::setup (controller); // 7
    hexLayout = std::make_unique<CustomHexLayoutComponent> (setup != nullptr ? setup->getGridSize() : 1, false);
    addAndMakeVisible (*hexLayout);
    deviceList = controller.copyDeviceList();
    hexLayout->setDevices (deviceList, true);

    muteAllButton.setClickingTogglesState (true); // 8
    muteAllButton.setToggleState (controller.getMute(), juce::dontSendNotification);

    for (auto* button : {&dimAllButton, &presetLevel1Button, &presetLevel2Button, &referenceLevelButton})
        button->setClickingTogglesState (true);

    const float stored = setup != nullptr ? setup->getVolume() : MainController::offLevelDb; // 9
    levelValue = LevelTexts::clampToLimit (stored, 0.0f);
    masterSlider.getValueObject().referTo (levelValue);
    masterSlider.setName (KorvanLookAndFeel::masterSliderName);

    maxLevelLabel.setVisible (LevelTexts::isRestricted (stored, readLimit()));          // 10
    bassManButton.setClickingTogglesState (true);                                       // 11
    startTimer (timerPeriodMs);                                                         // 12
    setupNameLabel.setText (controller.getSetupFileName(), juce::dontSendNotification); // 13
    registerListeners();                                                                // 14
    updateSliderEnabled();                                                              // 15
    setComponentID ("MonitorController");                                               // 16
    refreshStateButtons();                                                              // 17

    clickModeBox.setSelectedItemIndex (0, juce::sendNotificationAsync); // 18
    playAllButton.toFront (false);

    updateLevelText(); // 19
    lookAndFeelChanged();

    levelLabel.setEditable (true, true, false); // 20
    levelLabel.onTextChange = [this] { applyTypedLevel(); };

    if (options.keyMappings != nullptr) // 21
        addKeyListener (options.keyMappings);

    setUpClickModeBox(); // 22
    selectStoredClickMode();
    updateCalibrationText(); // 23
    updateStatusText();

    if (options.updateNoticeDelayMs > 0) // 24: the notice does not need the view
    {
        auto check = options.checkForNewVersion;
        auto* promptsToUse = &prompts;
        juce::Timer::callAfterDelay (options.updateNoticeDelayMs,
                                     [check, promptsToUse] { startUpdateCheck (check, *promptsToUse); });
    }

    if (options.focusDelayMs > 0)
    {
        juce::Component::SafePointer<MonitorControllerComponent> self (this);
        juce::Timer::callAfterDelay (options.focusDelayMs,
                                     [self]
                                     {
                                         if (self != nullptr && self->isShowing())
                                             self->grabKeyboardFocus();
                                     });
    }
}

MonitorControllerComponent::~MonitorControllerComponent()
{
    if (options.keyMappings != nullptr)
        removeKeyListener (options.keyMappings);

    levelLabel.onTextChange = nullptr;
    unregisterListeners();
    stopTimer();
    masterSlider.removeListener (this);
    clickModeBox.removeListener (this);

    for (auto& button : groupButtons)
        button->removeListener (this);

    groupButtons.clear();
    hexLayout.reset();
}

void MonitorControllerComponent::setUpChildren()
{
    masterSlider.addListener (this);
    addAndMakeVisible (masterSlider);

    struct ButtonSetting
    {
        juce::TextButton& button;
        juce::String text, tooltip;
    };

    const juce::String presetText = presetTooltip();

    const ButtonSetting buttons[] = {
        {muteAllButton, TRANS ("Mute All"), TRANS ("Toggles system mute.")},
        {dimAllButton, TRANS ("Dim All"), TRANS ("Dim system level -20dB.")},
        {presetLevel1Button, "-40 dB", presetText},
        {presetLevel2Button, "-20 dB", presetText},
        {bassManButton, TRANS ("Bass Man"), bassManTooltip()},
        {referenceLevelButton, TRANS ("No Ref Level"), referenceTooltip()},
        {playAllButton, TRANS ("Play All"), TRANS ("Clear system mute and solo states.")},
        {calibratedButton, TRANS ("Calibrated"), calibratedTooltip()},
    };

    for (const auto& setting : buttons)
    {
        setting.button.setName ("new button");
        setting.button.setButtonText (setting.text);
        setting.button.setTooltip (setting.tooltip);
        setting.button.addListener (this);
        addAndMakeVisible (setting.button);
    }

    setUpLabel (setupNameLabel, "My great setup.tyr", TRANS ("Current ORV setup name."), smallFontHeight,
                juce::Justification::centredRight);
    setUpLabel (splLabel, "120 dB SPL", TRANS ("Microphone sound pressure level (Z-weighted)."), largeFontHeight,
                juce::Justification::centredLeft);
    setUpLabel (statusLabel, TRANS ("Status: OK"), statusTooltip(), smallFontHeight, juce::Justification::centredRight);
    setUpLabel (levelLabel, "120 dB", {}, largeFontHeight, juce::Justification::centred);
    setUpLabel (maxLevelLabel, TRANS ("Level Restriction Set"), TRANS ("Level Restriction is set under the Setup Tab"),
                smallFontHeight, juce::Justification::centred);
    maxLevelLabel.setName ("maxLevelLabel");

    for (auto* label : {&setupNameLabel, &splLabel, &statusLabel, &levelLabel, &maxLevelLabel})
        addAndMakeVisible (label);

    maxLevelLabel.setBounds (maxLevelLabelX, maxLevelLabelY, maxLevelLabelWidth, maxLevelLabelHeight);

    clickModeBox.setName ("new combo box");
    clickModeBox.setTooltip (TRANS ("Select action when the monitor or subwoofer icon clicked in the layout."));
    clickModeBox.setEditableText (false);
    clickModeBox.setJustificationType (juce::Justification::centredLeft);
    clickModeBox.setTextWhenNothingSelected (TRANS ("Solo"));
    clickModeBox.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    setUpClickModeBox();
    clickModeBox.addListener (this);
    addAndMakeVisible (clickModeBox);
}

void MonitorControllerComponent::setUpClickModeBox()
{
    clickModeBox.clear (juce::dontSendNotification);
    clickModeBox.addItem (TRANS ("Solo"), 1);
    clickModeBox.addItem (TRANS ("Mute"), 2);
    clickModeBox.addItem (TRANS ("Info"), 3);
    clickModeBox.addItem (TRANS ("Edit"), 4);
}

void MonitorControllerComponent::selectStoredClickMode()
{
    juce::String stored (MainViewState::defaultClickMode);

    if (auto* settings = userSettings())
        stored = settings->getValue (MainViewState::clickModeKey, MainViewState::defaultClickMode);

    const int index = MainViewState::clickModeIndex (stored);

    if (index >= 0)
        clickModeBox.setSelectedItemIndex (index, juce::sendNotificationAsync);
}

void MonitorControllerComponent::registerListeners()
{
    for (auto* broadcaster : {&controller.volumeChanged, &controller.spareChanged, &controller.bassBypassChanged,
                              &controller.dimChanged, &controller.muteChanged, &controller.networkChanged,
                              &controller.hardwareControlChanged, &controller.groupChanged})
        broadcaster->addChangeListener (this);

    if (auto* adapter = controller.getAdapterNode())
    {
        adapter->getLevelKnobBroadcaster().addChangeListener (this);
        adapter->getHoldBroadcaster().addChangeListener (this);
        adapter->getRemoteBroadcaster().addChangeListener (this);
        listeningToAdapter = true;
    }
}

void MonitorControllerComponent::unregisterListeners()
{
    if (listeningToAdapter)
        if (auto* adapter = controller.getAdapterNode())
        {
            adapter->getLevelKnobBroadcaster().removeChangeListener (this);
            adapter->getHoldBroadcaster().removeChangeListener (this);
            adapter->getRemoteBroadcaster().removeChangeListener (this);
        }

    for (auto* broadcaster : {&controller.volumeChanged, &controller.spareChanged, &controller.bassBypassChanged,
                              &controller.dimChanged, &controller.muteChanged, &controller.networkChanged,
                              &controller.hardwareControlChanged, &controller.groupChanged})
        broadcaster->removeChangeListener (this);
}

juce::PropertiesFile* MonitorControllerComponent::userSettings() const
{
    return controller.getUserSettings();
}

bool MonitorControllerComponent::isLevelMeterSettingOn() const
{
    auto* settings = userSettings();
    return settings != nullptr && settings->getBoolValue ("ShowLevelMeter", false);
}

std::vector<KNetDevice*> MonitorControllerComponent::copySetupDeviceList() const
{
    return controller.copyDeviceList();
}

bool MonitorControllerComponent::isAdapterMicrophonePresent() const
{
    const auto* adapter = controller.getAdapterNode();
    return adapter != nullptr && adapter->isMicrophonePresent();
}

//==============================================================================
void MonitorControllerComponent::resized()
{
    const auto b = MainViewLayout::compute (getWidth(), getHeight());

    // Fixed places first; the bracket, grid, slider and level text get theirs below.
    setupNameLabel.setBounds (toRectangle (b.setupNameLabel));
    statusLabel.setBounds (toRectangle (b.statusLabel));
    playAllButton.setBounds (toRectangle (b.playAllButton));

    if (hexLayout != nullptr)
        hexLayout->setBounds (toRectangle (b.hexLayout));

    for (size_t i = 0; i < groupButtons.size() && i < b.groupButtons.size(); ++i)
        groupButtons[i]->setBounds (toRectangle (b.groupButtons[i]));

    muteAllButton.setBounds (toRectangle (b.muteAllButton));
    dimAllButton.setBounds (toRectangle (b.dimAllButton));
    referenceLevelButton.setBounds (toRectangle (b.referenceLevelButton));
    presetLevel1Button.setBounds (toRectangle (b.presetLevel1Button));
    presetLevel2Button.setBounds (toRectangle (b.presetLevel2Button));
    bassManButton.setBounds (toRectangle (b.bassManButton));
    calibratedButton.setBounds (toRectangle (b.calibratedButton));
    clickModeBox.setBounds (toRectangle (b.clickModeBox));
    linkBracket.setBounds (toRectangle (b.linkBracket));
    levelLabel.setBounds (toRectangle (b.levelLabel));
    splLabel.setBounds (toRectangle (b.splLabel));
    splLabel.toFront (false);
    adapterPictureArea = toRectangle (b.adapterPictureArea).toFloat();
    microphonePictureArea = toRectangle (b.microphonePictureArea).toFloat();
    masterSlider.setBounds (toRectangle (b.masterSlider));

    playAllButton.setVisible (b.gridAndPlayAllVisible);

    if (hexLayout != nullptr)
        hexLayout->setVisible (b.gridAndPlayAllVisible);

    statusLabel.setVisible (b.labelsVisible);
    setupNameLabel.setVisible (b.labelsVisible);
}

void MonitorControllerComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));

    if (adapterPicture != nullptr)
        adapterPicture->drawWithin (g, adapterPictureArea, juce::RectanglePlacement::centred, 1.0f);

    if (microphonePicture != nullptr && isAdapterMicrophonePresent())
        microphonePicture->drawWithin (g, microphonePictureArea, juce::RectanglePlacement::centred, 1.0f);
}

void MonitorControllerComponent::mouseDown (const juce::MouseEvent& event)
{
    if ((event.mods.isLeftButtonDown() || event.mods.isRightButtonDown()) &&
        adapterPictureArea.contains (event.position))
        openAdapterPanel();
}

void MonitorControllerComponent::openAdapterPanel()
{
    auto panel = std::make_unique<AdapterInfoComponent> (controller.getAdapterNode(), this,
                                                         controller.getFirmware().updateOfAdapter());
    const auto target = splLabel.getScreenBounds().translated (-(splLabel.getWidth() + calloutGap), 0);
    juce::CallOutBox::launchAsynchronously (std::move (panel), target, nullptr);
}

void MonitorControllerComponent::lookAndFeelChanged()
{
    const auto active = GridColours::find (*this, KorvanLookAndFeel::activeColourId);
    const auto alert = GridColours::find (*this, KorvanLookAndFeel::alertColourId);
    const auto caution = GridColours::find (*this, KorvanLookAndFeel::cautionColourId);

    for (auto& button : groupButtons)
        button->setColour (juce::TextButton::buttonOnColourId, active);

    for (auto* button : {&presetLevel1Button, &presetLevel2Button, &referenceLevelButton})
        button->setColour (juce::TextButton::buttonOnColourId, active);

    muteAllButton.setColour (juce::TextButton::buttonOnColourId, alert);
    bassManButton.setColour (juce::TextButton::buttonOnColourId, alert);
    dimAllButton.setColour (juce::TextButton::buttonOnColourId, caution);
    calibratedButton.setColour (juce::TextButton::buttonColourId,
                                getLookAndFeel().findColour (juce::TextButton::buttonColourId));
    calibratedButton.setColour (juce::TextButton::buttonOnColourId, active);

    recolourPictures();
    repaint();
}

void MonitorControllerComponent::recolourPictures()
{
    const auto line = GridColours::find (*this, KorvanLookAndFeel::foregroundColourId);
    const auto fill = GridColours::find (*this, KorvanLookAndFeel::surfaceColourId).withAlpha (0.0f);

    if (adapterPicture != nullptr)
    {
        adapterPicture->replaceColour (pictureFillColour, fill);
        adapterPicture->replaceColour (pictureLineColour, line);
    }

    if (microphonePicture != nullptr)
        microphonePicture->replaceColour (pictureLineColour, line);

    pictureLineColour = line;
    pictureFillColour = fill;
}

void MonitorControllerComponent::timerCallback()
{
    if (hexLayout != nullptr)
        hexLayout->refreshCells();

    const auto* adapter = controller.getAdapterNode();

    if (adapter != nullptr && adapter->isMicrophonePresent())
        splLabel.setText (MainViewState::splText (adapter->getMicrophoneLevelDb(), adapter->getMicrophoneOffset (1)),
                          juce::dontSendNotification);
    else
        splLabel.setText ({}, juce::dontSendNotification);
}

void MonitorControllerComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.volumeChanged || source == &controller.hardwareControlChanged ||
        source == &controller.spareChanged)
    {
        refreshLevelControls();
    }
    else if (source == &controller.bassBypassChanged)
    {
        bassManButton.setToggleState (controller.getBassManagementBypass(), juce::dontSendNotification);
    }
    else if (source == &controller.muteChanged)
    {
        muteAllButton.setToggleState (controller.getMute(), juce::dontSendNotification);
    }
    else if (source == &controller.dimChanged)
    {
        dimAllButton.setToggleState (controller.getDim(), juce::dontSendNotification);
    }
    else if (source == &controller.groupChanged)
    {
        updateGroupButtons();
        refreshAfterLayoutChange();
    }
    else if (source == &controller.networkChanged)
    {
        // Supervision adds devices it discovers and takes them on- and offline: the grid follows.
        auto devices = controller.copyDeviceList();

        if (devices != deviceList && hexLayout != nullptr)
        {
            deviceList = std::move (devices);
            hexLayout->setDevices (deviceList, true);
        }
        else if (hexLayout != nullptr)
        {
            hexLayout->repaint();
        }

        updateStatusText();
    }
    else if (auto* adapter = controller.getAdapterNode())
    {
        if (source == &adapter->getHoldBroadcaster())
            updateSliderEnabled();
        else if (source == &adapter->getRemoteBroadcaster())
            repaint();
    }
}

//==============================================================================
void MonitorControllerComponent::buttonClicked (juce::Button* button)
{
    if (button == &muteAllButton)
        muteAllClicked();
    else if (button == &dimAllButton)
    {
        controller.setDim (dimAllButton.getToggleState(), false);
        refreshStateButtons();
    }
    else if (button == &presetLevel1Button)
        presetClicked (1);
    else if (button == &presetLevel2Button)
        presetClicked (2);
    else if (button == &referenceLevelButton)
        referenceClicked();
    else if (button == &bassManButton)
        controller.setBassManagementBypass (bassManButton.getToggleState(), false);
    else if (button == &playAllButton)
        playAllClicked();
    else if (button == &calibratedButton)
    {
        controller.setCalibrationBypass (calibratedButton.getToggleState());
        updateCalibrationText();
    }
    else if (const int index = groupButtonIndex (button); index >= 0)
        groupButtonClicked (index);

    updateBassManEnabled();
}

void MonitorControllerComponent::muteAllClicked()
{
    // The system audio state, the level, the devices' states, the group's "VolumeMute", the adapter's
    // pending mute toggle dropped and the MIDI feedback: all of it is the controller's mute.
    controller.setMute (muteAllButton.getToggleState(), false);

    if (hexLayout != nullptr)
        hexLayout->repaint();

    refreshStateButtons();
}

void MonitorControllerComponent::playAllClicked()
{
    clearSoloMute();
    muteAllButton.setToggleState (false, juce::sendNotificationSync);
}

void MonitorControllerComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &clickModeBox)
        return;

    clearSoloMute();
    playAllButton.setVisible (true);
    const int index = clickModeBox.getSelectedItemIndex();

    if (index < 0 || index >= MainViewState::clickModeWords().size())
        return;

    const auto word = MainViewState::clickModeWords()[index];

    if (hexLayout != nullptr)
        hexLayout->setClickMode (word);

    if (auto* settings = userSettings())
        settings->setValue (MainViewState::clickModeKey, word);
}

void MonitorControllerComponent::updateBassManEnabled()
{
    std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));
    auto* setup = ControllerInternals::setup (controller);
    std::vector<KNetDevice*> devices;

    if (setup != nullptr)
        for (int i = 0; i < setup->getNumDevices(); ++i)
            devices.push_back (setup->getDevice (i));

    bassManButton.setEnabled (MainViewState::isBassManagementActive (devices));
}

void MonitorControllerComponent::refreshStateButtons()
{
    applySliderLevel();                 // 1
    controller.requestNetworkRefresh(); // 2

    bool mute = false, dim = false, bypass = false;
    {
        std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));

        if (auto* setup = ControllerInternals::setup (controller))
        {
            mute = setup->getGroupMute();
            dim = setup->getGroupDim();
            bypass = setup->getGroupSubwooferBypass();
        }
    }

    dimAllButton.setToggleState (dim, juce::sendNotificationSync);     // 3
    muteAllButton.setToggleState (mute, juce::sendNotificationSync);   // 4
    updateBassManEnabled();                                            // 5
    bassManButton.setToggleState (bypass, juce::sendNotificationSync); // 6
}

void MonitorControllerComponent::recallActiveGroup()
{
    controller.activateGroup (controller.getActiveGroupNumber(), false);

    if (hexLayout != nullptr)
        hexLayout->setDevices (deviceList, true);

    bool mute = false, dim = false, bypass = false;
    {
        std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));

        if (auto* setup = ControllerInternals::setup (controller))
        {
            mute = setup->getGroupMute();
            dim = setup->getGroupDim();
            bypass = setup->getGroupSubwooferBypass();
        }
    }

    controller.setMute (mute, false);
    controller.setDim (dim, false);
    controller.setBassManagementBypass (bypass, false);
    refreshStateButtons();
    Utils::DeleteAllWindows();
}

void MonitorControllerComponent::refreshAfterLayoutChange()
{
    if (hexLayout != nullptr)
        hexLayout->setDevices (deviceList, true);

    refreshStateButtons();
    Utils::DeleteAllWindows();
    updateCalibrationText();
}

void MonitorControllerComponent::updateCalibrationText()
{
    juce::String calibrationStatus (SpeakerGroup::notCalibratedText);
    bool modified = false;
    {
        std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));

        if (auto* setup = ControllerInternals::setup (controller))
        {
            if (const auto* group = setup->getActiveGroup())
            {
                juce::String text;
                group->getCalibrationTexts (text, calibrationStatus);
            }

            std::vector<KNetDevice*> devices;

            for (int i = 0; i < setup->getNumDevices(); ++i)
                devices.push_back (setup->getDevice (i));

            modified = MainViewState::isCalibrationModified (devices);
        }
    }

    const auto view = MainViewState::calibrationButton (calibrationStatus, modified, controller.getCalibrationBypass());
    const auto plain = getLookAndFeel().findColour (juce::TextButton::buttonColourId);

    calibratedButton.setColour (juce::TextButton::buttonColourId, plain);
    calibratedButton.setColour (juce::TextButton::buttonOnColourId,
                                view.calibrated ? GridColours::find (*this, KorvanLookAndFeel::activeColourId) : plain);
    calibratedButton.setEnabled (view.enabled);
    calibratedButton.setToggleState (view.on, juce::dontSendNotification);
    calibratedButton.setButtonText (view.text);
}

void MonitorControllerComponent::updateStatusText()
{
    const auto* adapter = controller.getAdapterNode();
    statusLabel.setText (MainViewState::statusText (adapter != nullptr && adapter->isOnline(), deviceList),
                         juce::dontSendNotification);
    setupNameLabel.setText (controller.getSetupFileName(), juce::dontSendNotification);
}

//==============================================================================
bool MonitorControllerComponent::confirmFirmwareUpdate (KNetDevice* device)
{
    if (device == nullptr)
        return false;

    juce::String statusText;
    const int status = device->getFirmwareStatus (statusText);
    juce::String message;

    if (status == firmwareUpToDate)
        message = TRANS ("Firmware already UP-TO-DATE, it will be redone, are you sure?");
    else if (status == firmwareUpdateAvailable)
        message = TRANS ("Firmware will be updated, are you sure? ");
    else
        return false;

    if (!prompts.ask (TRANS ("Firmware update"), message, TRANS ("Yes"), TRANS ("No")))
        return false;

    if (options.startFirmwareUpdate != nullptr)
        options.startFirmwareUpdate (device);
    else
        FirmwareUpdateProgressWindow::launch (controller.getFirmware().updateOfDevice (device->getDisplayModelName()));

    return true;
}

void MonitorControllerComponent::showUpdateNotice()
{
    auto check = options.checkForNewVersion;

    if (check == nullptr)
        check = [root = controller.getRoomCalibrationRoot()]
        {
            JuceHttpClient http;
            return Utils::CheckForNewVersion (http, root, orv::versionString);
        };

    startUpdateCheck (std::move (check), prompts);
}

void MonitorControllerComponent::startUpdateCheck (std::function<juce::String()> check, PromptService& prompts)
{
    auto* promptsToUse = &prompts;

    // The request may take its whole time-out: never on the message thread.
    juce::Thread::launch (
        [check, promptsToUse]
        {
            const auto answer = check != nullptr ? check() : juce::String();

            if (answer == "yes")
                juce::MessageManager::callAsync (
                    [promptsToUse]
                    {
                        promptsToUse->inform (PromptService::Icon::info, TRANS ("Software update available"),
                                              TRANS ("ORV update available."));
                    });
        });
}

//==============================================================================
void MonitorControllerComponent::unmuteSystem()
{
    if (!controller.getMute())
        return;

    controller.setMute (false, false);
    refreshStateButtons();
}

void MonitorControllerComponent::soloDevice (KNetDevice& device, bool exclusive)
{
    changeDeviceState ([&] (SystemSetup& setup) { setup.soloDevice (&device, true, exclusive); });
}

void MonitorControllerComponent::muteDevice (KNetDevice& device, bool exclusive)
{
    changeDeviceState ([&] (SystemSetup& setup) { setup.muteDevice (&device, true, exclusive); });
}

void MonitorControllerComponent::changeDeviceState (const std::function<void (SystemSetup&)>& change)
{
    {
        std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));

        if (auto* setup = ControllerInternals::setup (controller))
            change (*setup);
    }

    if (hexLayout != nullptr)
        hexLayout->refreshCells();
}

void MonitorControllerComponent::clearSoloMute()
{
    {
        std::lock_guard<StateLock> state (ControllerInternals::stateLock (controller));

        if (auto* setup = ControllerInternals::setup (controller))
            setup->clearSoloMute();
    }

    if (hexLayout != nullptr)
        hexLayout->refreshCells();
}
