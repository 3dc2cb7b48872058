#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

/** The controller's state lock: a plain, non-recursive mutex that records which thread holds it,
    so that operations can check their caller (assertHeldByMe) and a thread that takes it twice is
    reported instead of deadlocking.

    A misuse - asserting without holding it, or taking it again while holding it - goes to the
    assertion handler: by default a log line and a debug-build assertion; tests install their own
    to see it. A second take by the holder is then counted and not locked again, so the program
    goes on; the matching unlock only undoes the count. */
class StateLock
{
public:
    using AssertionHandler = std::function<void (const char* what)>;

    void lock();
    void unlock();
    bool try_lock();

    bool isHeldByMe() const { return holder.load() == std::this_thread::get_id(); }

    /** Reports to the assertion handler unless the calling thread holds the lock. */
    void assertHeldByMe (const char* where) const;

    /** Reports to the assertion handler when the calling thread holds the lock (public operations
        that take it themselves). */
    void assertNotHeldByMe (const char* where) const;

    /** Replaces the handler of every state lock; nullptr restores the default. Returns the old one. */
    static AssertionHandler setAssertionHandler (AssertionHandler handler);

private:
    static void report (const char* what);

    std::mutex mutex;
    std::atomic<std::thread::id> holder{};
    int reentries = 0; // written by the holder only
};
