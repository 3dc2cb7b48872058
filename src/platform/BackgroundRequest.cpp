#include "platform/BackgroundRequest.h"

#include <optional>

class BackgroundRequest::RequestJob final : public RunnerJob
{
public:
    using Answer = std::shared_ptr<std::optional<juce::String>>;

    RequestJob (const juce::String& name, Work workToDo, std::shared_ptr<Running> runningToTell, Answer answerToGive)
        : RunnerJob (name), work (std::move (workToDo)), running (std::move (runningToTell)),
          answer (std::move (answerToGive))
    {
        const std::lock_guard<std::mutex> hold (running->lock);
        running->job = this;
    }

    ~RequestJob() override
    {
        const std::lock_guard<std::mutex> hold (running->lock);
        running->job = nullptr;
    }

private:
    void perform() override
    {
        juce::String text;
        {
            // What the work holds goes before the answer is handed back.
            const auto ownWork = std::move (work);
            text = ownWork != nullptr && !shouldExit() ? ownWork (exitFlag()) : juce::String();
        }

        // A job asked to end (its page went, or a quit) has no answer to give.
        if (!shouldExit())
            *answer = text;
    }

    Work work;
    std::shared_ptr<Running> running;
    Answer answer;
};

BackgroundRequest::BackgroundRequest (const juce::String& name, Work work, Done onDoneToCall, JobRunner& runner)
    : onDone (std::move (onDoneToCall))
{
    auto answer = std::make_shared<std::optional<juce::String>>();

    // The completion runs only while `answers` lives: the request is there.
    runner.run (
        std::make_unique<RequestJob> (name, std::move (work), running, answer),
        [this, answer]
        {
            if (!answer->has_value())
                return;

            delivered = true;

            // A copy: the callback may delete this request, and its own function with it.
            if (const auto done = onDone; done != nullptr)
                done (**answer);
        },
        &answers);
}

BackgroundRequest::~BackgroundRequest()
{
    cancel();
}

void BackgroundRequest::cancel()
{
    answers.end();
    const std::lock_guard<std::mutex> hold (running->lock);

    if (running->job != nullptr)
        running->job->signalJobShouldExit();
}
