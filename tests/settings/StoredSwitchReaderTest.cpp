#include "settings/StoredSwitchReader.h"

#include "platform/JobRunner.h"
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"

#include <atomic>
#include <map>
#include <thread>

namespace
{
class StoredSwitchReaderTest : public ControllerFixture
{
};
} // namespace

// A read given up while it waited for a busy controller thread tells "not read" for a device that
// is still there and "not available" for one that went: whether it is there is what the snapshot
// that thread handed over last says, not the setup it may be changing. Here snapshots that
// disagree with the setup.
TEST_F (StoredSwitchReaderTest, AReadGivenUpAsksTheHandedOverSnapshotWhetherTheDeviceIsThere)
{
    using State = StoredSwitchReader::State;

    struct Case
    {
        const char* what;
        bool inSnapshot;
        bool inSetup;
        State expected;
    };

    start();
    placeInGroup ("Q204A", 0x204A01, 1, 0);
    auto& context = ControllerInternals::context (*controller);
    const auto held = controller->makeSnapshot();
    ASSERT_EQ (held.devices.size(), 1u);

    for (const auto& c :
         {Case{"in both", true, true, State::notRead}, Case{"in the setup only", false, true, State::notAvailable},
          Case{"in the snapshot only", true, false, State::notRead}})
    {
        SCOPED_TRACE (c.what);
        auto snapshot = held;
        snapshot.devices.clear();
        const juce::String serial = c.inSetup ? held.devices[0].serial : juce::String ("7777");

        if (c.inSnapshot)
        {
            snapshot.devices.push_back (held.devices[0]);
            snapshot.devices[0].serial = serial;
        }

        context.snapshots.handOver (snapshot);
        BusyControllerThread busy (context);
        JobRegistry registry;
        JobRunner runner ("reads", 1, registry);
        std::atomic<int> answer{-1};
        runner.run ("read", [&] (RunnerJob&)
                    { answer = static_cast<int> (StoredSwitchReader::fromController (*controller) (serial)); });

        const auto deadline = juce::Time::getMillisecondCounter() + 60000; // a bound for a hang, not a measure
        while (context.commands.isEmpty() && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();
        ASSERT_FALSE (context.commands.isEmpty()) << "the read was never handed over";

        runner.stopAll();
        ASSERT_TRUE (runner.waitUntilIdle (60000)); // a bound for a hang, not a measure
        EXPECT_EQ (answer.load(), static_cast<int> (c.expected));
        busy.release();
        runCommands();
    }
}

namespace
{
bool runPostedMessages()
{
    auto marker = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([marker] { *marker = true; });

    for (int turn = 0; turn < 6000 && !*marker; ++turn) // a bound for a hang, not a measure
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return *marker;
}
} // namespace

// The answers come on the message thread in the order asked, a read not done is not told, and the
// list is over (a new one taken) once its last read returned; answers still posted when the
// reader goes are dropped.
TEST (StoredSwitchReaderAnswers, ComeInOrderWhileTheReaderIsThere)
{
    using State = StoredSwitchReader::State;
    const std::map<juce::String, State> states{{"1", State::on}, {"2", State::notRead}, {"3", State::off}};
    juce::StringArray told;
    bool allOnMessageThread = true;
    const auto read = [&states] (const juce::String& serial) { return states.at (serial); };
    const auto answer = [&] (const juce::String& serial, State state)
    {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        told.add (serial + "=" + StoredSwitchReader::text (state));
    };

    {
        StoredSwitchReader reader (read, answer);
        ASSERT_TRUE (reader.request ({"1", "2", "3"}));
        ASSERT_TRUE (reader.waitUntilIdle (60000)); // a bound for a hang, not a measure
        ASSERT_TRUE (runPostedMessages());
        EXPECT_EQ (told, juce::StringArray ({"1=On", "3=Off"}));
        EXPECT_TRUE (allOnMessageThread);

        ASSERT_TRUE (reader.request ({"3"})) << "the first list is over";
        ASSERT_TRUE (reader.waitUntilIdle (60000));
    } // its answer is posted, not yet told

    ASSERT_TRUE (runPostedMessages());
    EXPECT_EQ (told.size(), 2);
}
