// A change a page or a worker makes to the open setup (Edit Group, a settings dialog, the
// calibration pages, a measurement's shelves): its requests and the setup's owner.

#include "controller/ControllerInternals.h"
#include "controller/ControllerMeasurementTarget.h"
#include "controller/GroupSettingsOperations.h"
#include "devices/DeviceModel.h"
#include "network/KNetProtocol.h"
#include "support/BusyControllerThread.h"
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
        bool onWorker = false; ///< a job's change, made on a worker of its own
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

    /** Every request but the master level frame, with whether its sender did not own the setup. */
    Heard hear (const std::function<void()>& run)
    {
        Heard heard;
        network->setRequestObserver (
            [&] (const sim::SimRequest& r)
            {
                if (r.address == KNetProtocol::broadcastAddress && r.opcode == KNetProtocol::Opcode::masterLevel)
                    return;

                ++heard.requests;
                heard.underLock += !ownsSetup() ? 1 : 0;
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
                 c.changeDevice (sub, [] (KNetDevice& device, SystemSetup&)
                                 { device.getModel()->setCrossover (70, false); });
             }},
            {"a subwoofer dialog's group membership",
             [sub] (MainController& c) {
                 c.changeDevice (sub, [] (KNetDevice& device, SystemSetup& setup)
                                 { setup.toggleGroupMembership (&device); });
             }},
            {"the calibration page's bass management",
             [] (MainController& c) { c.changeSetup ([] (SystemSetup& setup) { setup.applyBassManagement(); }); }},
            {"the woofer-system measurement's shelves, on its worker",
             [] (MainController& c) { ControllerMeasurementTarget (c).neutraliseTonalBalance(); }, true},
        };
    }

    /** The case on its own thread (a worker's), which the caller joins. */
    std::thread startOnWorker (const Case& c)
    {
        return std::thread ([this, run = c.run] { run (*controller); });
    }

    /** The case as its thread makes it: here, or on a worker joined before this returns. */
    void runCase (const Case& c)
    {
        if (c.onWorker)
            startOnWorker (c).join();
        else
            c.run (*controller);
    }

    juce::String subSerial;
};
} // namespace

/** While no controller thread runs, a page's or a job's change is made at once by its caller, who
    owns the setup for it (a turn) and sends its requests itself. */
TEST_F (PageChangesTest, AChangeMadeWhileNoControllerThreadRunsIsSentByItsCallerAsTheOwner)
{
    ASSERT_TRUE (subSerial.isNotEmpty());

    for (const auto& c : cases())
    {
        const auto heard = hear ([&] { runCase (c); });
        EXPECT_GT (heard.requests, 0) << c.change << " sent nothing";
        EXPECT_EQ (heard.underLock, 0) << c.change << ": " << heard.underLock << " of " << heard.requests
                                       << " requests went out from a thread that does not own the setup";
    }
}

/** While the controller thread is busy (a supervision cycle, a device sequence), a change never
    goes out beside it. A page's is handed to the controller thread and the page goes on; a job's
    is handed over too, its worker waiting for it. Both are sent once the controller thread takes
    them. */
TEST_F (PageChangesTest, AChangeWaitsForABusyControllerThread)
{
    auto& context = ControllerInternals::context (*controller);
    BusyControllerThread cycle (context);
    std::vector<std::thread> workers;

    for (const auto& c : cases())
    {
        const int waiting = context.commands.size();
        const auto heard = hear (
            [&]
            {
                if (c.onWorker)
                    workers.push_back (startOnWorker (c));
                else
                    c.run (*controller);

                // The worker's step is handed over (a bound for a hang, not a measure).
                const auto deadline = juce::Time::getMillisecondCounter() + 60000;

                while (context.commands.size() == waiting && juce::Time::getMillisecondCounter() < deadline)
                    std::this_thread::yield();

                if (context.commands.size() == waiting)
                    ADD_FAILURE() << c.change << " was never handed to the controller thread";
            });

        EXPECT_EQ (heard.requests, 0) << c.change << " went out beside the busy controller thread";
    }

    cycle.release();
    const auto later = hear ([&] { runCommands(); });

    for (auto& worker : workers)
        worker.join();

    EXPECT_GT (later.requests, 0) << "the handed-over changes were never sent";
    EXPECT_EQ (later.underLock, 0)
        << later.underLock << " of " << later.requests
        << " requests of the handed-over changes went out from a thread that does not own the setup";
}

/** Edit Group's changes keep the order the page made them in: one made while an earlier one still
    waits for the controller thread waits behind it, though no controller thread is busy by then,
    and the page hears of each only once it was made. */
TEST_F (PageChangesTest, EditGroupsChangesKeepTheirOrder)
{
    auto& settings = controller->getGroupSettings();
    std::vector<int> heardAfter;
    const auto crossoverNow = [&]
    {
        const auto values = GroupSettingsOperations::read (controller->makeSnapshot());
        return values.crossoverHz;
    };
    const auto after = [&] { return [&] { heardAfter.push_back (crossoverNow()); }; };

    {
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        settings.setGlobalCrossover (100, after());
    }

    settings.setGlobalCrossover (60, after());
    EXPECT_TRUE (heardAfter.empty()) << "a change was reported before it was made";
    EXPECT_NE (crossoverNow(), 60) << "the later change passed the earlier one";

    runCommands();
    EXPECT_EQ (heardAfter, (std::vector<int>{100, 60}));
    EXPECT_EQ (crossoverNow(), 60);

    settings.setGlobalCrossover (80, after());
    EXPECT_EQ (heardAfter.back(), 80) << "with the step free and nothing waiting, the change is made at once";
}

/** A change still waiting when another setup is put in place is dropped: it was meant for the
    group that was open when the page made it. */
TEST_F (PageChangesTest, AHandedOverChangeIsDroppedForAnotherSetup)
{
    auto& context = ControllerInternals::context (*controller);
    bool told = false;

    {
        BusyControllerThread cycle (context);
        controller->getGroupSettings().setGlobalCrossover (100, [&] { told = true; });
    }

    ++context.setupGeneration;
    const auto heard = hear ([&] { runCommands(); });
    EXPECT_EQ (heard.requests, 0);
    EXPECT_TRUE (told) << "the page was never told, and would wait for nothing";
    EXPECT_NE (GroupSettingsOperations::read (controller->makeSnapshot()).crossoverHz, 100);
}
