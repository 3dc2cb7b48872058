/*
 * Shows level, group, microphone and system status in a small panel that deletes itself when its
 * timer runs out. Each refresh takes the latest snapshot, turns it into a ToastPanelModel view and
 * copies that into labels and buttons; the change flags of a published snapshot decide how much is
 * refreshed. Clicks go the other way, as calls to the monitor control or the controller. The
 * panel's height depends on its status text, so a new status is laid out again.
 */
#include "app/ui/InfoPanel.h"

#include "controller/MainController.h"
#include "network/KNetAdapterNode.h"
#include "resources/EmbeddedResources.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/TextRoom.h"

namespace
{
constexpr float captionFontHeight = 12.0f;
constexpr float groupFontHeight = 25.0f;
constexpr float levelFontHeight = 60.0f;
constexpr float valueFontHeight = 20.0f;
constexpr float logoCorner = 5.0f;
constexpr int logoBottomGap = 24; // the logo's strip starts this far above the bottom
constexpr int logoHeight = 12;
constexpr int statusHeight = 22; // one line of the status; two reach the logo's strip
const juce::Rectangle<int> statusCaptionBounds{239, 96, 152, 17};
const juce::Rectangle<int> statusBounds{239, 112, 157, statusHeight};
constexpr int sentenceLeft = 52, sentenceTop = 144, sentenceRight = 396; // under the level, across the panel
constexpr int captionHeight = 17, logoGap = 4;
constexpr int longestDisplaySeconds = 60 * 60; // keeps the timer's milliseconds far from overflow
constexpr int millisecondsPerSecond = 1000;
constexpr juce::uint32 logoWhite = 0xffffffff;

void setUpLabel (juce::Component& panel, juce::Label& label, const juce::String& text, float fontHeight,
                 juce::Justification justification, juce::Rectangle<int> bounds)
{
    label.setName ("new label");
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (fontHeight, juce::Font::bold));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setBounds (bounds);
    panel.addAndMakeVisible (label);
}
} // namespace

// The mute, dim, volume and bass bypass calls go to m, or to the controller itself when m is null.
// References are kept, so the controller, the publisher and the settings must outlive the panel.
InfoPanel::InfoPanel (MainController& c, SnapshotPublisher& publisher, juce::PropertySet& userSettings,
                      int displaySeconds, MonitorControl* m)
    : controller (c), snapshots (publisher), control (m != nullptr ? *m : static_cast<MonitorControl&> (c)),
      settings (userSettings)
{
    const auto topLeft = juce::Justification::topLeft;
    const auto centredLeft = juce::Justification::centredLeft;
    // Sample values such as "-30.5" only fill the labels until fullRefresh replaces them at the
    // end of the constructor.
    setUpLabel (*this, groupCaption, TRANS ("Group Preset:"), captionFontHeight, topLeft, {52, 3, 328, 17});
    setUpLabel (*this, groupLabel, "Group 1", groupFontHeight, topLeft, {52, 18, 340, 28});
    setUpLabel (*this, levelCaption, TRANS ("Level (dBFS)"), captionFontHeight, centredLeft, {52, 52, 152, 17});
    setUpLabel (*this, levelLabel, "-30.5", levelFontHeight, centredLeft, {56, 80, 160, 60});
    setUpLabel (*this, microphoneCaption, TRANS ("Mic (dB SPL)"), captionFontHeight, centredLeft, {239, 52, 157, 17});
    setUpLabel (*this, microphoneLabel, "\n30.5", valueFontHeight, centredLeft, {239, 68, 150, 22});
    setUpLabel (*this, statusCaption, TRANS ("System Status:"), captionFontHeight, centredLeft, statusCaptionBounds);
    setUpLabel (*this, statusLabel, TRANS ("OK"), valueFontHeight, centredLeft, statusBounds);

    struct ButtonSpec
    {
        juce::TextButton& button;
        const char* text;
        juce::String tooltip;
        int y;
    };

    // The buttons stand 22 apart and are 18 high, which leaves a gap of 4: "M" starts at 5 and
    // ends at 23, "D" starts at 27.
    const ButtonSpec buttons[] = {{muteButton, "M", TRANS ("Mute"), 5},
                                  {dimButton, "D", TRANS ("Dim"), 27},
                                  {preset1Button, "P1", TRANS ("Preset Level1"), 49},
                                  {preset2Button, "P2", TRANS ("Preset Level2"), 71},
                                  {bypassButton, "BM", TRANS ("Bass management bypass"), 93},
                                  {calibrationButton, "C", TRANS ("Calibration bypass"), 115}};
    constexpr int buttonWidth = 40;
    constexpr int buttonHeight = 18;

    for (const auto& entry : buttons)
    {
        entry.button.setName ("new button");
        entry.button.setButtonText (entry.text);
        entry.button.setTooltip (entry.tooltip);
        entry.button.setBounds (0, entry.y, buttonWidth, buttonHeight);
        entry.button.addListener (this);
        addAndMakeVisible (entry.button);
    }

    // Called by hand to give the buttons their first colours. The view still holds its initial
    // values here, so fullRefresh colours the labels again below.
    lookAndFeelChanged();

    for (const auto& entry : buttons)
        entry.button.setClickingTogglesState (true);

    calibrationButton.setEnabled (false);
    setSize (panelWidth, panelHeight);
    startCloseTimer (displaySeconds);
    // The first contents are read directly, without waiting for a change. The subscription comes
    // last, so that no callback meets a half-built panel.
    fullRefresh();
    subscription =
        snapshots.subscribe ([this] (const auto& snapshot, auto changes) { followSnapshot (snapshot, changes); });
}

InfoPanel::~InfoPanel()
{
    // The subscription's callback captures this, so it is dropped before the labels and buttons it
    // would write to are destroyed.
    stopTimer();
    subscription.reset();
}

void InfoPanel::startCloseTimer (int displaySeconds)
{
    // The seconds are held between 0 and 3600: 5 gives 5000 ms, -1 gives 0, which JUCE raises to 1
    // ms, and the longest is 3,600,000 ms. Starting a running timer replaces its interval, so
    // restart begins the count anew.
    startTimer (juce::jlimit (0, longestDisplaySeconds, displaySeconds) * millisecondsPerSecond);
}

void InfoPanel::restart (int displaySeconds)
{
    fullRefresh();
    startCloseTimer (displaySeconds);
}

// The panel must have been created with new, and whoever keeps a pointer to it must be able to
// notice that it is gone. Nothing may touch a member after the delete.
void InfoPanel::timerCallback()
{
    stopTimer();
    setVisible (false);
    delete this;
}

// The changes are a set of bits, so several branches can run for one snapshot. A volume, hardware
// control or group change refreshes the whole panel; the others update their own part. The toggles
// are set without notification, because a notification would reach buttonClicked and send the
// state back as a new command.
void InfoPanel::followSnapshot (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes changes)
{
    using P = SnapshotPublisher;
    const auto n = juce::dontSendNotification;

    if ((changes & (P::volumeChange | P::hardwareControlChange | P::groupChange)) != 0)
        fullRefresh();

    if ((changes & P::bassBypassChange) != 0)
        bypassButton.setToggleState (snapshot.audio.bassBypass, n);

    if ((changes & P::muteChange) != 0)
        muteButton.setToggleState (snapshot.audio.mute, n);

    if ((changes & P::dimChange) != 0)
        dimButton.setToggleState (snapshot.audio.dim, n);

    if ((changes & P::spareChange) != 0)
        levelRefresh();

    if ((changes & P::networkChange) != 0)
        statusRefresh();
}

// Both levelRefresh and statusRefresh start here, so neither works from an older view.
void InfoPanel::readSnapshot()
{
    inputs = ToastPanelModel::read (snapshots.snapshot());
    view = ToastPanelModel::describe (inputs);
}

void InfoPanel::levelRefresh()
{
    readSnapshot();
    levelCaption.setText (view.levelCaption, juce::dontSendNotification);
    levelLabel.setText (view.levelText, juce::dontSendNotification);
    applyStateColours();
}

void InfoPanel::statusRefresh()
{
    readSnapshot();
    const auto n = juce::dontSendNotification;
    statusLabel.setText (view.statusText, n);
    layOutStatus();
    applyStateColours();
    // A click flips a button by itself; setting the toggles from the view brings them back in line
    // with the snapshot. A preset button is thus lit by what the view says, not by having been
    // pressed.
    muteButton.setToggleState (view.mute, n);
    dimButton.setToggleState (view.dim, n);
    bypassButton.setToggleState (view.bypass, n);
    calibrationButton.setEnabled (false);
    calibrationButton.setToggleState (view.calibrationOn, n);
    preset1Button.setToggleState (view.preset1On, n);
    preset2Button.setToggleState (view.preset2On, n);
}

void InfoPanel::layOutStatus()
{
    // A status takes its column, on a second line when it needs one (down to the logo's strip),
    // where each of its words fits the column. A status with a wider word (a loanword in a face of
    // full-width letters) goes with its caption under the level, across the panel, at its font; a
    // longer one (why the adapter cannot be opened) is a sentence: it goes there in the captions'
    // size. The panel grows down to hold either.
    statusLabel.setFont (juce::Font (valueFontHeight, juce::Font::bold));
    // The font was put back just before measuring, since an earlier sentence may have left the
    // small one, and with that a status could seem to fit the column when it does not.
    const int columnHeight = TextRoom::labelHeight (statusLabel, statusBounds.getWidth(), statusHeight);
    const bool wordsFitColumn = TextRoom::labelUnitWidth (statusLabel) <= statusBounds.getWidth();
    int height = panelHeight;

    // The column takes a text up to 44 high, two lines of 22, whose widest unit is at most 157.
    // Both conditions are needed, as a short text can still hold a word that is too wide.
    if (wordsFitColumn && columnHeight <= 2 * statusHeight)
    {
        statusCaption.setBounds (statusCaptionBounds);
        statusLabel.setBounds (statusBounds.withHeight (columnHeight));
    }
    else
    {
        const int width = sentenceRight - sentenceLeft;
        statusCaption.setBounds (sentenceLeft, sentenceTop, width, captionHeight);

        // Measured across the full width of 344 (396 - 52): only a text still higher than 44 there
        // changes to the small font.
        if (TextRoom::labelHeight (statusLabel, width, statusHeight) > 2 * statusHeight)
            statusLabel.setFont (juce::Font (captionFontHeight, juce::Font::bold));

        statusLabel.setBounds (sentenceLeft, sentenceTop + captionHeight, width,
                               TextRoom::labelHeight (statusLabel, width, captionHeight));
        // The caption ends at 144 + 17 = 161, where the status starts. A status 34 high ends at
        // 195, and with the gap of 4 and the logo's 24 the panel needs 223; it never gets less
        // than panelHeight.
        height = juce::jmax (panelHeight, statusLabel.getBottom() + logoGap + logoBottomGap);
    }

    // This ends the recursion: the setBounds below calls resized, which comes back here and finds
    // the height already right.
    if (getHeight() == height)
        return;

    // A panel on the desktop stays within the display it is on.
    auto bounds = getBounds().withHeight (height);

    // Without a parent the bounds are screen coordinates and can be compared with a display;
    // inside a parent they are relative to it.
    if (getParentComponent() == nullptr)
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds))
            bounds = bounds.constrainedWithin (display->userArea);

    setBounds (bounds);
}

void InfoPanel::resized()
{
    // Whoever places the panel gives it the usual height: a sentence keeps the height it needs.
    layOutStatus();
}

void InfoPanel::fullRefresh()
{
    // This has to come first: it fills the view from which the group and microphone texts are
    // taken.
    levelRefresh();
    groupLabel.setText (view.groupName, juce::dontSendNotification);
    groupLabel.setTooltip (view.groupName);
    microphoneLabel.setText (view.microphoneText, juce::dontSendNotification);
    statusRefresh();
}

juce::Colour InfoPanel::colourOf (ToastPanelModel::StateColour colour) const
{
    switch (colour)
    {
    case ToastPanelModel::StateColour::alert:
        return findColour (KorvanLookAndFeel::alertColourId);
    case ToastPanelModel::StateColour::caution:
        return findColour (KorvanLookAndFeel::cautionColourId);
    case ToastPanelModel::StateColour::surface:
        break;
    }

    return findColour (KorvanLookAndFeel::surfaceColourId);
}

void InfoPanel::applyStateColours()
{
    // The state colours lie under the texts: each text takes the theme's colour where it reads on
    // its background, else black or white.
    const auto text = getLookAndFeel().findColour (juce::Label::textColourId);

    // The theme's text colour is asked of the look and feel, because the labels' own text colour
    // was overwritten by the previous call and may be the black or white chosen for another
    // background.
    for (auto [label, colour] :
         {std::pair (&levelLabel, view.levelColour), std::pair (&statusLabel, view.statusColour)})
    {
        const auto background = colourOf (colour);
        label->setColour (juce::Label::backgroundColourId, background);
        label->setColour (juce::Label::textColourId, KorvanLookAndFeel::readableTextColour (background, text));
    }
}

// A colour set on a button stays fixed there, so a new theme does not reach it by itself; each one
// is looked up and set again here.
void InfoPanel::lookAndFeelChanged()
{
    const auto on = juce::TextButton::buttonOnColourId;
    muteButton.setColour (on, findColour (KorvanLookAndFeel::alertColourId));
    bypassButton.setColour (on, findColour (KorvanLookAndFeel::alertColourId));
    dimButton.setColour (on, findColour (KorvanLookAndFeel::cautionColourId));
    preset1Button.setColour (on, findColour (KorvanLookAndFeel::activeColourId));
    preset2Button.setColour (on, findColour (KorvanLookAndFeel::activeColourId));
    calibrationButton.setColour (juce::TextButton::buttonColourId, findColour (juce::TextButton::buttonColourId));
    calibrationButton.setColour (on, findColour (KorvanLookAndFeel::activeColourId));
    applyStateColours();
}

void InfoPanel::buttonClicked (juce::Button* button)
{
    // JUCE flips the toggle before it calls the listeners, so this is already the new state.
    const bool on = button->getToggleState();

    // The preset buttons ignore the toggle: a click sends the level worked out from the latest
    // snapshot, whether the button went on or off.
    if (button == &muteButton)
        control.setMute (on, true);
    else if (button == &dimButton)
        control.setDim (on, true);
    else if (button == &preset1Button)
        control.setVolume (ToastPanelModel::presetLevel (ToastPanelModel::read (snapshots.snapshot()), 1), true);
    else if (button == &preset2Button)
        control.setVolume (ToastPanelModel::presetLevel (ToastPanelModel::read (snapshots.snapshot()), 2), true);
    else if (button == &bypassButton)
        control.setBassManagementBypass (on, true);
    else if (button == &calibrationButton)
        controller.setCalibrationBypass (on);
}

juce::Colour InfoPanel::getLogoColour() const
{
    // A missing setting counts as dark, and the case of the letters does not matter; any other
    // value gives the light theme's logo colour.
    return juce::Colour (settings.getValue ("theme", "dark").equalsIgnoreCase ("dark") ? logoWhite : lightLogoColour);
}

void InfoPanel::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), logoCorner);

    const auto xml = juce::parseXML (EmbeddedResources::findText ("logo_svg"));

    // Without a readable logo the panel keeps its plain background.
    if (xml == nullptr)
        return;

    if (auto logo = juce::Drawable::createFromSVG (*xml))
    {
        // Only the white parts of the drawing are recoloured. The strip is measured from the
        // bottom, so the logo moves down with a grown panel: at a height of 223 it starts at 199.
        logo->replaceColour (juce::Colour (logoWhite), getLogoColour());
        logo->drawWithin (g, juce::Rectangle<int> (0, getHeight() - logoBottomGap, getWidth(), logoHeight).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);
    }
}
