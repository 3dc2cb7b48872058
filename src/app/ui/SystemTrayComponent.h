#pragma once

#include "app/ToastOpenRule.h"
#include "app/ui/InfoPanel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class MainController;

/** The program's icon in the system tray ("ORV4 running!"). It follows the controller's snapshot
    and, when one of seven of its announcements (level, spare, hardware control, group, bypass, dim,
    mute) comes while another program is in front (or while the window is hidden), shows the toast
    panel at the stored desktop place for the stored time. One panel at a time: a further change
    refreshes the open panel, moves it to the stored place and restarts its time. A click on the
    icon (any button) brings the window back ("Resume UI"). The icon goes on the desktop only
    where the screen has a tray to hold it; the toast panels open either way. */
class SystemTrayComponent final : public juce::SystemTrayIconComponent, private juce::Timer
{
public:
    /** What the tray asks of the application. */
    struct Application
    {
        std::function<bool()> isUiHidden; // the window hidden by "Hide UI"
        std::function<void()> resumeUi;   // command 21, "Resume UI"
        std::function<bool()> hasTray;    // the screen has a system tray (nullptr: none)
    };

    /** The tray follows the program's one snapshot publisher, which must outlive it. The icon
        shows when the application's hasTray says the screen has a tray. */
    SystemTrayComponent (MainController& controller, SnapshotPublisher& snapshots, juce::PropertySet& settings,
                         ForegroundWindow& foreground, Application application);
    ~SystemTrayComponent() override;

    void mouseDown (const juce::MouseEvent&) override;

    /** The panel open now, or nullptr. */
    InfoPanel* getPanel() const { return panel.getComponent(); }

    /** How many panels were made (a refresh of the open one does not count). */
    int getPanelsMade() const { return panelsMade; }

    /** The icon pictures: the colour image and the template image. */
    static juce::Image makeIconImage();

private:
    void timerCallback() override {}
    void followSnapshot (const ControllerSnapshot& snapshot, SnapshotPublisher::Changes changes);

    MainController& controller;
    SnapshotPublisher& snapshots;
    juce::PropertySet& settings;
    ForegroundWindow& foreground;
    Application application;
    ToastOpenRule rule;
    juce::Component::SafePointer<InfoPanel> panel;
    int panelsMade = 0;
    SnapshotPublisher::Subscription subscription;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemTrayComponent)
};
