/*
 * Exercises the window helpers in Utils on real JUCE windows: keyed and plain content, closing in
 * bulk, placement, dialogs, call-out boxes and panels. The content classes count themselves in one
 * shared static counter, so each test can tell whether a helper freed what it was handed. The
 * fixture's TearDown closes what is still open, clears the main window and requires that counter
 * to be back at zero. Placement tests set a main window of known bounds or none, and skip
 * themselves when some window is already active, because that would change where new ones go.
 * Steps that finish asynchronously are followed by a short run of the message loop.
 */
#include "app/ui/ClosingWindowContent.h"
#include "app/ui/JucePromptService.h"
#include "app/ui/UniqueWindowContent.h"
#include "app/ui/Utils.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** Content that counts how many of its kind are alive, optionally kept to one window by a key. */
class CountedContent : public juce::Component
{
public:
    // The count is shared with the derived classes: a KeyedContent and a SettlingContent raise the
    // same number as plain content.
    CountedContent() { ++alive; }
    ~CountedContent() override { --alive; }
    static inline int alive = 0;
};

class KeyedContent final : public CountedContent, public UniqueWindowContent
{
public:
    explicit KeyedContent (juce::String windowKey) : key (std::move (windowKey)) {}
    juce::String getUniqueWindowKey() const override { return key; }

private:
    juce::String key;
};

/** Content that counts how often it was asked to settle before its window went. */
class SettlingContent final : public CountedContent, public ClosingWindowContent
{
public:
    // The count only goes up here and outlives a test, so whoever compares it has to set it to
    // zero first.
    void windowClosing() override { ++settled; }
    static inline int settled = 0;
};

class WindowHelpersTest : public ::testing::Test
{
protected:
    // Runs after the test body, when a main window declared there is already gone. Clearing the
    // pointer keeps the next test from placing windows on it. The final count catches content that
    // a helper leaked.
    void TearDown() override
    {
        Utils::DeleteAllWindows();
        Utils::SetMainWindow (nullptr);
        EXPECT_EQ (CountedContent::alive, 0);
    }

    // Dispatches messages for about 50 ms. Needed after anything that completes through the
    // message queue, such as a call posted from another thread or a modal dialog's deletion.
    static void runMessageLoopBriefly() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }
};
} // namespace

TEST_F (WindowHelpersTest, EqualKeysShareOneWindowAndTheNewContentIsFreed)
{
    auto* first = Utils::ShowInWindow (std::make_unique<KeyedContent> ("editor:1001"), "Editor", 900, 600);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getWidth(), 900);
    EXPECT_EQ (first->getHeight(), 600);

    // The helper takes ownership of the second content although it opens no window for it. The
    // count of 1 rather than 2 shows that the duplicate was deleted and the first window kept its
    // own content.
    auto* again = Utils::ShowInWindow (std::make_unique<KeyedContent> ("editor:1001"), "Editor", 900, 600);
    EXPECT_EQ (again, first);
    EXPECT_EQ (CountedContent::alive, 1);

    auto* other = Utils::ShowInWindow (std::make_unique<KeyedContent> ("editor:1002"), "Editor", 900, 600);
    EXPECT_NE (other, first);

    // Plain content is never merged.
    Utils::ShowInWindow (std::make_unique<CountedContent>(), "Help", 800, 600);
    Utils::ShowInWindow (std::make_unique<CountedContent>(), "Help", 800, 600);
    // Four windows remain: one for editor:1001, one for editor:1002 and two for Help, whose
    // content has no key and whose equal titles do not merge them.
    EXPECT_EQ (Utils::GetOpenWindows().size(), 4);
    EXPECT_EQ (CountedContent::alive, 4);
}

TEST_F (WindowHelpersTest, DeleteAllWindowsAfterSomeWereClosed)
{
    for (int i = 0; i < 3; ++i)
        Utils::ShowInWindow (std::make_unique<CountedContent>(), "Window", 400, 300);

    // Closing the middle window takes it out of the list at once, with no message loop in between.
    // The later bulk delete therefore works on a list that has already shrunk from three to two.
    Utils::GetOpenWindows()[1]->closeButtonPressed(); // the user closes one
    EXPECT_EQ (Utils::GetOpenWindows().size(), 2);
    EXPECT_EQ (CountedContent::alive, 2);

    Utils::DeleteAllWindows();
    EXPECT_TRUE (Utils::GetOpenWindows().isEmpty());
    EXPECT_EQ (CountedContent::alive, 0);

    Utils::DeleteAllWindows(); // an empty list is fine
}

TEST_F (WindowHelpersTest, ClosingEveryWindowLetsContentSettleAsTheCloseButtonDoesDiscardingDoesNot)
{
    // Each case holds a plain function pointer, so both ways of closing run over the same three
    // windows. Only two of them hold SettlingContent, hence 2 for deleting and 0 for discarding.
    struct Case
    {
        const char* name;
        void (*close)();
        int settled;
    };

    const Case cases[] = {{"DeleteAllWindows", Utils::DeleteAllWindows, 2},
                          {"DiscardAllWindows", Utils::DiscardAllWindows, 0}};

    for (const auto& c : cases)
    {
        // The counter is static and would carry the first case's 2 into the second.
        SettlingContent::settled = 0;
        Utils::ShowInWindow (std::make_unique<SettlingContent>(), "Editor", 400, 300);
        Utils::ShowInWindow (std::make_unique<CountedContent>(), "Help", 400, 300);
        Utils::ShowInWindow (std::make_unique<SettlingContent>(), "Editor", 400, 300);

        c.close();
        EXPECT_EQ (SettlingContent::settled, c.settled) << c.name;
        EXPECT_TRUE (Utils::GetOpenWindows().isEmpty()) << c.name;
        EXPECT_EQ (CountedContent::alive, 0) << c.name;
    }
}

TEST_F (WindowHelpersTest, DeleteAllWindowsFromAnotherThreadRunsOnTheMessageThread)
{
    Utils::ShowInWindow (std::make_unique<CountedContent>(), "Window", 400, 300);

    // The helper must return without waiting for the message thread, which is blocked in join()
    // here; a waiting call would deadlock. The content is therefore still alive after the join and
    // goes once the loop runs.
    std::thread controller ([] { Utils::DeleteAllWindows(); });
    controller.join();
    EXPECT_EQ (CountedContent::alive, 1); // posted, not done on the calling thread

    runMessageLoopBriefly();
    EXPECT_EQ (CountedContent::alive, 0);
}

TEST_F (WindowHelpersTest, WindowsAndDialogsArePlacedOnTheMainWindowWhenNoneIsActive)
{
    juce::DocumentWindow main ("main", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    main.setBounds (200, 150, 900, 700);
    Utils::SetMainWindow (&main);

    if (juce::TopLevelWindow::getActiveTopLevelWindow() != nullptr)
        GTEST_SKIP() << "a window is active on this display";

    auto* window = Utils::ShowInWindow (std::make_unique<CountedContent>(), "Help", 800, 600);
    // A new window is offset by 20 pixels each way from the main window's corner: 200 + 20 = 220
    // and 150 + 20 = 170.
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (220, 170, 800, 600));
    Utils::DeleteAllWindows(); // the new window may have become the active one

    // A dialog keeps its own size, centred on the window; it is not stretched over it.
    auto* dialog = Utils::ShowDialog (std::make_unique<CountedContent>(), "About", 484, 438);
    ASSERT_NE (dialog, nullptr);
    // The size is checked on the content, since the dialog's own bounds also include its title bar
    // and border.
    EXPECT_EQ (dialog->getContentComponent()->getBounds().getWidth(), 484);
    EXPECT_EQ (dialog->getContentComponent()->getBounds().getHeight(), 438);
    EXPECT_EQ (dialog->getBounds().getCentre(), main.getBounds().getCentre());

    // Ending the modal state only schedules the deletion. Without the loop run that follows, the
    // content would still be counted when TearDown checks.
    dialog->exitModalState (0); // deletes itself and its content
    runMessageLoopBriefly();
}

/** The program's windows on the desktop other than the given ones. */
template <typename Kind> Kind* findOnDesktop()
{
    // Gives the first visible match in desktop order, or nullptr. Hidden components are passed
    // over, so the answer is only unambiguous while a single window of that kind is showing.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = dynamic_cast<Kind*> (desktop.getComponent (i)); c != nullptr && c->isVisible())
            return c;

    return nullptr;
}

TEST_F (WindowHelpersTest, BoxesOpenCentredOnTheMainWindowAndCallOutBoxesStayInsideIt)
{
    juce::DocumentWindow main ("main", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    main.setBounds (40, 30, 500, 400);
    Utils::SetMainWindow (&main);

    if (juce::TopLevelWindow::getActiveTopLevelWindow() != nullptr)
        GTEST_SKIP() << "a window is active on this display";

    JucePromptService prompts;
    prompts.inform (PromptService::Icon::info, "SyncTune completed", "The pairs are aligned.");
    // inform() is not asked for the box it opens, so the test looks for it among the desktop's
    // components.
    auto* box = findOnDesktop<juce::AlertWindow>();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getBounds().getCentre(), main.getBounds().getCentre()) << "not hanging past the window";
    box->exitModalState (0);
    delete box;

    // A panel that points at the bottom of the window lies inside it, not below its bottom edge.
    auto panel = std::make_unique<juce::Component>();
    panel->setSize (250, 300);
    // Placed under its target, which ends at y = 420, a panel 300 high would reach 720, well past
    // a window that is 400 high. The box has to open elsewhere to pass.
    auto& callOut = Utils::LaunchCallOutBox (std::move (panel), {60, 390, 40, 30}, main);
    EXPECT_TRUE (main.getScreenBounds().contains (callOut.getBounds())) << callOut.getBounds().toString();
    // Dismissing takes effect through the message queue, so the loop runs while the main window
    // still exists.
    callOut.dismiss();
    runMessageLoopBriefly();
}

TEST_F (WindowHelpersTest, WithoutAnyWindowTheMainDisplayIsUsed)
{
    if (juce::TopLevelWindow::getActiveTopLevelWindow() != nullptr)
        GTEST_SKIP() << "a window is active on this display";

    const auto area = Utils::MainDisplayArea();
    auto* window = Utils::ShowInWindow (std::make_unique<CountedContent>(), "Help", 800, 600);
    // The same 20 pixel offset as with a main window, now from the top left of the display area.
    EXPECT_EQ (window->getPosition(), area.getTopLeft() + juce::Point<int> (20, 20));
    // The window has to go before the dialog opens, or the dialog could be centred on it instead
    // of on the display.
    Utils::DeleteAllWindows();

    auto* dialog = Utils::ShowDialog (std::make_unique<CountedContent>(), "About", 484, 438);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getBounds().getCentre(), area.getCentre());
    dialog->exitModalState (0);
    runMessageLoopBriefly();

    // Null content is refused with a null result by both helpers, so callers have to check what
    // they get back.
    EXPECT_EQ (Utils::ShowInWindow (nullptr, "none", 10, 10), nullptr);
    EXPECT_EQ (Utils::ShowDialog (nullptr, "none", 10, 10), nullptr);
}

TEST_F (WindowHelpersTest, PanelOnTheDesktop)
{
    juce::Component panel;
    // The helper gets a raw pointer to a panel on the stack: the test keeps ownership and takes it
    // off the desktop itself before it is destroyed.
    Utils::ShowPanelOnDesktop (&panel, "Level", 8);
    EXPECT_TRUE (panel.isOnDesktop());
    EXPECT_TRUE (panel.isAlwaysOnTop());
    EXPECT_EQ (panel.getBounds(), Utils::PanelBounds (Utils::MainDisplayArea(), 8));
    panel.removeFromDesktop();
}
