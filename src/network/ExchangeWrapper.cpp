#include "network/ExchangeWrapper.h"

#include <utility>

namespace
{
thread_local ExchangeWrapper* current = nullptr;
} // namespace

ExchangeWrapper::ExchangeWrapper (Around aroundToUse) : around (std::move (aroundToUse)), previous (current)
{
    current = this;
}

ExchangeWrapper::~ExchangeWrapper()
{
    current = previous;
}

void ExchangeWrapper::run (const std::function<void()>& exchange)
{
    auto* wrapper = current;

    if (wrapper == nullptr || wrapper->around == nullptr)
    {
        exchange();
        return;
    }

    // The exchange itself runs without the wrapper: nothing it calls goes round it again.
    current = nullptr;
    struct Restore
    {
        ExchangeWrapper* wrapper;
        ~Restore() { current = wrapper; }
    } restore{wrapper};

    wrapper->around (exchange);
}
