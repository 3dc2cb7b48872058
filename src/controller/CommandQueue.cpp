/*
 * Work enters at the back of a deque through post() and leaves at the front through runNext(),
 * which runs the command, then the afterEach hook, then hands over the completion. One mutex
 * guards the deque alone: commands, hooks and completions are called with it released, so they may
 * post again without deadlock. The hooks are read without the lock, which is why they must be set
 * beforehand.
 */
#include "controller/CommandQueue.h"

#include <juce_events/juce_events.h>

#include <algorithm>

CommandQueue::CommandQueue (Poster poster, std::function<void()> wake)
    : toMessageThread (std::move (poster)), wakeUp (std::move (wake))
{
}

CommandQueue::Completion CommandQueue::both (Completion first, Completion second)
{
    if (first == nullptr)
        return second;

    if (second == nullptr)
        return first;

    return [first = std::move (first), second = std::move (second)]
    {
        first();
        second();
    };
}

std::optional<CommandQueue::Entry> CommandQueue::takeWaitingOfKind (const juce::String& kind)
{
    if (kind.isEmpty())
        return std::nullopt;

    const auto found =
        std::find_if (queue.begin(), queue.end(), [&kind] (const Entry& entry) { return entry.merge.kind == kind; });

    if (found == queue.end())
        return std::nullopt;

    // Moved out before the erase, which invalidates the iterator.
    auto entry = std::move (*found);
    queue.erase (found);
    return entry;
}

void CommandQueue::post (const juce::String& name, Command command, Completion done, Merge merge)
{
    if (command == nullptr)
        return;

    bool cancelled = false;
    {
        std::lock_guard<std::mutex> guard (lock);

        if (auto waiting = takeWaitingOfKind (merge.kind))
        {
            // The newer one takes the older one's place in time: what it found is what the older
            // one found, and the older one's completion runs with it.
            merge.before = waiting->merge.before;
            done = both (std::move (waiting->done), std::move (done));
            // Example: the waiting command found 0 and asks for 1; the newer one found 1 and asks
            // for 0. With before taken over as 0, value equals before, and since the waiting entry
            // is already out of the queue, neither runs.
            cancelled = merge.cancelsBack && merge.value == merge.before;
        }

        if (!cancelled)
            queue.push_back ({name, std::move (command), std::move (done), std::move (merge)});
    }

    if (cancelled)
    {
        complete (std::move (done));
        return;
    }

    if (wakeUp != nullptr)
        wakeUp();
}

bool CommandQueue::takeNext (Entry& entry)
{
    std::lock_guard<std::mutex> guard (lock);

    if (queue.empty())
        return false;

    entry = std::move (queue.front());
    queue.pop_front();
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

    // The entry has left the queue by now, so a command of the same kind posted meanwhile is
    // queued separately instead of merging with this one.
    entry.command();

    if (afterEach != nullptr)
        afterEach();

    complete (std::move (entry.done));
    return true;
}

void CommandQueue::complete (Completion done)
{
    if (done == nullptr)
        return;

    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
        done();
    else if (toMessageThread != nullptr)
        toMessageThread (std::move (done));
}

int CommandQueue::dropPending()
{
    std::deque<Entry> dropped;
    {
        std::lock_guard<std::mutex> guard (lock);
        // Swapping keeps the lock short: the dropped entries, and whatever their captures do on
        // destruction, go only after it is released.
        dropped.swap (queue);
    }

    return static_cast<int> (dropped.size());
}

bool CommandQueue::isEmpty() const
{
    std::lock_guard<std::mutex> guard (lock);
    return queue.empty();
}

int CommandQueue::size() const
{
    std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (queue.size());
}
