// The simulated network made at its first use: not before (nor by a release), once for callers
// that race, and every call answered by it.

#include "sim/DeferredNetwork.h"

#include "network/kvnUSB.h"
#include "sim/SimNetwork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (DeferredNetworkTest, IsMadeOnceAtTheFirstCallFromAnyThread)
{
    std::atomic<int> made{0};
    sim::DeferredNetwork deferred (
        [&made]
        {
            ++made;
            return std::make_shared<sim::SimNetwork>();
        });

    EXPECT_EQ (made, 0);
    deferred.exit(); // a release before any use makes nothing
    EXPECT_EQ (made, 0);

    std::vector<std::thread> callers;
    std::atomic<int> adaptersFound{0};

    for (int i = 0; i < 8; ++i)
        callers.emplace_back (
            [&]
            {
                if (deferred.init())
                    for (const auto& info : deferred.enumerate (kvnUSB::adapterVendorId, kvnUSB::adapterProductId))
                        if (info.path == sim::SimNetwork::adapterPath)
                            ++adaptersFound;
            });

    for (auto& caller : callers)
        caller.join();

    EXPECT_EQ (made, 1);
    EXPECT_NE (deferred.openPath (sim::SimNetwork::adapterPath), nullptr);
    EXPECT_EQ (&deferred.network(), &deferred.network());
    EXPECT_EQ (made, 1);
}
