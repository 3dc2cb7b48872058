#include "app/BackgroundVersionCheck.h"

#include <juce_events/juce_events.h>

#include <thread>

std::atomic<int> BackgroundVersionCheck::running{0};

BackgroundVersionCheck::BackgroundVersionCheck (Job job, Done onDone) : shared (std::make_shared<Shared>())
{
    shared->onDone = std::move (onDone);
    ++running;

    std::thread (
        [state = shared, job = std::move (job)]
        {
            const auto answer = job != nullptr ? job() : juce::String();

            juce::MessageManager::callAsync (
                [state, answer]
                {
                    if (state->cancelled.load())
                        return;

                    state->delivered = true;

                    if (state->onDone != nullptr)
                        state->onDone (answer);
                });

            --running;
        })
        .detach();
}

BackgroundVersionCheck::~BackgroundVersionCheck()
{
    shared->cancelled = true;
}

BackgroundVersionCheck::Job BackgroundVersionCheck::statusOf (VersionLine::Check check)
{
    return [check = std::move (check)] { return VersionLine::status (check); };
}
