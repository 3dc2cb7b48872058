#pragma once

#include "app/ToastPanelModel.h"
#include "controller/MonitorControl.h"
#include "controller/SnapshotPublisher.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

/** The toast panel: a small borderless window that shows the active group, the master level, the
    measurement microphone's level and the system status for a few seconds, with six small buttons
    for mute, dim, the two preset levels, bass-management bypass and calibration bypass (shown, never
    enabled). A status too long for its place (why the adapter cannot be opened) is shown under the
    level across the panel, which grows down to hold it. The buttons act as a remote control would (fromRemote true);
   the controller's notifications then bring the panel back in line.

    It shows the controller's snapshot and follows the publisher's announcements. It closes and
    deletes itself when its timer fires; restart() keeps a panel that is already open for another
    round. Message thread only. */
class InfoPanel final : public juce::Component, private juce::Timer, private juce::Button::Listener
{
public:
    static constexpr int panelWidth = 400;
    static constexpr int panelHeight = 180;
    static constexpr juce::uint32 lightLogoColour = 0xff007a53; // the logo's white in the light theme

    /** control drives the buttons (the controller itself unless a test gives another); the
        publisher must outlive the panel. */
    InfoPanel (MainController& controller, SnapshotPublisher& snapshots, juce::PropertySet& settings,
               int displaySeconds, MonitorControl* control = nullptr);
    ~InfoPanel() override;

    /** Another round: a full refresh and the close timer started again with displaySeconds. */
    void restart (int displaySeconds);

    /** Stops the timer, hides the panel and deletes it. */
    void timerCallback() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::Label& getGroupLabel() const { return groupLabel; }
    const juce::Label& getLevelLabel() const { return levelLabel; }
    const juce::Label& getStatusLabel() const { return statusLabel; }
    juce::TextButton& getMuteButton() { return muteButton; }
    juce::TextButton& getDimButton() { return dimButton; }
    juce::TextButton& getPreset1Button() { return preset1Button; }
    juce::TextButton& getPreset2Button() { return preset2Button; }
    juce::TextButton& getCalibrationButton() { return calibrationButton; }

    /** The colour the logo is drawn in now (white in the dark theme, green in the light one). */
    juce::Colour getLogoColour() const;

    /** The close timer's period in milliseconds (0 while stopped). */
    int getClosePeriodMs() const { return getTimerInterval(); }

private:
    void buttonClicked (juce::Button*) override;
    void fullRefresh();
    void levelRefresh();
    void statusRefresh();
    void layOutStatus();
    void applyStateColours();
    void startCloseTimer (int displaySeconds);
    juce::Colour colourOf (ToastPanelModel::StateColour colour) const;
    void readSnapshot();
    void followSnapshot (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes changes);

    MainController& controller;
    SnapshotPublisher& snapshots;
    MonitorControl& control;
    juce::PropertySet& settings;
    ToastPanelModel::Inputs inputs;
    ToastPanelModel::View view;

    juce::Label groupCaption, groupLabel, levelCaption, levelLabel, microphoneCaption, microphoneLabel, statusCaption,
        statusLabel;
    juce::TextButton muteButton, dimButton, preset1Button, preset2Button, bypassButton, calibrationButton;
    SnapshotPublisher::Subscription subscription;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanel)
};
