#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

/** The controller's state lock: a plain, non-recursive mutex that records which thread holds it,
    so that operations can check their caller (assertHeldByMe) and a thread that takes it twice is
    refused instead of deadlocking. It behaves the same in every build.

    A misuse goes to the assertion handler: by default a log line and a debug-build assertion;
    tests install their own to see it. Taking the lock again while holding it is never passed
    through: lock() reports it and throws std::system_error (resource_deadlock_would_occur, as a
    standard mutex that detects it may), so no guard is made that could unlock the holder's lock;
    try_lock() reports it and returns false. An unlock by a thread that does not hold the lock is
    reported and ignored. */
class StateLock
{
public:
    using AssertionHandler = std::function<void (const char* what)>;

    void lock();
    void unlock();
    bool try_lock();

    bool isHeldByMe() const { return holder.load() == std::this_thread::get_id(); }

    /** Reports to the assertion handler unless the calling thread holds the lock; true when it
        holds it. */
    bool assertHeldByMe (const char* where) const;

    /** Reports to the assertion handler when the calling thread holds the lock (public operations
        that take it themselves, which then refuse to run); true when it does not hold it. */
    bool assertNotHeldByMe (const char* where) const;

    /** Replaces the handler of every state lock; nullptr restores the default. Returns the old one.
        The controller's hand-overs to its thread report their misuse through the same handler. */
    static AssertionHandler setAssertionHandler (AssertionHandler handler);

    /** Hands a misuse of the controller's locks to the assertion handler. */
    static void report (const char* what);

    /** Called after every release, by the releasing thread, the lock free (the controller marks
        its snapshot stale when another thread than its own had the lock). Set before any use. */
    void setReleaseHook (std::function<void()> hook) { released = std::move (hook); }

private:
    std::function<void()> released;
    std::mutex mutex;
    std::atomic<std::thread::id> holder{};
};
