#pragma once

#include "platform/Sleeper.h"

#include <atomic>

/** The one word a job, a request or a window asks to learn whether its work is to end: made from
    a job's exit flag (RunnerJob::jobStop()) or default-made, which is never asked to end. A copy
    looks at the same flag; the flag's owner (the job) outlives every copy that work holds.

    Cheap to copy; any thread. */
class JobStop
{
public:
    /** The longest slice of a wait (waitUnlessRequested) before it looks at the stop again. */
    static constexpr int pollMs = 10;

    /** Never asked to end. */
    JobStop() = default;

    /** Asked to end once the flag turns true; for the owner of the flag (a job, a client's own
        cancel). */
    explicit JobStop (const std::atomic<bool>& flagToWatch) : flag (&flagToWatch) {}

    /** False for a default-made one, which nothing can ask to end. */
    bool canBeRequested() const { return flag != nullptr; }

    /** True from the moment the work is asked to end. */
    bool requested() const { return flag != nullptr && flag->load(); }

    /** Waits up to that long in slices of at most pollMs, and ends early once a stop is asked for;
        false when a stop ended the wait or came before it. */
    bool waitUnlessRequested (int milliseconds, Sleeper& sleeper = Sleeper::system()) const;

private:
    const std::atomic<bool>* flag = nullptr;
};
