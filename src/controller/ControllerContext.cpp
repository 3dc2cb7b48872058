#include "controller/ControllerContext.h"

#include "controller/StateChange.h"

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

std::vector<KNetDevice*> ControllerContext::copyDeviceList()
{
    std::lock_guard<StateLock> state (stateLock);
    return deviceListLocked();
}

std::vector<KNetDevice*> ControllerContext::deviceListLocked() const
{
    stateLock.assertHeldByMe ("deviceListLocked");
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

void ControllerContext::pauseOutsideStateLock (int ms)
{
    const auto outsideLock = letStateLockGoForExchanges();
    ExchangeWrapper::run ([this, ms] { sleeper.sleepMs (ms); });
}

void ControllerContext::runOutsideStateLock (const std::function<void()>& work)
{
    const auto outsideLock = letStateLockGoForExchanges();
    work();
}

std::optional<ExchangeWrapper> ControllerContext::letStateLockGoForExchanges()
{
    // Only the controller step's holder may let the lock go in the middle of a change: no setup
    // is put in place meanwhile. Any other caller keeps it, since the setup it walks could be
    // replaced under it (StateChange takes the step for a page's change when it is free).
    if (!stateLock.isHeldByMe() || !isControllerThread())
        return std::nullopt;

    return std::optional<ExchangeWrapper> (std::in_place, [this] (const std::function<void()>& exchange)
                                           { exchangeWithoutStateLock (exchange); });
}

void ControllerContext::exchangeWithoutStateLock (const std::function<void()>& exchange)
{
    struct Relock
    {
        StateLock& lock;
        ~Relock() { lock.lock(); }
    };

    stateLock.unlock();
    const Relock relock{stateLock};
    exchange();
}

namespace
{
bool onMessageThread()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}
} // namespace

std::function<void()> ControllerContext::whileSetupStays (int generation, std::function<void()> work)
{
    return [this, generation, work = std::move (work)]
    {
        const StateChange state (*this);

        if (setupGeneration.load() == generation)
            work();
    };
}

void ControllerContext::sendWithoutStateLock (const juce::String& name, int generation, std::function<void()> requests,
                                              CommandQueue::Merge merge)
{
    if (requests == nullptr || !stateLock.assertNotHeldByMe ("sendWithoutStateLock"))
        return;

    // Only the controller thread puts a setup in place: the step held, the models stay. What the
    // requests change in the models changes under the lock, let go for each exchange.
    auto send = whileSetupStays (generation, std::move (requests));

    if (!isControllerThread() && onMessageThread())
    {
        commands.post (name, std::move (send), {}, std::move (merge));
        return;
    }

    ControllerStep::Scope step (controllerStep);
    send();
}

void ControllerContext::changeSetup (const juce::String& name, std::function<void()> change,
                                     CommandQueue::Completion done)
{
    if (change == nullptr || !stateLock.assertNotHeldByMe ("changeSetup"))
        return;

    const bool messageThread = onMessageThread();
    const auto changeNow = [this, &change]
    {
        const StateChange state (*this);
        change();
    };

    if (isControllerThread() || !messageThread)
    {
        changeNow();

        if (done != nullptr)
            messageThread ? done() : postToMessageThread (std::move (done));

        return;
    }

    // The message thread never waits for the step: it tries it, and only an empty queue lets the
    // change pass what was posted before it.
    if (std::unique_lock<ControllerStep> step (controllerStep, std::try_to_lock);
        step.owns_lock() && commands.isEmpty())
    {
        changeNow();
        step.unlock();

        if (done != nullptr)
            done();

        return;
    }

    commands.post (name, whileSetupStays (setupGeneration.load(), std::move (change)), std::move (done));
}

void ControllerContext::postToMessageThread (std::function<void()> work) const
{
    juce::MessageManager::callAsync (
        [token = alive, work = std::move (work)]
        {
            if (token->load())
                work();
        });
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
