#include "cloud/JuceHttpClient.h"

#include "platform/TextDecoding.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int readChunkBytes = 64 * 1024; // bytes asked of the stream per read

/** Cancels a web stream when the deadline of its exchange passes, unless finish() came first. */
class DeadlineWatchdog
{
public:
    DeadlineWatchdog (juce::WebInputStream& streamToWatch, Clock::time_point deadlineToKeep)
        : stream (streamToWatch), deadline (deadlineToKeep), thread ([this] { watch(); })
    {
    }

    ~DeadlineWatchdog() { finish(); }

    DeadlineWatchdog (const DeadlineWatchdog&) = delete;
    DeadlineWatchdog& operator= (const DeadlineWatchdog&) = delete;

    /** Stops watching; true when the deadline had passed and the stream was cancelled. */
    bool finish()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        wakeUp.notify_all();

        if (thread.joinable())
            thread.join();

        return cancelled;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (wakeUp.wait_until (lock, deadline, [this] { return finished; }))
            return;

        cancelled = true;
        lock.unlock();
        stream.cancel();
    }

    juce::WebInputStream& stream;
    const Clock::time_point deadline;
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool finished = false;
    bool cancelled = false; // written by the watchdog thread, read after it was joined
    std::thread thread;
};

/** Reads the whole reply; false when it grew beyond the limit, failed or the deadline passed. */
bool readWholeReply (juce::WebInputStream& stream, Clock::time_point deadline, juce::MemoryBlock& bytes)
{
    juce::HeapBlock<char> chunk (readChunkBytes);

    while (!stream.isExhausted())
    {
        if (Clock::now() >= deadline)
            return false;

        const auto got = stream.read (chunk.get(), readChunkBytes);

        if (got < 0 || stream.isError())
            return false;

        if (got == 0)
            break;

        if (bytes.getSize() + static_cast<size_t> (got) > static_cast<size_t> (HttpClient::maxReplyBytes))
            return false;

        bytes.append (chunk.get(), static_cast<size_t> (got));
    }

    return true;
}
} // namespace

HttpReply JuceHttpClient::get (const juce::String& address, const std::vector<HttpParameter>& parameters, int timeoutMs)
{
    return send (address, parameters, timeoutMs, false);
}

HttpReply JuceHttpClient::postForm (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                    int timeoutMs)
{
    return send (address, parameters, timeoutMs, true);
}

HttpReply JuceHttpClient::send (const juce::String& address, const std::vector<HttpParameter>& parameters,
                                int timeoutMs, bool asPostForm)
{
    HttpReply reply;

    if (timeoutMs <= 0)
        return reply;

    juce::URL url (address);

    for (const auto& parameter : parameters)
        url = url.withParameter (parameter.name, parameter.value);

    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    juce::WebInputStream stream (url, asPostForm);
    stream.withConnectionTimeout (timeoutMs);

    juce::MemoryBlock bytes;
    bool complete = false;
    {
        DeadlineWatchdog watchdog (stream, deadline);

        // A refused or failed connection still "connects" the stream, with an error and no status.
        if (stream.connect (nullptr) && !stream.isError() && stream.getStatusCode() > 0)
        {
            reply.status = stream.getStatusCode();
            complete = readWholeReply (stream, deadline, bytes);
        }

        if (watchdog.finish())
            complete = false;
    }

    if (!complete)
        return reply;

    reply.opened = true;
    reply.body = TextDecoding::fromBytes (bytes);
    return reply;
}
