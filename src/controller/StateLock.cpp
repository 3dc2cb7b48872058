#include "controller/StateLock.h"

#include <juce_core/juce_core.h>

namespace
{
std::mutex handlerLock;

StateLock::AssertionHandler& currentHandler()
{
    static StateLock::AssertionHandler handler;
    return handler;
}
} // namespace

void StateLock::report (const char* what)
{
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
    if (isHeldByMe())
    {
        report ("taken again by the thread that holds it");
        ++reentries;
        return;
    }

    mutex.lock();
    holder = std::this_thread::get_id();
}

bool StateLock::try_lock()
{
    if (isHeldByMe())
    {
        report ("taken again by the thread that holds it");
        ++reentries;
        return true;
    }

    if (!mutex.try_lock())
        return false;

    holder = std::this_thread::get_id();
    return true;
}

void StateLock::unlock()
{
    if (reentries > 0 && isHeldByMe())
    {
        --reentries;
        return;
    }

    holder = std::thread::id();
    mutex.unlock();
}

void StateLock::assertHeldByMe (const char* where) const
{
    if (!isHeldByMe())
        report ((juce::String (where) + " needs the state lock held by its caller").toRawUTF8());
}

void StateLock::assertNotHeldByMe (const char* where) const
{
    if (isHeldByMe())
        report ((juce::String (where) + " takes the state lock itself: its caller must not hold it").toRawUTF8());
}
