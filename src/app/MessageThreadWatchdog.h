#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** Watches the message thread from a thread of its own: every beatPeriodMs it posts a beat to the
    message loop and waits for it to be taken. When the loop took reportFromMs or more to turn, it
    says so once the loop turns again: "Message thread held N ms" (the program's log by default).
    On in every build: a window that stops answering is a fault to find, and the line tells when
    and for how long. Made and deleted on the message thread. */
class MessageThreadWatchdog final : private juce::Thread
{
public:
    static constexpr int beatPeriodMs = 200;
    static constexpr int reportFromMs = 250;

    using Report = std::function<void (const juce::String& line)>;
    using Post = std::function<void (std::function<void()>)>;
    using Now = std::function<double()>;

    /** `post` hands a function to the message loop (juce::MessageManager::callAsync by default);
        `report` gets each line (the log by default); `now` is the clock in ms (the high-resolution
        millisecond counter by default). Starts watching at once. */
    explicit MessageThreadWatchdog (Report report = {}, Post post = {}, Now now = {});
    ~MessageThreadWatchdog() override;

    /** The line for a hold of this many ms. */
    static juce::String lineFor (int heldMs);

private:
    struct Beat;

    void run() override;

    /** Waits until the beat was taken (true) or the watchdog stops (false). */
    bool waitForAnswer (Beat& beat);

    Report report;
    Post post;
    Now now;
    std::shared_ptr<Beat> beat;
};
