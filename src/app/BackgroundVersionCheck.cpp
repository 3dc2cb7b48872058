#include "app/BackgroundVersionCheck.h"

#include <juce_events/juce_events.h>

#include <thread>

std::atomic<int> BackgroundVersionCheck::running{0};

BackgroundVersionCheck::BackgroundVersionCheck (VersionLine::Check check, Done onDone)
    : shared (std::make_shared<Shared>())
{
    shared->onDone = std::move (onDone);
    ++running;

    std::thread (
        [state = shared, check = std::move (check)]
        {
            const auto status = VersionLine::status (check);

            juce::MessageManager::callAsync (
                [state, status]
                {
                    if (state->cancelled.load())
                        return;

                    state->delivered = true;

                    if (state->onDone != nullptr)
                        state->onDone (status);
                });

            --running;
        })
        .detach();
}

BackgroundVersionCheck::~BackgroundVersionCheck()
{
    shared->cancelled = true;
}
