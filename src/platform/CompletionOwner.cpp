#include "platform/CompletionOwner.h"

#include <juce_events/juce_events.h>

#include <mutex>

/** Open while its owner lives. Held by a call while it runs, so an end on another thread waits
    for that call; recursive, so that a call may end its own owner. */
struct CompletionOwner::Gate
{
    std::recursive_mutex lock;
    bool open = true;
};

CompletionOwner::CompletionOwner() : gate (std::make_shared<Gate>()) {}

CompletionOwner::~CompletionOwner()
{
    end();
}

void CompletionOwner::post (std::function<void()> call) const
{
    postWhileOpen (gate, nullptr, std::move (call));
}

void CompletionOwner::end()
{
    const std::lock_guard<std::recursive_mutex> hold (gate->lock);
    gate->open = false;
}

void CompletionOwner::postWhileOpen (std::shared_ptr<Gate> first, std::shared_ptr<Gate> second,
                                     std::function<void()> call)
{
    if (call == nullptr)
        return;

    if (second == first)
        second = nullptr;

    // Always the first gate before the second: only the message thread holds two, one call at a time.
    juce::MessageManager::callAsync (
        [first = std::move (first), second = std::move (second), call = std::move (call)]
        {
            const std::lock_guard<std::recursive_mutex> holdFirst (first->lock);

            if (!first->open)
                return;

            std::unique_lock<std::recursive_mutex> holdSecond;

            if (second != nullptr)
            {
                holdSecond = std::unique_lock<std::recursive_mutex> (second->lock);

                if (!second->open)
                    return;
            }

            call();
        });
}
