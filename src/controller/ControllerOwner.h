#pragma once

#include "platform/Sleeper.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

/** Which thread owns the open setup and the bus: the controller thread, from the start of its run
    to its end. Before it starts and after it stops there is none, and whoever runs the
    controller's work then (the shutdown on the message thread, a test that drives the controller
    itself) marks itself as the owner for that work with a Turn; turns are taken one at a time, so
    two such threads (a test's, a job's) never own the setup at once. The owner is the only one
    that changes the setup and sends, and everyone else hands it commands: the owner's turn is the
    only exclusion there is. */
class ControllerOwner
{
public:
    using AssertionHandler = std::function<void (const char* what)>;

    /** Hands a misuse of the owner's rules (work run by a thread that does not own the setup, a
        wait asked of the message thread) to the assertion handler: by default a log line and a
        debug-build assertion; tests install their own to see it. */
    static void report (const char* what);

    /** Replaces the handler; nullptr restores the default. Returns the old one. */
    static AssertionHandler setAssertionHandler (AssertionHandler handler);

    /** Called by whoever starts the controller thread, just before the start: from here on the
        thread counts as running, so no other thread takes a turn of its own while it comes up (a
        view that did would wait behind its first step, which may be a long exchange with the
        adapter). `beforeStart` runs in the caller's turn first (the first snapshot handed over,
        so a view finds one from the start on). */
    void threadStarting (const std::function<void()>& beforeStart = {})
    {
        const Turn turn;

        if (beforeStart != nullptr)
            beforeStart();

        starting = true;
    }

    /** For a start that did not happen, or a thread that ended without running: nobody owns the
        setup then but whoever takes a turn. */
    void threadNeverStarted() { starting = false; }

    /** Called by the controller thread at the start and at the end of its run. Each waits for
        another thread's turn to end first, so ownership never changes hands in the middle of it.
        `beforeRunning` runs in that turn before the thread owns the setup (its first snapshot
        handed over, so a view always finds one while the thread runs). */
    void threadStarted (const std::function<void()>& beforeRunning = {})
    {
        const Turn turn;

        if (beforeRunning != nullptr)
            beforeRunning();

        thread = std::this_thread::get_id();
        starting = false;
    }

    void threadEnded()
    {
        const Turn turn;
        thread = std::thread::id();
        starting = false;
    }

    /** True from a start announced (threadStarting) or made (threadStarted) to the thread's end. */
    bool threadRuns() const { return starting.load() || thread.load() != std::thread::id(); }

    /** True on the controller thread while it runs; while none runs, inside a Turn. */
    bool isOwner() const
    {
        const auto running = thread.load();
        return running != std::thread::id() ? running == std::this_thread::get_id() : turns > 0;
    }

    /** The calling thread owns the setup for a scope while no controller thread runs (a command
        run by the shutdown or by a test, a job's step in a test without the thread); it waits for
        another thread's turn to end first. The controller thread takes them too, so it never
        starts a turn inside another thread's. */
    class Turn
    {
    public:
        Turn()
        {
            turnLock().lock();
            ++turns;
        }

        ~Turn()
        {
            --turns;
            turnLock().unlock();
        }

        Turn (const Turn&) = delete;
        Turn& operator= (const Turn&) = delete;

    private:
        friend class ControllerOwner;

        /** Only the owner names it: the turn's lock is taken already (turnWithoutThread). */
        struct Taken
        {
        };

    public:
        explicit Turn (Taken) { ++turns; }
    };

    /** For a caller that is not the controller thread: a turn while no controller thread runs,
        empty when one runs (the caller hands its work to it). Whether one runs is decided under
        the turn: a controller thread's start waits for the turn, so one that starts just before
        it is seen, and one that starts after waits for its end. `pauses`: a caller that may wait
        (a worker) tries the turn again after a short pause through it while another thread has
        its turn, and hands its work over as soon as a controller thread runs; without it (the
        message thread) the turn is tried once, and another thread's turn leaves it empty. */
    std::optional<Turn> turnWithoutThread (Sleeper* pauses) const;

    /** The pause between two tries of a waiting caller's turn. */
    static constexpr int turnPauseMs = 1;

private:
    static std::recursive_mutex& turnLock();

    std::atomic<std::thread::id> thread{};
    std::atomic<bool> starting{false};
    static thread_local int turns;
};
