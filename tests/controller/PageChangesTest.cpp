// A change a page or a worker makes to the open setup (Edit Group, a settings dialog, the
// calibration pages, a measurement's shelves): its requests and the state lock.

#include "controller/ControllerInternals.h"
#include "controller/ControllerMeasurementTarget.h"
#include "controller/GroupSettingsOperations.h"
#include "devices/DeviceModel.h"
#include "network/KNetProtocol.h"
#include "support/ControllerFixture.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
class PageChangesTest : public ControllerFixture
{
protected:
    static constexpr uint32_t monitor = 0x10C001, subwoofer = 0x50C002;

    struct Case
    {
        const char* change;
        std::function<void (MainController&)> run;
    };

    struct Heard
    {
        int requests = 0, underLock = 0;
    };

    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto& c = start();
        placeInGroup ("Q201A", monitor, 0, 0);
        subSerial = placeInGroup ("Q502A", subwoofer, 0, 1).getDisplayModelName();
        c.getAdapterNode()->refresh (true);
        runCommands();
    }

    /** Every request but the master level frame (sent under the lock by design, for its order),
        with whether its sender held the state lock. */
    Heard hear (const std::function<void()>& run)
    {
        Heard heard;
        network->setRequestObserver (
            [&] (const sim::SimRequest& r)
            {
                if (r.address == KNetProtocol::broadcastAddress && r.opcode == KNetProtocol::Opcode::masterLevel)
                    return;

                ++heard.requests;
                heard.underLock += stateLock().isHeldByMe() ? 1 : 0;
            });
        run();
        network->setRequestObserver ({});
        return heard;
    }

    std::vector<Case> cases()
    {
        const auto sub = subSerial;
        return {
            {"Edit Group's crossover", [] (MainController& c) { c.getGroupSettings().setGlobalCrossover (100); }},
            {"a settings dialog's crossover",
             [sub] (MainController& c) {
                 c.withDevice (sub,
                               [] (KNetDevice& device, SystemSetup&) { device.getModel()->setCrossover (70, false); });
             }},
            {"a subwoofer dialog's group membership",
             [sub] (MainController& c) {
                 c.withDevice (sub,
                               [] (KNetDevice& device, SystemSetup& setup) { setup.toggleGroupMembership (&device); });
             }},
            {"the calibration page's bass management",
             [] (MainController& c) { c.withSetup ([] (SystemSetup& setup) { setup.applyBassManagement(); }); }},
            {"the woofer-system measurement's shelves, on its worker",
             [] (MainController& c)
             {
                 std::thread worker ([&c] { ControllerMeasurementTarget (c).neutraliseTonalBalance(); });
                 worker.join();
             }},
        };
    }

    juce::String subSerial;
};
} // namespace

/** A page's change takes the controller step when it is free and lets the state lock go for each
    exchange: the controller thread and the workers never wait for the lock while the bus answers
    the message thread. */
TEST_F (PageChangesTest, AChangeSendsNothingHoldingTheStateLockWhenTheStepIsFree)
{
    ASSERT_TRUE (subSerial.isNotEmpty());

    for (const auto& c : cases())
    {
        const auto heard = hear ([&] { c.run (*controller); });
        EXPECT_GT (heard.requests, 0) << c.change << " sent nothing";
        EXPECT_EQ (heard.underLock, 0) << c.change << ": " << heard.underLock << " of " << heard.requests
                                       << " requests went out holding the state lock";
    }
}

/** While another thread holds the step (a supervision cycle, a device sequence), a page's change
    never waits for it: it is made at once, holding the state lock throughout, as before. */
TEST_F (PageChangesTest, AChangeNeverWaitsForATakenStep)
{
    auto& step = ControllerInternals::context (*controller).controllerStep;
    std::mutex m;
    std::condition_variable cv;
    bool held = false, done = false;

    std::thread cycle (
        [&]
        {
            std::lock_guard<ControllerStep> taken (step);
            std::unique_lock<std::mutex> l (m);
            held = true;
            cv.notify_all();
            cv.wait (l, [&] { return done; });
        });

    {
        std::unique_lock<std::mutex> l (m);
        cv.wait (l, [&] { return held; });
    }

    for (const auto& c : cases())
    {
        const auto heard = hear ([&] { c.run (*controller); });
        EXPECT_GT (heard.requests, 0) << c.change << " sent nothing";
        EXPECT_EQ (heard.underLock, heard.requests) << c.change << ": the step taken, the lock is kept";
    }

    {
        std::lock_guard<std::mutex> l (m);
        done = true;
    }
    cv.notify_all();
    cycle.join();
}
