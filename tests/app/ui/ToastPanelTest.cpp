/*
 * Exercises the tray icon and its toast panel from the controller's side: a test changes level,
 * mute or dim, delivers the pending notifications by hand, then looks at what the icon opened or
 * the panel shows. Whether a panel opens depends on the settings, the foreground window and the
 * UI-hidden flag, which the fixture holds so a test can change them between steps. Some tests go
 * through the icon, others build the panel directly to look at its buttons, colours and layout.
 * The last one has its own adapter, which refuses to open until told otherwise.
 */
#include "app/ui/InfoPanel.h"
#include "app/ui/SystemTrayComponent.h"
#include "ui/KorvanLookAndFeel.h"
#include "ui/Utils.h"

#include "support/ControllerFixture.h"
#include "support/RefusedAdapter.h"
#include "ui/TextRoom.h"

namespace
{
/** A controller on the simulated network, the user settings, a foreground the test sets, and the
    tray icon with hooks that count. */
class ToastPanelTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        start();
        // The publisher binds to the controller, so start() has to come first.
        snapshots = std::make_unique<SnapshotPublisher> (*controller);
        // Starting values that a test may override before its next change: 3 seconds open, placed
        // at location 8.
        settings.setValue ("toastPanelDelay_s", 3);
        settings.setValue ("toastPanelLocation", 8);
    }

    // Goes in reverse order of use: the icon and the panel hold references to the controller and
    // the publisher, so both are gone before the publisher is reset. A panel that a test deleted,
    // or that closed itself, reads as null here and is not deleted twice.
    void TearDown() override
    {
        tray.reset();

        if (panel != nullptr)
            delete panel.getComponent();

        snapshots.reset();
    }

    // The hooks read the fixture's members when they are called, so a test can flip uiHidden after
    // the icon exists. Leaving out hasTray passes an empty function, the case where nothing is
    // known about a tray.
    SystemTrayComponent& makeTray (std::function<bool()> hasTray = nullptr)
    {
        SystemTrayComponent::Application app;
        app.isUiHidden = [this] { return uiHidden; };
        app.resumeUi = [this] { ++resumes; };
        app.hasTray = std::move (hasTray);
        tray = std::make_unique<SystemTrayComponent> (*controller, *snapshots, settings, foreground, std::move (app));
        return *tray;
    }

    // Hands back a panel that no smart pointer owns: it goes when its time is up, when the test
    // deletes it, or in TearDown. The fixture watches just the latest one, so delete a panel
    // before making the next.
    InfoPanel& makePanel (int seconds = 3)
    {
        auto* made = new InfoPanel (*controller, *snapshots, settings, seconds);
        made->setLookAndFeel (&lookAndFeel);
        panel = made;
        return *made;
    }

    /** Delivers the notifications the controller posted, as the message loop would. */
    void deliver()
    {
        // Dispatching here is synchronous, so a test can check the outcome on the next line
        // without turning the message loop. A broadcaster missing from this list stays pending.
        for (auto* b : {&controller->volumeChanged, &controller->muteChanged, &controller->dimChanged,
                        &controller->bassBypassChanged, &controller->groupChanged, &controller->networkChanged,
                        &controller->hardwareControlChanged, &controller->spareChanged})
            b->dispatchPendingMessages();
    }

    juce::PropertySet settings;
    std::unique_ptr<SnapshotPublisher> snapshots;
    FixedForegroundWindow foreground;
    bool uiHidden = false;
    int resumes = 0;
    std::unique_ptr<SystemTrayComponent> tray;
    // Watches without owning: it turns null as soon as the panel is deleted, whoever deletes it.
    juce::Component::SafePointer<InfoPanel> panel;
    // Declared last and so destroyed first, which is why TearDown must already have deleted the
    // panel that uses it.
    KorvanLookAndFeel lookAndFeel{juce::LookAndFeel_V4::getDarkColourScheme()};
};
} // namespace

TEST_F (ToastPanelTest, OnePanelForAKnobTurnAndNoneWhileOurWindowIsInFront)
{
    auto& icon = makeTray();

    controller->setVolume (-20.0f, true);
    deliver();
    ASSERT_NE (icon.getPanel(), nullptr);
    EXPECT_EQ (icon.getPanelsMade(), 1);
    // Moving the bounds to the origin leaves the size alone to compare; the position is checked
    // separately below.
    EXPECT_EQ (icon.getPanel()->getBounds().withPosition (0, 0), juce::Rectangle<int> (0, 0, 420, 180));
    EXPECT_EQ (icon.getPanel()->getBounds().getTopLeft(),
               Utils::PanelBounds (Utils::MainDisplayArea(), 8).getTopLeft());
    EXPECT_EQ (icon.getPanel()->getLevelLabel().getText(), "-20.0");

    for (float level : {-20.5f, -21.0f, -21.5f})
    {
        controller->setVolume (level, true);
        deliver();
    }

    EXPECT_EQ (icon.getPanelsMade(), 1) << "the open panel is refreshed, not stacked";
    EXPECT_EQ (icon.getPanel()->getLevelLabel().getText(), "-21.5");
    EXPECT_EQ (icon.getPanel()->getClosePeriodMs(), 3000);

    // Stands in for the panel closing, so that the next check tells a newly opened panel from a
    // refreshed one.
    delete icon.getPanel();
    controller->setVolume (-21.5f, true); // the same level again: nothing new to show
    deliver();
    EXPECT_EQ (icon.getPanel(), nullptr);

    controller->setMute (true, true); // mute at the same level still counts
    deliver();
    // Two in all: the four level changes shared the first panel and the repeated level opened
    // none.
    EXPECT_EQ (icon.getPanelsMade(), 2);
    delete icon.getPanel();

    foreground.set (ForegroundWindow::Owner::thisProcess);
    controller->setVolume (-30.0f, true);
    deliver();
    EXPECT_EQ (icon.getPanel(), nullptr) << "our own window is in front";

    uiHidden = true;
    controller->setVolume (-31.0f, true);
    deliver();
    EXPECT_NE (icon.getPanel(), nullptr) << "after Hide UI it shows whatever is in front";
}

TEST_F (ToastPanelTest, NeverAndBadSettingsOpenNothingOrHoldTheirRange)
{
    auto& icon = makeTray();
    settings.setValue ("toastPanelDelay_s", -1);
    controller->setVolume (-20.0f, true);
    deliver();
    EXPECT_EQ (icon.getPanel(), nullptr);

    // Stored as text and far out of range: 2147483647 seconds would overflow an int once turned
    // into milliseconds. The panel is expected to stay 5000 ms, and location 42 to fall back to
    // the display's top left corner.
    settings.setValue ("toastPanelDelay_s", "2147483647");
    settings.setValue ("toastPanelLocation", "42");
    controller->setVolume (-21.0f, true);
    deliver();
    ASSERT_NE (icon.getPanel(), nullptr);
    EXPECT_EQ (icon.getPanel()->getClosePeriodMs(), 5000);
    EXPECT_EQ (icon.getPanel()->getBounds().getTopLeft(), Utils::MainDisplayArea().getTopLeft());
}

TEST_F (ToastPanelTest, TheIconIsADesktopWindowOnlyWhereATrayHoldsIt)
{
    const struct
    {
        const char* screen;
        std::function<bool()> hasTray;
        bool onDesktop;
    } cases[] = {
        {"a tray", [] { return true; }, true},
        {"no tray", [] { return false; }, false},
        {"nothing known", nullptr, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.screen);
        auto& icon = makeTray (c.hasTray);
        EXPECT_EQ (icon.isOnDesktop(), c.onDesktop);
        auto& desktop = juce::Desktop::getInstance();
        int windows = 0;

        // Counts the icon in the desktop's own list, so isOnDesktop() is not taken at its word and
        // a double entry would show as 2.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            windows += desktop.getComponent (i) == &icon ? 1 : 0;

        EXPECT_EQ (windows, c.onDesktop ? 1 : 0);

        // The toast panel opens as well without an icon.
        uiHidden = true;
        controller->setMute (true, true);
        deliver();
        EXPECT_NE (icon.getPanel(), nullptr);
        // Unmuting again makes the mute in the next case a real change; muting twice would give
        // nothing new to show.
        controller->setMute (false, true);
        deliver();
        delete icon.getPanel();
        tray.reset();
    }
}

TEST_F (ToastPanelTest, ATrayClickResumesTheWindow)
{
    auto& icon = makeTray();
    const auto source = juce::Desktop::getInstance().getMainMouseSource();

    for (auto button : {juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier})
    {
        const auto now = juce::Time::getCurrentTime();
        // Built by hand and passed straight to mouseDown, so no real pointer or tray is needed.
        // One left and one right press add up to the two resumes expected.
        const juce::MouseEvent click (source, {}, juce::ModifierKeys (button), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &icon,
                                      &icon, now, {}, now, 1, false);
        icon.mouseDown (click);
    }

    EXPECT_EQ (resumes, 2);
}

TEST_F (ToastPanelTest, ButtonsActAsARemoteAndTheControllersNotificationsComeBack)
{
    auto& p = makePanel();
    auto* group = controller->getActiveGroup();
    ASSERT_NE (group, nullptr);
    group->setVolumePreset (1, -40.0f);

    const int muteSends = controller->muteChanged.getSendCount();
    p.getMuteButton().triggerClick();
    // triggerClick() posts the click instead of running it, so the loop has to turn before the
    // result can be read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (controller->getMute());
    EXPECT_EQ (controller->muteChanged.getSendCount(), muteSends + 1) << "fromRemote: the views are told";

    p.getDimButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (controller->getDim());
    deliver();
    EXPECT_EQ (p.getLevelLabel().findColour (juce::Label::backgroundColourId),
               lookAndFeel.findColour (KorvanLookAndFeel::alertColourId))
        << "muted and dimmed: the alert colour";

    p.getPreset1Button().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    deliver();
    EXPECT_EQ (controller->getCurrentVolume(), -40.0f);
    EXPECT_TRUE (p.getPreset1Button().getToggleState());
    EXPECT_FALSE (p.getPreset2Button().getToggleState());

    // Half a decibel off the stored -40.0 is enough to put the preset button out.
    controller->setVolume (-40.5f, true);
    deliver();
    EXPECT_FALSE (p.getPreset1Button().getToggleState());

    // A preset above the level limit: the controller, which owns the limit, applies the limit.
    setup().setVolumeMaxLimit (-45.0f);
    p.getPreset1Button().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    deliver();
    EXPECT_EQ (controller->getCurrentVolume(), -45.0f) << "a preset above the level limit asks for the limit";

    EXPECT_FALSE (p.getCalibrationButton().isEnabled());
    EXPECT_EQ (p.getGroupLabel().getText(), group->getName());
}

TEST_F (ToastPanelTest, StatusAndLogoFollowTheAdapterAndTheTheme)
{
    auto& p = makePanel();
    // The expected text follows the adapter's actual state, so the check holds whether or not the
    // simulated one is online.
    const bool online = controller->getAdapterNode()->isOnline();
    EXPECT_EQ (p.getStatusLabel().getText(), online ? "OK" : "Adapter Offline");
    EXPECT_EQ (p.getLogoColour(), juce::Colour (0xffffffff));

    settings.setValue ("theme", "light");
    // Read right after the setting changes, with no deliver() between: the logo colour must not
    // wait for a controller notification.
    EXPECT_EQ (p.getLogoColour(), juce::Colour (InfoPanel::lightLogoColour));

    const juce::Image image = p.createComponentSnapshot (p.getLocalBounds());
    EXPECT_EQ (image.getWidth(), InfoPanel::panelWidth);
}

TEST_F (ToastPanelTest, TheLevelAndStatusReadOnTheirStateColoursInBothThemes)
{
    // Two themes with mute and dim on and off make eight panels, and two labels on each make
    // sixteen contrast checks.
    for (const bool dark : {true, false})
    {
        KorvanLookAndFeel theme (dark ? juce::LookAndFeel_V4::getDarkColourScheme()
                                      : juce::LookAndFeel_V4::getLightColourScheme());

        for (const bool mute : {false, true})
            for (const bool dim : {false, true})
            {
                controller->setMute (mute, true);
                controller->setDim (dim, true);
                deliver();
                auto& p = makePanel();
                p.setLookAndFeel (&theme);

                for (const auto* label : {&p.getLevelLabel(), &p.getStatusLabel()})
                    EXPECT_GE (KorvanLookAndFeel::contrastRatio (label->findColour (juce::Label::textColourId),
                                                                 label->findColour (juce::Label::backgroundColourId)),
                               KorvanLookAndFeel::minimumTextContrast)
                        << (dark ? "dark" : "light") << (mute ? " muted" : "") << (dim ? " dimmed" : "") << " \""
                        << label->getText() << '"';

                // The theme is local to the loop, so the panel lets go of it first; a
                // look-and-feel must not be destroyed while a component still uses it.
                p.setLookAndFeel (nullptr);
                delete panel.getComponent();
            }
    }
}

// A status whose word (or katakana loanword, in a face of full-width letters) is wider than the
// status column goes under the level across the panel, whole and at its own font, and the panel
// grows down to hold it above the logo's strip.
TEST_F (ToastPanelTest, AStatusWordWiderThanItsColumnGoesAcrossThePanelAtItsFont)
{
    const juce::String word ("Netzwerkzustandsmeldung");
    // All three statuses map to the same long word, so the test does not depend on the adapter's
    // state. setCurrentMappings takes ownership of the object, and the reset after the panel is
    // built deletes it and keeps the translation out of later tests.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "\"OK\" = \"" + word + "\"\n\"Adapter Offline\" = \"" + word + "\"\n\"LS Offline\" = \"" + word + "\"", false));
    auto& p = makePanel();
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    const auto& status = p.getStatusLabel();

    ASSERT_EQ (status.getText(), word);
    EXPECT_EQ (status.getFont().getHeight(), 20.0f) << "the status's own size";
    EXPECT_GE (status.getWidth(), TextRoom::labelUnitWidth (status)) << "the word whole";
    EXPECT_GE (status.getHeight(), TextRoom::labelHeight (status, status.getWidth(), 0)) << "every line shown";
    EXPECT_GE (status.getY(), p.getLevelLabel().getBottom()) << "under the level";
    EXPECT_LE (status.getBottom(), p.getHeight() - 24) << "above the logo's strip";
}

TEST_F (ToastPanelTest, ThePanelDeletesItselfWhenItsTimeIsUp)
{
    makePanel (0);
    ASSERT_NE (panel, nullptr);
    // Called directly instead of waiting for the timer. The panel deletes itself inside this call,
    // so it is checked through the watching pointer, which also lets TearDown skip it.
    panel->timerCallback();
    EXPECT_EQ (panel, nullptr);
}

// An adapter that is plugged in but cannot be opened: the status says why, whole, as the window
// does; the panel grows down to hold the sentence above the logo's strip, and is back to its
// usual size once the adapter opens.
TEST (ToastPanelAdapterTest, StatusSaysWhyTheAdapterCannotBeOpened)
{
    RefusedAdapter refused;
    SnapshotPublisher publisher (refused.getController());
    juce::PropertySet settings;
    auto* panel = new InfoPanel (refused.getController(), publisher, settings, 60);
    // Here the test owns the panel, so it must not close itself as well: 60 seconds is far longer
    // than the test runs. Declared last, the owner deletes the panel before the settings,
    // publisher and controller it refers to.
    const std::unique_ptr<InfoPanel> owner (panel);
    // No tray icon places the panel in this test, and the check that it stays within the display
    // after growing needs a real starting position.
    panel->setBounds (Utils::PanelBounds (Utils::MainDisplayArea(), 8)); // as the desktop places it

    refused.cycle();
    const auto& status = panel->getStatusLabel();
    EXPECT_EQ (status.getText(), RefusedAdapter::told);
    EXPECT_EQ (status.getHeight(), TextRoom::labelHeight (status, status.getWidth(), 0)) << "shown whole";
    EXPECT_GT (panel->getHeight(), InfoPanel::panelHeight);
    EXPECT_LE (status.getBottom(), panel->getHeight() - 24) << "above the logo's strip";
    EXPECT_GE (status.getY(), panel->getLevelLabel().getBottom()) << "under the level";
    EXPECT_TRUE (Utils::MainDisplayArea().contains (panel->getBounds())) << "within the display";

    refused.allowOpen();
    // The same label is read again after this cycle, so the panel has to replace the sentence and
    // shrink back, not just start out right.
    refused.cycle();
    EXPECT_EQ (status.getText(), "OK");
    EXPECT_EQ (panel->getHeight(), InfoPanel::panelHeight);
}
