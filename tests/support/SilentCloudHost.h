#pragma once

#include "cloud/HttpClient.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

/** A cloud host that falls silent when the test says so (fallSilent): from then on every request
    is held open without an answer, as a host that never answers holds it, until its cancel flag
    is set or the test lets the held requests go (release(), which also ends the silence). A
    request made without a cancel flag can only end at its time-out, as it would on such a host.
    While the host is not silent the requests go to the client given.

    Any thread; the counts tell where the requests were made and how they ended. */
class SilentCloudHost final : public HttpClient
{
public:
    explicit SilentCloudHost (HttpClient& answeringClient) : answering (answeringClient) {}

    HttpReply get (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                   const HttpOptions& options) override
    {
        if (!silent.load())
            return answering.get (address, parameters, timeoutMs, options);

        return hold (timeoutMs, options);
    }

    HttpReply postForm (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs,
                        const HttpOptions& options) override
    {
        if (!silent.load())
            return answering.postForm (address, parameters, timeoutMs, options);

        return hold (timeoutMs, options);
    }

    HttpDownload download (const juce::String& address, const std::vector<HttpParameter>& parameters,
                           const juce::File& target, juce::int64 maxBytes, int timeoutMs,
                           const HttpOptions& options) override
    {
        if (!silent.load())
            return answering.download (address, parameters, target, maxBytes, timeoutMs, options);

        HttpDownload none;
        none.end = hold (timeoutMs, options).end;
        return none;
    }

    void fallSilent()
    {
        const std::lock_guard<std::mutex> guard (lock);
        released = false;
        silent = true;
    }

    /** The held requests end without an answer; the host answers again. */
    void release()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            released = true;
            silent = false;
        }
        changed.notify_all();
    }

    /** Signalled when a request reaches the silent host. */
    juce::WaitableEvent arrived{true};

    std::atomic<int> held{0};            // requests held open now
    std::atomic<int> endedByCancel{0};   // held requests their cancel flag ended
    std::atomic<int> onMessageThread{0}; // requests the silent host got on the message thread

private:
    HttpReply hold (int timeoutMs, const HttpOptions& options)
    {
        using SteadyClock = std::chrono::steady_clock;

        // A request that cannot be cancelled waits out its time-out; one that can is held until it
        // is (a bound for a broken test, not a measure).
        const auto bound = std::chrono::milliseconds (options.cancel.canBeRequested() ? 60000 : timeoutMs);
        const auto until = SteadyClock::now() + bound;

        if (juce::MessageManager::existsAndIsCurrentThread())
            ++onMessageThread;

        HttpReply reply;
        std::unique_lock<std::mutex> guard (lock);
        ++held;
        arrived.signal();

        while (!released && SteadyClock::now() < until)
        {
            if (options.cancel.requested())
            {
                ++endedByCancel;
                reply.end = HttpEnd::cancelled;
                break;
            }

            changed.wait_for (guard, std::chrono::milliseconds (5));
        }

        --held;
        return reply;
    }

    HttpClient& answering;
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    std::atomic<bool> silent{false};
};
