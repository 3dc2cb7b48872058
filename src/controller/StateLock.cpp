/*
 * Pairs a mutex with an atomic holder id, set after the mutex is taken and cleared before it is
 * let go, so a thread finds its own id there only while it holds the lock. Misuse goes through
 * report to one handler shared by all locks.
 */
#include "controller/StateLock.h"

#include <juce_core/juce_core.h>

#include <system_error>

namespace
{
std::mutex handlerLock;

// Callers must hold handlerLock, also while they use the returned reference.
StateLock::AssertionHandler& currentHandler()
{
    static StateLock::AssertionHandler handler;
    return handler;
}
} // namespace

void StateLock::report (const char* what)
{
    // Copied so that the handler runs without handlerLock and may itself replace the handler.
    StateLock::AssertionHandler handler;
    {
        std::lock_guard<std::mutex> guard (handlerLock);
        handler = currentHandler();
    }

    if (handler != nullptr)
    {
        handler (what);
        return;
    }

    juce::Logger::writeToLog (juce::String ("### stateLock: ") + what);
    jassertfalse;
}

StateLock::AssertionHandler StateLock::setAssertionHandler (AssertionHandler handler)
{
    std::lock_guard<std::mutex> guard (handlerLock);
    auto old = std::move (currentHandler());
    currentHandler() = std::move (handler);
    return old;
}

void StateLock::lock()
{
    // Checked first, because locking a std::mutex twice from one thread is undefined behaviour.
    if (isHeldByMe())
    {
        report ("taken again by the thread that holds it: refused");
        throw std::system_error (std::make_error_code (std::errc::resource_deadlock_would_occur),
                                 "the state lock is not re-entrant");
    }

    mutex.lock();
    holder = std::this_thread::get_id();
}

bool StateLock::try_lock()
{
    if (isHeldByMe())
    {
        report ("tried again by the thread that holds it: refused");
        return false;
    }

    if (!mutex.try_lock())
        return false;

    holder = std::this_thread::get_id();
    return true;
}

void StateLock::unlock()
{
    if (!isHeldByMe())
    {
        report ("released by a thread that does not hold it: ignored");
        return;
    }

    // Cleared while the mutex is still held: done later, it could wipe the next holder's id.
    holder = std::thread::id();
    mutex.unlock();

    if (released != nullptr)
        released();
}

bool StateLock::assertHeldByMe (const char* where) const
{
    if (isHeldByMe())
        return true;

    // The text lives only until report returns, so a handler that keeps it must copy it.
    report ((juce::String (where) + " needs the state lock held by its caller").toRawUTF8());
    return false;
}

bool StateLock::assertNotHeldByMe (const char* where) const
{
    if (!isHeldByMe())
        return true;

    report ((juce::String (where) + " takes the state lock itself: its caller must not hold it").toRawUTF8());
    return false;
}
