#pragma once

/** A name server that never answers, for one host name: while an object of this class exists, the
    system's name lookup (getaddrinfo, which libcurl's resolver thread calls) of hostName waits
    without an answer; when it ends, the lookups under way give up as a resolver that found no
    server does. Lookups of every other name go to the system as before.

    A lookup also gives up by itself after giveUpSeconds, so that a client that waits for it is
    seen waiting (stillUnanswered() turns false) instead of hanging. */
class StalledNameLookup
{
public:
    static constexpr const char* hostName = "lookup-never-answers.test";
    static constexpr int giveUpSeconds = 30;

    StalledNameLookup();
    ~StalledNameLookup();

    StalledNameLookup (const StalledNameLookup&) = delete;
    StalledNameLookup& operator= (const StalledNameLookup&) = delete;

    /** Waits until a lookup of hostName has started since this object was made (no time limit: the
        test's watchdog ends a hang). */
    void waitForLookup() const;

    /** True while no lookup of hostName has been answered or has given up by itself. */
    bool stillUnanswered() const;
};
