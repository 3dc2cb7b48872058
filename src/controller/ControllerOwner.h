#pragma once

#include <atomic>
#include <thread>

/** Which thread owns the open setup and the bus: the controller thread, from the start of its run
    to its end. Before it starts and after it stops there is none, and whoever runs the
    controller's work then (the shutdown on the message thread, a test that drives the controller
    itself) marks itself as the owner for that work with a Turn. Nothing is locked: the owner is
    the only one that changes the setup and sends, and everyone else hands it commands. */
class ControllerOwner
{
public:
    /** Called by the controller thread at the start and at the end of its run. */
    void threadStarted() { thread = std::this_thread::get_id(); }
    void threadEnded() { thread = std::thread::id(); }

    bool threadRuns() const { return thread.load() != std::thread::id(); }

    /** True on the controller thread while it runs; while none runs, inside a Turn. */
    bool isOwner() const
    {
        const auto running = thread.load();
        return running != std::thread::id() ? running == std::this_thread::get_id() : turns > 0;
    }

    /** The calling thread owns the setup for a scope while no controller thread runs (a command
        run by the shutdown or by a test, a job's step in a test without the thread). */
    class Turn
    {
    public:
        Turn() { ++turns; }
        ~Turn() { --turns; }

        Turn (const Turn&) = delete;
        Turn& operator= (const Turn&) = delete;
    };

private:
    std::atomic<std::thread::id> thread{};
    static thread_local int turns;
};
