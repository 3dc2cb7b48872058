#include "platform/JobRunner.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace
{
constexpr int hangBoundMs = 60000; // a bound for a hang, not a measure

/** Runs the message loop until the condition holds (bounded against a hang). */
template <typename Condition> bool dispatchUntil (Condition condition)
{
    for (int turn = 0; turn < hangBoundMs / 10 && !condition(); ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return condition();
}

/** Runs every message posted so far: the loop takes them in order, so once a marker posted now
    has run, so has every message before it. */
bool runPostedMessages()
{
    auto marker = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([marker] { *marker = true; });
    return dispatchUntil ([&marker] { return *marker; });
}

/** Work held until the test lets it go (or its job is asked to end). */
struct HeldWork
{
    juce::WaitableEvent entered, release;

    void operator() (RunnerJob& job)
    {
        entered.signal();

        while (!job.shouldExit() && !release.wait (1))
        {
        }
    }
};

bool onMessageThread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}
} // namespace

// The completion runs on the message thread, once its work has returned: never while the work is
// held, however many messages the loop takes meanwhile.
TEST (JobRunnerCompletion, RunsOnTheMessageThreadAfterItsWork)
{
    JobRegistry registry;
    JobRunner runner ("completions", 2, registry);
    CompletionOwner owner;
    HeldWork held;
    std::atomic<bool> workOnMessageThread{true}, workEnded{false};
    std::optional<bool> toldOnMessageThread, workEndedWhenTold;

    runner.run (
        "held",
        [&] (RunnerJob& job)
        {
            workOnMessageThread = onMessageThread();
            held (job);
            workEnded = true;
        },
        [&]
        {
            toldOnMessageThread = onMessageThread();
            workEndedWhenTold = workEnded.load();
        },
        &owner);

    ASSERT_TRUE (held.entered.wait (hangBoundMs));
    ASSERT_TRUE (runPostedMessages());
    EXPECT_FALSE (toldOnMessageThread.has_value()) << "told while its work was still held";

    held.release.signal();
    ASSERT_TRUE (dispatchUntil ([&] { return toldOnMessageThread.has_value(); }));
    EXPECT_FALSE (workOnMessageThread.load());
    EXPECT_TRUE (*toldOnMessageThread);
    EXPECT_TRUE (*workEndedWhenTold);
}

// A completion belongs to its owner and its runner: when either is gone by the time it would
// run, whether its work was still under way or had returned (the completion waiting in the
// message loop), it is dropped unrun. A call the owner posts itself (the controller's) too.
TEST (JobRunnerCompletion, IsDroppedWhenItsOwnerOrItsRunnerWentFirst)
{
    enum class Gone
    {
        owner,
        runner
    };

    struct Case
    {
        const char* what;
        Gone gone;
        bool workReturnedFirst;
    };

    for (const auto& c : {Case{"owner gone while the work runs", Gone::owner, false},
                          Case{"owner gone with the completion posted", Gone::owner, true},
                          Case{"runner shut down while the work runs", Gone::runner, false},
                          Case{"runner shut down with the completion posted", Gone::runner, true}})
    {
        SCOPED_TRACE (c.what);
        JobRegistry registry;
        JobRunner runner ("completions", 2, registry);
        auto owner = std::make_unique<CompletionOwner>();
        HeldWork held;
        bool told = false;

        runner.run (
            "held", std::ref (held), [&told] { told = true; }, owner.get());
        ASSERT_TRUE (held.entered.wait (hangBoundMs));

        if (c.workReturnedFirst)
        {
            held.release.signal();
            ASSERT_TRUE (runner.waitUntilIdle (hangBoundMs)); // its completion is posted by now
        }

        if (c.gone == Gone::owner)
            owner.reset();
        else
            runner.shutdown(); // stops held work

        held.release.signal();
        ASSERT_TRUE (runner.waitUntilIdle (hangBoundMs));
        ASSERT_TRUE (runPostedMessages());
        EXPECT_FALSE (told);
    }

    auto owner = std::make_unique<CompletionOwner>();
    bool told = false;
    owner->post ([&told] { told = true; });
    owner.reset();
    ASSERT_TRUE (runPostedMessages());
    EXPECT_FALSE (told) << "a call the owner posted itself";
}

// After the shutdown the runner takes nothing: neither the work nor its completion runs. A
// shutdown on another thread while the message loop turns lets no completion begin after it.
TEST (JobRunnerCompletion, NothingRunsAfterTheShutdown)
{
    JobRegistry registry;
    JobRunner runner ("completions", 1, registry);
    HeldWork held;
    std::atomic<bool> lateWorkRan{false};
    bool told = false;

    runner.run ("held", std::ref (held), [&told] { told = true; });
    ASSERT_TRUE (held.entered.wait (hangBoundMs));

    std::thread closing ([&runner] { runner.shutdown(); });
    ASSERT_TRUE (dispatchUntil ([&] { return !registry.anyRunning(); }));
    closing.join();

    runner.run (
        "late", [&] (RunnerJob&) { lateWorkRan = true; }, [&told] { told = true; });
    ASSERT_TRUE (runPostedMessages());
    EXPECT_FALSE (told);
    EXPECT_FALSE (lateWorkRan.load());
    EXPECT_FALSE (registry.anyRunning());
}

// A job asked to end before it began still runs its work, which sees the stop, and its completion
// is told: what it says (stopped) reaches the message thread unless owner or runner went.
TEST (JobRunnerCompletion, WorkStoppedBeforeItBeganStillTellsItsCompletion)
{
    JobRegistry registry;
    JobRunner serial ("completions", 1, registry);
    HeldWork held;
    auto stopped = std::make_shared<std::optional<bool>>();
    std::optional<bool> told;

    serial.run ("held", std::ref (held));
    ASSERT_TRUE (held.entered.wait (hangBoundMs));
    serial.run (
        "queued", [stopped] (RunnerJob& job) { *stopped = job.shouldExit(); },
        [stopped, &told] { told = stopped->value_or (false); });

    serial.stopAll(); // the held one ends; the queued one sees its stop as it begins
    ASSERT_TRUE (dispatchUntil ([&] { return told.has_value(); }));
    EXPECT_TRUE (*told);
}
