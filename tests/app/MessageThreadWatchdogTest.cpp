// The watchdog reports a message loop that did not turn for 250 ms or more, once it turns again,
// and nothing for one that turns in time; it stops at once although its beat is never taken.

#include "app/MessageThreadWatchdog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace
{
/** A message loop stand-in: each beat is taken at once, the clock moved on by the hold the test
    gives for it; the lines the watchdog reports are kept. */
struct ScriptedLoop
{
    std::mutex lock;
    std::vector<double> holds; // one per beat; beats past the list are never taken
    size_t next = 0;
    double clock = 1000.0;
    std::vector<juce::String> lines;
    juce::WaitableEvent allTaken;

    void take (std::function<void()> beat)
    {
        {
            std::lock_guard<std::mutex> guard (lock);

            if (next == holds.size())
            {
                allTaken.signal();
                return; // dropped: the watchdog waits on
            }

            clock += holds[next++];
        }

        beat();
    }

    double now()
    {
        std::lock_guard<std::mutex> guard (lock);
        return clock;
    }

    void report (const juce::String& line)
    {
        std::lock_guard<std::mutex> guard (lock);
        lines.push_back (line);
    }
};
} // namespace

TEST (MessageThreadWatchdogTest, AHoldOf250MsOrMoreIsReportedAndAShorterOneIsNot)
{
    ScriptedLoop loop;
    loop.holds = {10.0, 249.0, 250.0, 1200.0, 0.0};
    {
        MessageThreadWatchdog watchdog ([&loop] (const juce::String& line) { loop.report (line); },
                                        [&loop] (std::function<void()> beat) { loop.take (std::move (beat)); },
                                        [&loop] { return loop.now(); });
        ASSERT_TRUE (loop.allTaken.wait (60000)); // a bound for a hang, not a measure
    }

    EXPECT_EQ (loop.lines, (std::vector<juce::String>{"Message thread held 250 ms", "Message thread held 1200 ms"}));
}

TEST (MessageThreadWatchdogTest, ItStopsAlthoughItsBeatIsNeverTaken)
{
    ScriptedLoop loop; // no beat is ever taken, as when the loop has ended before the watchdog
    {
        MessageThreadWatchdog watchdog ([&loop] (const juce::String& line) { loop.report (line); },
                                        [&loop] (std::function<void()> beat) { loop.take (std::move (beat)); },
                                        [&loop] { return loop.now(); });
        ASSERT_TRUE (loop.allTaken.wait (60000));
    }

    EXPECT_TRUE (loop.lines.empty());
}
