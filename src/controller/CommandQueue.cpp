#include "controller/CommandQueue.h"

#include <juce_events/juce_events.h>

CommandQueue::CommandQueue (Poster poster, std::function<void()> wake)
    : toMessageThread (std::move (poster)), wakeUp (std::move (wake))
{
}

void CommandQueue::post (const juce::String& name, Command command, Completion done)
{
    if (command == nullptr)
        return;

    {
        std::lock_guard<std::mutex> guard (lock);
        queue.push_back ({name, std::move (command), std::move (done)});
    }

    if (wakeUp != nullptr)
        wakeUp();
}

bool CommandQueue::takeNext (Entry& entry)
{
    std::lock_guard<std::mutex> guard (lock);

    if (queue.empty())
    {
        running.clear();
        return false;
    }

    entry = std::move (queue.front());
    queue.pop_front();
    running = entry.name;
    return true;
}

int CommandQueue::runPending()
{
    int ran = 0;

    while (runNext())
        ++ran;

    return ran;
}

bool CommandQueue::runNext (juce::String* name)
{
    Entry entry;

    if (!takeNext (entry))
        return false;

    if (name != nullptr)
        *name = entry.name;

    entry.command();

    {
        std::lock_guard<std::mutex> guard (lock);
        running.clear();
    }

    if (entry.done != nullptr)
    {
        const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager != nullptr && messageManager->isThisTheMessageThread())
            entry.done();
        else if (toMessageThread != nullptr)
            toMessageThread (std::move (entry.done));
    }

    return true;
}

bool CommandQueue::isEmpty() const
{
    std::lock_guard<std::mutex> guard (lock);
    return queue.empty();
}

juce::String CommandQueue::getRunningName() const
{
    std::lock_guard<std::mutex> guard (lock);
    return running;
}
