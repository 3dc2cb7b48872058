#include "controller/ControllerContext.h"

#include "platform/RunnerJob.h"

#include <chrono>
#include <condition_variable>

ControllerContext::ControllerContext (Sleeper& sleeperToUse, const Clock& clockToUse, PlatformInfo& platformToUse,
                                      juce::PropertySet& settingsToUse, ControllerBroadcasters& broadcastersToUse)
    : sleeper (sleeperToUse), clock (clockToUse), platform (platformToUse), settings (settingsToUse),
      broadcasters (broadcastersToUse),
      commands ([this] (std::function<void()> work) { postToMessageThread (std::move (work)); }, nullptr)
{
}

ControllerContext::~ControllerContext()
{
    markGone();
}

SpeakerGroup* ControllerContext::getActiveGroup() const
{
    return setup != nullptr ? setup->getActiveGroup() : nullptr;
}

std::shared_ptr<const ControllerSnapshot> ControllerContext::viewedSnapshot() const
{
    if (!owner.threadRuns() || owner.isOwner())
        return nullptr;

    return snapshots.newest();
}

std::vector<KNetDevice*> ControllerContext::copyDeviceList()
{
    std::optional<ControllerOwner::Turn> turn;

    if (!owner.isOwner())
        turn.emplace();

    std::vector<KNetDevice*> list;

    if (setup != nullptr)
    {
        list.reserve (static_cast<size_t> (setup->getNumDevices()));

        for (int i = 0; i < setup->getNumDevices(); ++i)
            list.push_back (setup->getDevice (i));
    }

    return list;
}

juce::String ControllerContext::getVersionText() const
{
    const juce::ScopedLock sl (textLock);
    return versionText;
}

void ControllerContext::setVersionText (const juce::String& text)
{
    const juce::ScopedLock sl (textLock);
    versionText = text;
}

namespace
{
bool onMessageThread()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}
} // namespace

void ControllerContext::runByOwner (const juce::String& name, CommandQueue::Command work, CommandQueue::Completion done,
                                    CommandQueue::Merge merge)
{
    if (work == nullptr)
        return;

    const bool messageThread = onMessageThread();
    const auto finish = [this, messageThread] (CommandQueue::Completion completion)
    {
        if (completion != nullptr)
            messageThread ? completion() : postToMessageThread (std::move (completion));
    };

    if (isControllerThread())
    {
        {
            const ControllerOwner::Turn turn;
            work();
        }

        finish (std::move (done));
        return;
    }

    // Run by its caller while no controller thread runs, as decided under the caller's turn (on
    // the message thread only when nothing waits to run before it and no other thread has its
    // turn: that thread never waits).
    if (!messageThread || commands.isEmpty())
    {
        if (auto turn = owner.turnWithoutThread (messageThread ? nullptr : &sleeper))
        {
            work();
            turn.reset();
            finish (std::move (done));
            return;
        }
    }

    if (messageThread)
    {
        commands.post (name, std::move (work), std::move (done), std::move (merge));
        return;
    }

    runOnBus (name, work);
    finish (std::move (done));
}

void ControllerContext::changeSetup (const juce::String& name, std::function<void()> change,
                                     CommandQueue::Completion done)
{
    if (change == nullptr)
        return;

    runByOwner (
        name,
        [this, generation = setupGeneration.load(), change = std::move (change)]
        {
            if (setupGeneration.load() == generation)
                change();
        },
        std::move (done));
}

namespace
{
/** The stop of the worker whose step this thread runs now (runOnBus); none outside such a step. */
thread_local const std::function<bool()>* handedStop = nullptr;

/** Names the stop of the worker that handed over the step while the step runs; a step run inside
    another one without a stop of its own keeps the outer one. */
class HandedStop
{
public:
    explicit HandedStop (const std::function<bool()>& stop) : previous (handedStop)
    {
        if (stop != nullptr)
            handedStop = &stop;
    }

    ~HandedStop() { handedStop = previous; }

    HandedStop (const HandedStop&) = delete;
    HandedStop& operator= (const HandedStop&) = delete;

private:
    const std::function<bool()>* previous;
};

/** The stop of the job that runs on the calling thread (a RunnerJob's); none elsewhere. */
std::function<bool()> stopOfCallingJob()
{
    if (const auto* job = dynamic_cast<const RunnerJob*> (juce::ThreadPoolJob::getCurrentThreadPoolJob()))
        return [job] { return job->shouldExit(); };

    return {};
}

/** A worker's step handed to the controller thread, and how far it got. */
struct BusStep
{
    enum class State
    {
        waiting,
        running,
        done,
        dropped
    };

    std::mutex lock;
    std::condition_variable changed;
    State state = State::waiting;
    bool abandoned = false; // the worker stopped waiting before the step began

    void set (State newState)
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            state = newState;
        }

        changed.notify_all();
    }
};

/** Goes with the last copy of the command: a command dropped before it ran says so. */
struct DropNotice
{
    explicit DropNotice (std::shared_ptr<BusStep> stepToWatch) : step (std::move (stepToWatch)) {}
    DropNotice (const DropNotice&) = delete;
    DropNotice& operator= (const DropNotice&) = delete;

    std::shared_ptr<BusStep> step;

    ~DropNotice()
    {
        {
            const std::lock_guard<std::mutex> l (step->lock);

            if (step->state != BusStep::State::waiting)
                return;

            step->state = BusStep::State::dropped;
        }

        step->changed.notify_all();
    }
};
} // namespace

bool ControllerContext::asOwner (const juce::String& name, const std::function<void()>& work)
{
    if (!owner.isOwner())
        return runOnBus (name, work);

    work();
    return true;
}

bool ControllerContext::stepShouldEnd()
{
    return juce::Thread::currentThreadShouldExit() || (handedStop != nullptr && (*handedStop)());
}

bool ControllerContext::runOnBus (const juce::String& name, const std::function<void()>& step,
                                  const std::function<bool()>& stoppedAsGiven)
{
    if (step == nullptr)
        return false;

    // Without a stop of its own, a job's step heeds the job's.
    const auto stopped = stoppedAsGiven != nullptr ? stoppedAsGiven : stopOfCallingJob();

    const auto runHere = [&step, &stopped]
    {
        const HandedStop heeded (stopped);
        step();
    };

    if (isControllerThread())
    {
        const ControllerOwner::Turn turn;
        runHere();
        return true;
    }

    // Whether a controller thread runs is decided under the caller's turn; the message thread
    // never waits for another thread's turn either.
    const bool messageThread = onMessageThread();

    if (const auto turn = owner.turnWithoutThread (messageThread ? nullptr : &sleeper))
    {
        runHere();
        return true;
    }

    if (messageThread)
    {
        ControllerOwner::report (
            (name + ": the message thread never waits for the controller thread or another thread's turn").toRawUTF8());
        return false;
    }

    auto shared = std::make_shared<BusStep>();
    auto notice = std::make_shared<DropNotice> (shared);

    // The worker waits until the step has run, so the step's references stay valid; a step the
    // worker gave up on before it began is never run.
    commands.post (name,
                   [shared, notice, &step, &stopped]
                   {
                       {
                           const std::lock_guard<std::mutex> l (shared->lock);

                           if (shared->abandoned || shared->state != BusStep::State::waiting)
                               return;

                           shared->state = BusStep::State::running;
                       }

                       {
                           const HandedStop heeded (stopped);
                           step();
                       }

                       shared->set (BusStep::State::done);
                   });
    notice.reset();

    // With a stop to heed, it is asked every tenth of a second while the step still waits.
    constexpr auto stopPollPeriod = std::chrono::milliseconds (100);
    std::unique_lock<std::mutex> l (shared->lock);

    for (;;)
    {
        if (shared->state == BusStep::State::done)
            return true;

        if (shared->state == BusStep::State::dropped)
            return false;

        if (shared->state == BusStep::State::waiting && stopped != nullptr && stopped())
        {
            shared->abandoned = true;
            return false;
        }

        if (stopped != nullptr)
            shared->changed.wait_for (l, stopPollPeriod);
        else
            shared->changed.wait (l);
    }
}

void ControllerContext::postToMessageThread (std::function<void()> work) const
{
    messages.post (std::move (work));
}

void ControllerContext::sendMidiFeedback (void (MidiFeedback::*operation)())
{
    // MIDI output belongs to the message thread: feedback from any other thread is posted.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && !messageManager->isThisTheMessageThread())
    {
        postToMessageThread ([this, operation] { sendMidiFeedback (operation); });
        return;
    }

    if (auto* feedback = midi.load())
        (feedback->*operation)();
}

bool ControllerContext::assertControllerThread (const char* where) const
{
    if (isControllerThread())
        return true;

    ControllerOwner::report ((juce::String (where) + " runs on the controller thread only").toRawUTF8());
    return false;
}

void ControllerContext::runOnControllerThread (const juce::String& name, CommandQueue::Command command,
                                               CommandQueue::Completion done, CommandQueue::Merge merge)
{
    if (!isControllerThread())
    {
        commands.post (name, std::move (command), std::move (done), std::move (merge));
        return;
    }

    command();

    if (done != nullptr)
        postToMessageThread (std::move (done));
}
