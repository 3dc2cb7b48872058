#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Turns the message loop until `done` holds (a bound for a broken run, not a measure); returns
    whether it holds. Message thread. */
inline bool turnMessageLoopUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 6000 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return done();
}
