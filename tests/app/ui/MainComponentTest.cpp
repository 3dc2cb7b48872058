#include "app/ui/MainComponent.h"
#include "app/ui/MainWindow.h"
#include "app/ui/SetupSummaryView.h"
#include "support/LogCapture.h"
#include "support/ScriptedPrompts.h"
#include "support/TurnMessageLoop.h"
#include "ui/JobProgressWindow.h"
#include "ui/JucePromptService.h"
#include "ui/Utils.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace
{
/** The controller's side as the main component sees it, with counters. */
class FakeSetup final : public SetupSource
{
public:
    bool isSetupLoaded() const override { return loaded; }
    bool templateExists() const override { return hasTemplate; }

    void importTemplateSetup (std::function<void (bool imported)> done) override
    {
        ++templateImports;
        loaded = hasTemplate;
        done (hasTemplate);
    }

    void loadLastUsedSetup (std::function<void()> done) override
    {
        ++lastSetupReads;
        loaded = lastSetupOnDisk;
        done();
    }

    void whenSetupRead (std::function<void()> then) override
    {
        if (readComesLater)
            waitingForRead = std::move (then);
        else
            then();
    }

    /** The start's read comes back now (it was held with readComesLater). */
    void readComesBack()
    {
        if (auto then = std::exchange (waitingForRead, nullptr))
            then();
    }

    State getState() const override { return {loaded, "Studio A", 4, 3, loaded ? 1 : 0}; }

    bool readComesLater = false;
    std::function<void()> waitingForRead;
    bool loaded = false;
    bool hasTemplate = false;
    bool lastSetupOnDisk = false;
    int templateImports = 0;
    int lastSetupReads = 0;
};

/** A page of another area, telling when it is deleted. */
class WizardPage final : public juce::Component
{
public:
    explicit WizardPage (int& deletedCount) : deleted (deletedCount) {}
    ~WizardPage() override { ++deleted; }

private:
    int& deleted;
};

/** A page with one button, "Next". */
class NextPage final : public juce::Component
{
public:
    NextPage()
    {
        setComponentID ("NextPage");
        next.setButtonText ("Next");
        next.setBounds (20, 30, 150, 32);
        addAndMakeVisible (next);
    }

    juce::TextButton next;
};

/** What a page's dialog or panel does while it is open: it sends (counted), every 10 ms. */
class SendingContent final : public juce::Component, private juce::Timer
{
public:
    explicit SendingContent (int& sentCount) : sent (sentCount)
    {
        setSize (200, 100);
        startTimer (10);
    }

private:
    void timerCallback() override { ++sent; }
    int& sent;
};

class MainComponentTest : public ::testing::Test
{
protected:
    PageFactory makePages (bool withLayoutPage)
    {
        PageFactory pages;
        pages.add (PageIds::monitorController, [this] { return std::make_unique<SetupSummaryView> (setup); });

        if (withLayoutPage)
            pages.add (PageIds::createLayout, [this] { return std::make_unique<WizardPage> (wizardPagesDeleted); });

        pages.add (PageIds::editGroup, [this] { return std::make_unique<WizardPage> (wizardPagesDeleted); });
        return pages;
    }

    std::unique_ptr<MainComponent> makeMain (bool withLayoutPage = true)
    {
        return std::make_unique<MainComponent> (settings, setup, prompts, makePages (withLayoutPage));
    }

    static juce::String pageId (MainComponent& main)
    {
        return main.getCurrentPage() != nullptr ? main.getCurrentPage()->getComponentID() : juce::String();
    }

    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    juce::PropertySet settings;
    FakeSetup setup;
    ScriptedPrompts prompts;
    int wizardPagesDeleted = 0;
};
} // namespace

TEST_F (MainComponentTest, FirstPageRule)
{
    struct Case
    {
        const char* what;
        bool loaded, hasTemplate;
        std::optional<bool> answer;
        const char* expectedPage;
        int expectedImports;
    };

    const Case cases[] = {
        {"setup loaded: the main control view", true, true, {}, PageIds::monitorController, 0},
        {"template, answered Yes: imported, main view", false, true, true, PageIds::monitorController, 1},
        {"template, answered No: the layout wizard", false, true, false, PageIds::createLayout, 0},
        {"no template: the layout wizard, no question", false, false, {}, PageIds::createLayout, 0},
    };

    for (const auto& c : cases)
    {
        setup = {};
        setup.loaded = c.loaded;
        setup.hasTemplate = c.hasTemplate;
        prompts = {};

        if (c.answer)
            prompts.answer (*c.answer);

        auto main = makeMain();
        EXPECT_EQ (pageId (*main), c.expectedPage) << c.what;
        EXPECT_EQ (setup.templateImports, c.expectedImports) << c.what;
        EXPECT_EQ (prompts.questions.size(), c.answer ? 1u : 0u) << c.what;
        EXPECT_EQ (main->getChildComponent (0), &main->getMenuBar()) << c.what;
        EXPECT_EQ (main->getChildComponent (1), main->getCurrentPage()) << c.what;
    }

    ASSERT_EQ (prompts.questions.size(), 0u);
}

TEST_F (MainComponentTest, TheTemplateQuestionIsTranslated)
{
    setup.hasTemplate = true;
    settings.setValue ("language", "German");
    prompts.answer (false);
    auto main = makeMain();

    ASSERT_EQ (prompts.questions.size(), 1u);
    EXPECT_EQ (prompts.questions[0].title, "ORV-Vorlagen-Setup laden");
    EXPECT_EQ (prompts.questions[0].okText, "Ja");
    EXPECT_EQ (prompts.questions[0].cancelText, "Nein");
    EXPECT_EQ (main->getLanguageNames()["German"], "Deutsch");
    EXPECT_EQ (main->getLanguageNames()["german"], "Deutsch"); // names ignore case
}

TEST_F (MainComponentTest, APageIdWithoutAPageShowsTheMainViewWithALogLine)
{
    LogCapture log;
    auto main = makeMain (false);
    EXPECT_EQ (pageId (*main), PageIds::monitorController);
    EXPECT_EQ (main->getCurrentPage()->getName(), "MonitorController");
    EXPECT_EQ (log.count ("The page CreateLayout is not available yet: showing the main control view"), 1);

    // The wizard's next page before it is registered: the main view again, and a log line.
    main->showPage (PageIds::calibrate);
    EXPECT_EQ (pageId (*main), PageIds::monitorController);
    EXPECT_EQ (log.count ("The page " + juce::String (PageIds::calibrate) + " is not available yet"), 1);
    EXPECT_EQ (log.count ("layout page is not available"), 0);
}

TEST_F (MainComponentTest, TheReplacedPageIsDeletedAfterTheSwitch)
{
    setup.loaded = true;
    setup.lastSetupOnDisk = true;
    auto main = makeMain();
    main->showPage (PageIds::editGroup);
    juce::Component::SafePointer<juce::Component> wizard (main->getCurrentPage());
    ASSERT_NE (wizard, nullptr);

    // The wizard's own button asks for the next page: it must outlive the call.
    main->showPage (std::make_unique<WizardPage> (wizardPagesDeleted));
    EXPECT_NE (wizard, nullptr);
    EXPECT_EQ (wizard->getParentComponent(), nullptr);
    EXPECT_EQ (wizardPagesDeleted, 0);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (wizard, nullptr);
    EXPECT_EQ (wizardPagesDeleted, 1);

    main->showMainPage();
    EXPECT_EQ (pageId (*main), PageIds::monitorController);
    main->deleteReplacedPages();
    EXPECT_EQ (wizardPagesDeleted, 2);
}

TEST_F (MainComponentTest, ShowMainPageReadsTheLastSetupAgain)
{
    struct Case
    {
        const char* what;
        bool lastSetupOnDisk, hasTemplate;
        const char* expectedPage;
    };

    for (const auto& c : {Case{"last setup read", true, false, PageIds::monitorController},
                          Case{"none, template read without a question", false, true, PageIds::monitorController},
                          Case{"neither: the layout wizard", false, false, PageIds::createLayout}})
    {
        setup = {};
        setup.loaded = true;
        auto main = makeMain();
        setup.lastSetupOnDisk = c.lastSetupOnDisk;
        setup.hasTemplate = c.hasTemplate;
        main->showPage (PageIds::editGroup);
        main->showMainPage();
        EXPECT_EQ (setup.lastSetupReads, 1) << c.what;
        EXPECT_EQ (pageId (*main), c.expectedPage) << c.what;
        EXPECT_TRUE (prompts.questions.empty()) << c.what;
    }
}

TEST_F (MainComponentTest, LayoutLeavesTheLogoStrip)
{
    setup.loaded = true;
    auto main = makeMain();
    EXPECT_EQ (main->getBounds(), juce::Rectangle<int> (0, 0, 900, 650));
    EXPECT_EQ (main->getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 900, 24));
    EXPECT_EQ (main->getCurrentPage()->getBounds(), juce::Rectangle<int> (0, 24, 900, 586));

    main->setSize (300, 50);
    EXPECT_EQ (main->getCurrentPage()->getHeight(), 0);
    main->setSize (300, 10);
    EXPECT_EQ (main->getMenuBar().getHeight(), 10);
    EXPECT_EQ (main->getCurrentPage()->getHeight(), 0);
}

TEST_F (MainComponentTest, ThemeFromTheSettingAndItsSwitch)
{
    setup.loaded = true;

    for (const auto& [theme, dark] :
         {std::pair{"DARK", true}, {"Dark", true}, {"light", false}, {"", false}, {"blue", false}})
    {
        settings.setValue ("theme", theme);
        auto main = makeMain();
        auto* expected = dark ? &main->getDarkLookAndFeel() : &main->getLightLookAndFeel();
        EXPECT_EQ (&main->getLookAndFeel(), expected) << theme;
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), expected) << theme;
    }

    settings.removeValue ("theme");
    auto main = makeMain();
    EXPECT_EQ (&main->getLookAndFeel(), &main->getDarkLookAndFeel()); // no setting: dark

    settings.setValue ("language", "Japanese");
    main->setTheme (false);
    EXPECT_EQ (settings.getValue ("theme"), "light");
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &main->getLightLookAndFeel());
    EXPECT_EQ (main->getLightLookAndFeel().getTypefaceForFont (juce::Font (14.0f))->getName(), "Noto Sans CJK JP");

    main.reset();
    // Its looks and feels are gone: JUCE's own is the default again, none dangles.
    EXPECT_EQ (dynamic_cast<KorvanLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (MainComponentTest, LogoColourFollowsTheTheme)
{
    setup.loaded = true;

    for (const auto& [theme, colour] :
         {std::pair{"dark", juce::Colours::white}, {"light", juce::Colour (MainComponent::lightLogoColour)}})
    {
        settings.setValue ("theme", theme);
        auto main = makeMain();
        juce::Image image (juce::Image::ARGB, 900, 650, true);
        juce::Graphics g (image);
        main->paintEntireComponent (g, false);

        int logoPixels = 0;
        for (int y = 650 - 32; y < 650 - 16; ++y)
            for (int x = 0; x < 900; ++x)
                if (image.getPixelAt (x, y) == colour)
                    ++logoPixels;

        EXPECT_GT (logoPixels, 100) << theme;
    }
}

TEST_F (MainComponentTest, ChangingTheLanguageRebuildsThePage)
{
    setup.loaded = true;
    auto main = makeMain();
    auto* before = main->getCurrentPage();
    main->setLanguage ("French");
    EXPECT_EQ (settings.getValue ("language"), "French");
    EXPECT_NE (main->getCurrentPage(), before);
    EXPECT_EQ (pageId (*main), PageIds::monitorController);
    EXPECT_EQ (main->getMenuBarNames()[0], "Fichier");

    main->showPage (std::make_unique<WizardPage> (wizardPagesDeleted)); // a page of no known id
    main->setLanguage ("German");
    EXPECT_EQ (pageId (*main), PageIds::createLayout);
}

TEST_F (MainComponentTest, CloseButtonOnTheMainViewStoresTheWindowAndQuits)
{
    setup.loaded = true;
    int quits = 0;
    MainWindow window ("ORV4  4.2.2", settings, makeMain(), [&quits] { ++quits; });
    window.setBounds (40, 30, 950, 700);

    window.closeButtonPressed();
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (settings.getIntValue ("Window_Width"), 950);
    EXPECT_EQ (settings.getIntValue ("Window_Height"), 700);
    EXPECT_EQ (settings.getIntValue ("Window_X"), 40);
    EXPECT_EQ (settings.getIntValue ("Window_Y"), 30);
}

namespace
{
/** A long job's progress window whose work runs until the test lets it end. */
class HeldJobWindow final : public JobProgressWindow
{
public:
    HeldJobWindow() : JobProgressWindow ("Held job", true, true, 1000) {}
    ~HeldJobWindow() override { stopAndJoin(); }

    juce::WaitableEvent release;

private:
    void run() override
    {
        while (!isStopRequested() && !release.wait (1))
        {
        }
    }

    void threadComplete (bool) override { delete this; }
};

/** A click of the left button at the centre of `target`, handed to its window's peer as the
    user's mouse is: a modal box holds it back as it holds back the user's. */
void clickThroughThePeer (juce::Component& target)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    peer->handleMouseEvent (mouse, at, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, now);
    peer->handleMouseEvent (mouse, at, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, now + 1);
}
} // namespace

// While a long job's progress window is in front (modal over every window), the window's own close
// button and the menu bar still take the user's click, as the window manager's close does: the
// close asks for the quit, which asks first during a firmware update. The rest of the window waits
// for the job. Before, the progress window held the close button and the menu bar back too.
TEST_F (MainComponentTest, TheCloseButtonAndTheMenuBarTakeAClickWhileAJobWindowIsInFront)
{
    setup.loaded = true;
    int quits = 0;
    MainWindow window ("ORV4  4.2.2", settings, makeMain(), [&quits] { ++quits; });
    window.setBounds (40, 30, 950, 700);
    auto* job = new HeldJobWindow();
    job->launchThread();
    ASSERT_TRUE (JobProgressWindow::isAnyInFront());

    EXPECT_FALSE (window.getMainComponent().getMenuBar().isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_TRUE (window.getMainComponent().getCurrentPage()->isCurrentlyBlockedByAnotherModalComponent())
        << "the page waits for the job";
    ASSERT_NE (window.getCloseButton(), nullptr);
    clickThroughThePeer (*window.getCloseButton());
    EXPECT_EQ (quits, 1);

    job->release.signal();
    ASSERT_TRUE (turnMessageLoopUntil ([] { return JobProgressWindow::getLiveCount() == 0; }));
    EXPECT_FALSE (JobProgressWindow::isAnyInFront());
}

TEST_F (MainComponentTest, CloseButtonOnAnotherPageGoesBackToTheMainView)
{
    setup.loaded = true;
    setup.lastSetupOnDisk = true;
    int quits = 0;
    MainWindow window ("ORV4  4.2.2", settings, makeMain(), [&quits] { ++quits; });
    window.getMainComponent().showPage (PageIds::editGroup);

    window.closeButtonPressed();
    EXPECT_EQ (quits, 0);
    EXPECT_FALSE (settings.containsKey ("Window_X"));
    EXPECT_EQ (setup.lastSetupReads, 1);
    EXPECT_EQ (pageId (window.getMainComponent()), PageIds::monitorController);
    EXPECT_TRUE (window.isVisible());
}

// The window manager's close on a calibration page with its "Preparations for Measurements" dialog,
// a device panel and the completion question open: the question is answered as Cancel (nothing
// applied) before the setup is read again, the dialog and the panel close with the page, and
// nothing is sent after the close.
TEST_F (MainComponentTest, APageThatGoesTakesItsQuestionDialogAndPanelAlong)
{
    setup.loaded = true;
    setup.lastSetupOnDisk = true;
    JucePromptService boxes;
    int sent = 0;
    std::vector<std::pair<bool, int>> answered; // the answer, and the setup's reads by then
    auto pages = makePages (true);
    pages.add (PageIds::calibrate, [this] { return std::make_unique<WizardPage> (wizardPagesDeleted); });
    MainWindow window ("ORV4  4.2.2", settings,
                       std::make_unique<MainComponent> (settings, setup, boxes, std::move (pages)), [] {});
    window.setBounds (40, 30, 950, 700);
    window.getMainComponent().showPage (PageIds::calibrate);

    // What the page opened.
    juce::Component::SafePointer<juce::Component> dialog (
        Utils::ShowDialog (std::make_unique<SendingContent> (sent), "Preparations for Measurements", 300, 200));
    ASSERT_NE (dialog, nullptr);
    juce::Component::SafePointer<juce::Component> panel (
        &Utils::LaunchCallOutBox (std::make_unique<SendingContent> (sent), {60, 60, 40, 30}, window));
    boxes.ask ("Calibration Completed", "Save acoustic settings to the Group preset?", "Save", "Cancel",
               [&] (bool save)
               {
                   answered.emplace_back (save, setup.lastSetupReads);
                   sent += save ? 1000 : 0; // the results applied
               });
    ASSERT_TRUE (turnMessageLoopUntil ([&sent] { return sent >= 2; })) << "the dialog and the panel send while open";

    window.closeButtonPressed();

    EXPECT_EQ (answered, (std::vector<std::pair<bool, int>>{{false, 0}}))
        << "answered as Cancel, before the setup was read again";
    EXPECT_EQ (setup.lastSetupReads, 1);
    EXPECT_EQ (pageId (window.getMainComponent()), PageIds::monitorController);
    EXPECT_EQ (dialog, nullptr) << "the dialog outlived its page";
    EXPECT_EQ (panel, nullptr) << "the panel outlived its page";

    const int sentAtClose = sent;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (sent, sentAtClose) << "sent after the close";
    EXPECT_EQ (answered.size(), 1u) << "answered once";
}

// The boxes of the page that goes close before the next page is built: a dialog that the next
// page opens as it is built stays with it.
TEST_F (MainComponentTest, ABoxTheNextPageOpensAsItIsBuiltStays)
{
    setup.loaded = true;
    int sent = 0;
    juce::Component::SafePointer<juce::Component> dialog;
    auto pages = makePages (true);
    pages.add (PageIds::calibrate,
               [&]
               {
                   dialog = Utils::ShowDialog (std::make_unique<SendingContent> (sent), "Preparations for Measurements",
                                               300, 200);
                   return std::make_unique<WizardPage> (wizardPagesDeleted);
               });
    MainComponent main (settings, setup, prompts, std::move (pages));

    main.showPage (PageIds::calibrate);

    EXPECT_NE (dialog, nullptr) << "closed with the page before";
    delete dialog.getComponent();
}

TEST_F (MainComponentTest, MainWindowContentAndRestoredBounds)
{
    setup.loaded = true;
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    settings.setValue ("Window_X", area.getX() + 10);
    settings.setValue ("Window_Y", area.getY() + 20);
    settings.setValue ("Window_Width", 1000);
    settings.setValue ("Window_Height", 700);
    MainWindow window ("ORV4  4.2.2", settings, makeMain(), [] {});

    EXPECT_FALSE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());
    EXPECT_EQ (window.getName(), "ORV4  4.2.2");
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (area.getX() + 10, area.getY() + 20, 1000, 700));
    EXPECT_EQ (MainComponent::getInstance(), &window.getMainComponent());
}

// The program's window shows and paints its frame before its first page is built (the layout
// wizard takes a while): the page comes in a turn of the loop after the first paint, and comes for
// certain; a read that comes back after the first paint builds it at once.
TEST_F (MainComponentTest, AFirstPageAfterTheFirstPaintIsBuiltOnceTheWindowHasPainted)
{
    for (const bool readAfterPaint : {false, true})
    {
        SCOPED_TRACE (readAfterPaint ? "read after the paint" : "read before the paint");
        setup.readComesLater = readAfterPaint;
        auto content = std::make_unique<MainComponent> (settings, setup, prompts, makePages (true), MenuServices{},
                                                        MainComponent::FirstPage::afterFirstPaint);
        auto* main = content.get();
        EXPECT_EQ (main->getCurrentPage(), nullptr) << "built before the window painted";

        MainWindow window ("ORV4  4.2.2", settings, std::move (content), [] {});
        ASSERT_TRUE (window.isShowing());

        if (readAfterPaint)
        {
            // Painted with no page; the read's outcome is built as it comes.
            ASSERT_TRUE (turnMessageLoopUntil ([&] { return window.getPeer() != nullptr && window.isOnDesktop(); }));
            window.getPeer()->performAnyPendingRepaintsNow();
            EXPECT_EQ (main->getCurrentPage(), nullptr);
            setup.readComesBack();
            EXPECT_EQ (pageId (*main), PageIds::createLayout);
        }

        ASSERT_TRUE (turnMessageLoopUntil ([&] { return main->getCurrentPage() != nullptr; }));
        EXPECT_EQ (pageId (*main), PageIds::createLayout);
        EXPECT_TRUE (main->getCurrentPage()->isShowing());
    }
}

TEST_F (MainComponentTest, SettingsMenuSwitchesThemeAndLanguage)
{
    setup.loaded = true;
    auto main = makeMain();
    const auto settingsMenu = main->getMenuForIndex (3, "Settings");
    EXPECT_EQ (settingsMenu.getNumItems(),
               6); // MIDI Settings, Theme, Level Panel, Keyboard shortcuts, Language, Tooltips
    EXPECT_EQ (main->getMenuForIndex (0, "File").getNumItems(), 0); // no controller: no setup files

    main->menuItemSelected (3, 3); // Use Light Theme
    EXPECT_EQ (settings.getValue ("theme"), "light");
    EXPECT_EQ (&main->getLookAndFeel(), &main->getLightLookAndFeel());

    main->menuItemSelected (2, 3); // Use Dark Theme
    EXPECT_EQ (settings.getValue ("theme"), "dark");

    main->menuItemSelected (21 + 4, 3); // the fifth language, "German"
    EXPECT_EQ (settings.getValue ("language"), "German");
    EXPECT_EQ (main->getMenuBarNames()[3], "Einstellungen");

    main->menuItemSelected (21 + 10, 3); // past the list: nothing
    EXPECT_EQ (settings.getValue ("language"), "German");
}

// The window runs find controls by name: a page is logged with its controls where they lie on the
// screen before the line that says it is shown, and again when the window moves.
TEST_F (MainComponentTest, APageShownLogsItsControlsBeforeItsLineAndAgainWhenTheWindowMoves)
{
    setup.loaded = true;
    MainWindow window ("ORV4  4.2.2", settings, makeMain(), [] {});
    window.setTopLeftPosition (30, 40);
    LogCapture log;
    auto page = std::make_unique<NextPage>();
    auto& next = page->next;
    window.getMainComponent().showPage (std::move (page));
    ASSERT_TRUE (turnMessageLoopUntil ([&log] { return log.count ("Showing the page NextPage") == 1; }));

    const auto nextLine = [&next]
    {
        const auto b = next.getScreenBounds();
        return "  button \"Next\" at " + juce::String (b.getX()) + "," + juce::String (b.getY()) + " size 150x32";
    };
    auto lines = log.getLines();
    const auto shown = lines.indexOf ("Showing the page NextPage");
    ASSERT_GE (shown, 1);
    EXPECT_TRUE (lines[shown - 1].startsWith ("Controls of the page NextPage (")) << lines[shown - 1];
    EXPECT_TRUE (lines[shown - 1].contains (nextLine())) << lines[shown - 1];
    EXPECT_TRUE (lines[shown - 1].contains ("  menu \"File\" at ")) << "the menu bar's titles";
    EXPECT_TRUE (lines[shown - 1].contains ("  button \"close\" at ")) << "the title bar's buttons";

    window.setTopLeftPosition (70, 90);
    lines = log.getLines();
    ASSERT_EQ (lines.size(), shown + 2);
    EXPECT_TRUE (lines[shown + 1].startsWith ("Controls of the page NextPage (")) << lines[shown + 1];
    EXPECT_TRUE (lines[shown + 1].contains (nextLine())) << "the new place: " << lines[shown + 1];
    EXPECT_EQ (log.count ("Showing the page"), 1) << "the page is shown once";
}
