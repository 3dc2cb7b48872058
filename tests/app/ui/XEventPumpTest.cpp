#include "app/ui/XEventPump.h"

#include <gtest/gtest.h>
#include <poll.h>

// With X's own headers, whose macros (None, Bool, True) must come after the test framework's.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class KeyCounter final : public juce::Component
{
public:
    KeyCounter()
    {
        setSize (200, 100);
        addToDesktop (0); // a window of its own, not shown: no event comes to it unless sent
    }

    ~KeyCounter() override { removeFromDesktop(); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.getKeyCode() == juce::KeyPress::returnKey)
            ++returns;

        return true;
    }

    int returns = 0;
};

/** The program's own connection to the display, as JUCE opened it. */
struct JuceDisplay
{
    juce::X11Symbols& x = *juce::X11Symbols::getInstance();
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();

    /** Whether the connection hears of other clients' windows: JUCE watches the root window for
        them, so on a display shared with other programs their windows' comings and goings join
        the queue at any moment. */
    void watchOtherWindows (bool watch)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x.xSelectInput (display, x.xDefaultRootWindow (display), watch ? SubstructureNotifyMask : NoEventMask);
    }

    /** A request that waits for its reply, made outside JUCE's reading of events (as a timer's
        query of the mouse or a repaint's sync is): what has arrived meanwhile is read, too. */
    void roundTrip()
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x.xSync (display, False);
    }

    int queued()
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        return x.xEventsQueued (display, QueuedAlready);
    }

    /** Whether the connection's socket holds data, which is what wakes JUCE's reader. */
    bool socketHasData()
    {
        pollfd fd{x.xConnectionNumber (display), POLLIN, 0};
        return ::poll (&fd, 1, 0) > 0;
    }
};

/** Another client of the display sends a Return to the window, as a tool or a second program
    may; the server has queued it on the program's connection when this returns. */
void sendReturnFromAnotherClient (::Window window)
{
    auto& x = *juce::X11Symbols::getInstance();
    auto* other = x.xOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);

    XKeyEvent key{};
    key.type = 2; // KeyPress: JUCE takes the name for its class
    key.display = other;
    key.window = window;
    key.root = DefaultRootWindow (other);
    key.same_screen = True;
    key.keycode = x.xKeysymToKeycode (other, XK_Return);
    x.xSendEvent (other, window, True, KeyPressMask, reinterpret_cast<XEvent*> (&key));
    x.xSync (other, False);
    x.xCloseDisplay (other);
}

class XEventPumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
            GTEST_SKIP() << "no X display";

        // The queue must hold only what the test sends, whatever else runs on the display.
        display.watchOtherWindows (false);
        window = std::make_unique<KeyCounter>();
        juce::Component::unfocusAllComponents();
        settle();
    }

    void TearDown() override
    {
        if (window != nullptr)
            display.watchOtherWindows (true);
    }

    /** Whatever the window's creation brought is handled, so that the queue starts empty. */
    void settle()
    {
        display.roundTrip();
        XEventPump::pumpNow();
        ASSERT_EQ (display.queued(), 0);
    }

    ::Window nativeWindow() const { return reinterpret_cast<::Window> (window->getPeer()->getNativeHandle()); }

    /** One turn of the message loop: what is ready now is dispatched, nothing is waited for. */
    static void oneTurn() { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); }

    JuceDisplay display;
    std::unique_ptr<KeyCounter> window;
};
} // namespace

TEST_F (XEventPumpTest, AKeyReadIntoTheQueueByAnotherRequestReachesItsWindow)
{
    sendReturnFromAnotherClient (nativeWindow());
    display.roundTrip();

    // The key waits in the library's queue and the socket is empty: JUCE's reader, which only
    // wakes for the socket, would leave it there until the next event came.
    ASSERT_EQ (display.queued(), 1);
    ASSERT_FALSE (display.socketHasData());
    EXPECT_EQ (window->returns, 0);

    EXPECT_EQ (XEventPump::pumpNow(), 1);
    EXPECT_EQ (window->returns, 1);
    EXPECT_EQ (display.queued(), 0);
}

TEST_F (XEventPumpTest, WithNothingWaitingThePumpHandsOnNothing)
{
    EXPECT_EQ (XEventPump::pumpNow(), 0);
    EXPECT_EQ (window->returns, 0);
}

// The pump as the program runs it: no one calls it, the message loop does when an event waits.
TEST_F (XEventPumpTest, AKeyReadIntoTheQueueReachesItsWindowInTheLoopsNextTurn)
{
    XEventPump pump;
    oneTurn(); // whatever the pump's start found

    for (int key = 1; key <= 2; ++key)
    {
        sendReturnFromAnotherClient (nativeWindow());
        display.roundTrip();
        ASSERT_EQ (display.queued(), 1);
        ASSERT_FALSE (display.socketHasData());

        oneTurn();
        EXPECT_EQ (window->returns, key);
        EXPECT_EQ (display.queued(), 0);
    }
}

TEST_F (XEventPumpTest, AfterThePumpJuceReadsItsEventsAsBefore)
{
    std::make_unique<XEventPump>().reset();

    // An event that reaches the socket wakes JUCE's own reader, whose conversion the pump has
    // handed back.
    sendReturnFromAnotherClient (nativeWindow());
    ASSERT_TRUE (display.socketHasData());

    oneTurn();
    EXPECT_EQ (window->returns, 1);
    EXPECT_EQ (display.queued(), 0);
}
