// A job's step that needs the setup and the bus: run by the controller thread while the job's
// worker waits, never waited for on the message thread, dropped by a stop, given up by a stopped
// job before it began, and run by its caller while no controller thread runs.

#include "controller/ControllerInternals.h"
#include "controller/ControllerMeasurementTarget.h"
#include "controller/ControllerReferenceLevelTarget.h"
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
class ControllerOwnerTest : public ControllerFixture
{
protected:
    ControllerContext& context() { return ControllerInternals::context (*controller); }

    /** Waits (yielding) until `count` commands wait: the worker's step is handed over. A bound
        for a hang, not a measure: past it the test fails instead of hanging. */
    void waitForWaiting (int count)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;

        while (context().commands.size() < count && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();

        if (context().commands.size() < count)
            ADD_FAILURE() << "the worker's step was never handed over";
    }
};
} // namespace

TEST_F (ControllerOwnerTest, AWorkersStepRunsOnTheControllerThreadWhileTheWorkerWaits)
{
    start (true);

    while (!context().owner.threadRuns())
        std::this_thread::yield();

    std::thread::id ranOn;
    bool asOwner = false, ran = false;

    std::thread worker (
        [&]
        {
            ran = context().runOnBus ("step",
                                      [&]
                                      {
                                          ranOn = std::this_thread::get_id();
                                          asOwner = context().isControllerThread();
                                      });
            EXPECT_NE (ranOn, std::this_thread::get_id()) << "the worker ran its step itself";
            EXPECT_FALSE (context().isControllerThread()) << "a worker never owns the setup";
        });
    worker.join();

    EXPECT_TRUE (ran);
    EXPECT_TRUE (asOwner);
    controller->stop();
}

TEST_F (ControllerOwnerTest, TheMessageThreadNeverWaitsForTheControllerThread)
{
    start();
    BusyControllerThread busy (context());
    std::vector<std::string> reports;
    const auto previous =
        ControllerOwner::setAssertionHandler ([&] (const char* what) { reports.emplace_back (what); });
    bool ran = false;

    EXPECT_FALSE (context().runOnBus ("step", [&] { ran = true; }));
    ControllerOwner::setAssertionHandler (previous);

    EXPECT_FALSE (ran);
    EXPECT_TRUE (context().commands.isEmpty()) << "nothing left to run later either";
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_NE (reports[0].find ("never waits"), std::string::npos) << reports[0];
}

TEST_F (ControllerOwnerTest, AStepThatEndsWithoutRunningLeavesItsWorkerAtOnce)
{
    start();
    struct Case
    {
        const char* ending;
        bool stopTheJob; ///< else the controller drops what waits
    };

    for (const auto& c : {Case{"the controller's stop", false}, Case{"the job's stop", true}})
    {
        auto busy = std::make_unique<BusyControllerThread> (context());
        std::atomic<bool> jobStopped{false}, ran{false};
        std::optional<bool> result;

        std::thread worker (
            [&]
            {
                result = context().runOnBus (
                    "step", [&] { ran = true; }, [&] { return jobStopped.load(); });
            });
        waitForWaiting (1);

        if (c.stopTheJob)
            jobStopped = true;
        else
            context().commands.dropPending();

        worker.join();
        busy.reset();
        runCommands(); // a step given up on stays given up when its command comes round

        ASSERT_TRUE (result.has_value()) << c.ending;
        EXPECT_FALSE (*result) << c.ending;
        EXPECT_FALSE (ran.load()) << c.ending << ": the step ran after its worker had gone";
    }
}

TEST (ControllerOwnerTurnTest, AControllerThreadThatStartsDuringAnotherThreadsTurnWaitsForItsEnd)
{
    ControllerOwner owner;
    std::atomic<bool> started{false};
    std::optional<std::thread> controllerThread;
    bool ownedThroughout = true;

    {
        const ControllerOwner::Turn turn;
        controllerThread.emplace (
            [&]
            {
                owner.threadStarted();
                started = true;
            });

        // A window in which a start that does not wait takes the setup from under the turn.
        const auto end = juce::Time::getMillisecondCounter() + 300;

        while (!started.load() && juce::Time::getMillisecondCounter() < end)
        {
            ownedThroughout = ownedThroughout && owner.isOwner();
            std::this_thread::yield();
        }

        ownedThroughout = ownedThroughout && owner.isOwner();
        EXPECT_FALSE (started.load()) << "the controller thread started in the middle of a turn";
    }

    controllerThread->join();
    EXPECT_TRUE (ownedThroughout) << "ownership changed hands in the middle of a turn";
    EXPECT_TRUE (owner.threadRuns());
    EXPECT_FALSE (owner.isOwner()) << "the controller thread owns the setup once the turn ended";
}

// A caller that is not the controller thread looks whether one runs under its turn: a controller
// thread that starts while the caller waits for the turn gets the work, and the caller never owns
// the setup beside it.
TEST_F (ControllerOwnerTest, AControllerThreadThatStartsJustBeforeACallersTurnGetsTheWork)
{
    start();
    auto& owner = context().owner;
    std::atomic<bool> callerWaits{false}, callerDone{false};
    sleeper.setOnPause ([&] (int) { callerWaits = true; }); // the caller's pause between two tries
    std::thread::id ranOn;
    bool ran = false, ranAsOwner = false;
    std::optional<std::thread> caller;

    {
        const ControllerOwner::Turn anotherThreadsTurn;
        caller.emplace (
            [&]
            {
                ran = context().runOnBus ("step",
                                          [&]
                                          {
                                              ranOn = std::this_thread::get_id();
                                              ranAsOwner = context().isControllerThread();
                                          });
                callerDone = true;
            });

        // A bound for a hang, not a measure: past it the test goes on and fails below.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (!callerWaits.load() && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();

        EXPECT_TRUE (callerWaits.load()) << "the caller never waited for the turn";

        // The caller has looked for a controller thread and waits for the turn: one starts now
        // (this thread, inside its turn) and runs from the turn's end.
        owner.threadStarted();
    }

    while (!callerDone.load())
    {
        runCommands(); // what the caller hands to the controller thread
        std::this_thread::yield();
    }

    caller->join();
    owner.threadEnded();
    sleeper.setOnPause ({});

    EXPECT_TRUE (ran);
    EXPECT_EQ (ranOn, std::this_thread::get_id()) << "the caller did the work beside the controller thread";
    EXPECT_TRUE (ranAsOwner);
}

// While no controller thread runs, another thread's turn (a worker's step in a test, the
// shutdown's) never holds the message thread: its change of the setup is queued and made after
// the turn, and a step it asks for is refused.
TEST_F (ControllerOwnerTest, TheMessageThreadNeverWaitsForAnotherThreadsTurn)
{
    start();
    std::mutex m;
    std::condition_variable cv;
    bool inTurn = false, released = false;

    std::thread worker (
        [&]
        {
            context().runOnBus ("long step",
                                [&]
                                {
                                    std::unique_lock<std::mutex> l (m);
                                    inTurn = true;
                                    cv.notify_all();
                                    // A bound for a hang: a message thread that waits for the turn
                                    // gets it only then, and the test fails below.
                                    cv.wait_for (l, std::chrono::seconds (10), [&] { return released; });
                                });
        });

    {
        std::unique_lock<std::mutex> l (m);
        cv.wait (l, [&] { return inTurn; });
    }

    std::vector<std::string> reports;
    const auto previous =
        ControllerOwner::setAssertionHandler ([&] (const char* what) { reports.emplace_back (what); });
    bool changed = false, done = false, stepRan = false;
    context().changeSetup (
        "change", [&] { changed = true; }, [&] { done = true; });
    const bool stepTaken = context().runOnBus ("step", [&] { stepRan = true; });
    ControllerOwner::setAssertionHandler (previous);

    EXPECT_FALSE (changed) << "the message thread waited for the worker's turn";
    EXPECT_FALSE (done);
    EXPECT_EQ (context().commands.size(), 1) << "the change is queued";
    EXPECT_FALSE (stepTaken);
    EXPECT_FALSE (stepRan);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_NE (reports[0].find ("never waits"), std::string::npos) << reports[0];

    {
        std::lock_guard<std::mutex> l (m);
        released = true;
    }

    cv.notify_all();
    worker.join();
    runCommands();

    EXPECT_TRUE (changed) << "the queued change was made after the turn";
    EXPECT_TRUE (done);
}

TEST_F (ControllerOwnerTest, AWorkersPlainReadsNeverWaitBehindABusyControllerThread)
{
    start();
    const auto serial = place ("Q201A", 0xA1, 1, 0).getDisplayModelName();
    ControllerMeasurementTarget measurement (*controller);
    ControllerReferenceLevelTarget reference (*controller);
    BusyControllerThread busy (context());

    auto reads = std::async (std::launch::async,
                             [&]
                             {
                                 measurement.isOnline (serial);
                                 measurement.partnerOf (serial);
                                 measurement.getBassExtensionMode();
                                 reference.readLoudness();
                             });
    const bool answered = reads.wait_for (std::chrono::seconds (10)) == std::future_status::ready; // a bound for a hang
    busy.release();

    // Reads handed over to the controller thread are run here once it is free.
    while (reads.wait_for (std::chrono::milliseconds (10)) != std::future_status::ready)
        runCommands();

    EXPECT_TRUE (answered) << "a plain read waited for the busy controller thread";
}

TEST_F (ControllerOwnerTest, WithoutAControllerThreadTheCallerRunsTheStepAsTheOwner)
{
    start();
    bool asOwner = false;

    EXPECT_TRUE (context().runOnBus ("step", [&] { asOwner = context().isControllerThread(); }));
    EXPECT_TRUE (asOwner);
    EXPECT_FALSE (context().isControllerThread()) << "the turn ends with the step";
}

// The controller thread hands its first snapshot over before it owns the setup: a view that sees
// it run always finds one to read and never makes its own beside it.
TEST_F (ControllerOwnerTest, FromTheMomentTheControllerThreadRunsAViewFindsItsSnapshot)
{
    start();
    controller->startThread();

    while (!context().owner.threadRuns())
        std::this_thread::yield();

    EXPECT_NE (context().viewedSnapshot(), nullptr) << "the thread ran before its first snapshot was there";
    controller->stop();
}

// The controller thread's first step may hold its turn for as long as the adapter takes to answer
// its identification. A view that reads between the thread's start and its first step (the
// snapshot publisher, told of a change at start-up) reads the snapshot handed over as the thread
// was started, never waits for that turn.
TEST_F (ControllerOwnerTest, AViewNeverWaitsForTheTurnOfAControllerThreadThatIsStillComingUp)
{
    start();
    placeInGroup ("Q201A", 0x10A001, 0, 0);
    auto& owner = context().owner;
    owner.threadStarting ([this] { context().snapshots.remake(); });
    EXPECT_TRUE (owner.threadRuns()) << "a started thread counts as running before its run begins";

    std::promise<void> answered;
    std::atomic<bool> inFirstStep{false};
    std::thread controllerThread (
        [&]
        {
            const ControllerOwner::Turn firstStep; // the adapter's identification, held
            inFirstStep = true;
            answered.get_future().wait();
        });

    while (!inFirstStep.load())
        std::this_thread::yield();

    auto read = std::async (std::launch::async, [this] { return controller->makeSnapshot().devices.size(); });
    // A bound for a hang, not a measure: a reader that waits for the turn never comes back before
    // the step ends.
    const bool cameBack = read.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    answered.set_value();
    controllerThread.join();
    EXPECT_TRUE (cameBack) << "the view waited for the controller thread's first step";
    EXPECT_EQ (read.get(), 1u) << "the view read another snapshot than the one handed over at the start";

    owner.threadNeverStarted();
    EXPECT_FALSE (owner.threadRuns());
}
