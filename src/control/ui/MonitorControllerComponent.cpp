// The main control view: construction, layout, painting, the timer, the change reactions and the
// state buttons. The level controls are in MonitorControllerLevels.cpp, the group buttons in
// MonitorControllerGroups.cpp.

#include "control/ui/MonitorControllerComponent.h"
#include "controller/MainController.h"

#include "OrvVersion.h"
#include "cloud/CloudUtils.h"
#include "control/AdapterProblem.h"
#include "control/LevelTexts.h"
#include "control/MainViewLayout.h"
#include "control/MainViewState.h"
#include "control/ui/AdapterInfoComponent.h"
#include "control/ui/FirmwareUpdateProgressWindow.h"
#include "controller/FirmwareOperation.h"
#include "layout/DeviceWindowTitles.h"
#include "layout/HexGridGeometry.h"
#include "layout/ui/DevicePictureLibrary.h"
#include "layout/ui/GridColours.h"
#include "platform/PromptService.h"
#include "ui/BoxLog.h"
#include "ui/ControlLog.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/TextLines.h"
#include "ui/TextRoom.h"
#include "ui/Utils.h"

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

/** The units of the texts (words, or a Japanese or Chinese text's phrases), where a line may end. */
juce::StringArray units (const juce::StringArray& texts)
{
    juce::StringArray found;

    for (const auto& text : texts)
    {
        juce::StringArray paragraphs;
        paragraphs.addLines (text.trim());

        for (const auto& paragraph : paragraphs)
        {
            int start = 0;

            for (const int end : TextLines::breaks (paragraph))
            {
                found.add (paragraph.substring (start, end).trim());
                start = end;
            }
        }
    }

    return found;
}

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
    // The editor of the editable level text: no background, and the theme's text colour (a label's
    // own black would not read on the dark theme's window).
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    label.removeColour (juce::TextEditor::textColourId);
}
} // namespace

MonitorControllerComponent::MonitorControllerComponent (MainController& mainController, PromptService& promptService,
                                                        Options viewOptions)
    : controller (mainController), prompts (promptService), options (std::move (viewOptions)),
      ownSnapshots (options.snapshots == nullptr ? std::make_unique<SnapshotPublisher> (controller) : nullptr),
      snapshots (options.snapshots != nullptr ? *options.snapshots : *ownSnapshots)
{
    snapshots.refresh(); // a publisher given by the program may not have seen the latest changes

    setName ("MonitorController"); // 1

    addAndMakeVisible (linkBracket); // 2 (the slider is made with the view)
    setUpChildren();                 // 3

    adapterPicture = DevicePictureLibrary::create ("adapter_svg"); // 4
    microphonePicture = DevicePictureLibrary::create ("microphone_svg");

    updateGroupButtons();                  // 5
    setSize (initialWidth, initialHeight); // 6

    const auto now = snapshots.get(); // kept: a refresh may replace the latest // 7
    showGrid (*now);

    muteAllButton.setClickingTogglesState (true); // 8
    muteAllButton.setToggleState (now->audio.mute, juce::dontSendNotification);

    for (auto* button : {&dimAllButton, &presetLevel1Button, &presetLevel2Button, &referenceLevelButton})
        button->setClickingTogglesState (true);

    // 9: the level that plays, which after a setup read is the setup's stored level. Building the
    // view sends nothing: a view made before the read reached the snapshot, or rebuilt after a
    // change of language, never pushes a level it did not get from the setup or the user.
    const float playing = now->audio.level;
    levelValue = LevelTexts::clampToLimit (playing, 0.0f); // the slider's range
    masterSlider.getValueObject().referTo (levelValue);
    masterSlider.setName (KorvanLookAndFeel::masterSliderName);

    maxLevelLabel.setVisible (LevelTexts::isRestricted (playing, now->levelLimit)); // 10
    bassManButton.setClickingTogglesState (true);                                   // 11
    startTimer (timerPeriodMs);                                                     // 12
    setupNameLabel.setText (now->setupFileName, juce::dontSendNotification);        // 13
    subscription = snapshots.subscribe ([this] (const auto& snapshot, auto changes) // 14
                                        { followSnapshot (snapshot, changes); });
    updateSliderEnabled();                // 15
    setComponentID ("MonitorController"); // 16
    showStateButtons();                   // 17

    clickModeBox.setSelectedItemIndex (0, juce::sendNotificationAsync); // 18
    playAllButton.toFront (false);

    updateLevelText(); // 19
    lookAndFeelChanged();

    levelLabel.setEditable (true, true, false); // 20
    NamedControls::setName (levelLabel, "Level");
    levelLabel.onTextChange = [this] { applyTypedLevel(); };

    if (options.keyMappings != nullptr) // 21
        addKeyListener (options.keyMappings);

    setUpClickModeBox(); // 22
    selectStoredClickMode();
    updateCalibrationText(); // 23
    updateStatusText();
    logShownSetup();

    // 24: both delayed calls belong to the view: a view replaced before the update check answered
    // drops the answer with it, and a quit leaves nothing of them behind.
    if (options.updateNoticeDelayMs > 0)
        updateNoticeCall.start (options.updateNoticeDelayMs, [this] { showUpdateNotice(); });

    if (options.focusDelayMs > 0)
        focusCall.start (options.focusDelayMs,
                         [this]
                         {
                             if (mayTakeKeyboard())
                                 grabKeyboardFocus();
                         });
}

bool MonitorControllerComponent::mayTakeKeyboard() const
{
    // Not away from a field of the view the user is typing in, nor from a box or window in front:
    // JUCE would move the window system's keyboard to the main window, and the keys meant for the
    // box would reach the box's own window no more.
    if (!isShowing() || hasKeyboardFocus (true) || isCurrentlyBlockedByAnotherModalComponent())
        return false;

    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused == nullptr || focused->getTopLevelComponent() == getTopLevelComponent();
}

MonitorControllerComponent::~MonitorControllerComponent()
{
    if (options.keyMappings != nullptr)
        removeKeyListener (options.keyMappings);

    levelLabel.onTextChange = nullptr;
    subscription.reset();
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

    splLabel.setBorderSize (juce::BorderSize<int> (1, 0, 1, 0)); // "120 dB SPL" in the large font takes the width

    maxLevelLabel.setBounds (maxLevelLabelX, maxLevelLabelY, maxLevelLabelWidth, maxLevelLabelHeight);

    clickModeBox.setName ("new combo box");
    NamedControls::setName (clickModeBox, "Click Mode");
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

    if (auto* settings = viewSettings())
        stored = settings->getValue (MainViewState::clickModeKey, MainViewState::defaultClickMode);

    const int index = MainViewState::clickModeIndex (stored);

    if (index >= 0)
        clickModeBox.setSelectedItemIndex (index, juce::sendNotificationAsync);
}

juce::PropertiesFile* MonitorControllerComponent::viewSettings() const
{
    return controller.getUserSettings();
}

bool MonitorControllerComponent::showsLevelMeters() const
{
    auto* settings = viewSettings();
    return settings != nullptr && settings->getBoolValue ("ShowLevelMeter", false);
}

//==============================================================================
std::vector<std::pair<juce::TextButton*, juce::StringArray>> MonitorControllerComponent::leftColumnTexts()
{
    return {{&muteAllButton, {muteAllButton.getButtonText()}},
            {&dimAllButton, {dimAllButton.getButtonText()}},
            {&referenceLevelButton, {referenceLevelButton.getButtonText(), TRANS ("No Ref Level")}},
            {&presetLevel1Button, {presetLevel1Button.getButtonText()}},
            {&presetLevel2Button, {presetLevel2Button.getButtonText()}},
            {&bassManButton, {bassManButton.getButtonText()}},
            {&calibratedButton, MainViewState::calibrationButtonTexts()}};
}

int MonitorControllerComponent::leftColumnWidth()
{
    // Every text the column's controls can show in the language in use, each on one line at the
    // controls' fonts, as far as the grid leaves room; a text wider than that takes more lines, its
    // words (or a Japanese or Chinese text's phrases) whole. The column never changes width with a
    // state. The click-mode box has one line: its items always get their width.
    const int rings = hexLayout != nullptr ? hexLayout->getRingCount() : 1;
    int oneLine = MainViewLayout::columnWidth, words = TextRoom::comboBoxWidth (clickModeBox);

    for (auto& [button, texts] : leftColumnTexts())
    {
        oneLine = juce::jmax (oneLine, TextRoom::buttonWidth (*button, texts));
        words = juce::jmax (words, TextRoom::buttonWidth (*button, units (texts)));
    }

    return juce::jmax (words, juce::jmin (oneLine, MainViewLayout::leftColumnRoom (getWidth(), rings)));
}

MainViewLayout::LeftRowHeights MonitorControllerComponent::leftRowHeights (int columnWidth)
{
    MainViewLayout::LeftRowHeights heights{};
    size_t row = 0;

    for (auto& [button, texts] : leftColumnTexts())
    {
        const auto font = button->getLookAndFeel().getTextButtonFont (*button, MainViewLayout::rowHeight);
        const auto area =
            KorvanLookAndFeel::buttonTextArea (*button, font.getHeight(), {columnWidth, MainViewLayout::rowHeight});
        int lines = 1;

        for (const auto& text : texts)
            lines = juce::jmax (lines, TextLines::layOut (text, font, (float)area.getWidth()).lines.size());

        // The look and feel's margins above and below the text, at the row's height.
        const int margins = MainViewLayout::rowHeight - area.getHeight();
        heights[row++] =
            juce::jmax (MainViewLayout::rowHeight, (int)std::ceil ((float)lines * font.getHeight()) + margins);
    }

    return heights;
}

void MonitorControllerComponent::resized()
{
    // The column's controls take their heights first; their texts then tell the column's width
    // (as far as the grid's cells keep their least height) and the rows' heights.
    // A word of the left column wider than its room narrows the group buttons' column instead of
    // the grid's cells.
    layOut (MainViewLayout::compute (getWidth(), getHeight()));
    const int width = leftColumnWidth();
    int groupButtonsWidth = MainViewLayout::columnWidth;

    for (auto& button : groupButtons)
        groupButtonsWidth = juce::jmax (groupButtonsWidth, TextRoom::buttonWidth (*button));

    const int rings = hexLayout != nullptr ? hexLayout->getRingCount() : 1;
    layOut (MainViewLayout::compute (getWidth(), getHeight(), width, TextRoom::buttonWidth (playAllButton),
                                     leftRowHeights (width),
                                     MainViewLayout::rightColumnRoom (getWidth(), rings, width, groupButtonsWidth)));
}

void MonitorControllerComponent::layOut (const MainViewLayout::Bounds& b)
{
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

    if (microphonePicture != nullptr && snapshot().microphone.present)
        microphonePicture->drawWithin (g, microphonePictureArea, juce::RectanglePlacement::centred, 1.0f);
}

void MonitorControllerComponent::mouseDown (const juce::MouseEvent& event)
{
    if ((event.mods.isLeftButtonDown() || event.mods.isRightButtonDown()) &&
        adapterPictureArea.contains (event.position))
        openAdapterPanel();
}

std::vector<MonitorControllerComponent::Part> MonitorControllerComponent::getNamedParts() const
{
    return {{"picture", "Adapter", adapterPictureArea.getSmallestIntegerContainer()}};
}

void MonitorControllerComponent::openAdapterPanel()
{
    // The panel may outlive this view (the call-out box is the desktop's): it asks through a safe pointer.
    auto latest = [view = juce::Component::SafePointer<MonitorControllerComponent> (this)]
    { return view != nullptr ? view->getSnapshots().get() : nullptr; };
    AdapterInfoComponent::Actions actions;
    actions.requestMicrophoneSerial = [&c = controller] { c.requestMicrophoneSerial(); };
    actions.startUpdate = [&c = controller, &p = prompts]
    { FirmwareUpdateProgressWindow::launchForAdapter (c.getFirmware(), p); };
    auto panel = std::make_unique<AdapterInfoComponent> (std::move (latest), prompts, std::move (actions), this);
    const auto target = splLabel.getScreenBounds().translated (-(splLabel.getWidth() + calloutGap), 0);
    auto& box = Utils::LaunchCallOutBox (std::move (panel), target, *this);
    BoxLog::watch (box, "Adapter panel");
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
    if (statusNoticeTicksLeft > 0 && --statusNoticeTicksLeft == 0)
        updateStatusText();

    // The meters, clip and online states: the snapshot anew, for every page that follows it.
    snapshots.refresh (SnapshotPublisher::periodicRefresh);
}

void MonitorControllerComponent::showMeters (const ControllerSnapshot& now)
{
    showDevices (now);

    if (hexLayout != nullptr)
        hexLayout->refreshCells();

    if (now.microphone.present)
        splLabel.setText (MainViewState::splText (now.microphone.levelDb, now.microphone.offset1),
                          juce::dontSendNotification);
    else
        splLabel.setText ({}, juce::dontSendNotification);
}

void MonitorControllerComponent::followSnapshot (const ControllerSnapshot& now, SnapshotPublisher::Changes changes)
{
    using P = SnapshotPublisher;

    if ((changes & (P::volumeChange | P::hardwareControlChange | P::spareChange)) != 0)
        refreshLevelControls();

    if ((changes & P::bassBypassChange) != 0)
        bassManButton.setToggleState (now.audio.bassBypass, juce::dontSendNotification);

    if ((changes & P::muteChange) != 0)
        muteAllButton.setToggleState (now.audio.mute, juce::dontSendNotification);

    if ((changes & P::dimChange) != 0)
        dimAllButton.setToggleState (now.audio.dim, juce::dontSendNotification);

    if ((changes & P::groupChange) != 0)
    {
        updateGroupButtons();
        refreshAfterLayoutChange();
    }

    if ((changes & P::networkChange) != 0)
    {
        // Supervision adds devices it discovers and takes them on- and offline: the grid follows.
        showDevices (snapshot());
        updateStatusText();
    }

    if ((changes & P::potentiometerStateChange) != 0)
        updateSliderEnabled();

    if ((changes & P::microphoneStateChange) != 0)
        repaint(); // the microphone picture is drawn or dropped

    if ((changes & P::periodicRefresh) != 0)
        showMeters (snapshot());

    if ((changes & P::commandsRanChange) != 0)
    {
        // The outcome of a command this view (or another) queued: a group activated, a bypass
        // sent, a new layout or setup in place.
        bassManButton.setToggleState (now.audio.bassBypass, juce::dontSendNotification);
        updateGroupButtons();
        updateBassManEnabled();
        updateCalibrationText();
        showGrid (snapshot());
        refreshLevelControls(); // a setup read applies its stored level on the controller thread
        logShownSetup();
    }
}

void MonitorControllerComponent::logShownSetup()
{
    const auto* group = snapshot().activeGroup();
    const auto shown = "Main view shows the level " + levelLabel.getText() + ", the group " +
                       (group != nullptr ? group->name : juce::String()).quoted() + " and " +
                       juce::String (hexLayout != nullptr ? hexLayout->getRingCount() : 0) + " rings";

    if (shown == shownSetup)
        return;

    shownSetup = shown;

    // The grid's cells, by the serials of their devices, as the setup now places them.
    if (isShowing())
        ControlLog::logPage (*this);

    juce::Logger::writeToLog (shown);
}

void MonitorControllerComponent::showGrid (const ControllerSnapshot& now)
{
    const int rings = HexGridGeometry::clampRings (now.hasSetup ? now.gridSize : 1);

    if (hexLayout != nullptr && hexLayout->getRingCount() == rings)
    {
        showDevices (now);
        return;
    }

    // A setup read after the view was made may bring another grid size: the grid is made anew.
    hexLayout = std::make_unique<CustomHexLayoutComponent> (rings, false);
    addAndMakeVisible (*hexLayout);
    hexLayout->setDevices (now.devices, true);

    if (const int index = clickModeBox.getSelectedItemIndex();
        index >= 0 && index < MainViewState::clickModeWords().size())
        hexLayout->setClickMode (MainViewState::clickModeWords()[index]);

    playAllButton.toFront (false);
    resized();
}

void MonitorControllerComponent::showDevices (const ControllerSnapshot& now)
{
    if (hexLayout == nullptr)
        return;

    if (hexLayout->isPlacedAs (now.devices))
        hexLayout->updateDevices (now.devices);
    else
        hexLayout->setDevices (now.devices, true);

    hexLayout->repaint();
}

void MonitorControllerComponent::followCommand()
{
    snapshots.refresh();
    showDevices (snapshot());
}

void MonitorControllerComponent::followCells()
{
    followCommand();

    if (hexLayout != nullptr)
        hexLayout->refreshCells();
}

//==============================================================================
void MonitorControllerComponent::buttonClicked (juce::Button* button)
{
    if (button == &muteAllButton)
        muteAllClicked();
    else if (button == &dimAllButton)
        controller.setDim (dimAllButton.getToggleState(), false, whileShown ([this] { refreshStateButtons(); }));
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

    snapshots.refresh();
    updateBassManEnabled();
}

void MonitorControllerComponent::muteAllClicked()
{
    // The system audio state, the level, the devices' states, the group's "VolumeMute", the adapter's
    // pending mute toggle dropped and the MIDI feedback: all of it is the controller's mute.
    // The buttons follow the group's states once the mute was made: before it, the snapshot
    // still holds the group's mute as it was.
    controller.setMute (muteAllButton.getToggleState(), false,
                        whileShown (
                            [this]
                            {
                                followCommand();
                                refreshStateButtons();
                            }));
}

std::function<void()> MonitorControllerComponent::whileShown (std::function<void()> work)
{
    return [page = juce::Component::SafePointer<MonitorControllerComponent> (this), work = std::move (work)]
    {
        if (page != nullptr)
            work();
    };
}

void MonitorControllerComponent::playAllClicked()
{
    clearCellStates();
    muteAllButton.setToggleState (false, juce::sendNotificationSync);
}

void MonitorControllerComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &clickModeBox)
        return;

    clearCellStates();
    playAllButton.setVisible (true);
    const int index = clickModeBox.getSelectedItemIndex();

    if (index < 0 || index >= MainViewState::clickModeWords().size())
        return;

    const auto word = MainViewState::clickModeWords()[index];
    juce::Logger::writeToLog ("Click mode: " + word);

    if (hexLayout != nullptr)
        hexLayout->setClickMode (word);

    if (auto* settings = viewSettings())
        settings->setValue (MainViewState::clickModeKey, word);
}

void MonitorControllerComponent::updateBassManEnabled()
{
    bassManButton.setEnabled (snapshot().bassManagementActive);
}

void MonitorControllerComponent::refreshStateButtons()
{
    applySliderLevel(); // 1 (renews the snapshot)
    followGroupStates();
}

void MonitorControllerComponent::showStateButtons()
{
    refreshLevelControls(); // the slider, the notice, the mute button and both texts
    dimAllButton.setToggleState (snapshot().audio.dim, juce::dontSendNotification);
    updateBassManEnabled();
    bassManButton.setToggleState (snapshot().audio.bassBypass, juce::dontSendNotification);
}

void MonitorControllerComponent::followGroupStates()
{
    controller.requestNetworkRefresh(); // 2

    const auto* group = snapshot().activeGroup();
    const bool mute = group != nullptr && group->mute;
    const bool dim = group != nullptr && group->dim;
    const bool bypass = group != nullptr && group->subwooferBypass;

    dimAllButton.setToggleState (dim, juce::sendNotificationSync);     // 3
    muteAllButton.setToggleState (mute, juce::sendNotificationSync);   // 4
    updateBassManEnabled();                                            // 5
    bassManButton.setToggleState (bypass, juce::sendNotificationSync); // 6
}

void MonitorControllerComponent::recallActiveGroup()
{
    snapshots.refresh();
    const auto* group = snapshot().activeGroup();
    const bool mute = group != nullptr && group->mute;
    const bool dim = group != nullptr && group->dim;
    const bool bypass = group != nullptr && group->subwooferBypass;

    controller.activateGroup (snapshot().activeGroupNumber, false);
    followCommand();

    if (hexLayout != nullptr)
        hexLayout->setDevices (snapshot().devices, true);

    controller.setMute (mute, false);
    controller.setDim (dim, false);
    controller.setBassManagementBypass (bypass, false);
    refreshStateButtons();
    Utils::DeleteAllWindows();
}

void MonitorControllerComponent::refreshAfterLayoutChange()
{
    snapshots.refresh();
    showGrid (snapshot());

    // The level is shown, not applied: after a setup read the controller thread applies the
    // setup's stored level, which a level taken from the view before it could override.
    refreshLevelControls();
    followGroupStates();
    Utils::DeleteAllWindows();
    updateCalibrationText();
}

void MonitorControllerComponent::updateCalibrationText()
{
    snapshots.refresh();
    const auto now = snapshots.get(); // kept: a refresh may replace the latest
    const auto* group = now->activeGroup();
    const auto status = group != nullptr ? group->calibrationStatus : juce::String (SpeakerGroup::notCalibratedText);
    const auto view = MainViewState::calibrationButton (status, now->calibrationModified, now->audio.calibrationBypass);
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
    snapshots.refresh();
    const auto now = snapshots.get(); // kept: a refresh may replace the latest
    const auto status =
        MainViewState::statusText (now->adapter.online, now->groupDeviceOffline, now->adapter.openProblem);
    const auto problem = now->adapter.online ? juce::String() : AdapterProblem::text (now->adapter.openProblem);
    statusLabel.setText (statusNoticeTicksLeft > 0 ? statusNotice : status, juce::dontSendNotification);
    statusLabel.setTooltip (problem.isNotEmpty() ? problem : statusTooltip());
    setupNameLabel.setText (now->setupFileName, juce::dontSendNotification);
}

void MonitorControllerComponent::showStatusNotice (const juce::String& text)
{
    statusNotice = text;
    statusNoticeTicksLeft = statusNoticeTicks;
    statusLabel.setText (text, juce::dontSendNotification);
}

//==============================================================================
void MonitorControllerComponent::confirmFirmwareUpdate (const juce::String& serial)
{
    snapshots.refresh();
    const auto* device = snapshot().findDevice (serial);

    if (serial.isEmpty() || device == nullptr)
        return;

    juce::String message;

    if (device->firmwareStatus == firmwareUpToDate)
        message = TRANS ("Firmware already UP-TO-DATE, it will be redone, are you sure?");
    else if (device->firmwareStatus == firmwareUpdateAvailable)
        message = TRANS ("Firmware will be updated, are you sure? ");
    else
        return;

    prompts.ask (TRANS ("Firmware update"), message, TRANS ("Yes"), TRANS ("No"),
                 [view = juce::Component::SafePointer<MonitorControllerComponent> (this), serial] (bool yes)
                 {
                     if (!yes || view == nullptr)
                         return;

                     // The question waited for the user: the device may have gone meanwhile.
                     view->snapshots.refresh();

                     if (view->options.startFirmwareUpdate != nullptr)
                         view->options.startFirmwareUpdate (serial);
                     else if (view->snapshot().findDevice (serial) != nullptr)
                         FirmwareUpdateProgressWindow::launchForDevice (view->controller.getFirmware(), serial,
                                                                        view->prompts);
                 });
}

void MonitorControllerComponent::showUpdateNotice()
{
    BackgroundRequest::Work check = [given = options.checkForNewVersion] (JobStop) { return given(); };

    if (options.checkForNewVersion == nullptr)
        check = [&http = controller.getHttpClient(), root = controller.getRoomCalibrationRoot()] (JobStop cancel)
        {
            return Utils::CheckForNewVersion (http, root, orv::versionString, Utils::newVersionTimeoutMs,
                                              HttpOptions::cancelledBy (cancel));
        };

    // The request may take its whole time-out: never on the message thread. The answer reaches
    // the prompt only while this view (and its check) still exists.
    updateCheck = std::make_unique<BackgroundRequest> ("Version check", std::move (check),
                                                       [this] (const juce::String& answer)
                                                       {
                                                           if (answer == "yes")
                                                               prompts.inform (PromptService::Icon::info,
                                                                               TRANS ("Software update available"),
                                                                               TRANS ("ORV update available."));
                                                       });
}

//==============================================================================
void MonitorControllerComponent::cellPressed (HexTestComponent& cell, const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        cell.showContextMenu();
    else
        cell.clickByMode();
}

DeviceWindowOpener& MonitorControllerComponent::getWindowOpener()
{
    return options.windows != nullptr ? *options.windows : DeviceWindowOpener::loggingOnly();
}

void MonitorControllerComponent::showDeviceInfo (HexTestComponent& cell)
{
    // Until the program registers its windows, the user is told so instead of nothing happening.
    if (options.windows == nullptr)
        return showStatusNotice (MainViewState::notAvailableText ("info"));

    if (const auto* device = cell.getDevice())
        getWindowOpener().openDeviceControl (*device, cell);
}

void MonitorControllerComponent::openAcousticEditor (HexTestComponent& cell)
{
    if (options.windows == nullptr)
        return showStatusNotice (MainViewState::notAvailableText ("edit"));

    const auto* device = cell.getDevice();

    if (device == nullptr || !DeviceWindowTitles::hasAcousticEditor (*device))
        return;

    // The cell's copy may be a turn old: the partner is looked up in the latest snapshot.
    const auto now = snapshots.get();
    const auto* current = now->findDevice (device->serial);
    const auto& target =
        DeviceWindowTitles::acousticEditorTarget (now->devices, current != nullptr ? *current : *device);
    getWindowOpener().openAcousticEditor (target, DeviceWindowTitles::acousticEditor (target));
}

void MonitorControllerComponent::openTestControls (HexTestComponent& cell)
{
    if (const auto* device = cell.getDevice())
        getWindowOpener().openTestControls (*device);
}

void MonitorControllerComponent::toggleLevelMeters()
{
    const bool on = !showsLevelMeters();

    if (auto* settings = viewSettings())
        settings->setValue ("ShowLevelMeter", on);

    if (hexLayout != nullptr)
        hexLayout->setShowLevelMeters (on);
}

bool MonitorControllerComponent::unmuteSystem()
{
    if (!snapshot().audio.mute)
        return false;

    // Every device is "normal" after it: the cell's command that follows is queued after it.
    controller.setMute (false, false,
                        whileShown (
                            [this]
                            {
                                followCommand();
                                refreshStateButtons();
                            }));
    return true;
}

void MonitorControllerComponent::soloCellDevice (const juce::String& serial, bool exclusive)
{
    controller.soloDevice (serial, exclusive, whileShown ([this] { followCells(); }));
}

void MonitorControllerComponent::muteCellDevice (const juce::String& serial, bool exclusive)
{
    controller.muteDevice (serial, exclusive, whileShown ([this] { followCells(); }));
}

void MonitorControllerComponent::clearCellStates()
{
    controller.clearSoloMute (whileShown ([this] { followCells(); }));
}
