#include "platform/BackgroundRequest.h"

class BackgroundRequest::RequestJob final : public RunnerJob
{
public:
    RequestJob (const juce::String& name, Work workToDo, std::shared_ptr<Shared> state)
        : RunnerJob (name), work (std::move (workToDo)), shared (std::move (state))
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        shared->job = this;
    }

    ~RequestJob() override
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        shared->job = nullptr;
    }

private:
    void perform() override
    {
        juce::String answer;
        {
            // What the work holds goes before the answer is posted.
            const auto ownWork = std::move (work);
            answer = ownWork != nullptr && !shouldExit() ? ownWork (exitFlag()) : juce::String();
        }

        // A job asked to end (its page went, or a quit) has no answer to give.
        if (shouldExit())
            return;

        juce::MessageManager::callAsync (
            [state = shared, answer]
            {
                if (state->cancelled.load())
                    return;

                state->delivered = true;

                if (state->onDone != nullptr)
                    state->onDone (answer);
            });
    }

    Work work;
    std::shared_ptr<Shared> shared;
};

BackgroundRequest::BackgroundRequest (const juce::String& name, Work work, Done onDone, JobRunner& runner)
    : shared (std::make_shared<Shared>())
{
    shared->onDone = std::move (onDone);
    runner.run (std::make_unique<RequestJob> (name, std::move (work), shared));
}

BackgroundRequest::~BackgroundRequest()
{
    cancel();
}

void BackgroundRequest::cancel()
{
    shared->cancelled = true;
    const std::lock_guard<std::mutex> hold (shared->lock);

    if (shared->job != nullptr)
        shared->job->signalJobShouldExit();
}
