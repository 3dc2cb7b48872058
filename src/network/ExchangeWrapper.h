#pragma once

#include <functional>

/** What the calling thread does around each of its bus exchanges and pauses while one is alive:
    a thread that changes records under a lock of its own lets that lock go for each exchange and
    takes it again after, so that the records change only under the lock and nobody waits for the
    lock while the bus is busy. The engine runs every exchange (kvnKNetEngine::transact) and every
    pause between requests (kvnKNetEngine::pause) through it, all but the master level frame, which
    goes out under its caller's lock so that two level changes keep their order.

    One per thread at a time: a wrapper made while another is alive on the same thread replaces it
    for its lifetime. Exchanges of other threads are not touched. */
class ExchangeWrapper
{
public:
    using Around = std::function<void (const std::function<void()>& exchange)>;

    explicit ExchangeWrapper (Around around);
    ~ExchangeWrapper();

    ExchangeWrapper (const ExchangeWrapper&) = delete;
    ExchangeWrapper& operator= (const ExchangeWrapper&) = delete;

    /** The exchange through the calling thread's wrapper, or at once without one. */
    static void run (const std::function<void()>& exchange);

private:
    Around around;
    ExchangeWrapper* previous;
};
