#pragma once

/** Waiting on the calling thread (the pauses between the requests of one operation).
    Tests and the simulator pass their own, so that nothing waits real time. */
class Sleeper
{
public:
    virtual ~Sleeper() = default;

    virtual void sleepMs (int milliseconds) = 0;

    /** The real one: blocks the calling thread. */
    static Sleeper& system();
};
