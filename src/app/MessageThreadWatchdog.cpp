#include "app/MessageThreadWatchdog.h"

/** One beat at a time: posted, then taken by the message loop. Shared with the posted function,
    which may run after the watchdog is gone. */
struct MessageThreadWatchdog::Beat
{
    juce::WaitableEvent taken;
    std::atomic<double> postedAt{0.0};
    std::atomic<double> takenAt{0.0};
};

MessageThreadWatchdog::MessageThreadWatchdog (Report reportTo, Post postWith, Now nowFrom)
    : juce::Thread ("messageThreadWatchdog"), report (std::move (reportTo)), post (std::move (postWith)),
      now (std::move (nowFrom)), beat (std::make_shared<Beat>())
{
    if (now == nullptr)
        now = [] { return juce::Time::getMillisecondCounterHiRes(); };

    if (report == nullptr)
        report = [] (const juce::String& line) { juce::Logger::writeToLog (line); };

    if (post == nullptr)
        post = [] (std::function<void()> work) { juce::MessageManager::callAsync (std::move (work)); };

    startThread();
}

MessageThreadWatchdog::~MessageThreadWatchdog()
{
    signalThreadShouldExit();
    beat->taken.signal();
    notify();
    stopThread (-1); // ends within one wait: never killed
}

juce::String MessageThreadWatchdog::lineFor (int heldMs)
{
    return "Message thread held " + juce::String (heldMs) + " ms";
}

bool MessageThreadWatchdog::waitForAnswer (Beat& current)
{
    // On until the beat is taken; a stop (which also signals) ends the wait.
    while (!current.taken.wait (reportFromMs))
        if (threadShouldExit())
            return false;

    return !threadShouldExit();
}

void MessageThreadWatchdog::run()
{
    while (!threadShouldExit())
    {
        const auto current = beat;
        current->taken.reset();
        current->postedAt = now();
        post (
            [current, clock = now]
            {
                current->takenAt = clock();
                current->taken.signal();
            });

        if (!waitForAnswer (*current))
            return;

        const auto held = current->takenAt.load() - current->postedAt.load();

        if (held >= reportFromMs)
            report (lineFor (static_cast<int> (held)));

        wait (beatPeriodMs);
    }
}
