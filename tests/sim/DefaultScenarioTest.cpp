// `orv4 --sim` is the demonstration of every page: its scenario is a quiet room with every device
// steady and a firmware update to offer for each generation; the devices that come and go and the
// noisy room have scenarios of their own.
#include "controller/MainController.h"
#include "devices/ModelFactory.h"
#include "network/KNetAdapterNode.h"
#include "network/KNetRequests.h"
#include "support/ScenarioDevices.h"
#include "support/TempFolder.h"

#include <map>
#include <set>

namespace
{
// Runs the scenario files that come with the program. A test calls open first; the other helpers
// need the engine and the adapter that it sets up.
class ShippedScenario : public ScenarioDevices
{
protected:
    // The adapter node is made last because it takes the engine's pointer, which has to be the one
    // in use after start. A second call in the same test loads another scenario and replaces the
    // adapter.
    void open (const char* name)
    {
        const auto loaded = scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile (name));
        ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
        start();
        adapter = std::make_unique<KNetAdapterNode> (engine.get());
        ASSERT_TRUE (adapter->refresh (true));
    }

    /** What MainController::checkMicrophoneLevel makes of the room the adapter hears: -1 too low,
        1 too loud (the calibration asks about the background noise first), 0 fine. */
    int microphoneCheck()
    {
        EXPECT_TRUE (adapter->ping());
        adapter->pollEvents();
        // Each offset is cut to a whole number before it is added, so offsets of 1.6 and 1.6 would
        // add 2 and not 3.
        const int level = adapter->getMicrophoneLevelDb() + static_cast<int> (adapter->getMicrophoneOffset (1)) +
                          static_cast<int> (adapter->getMicrophoneOffset (2)) + MainController::microphoneLevelOffsetDb;
        // The limits are not treated alike: a level equal to microphoneTooLow is already too low,
        // while one equal to microphoneTooHigh is still fine.
        return level <= MainController::microphoneTooLow ? -1 : level > MainController::microphoneTooHigh ? 1 : 0;
    }

    /** The unique ids of the devices that answer a ping at their address. */
    std::set<uint32_t> answering()
    {
        std::set<uint32_t> ids;

        for (int i = 0; i < network->getNumDevices(); ++i)
        {
            const auto& device = network->getDevice (i);
            KNetTransaction ping;
            ping.startRequest (static_cast<uint8_t> (device.getAddress()), KNetProtocol::Opcode::ping);
            ping.finishRequest();
            engine->transact (ping);

            // An acknowledgement counts only for a device that has an address, since the ping
            // above is sent for the others too.
            if (device.hasAddress() && ping.isAcknowledged())
                ids.insert (device.getUniqueId());
        }

        return ids;
    }

    // Holds a plain pointer to the engine of the base class. Members of the derived class are
    // destroyed first, so the adapter is gone before that engine is.
    std::unique_ptr<KNetAdapterNode> adapter;
};

TEST_F (ShippedScenario, TheDefaultIsAQuietRoomWithEveryDeviceSteady)
{
    open ("scenarios/all-models.json");

    EXPECT_TRUE (scenario.getTimeline().empty()) << "no device leaves the bus";
    EXPECT_EQ (microphoneCheck(), 0) << "a calibration starts without a question about noise";

    for (const auto& device : scenario.getDevices())
    {
        SCOPED_TRACE (device.entry.identity.model);
        EXPECT_FALSE (device.offline || device.clipped || device.protection || device.statusWord.has_value());
        EXPECT_EQ (device.fault, sim::ReplyFault::none);
        EXPECT_FALSE (device.firmwareFault.has_value());
    }

    // The calibration runs' hidden phases stay: the SyncTune results the window run checks.
    const auto room = scenario.getListeningRoom();
    ASSERT_TRUE (room.has_value());
    EXPECT_DOUBLE_EQ (room->phaseOffsets.at (0x50F006), -45.0);
    EXPECT_DOUBLE_EQ (room->phaseOffsets.at (0x40A008), 90.0);

    // Five minutes of the controller's pings: every device answers at its address all along.
    ASSERT_TRUE (engine->discoverNodes());
    // The baseline for the loop below. A set merges equal ids, so the size check fails both when a
    // device is silent and when two share an id; without it, a device silent from the start would
    // go unnoticed.
    const auto everyone = answering();
    ASSERT_EQ (everyone.size(), scenario.getDevices().size());

    // Five minutes in 3000 pings makes one ping every 100 ms. The whole bus is asked after every
    // 50, which stands for five seconds, so 60 times in all.
    for (int ping = 1; ping <= 3000; ++ping)
    {
        ASSERT_TRUE (adapter->ping());

        if (ping % 50 == 0)
        {
            ASSERT_EQ (answering(), everyone) << "after " << ping << " pings";
        }
    }
}

TEST_F (ShippedScenario, TheDefaultOffersAFirmwareUpdateForEachGenerationAndTheAdapter)
{
    open ("scenarios/all-models.json");
    ASSERT_TRUE (engine->discoverNodes());

    std::map<ModelTraits::Firmware, juce::StringArray> offered;
    TempFolder storedSettings;

    for (const auto& device : scenario.getDevices())
    {
        auto& found = recordOf (device.entry);
        juce::String text;

        // A status of 1 means that an update is offered. Devices with another status are skipped,
        // so only offered updates are started.
        if (found.getFirmwareStatus (text) != 1)
            continue;

        offered[ModelFactory::traitsOf (found.getClassName()).firmware].add (device.entry.identity.model);
        EXPECT_TRUE (found.startFirmwareUpdate (nullptr, storedSettings.get()))
            << device.entry.identity.model << ": the update offered goes through";
    }

    // The index operator makes an empty list for a generation without an offer, so a missing offer
    // fails the comparison instead of stopping the test. A second model in the list would fail it
    // too.
    EXPECT_EQ (offered[ModelTraits::Firmware::firstGeneration], juce::StringArray ("Q607A"));
    EXPECT_EQ (offered[ModelTraits::Firmware::secondGeneration], juce::StringArray ("Q901A"));
    EXPECT_EQ (adapter->getFirmwareStatus(), 1) << "and the adapter's own";
}

TEST_F (ShippedScenario, TheComingAndGoingAndTheNoisyRoomHaveScenariosOfTheirOwn)
{
    open ("scenarios/coming-and-going.json");
    // A device may stand in the timeline more than once, for leaving and for coming back; the set
    // keeps its id once.
    std::set<uint32_t> coming;

    for (const auto& entry : scenario.getTimeline())
        coming.insert (entry.uniqueId);

    EXPECT_EQ (coming, (std::set<uint32_t>{0x10D004, 0x503007})) << "the Q201A and the TK subwoofer";

    open ("scenarios/noisy-room.json");
    EXPECT_EQ (microphoneCheck(), 1) << "the calibration asks about the background noise";
}
TEST_F (ShippedScenario, TheInterruptedUpdatesScenarioOffersAnUpdateThatFailsItsOwnWayOnEveryDeviceButOne)
{
    open ("scenarios/firmware-faults.json");
    std::set<juce::String> faults;
    int working = 0;

    for (const auto& device : scenario.getDevices())
    {
        EXPECT_TRUE (device.firmwareUpdate) << device.entry.identity.model << " is offered an update";

        if (device.firmwareFault.has_value())
            faults.insert (sim::SimFirmwareFault::describe (device.firmwareFault->kind));
        else
            ++working;
    }

    EXPECT_EQ (working, 1) << "one update that goes through, to compare";
    // Comparing whole sets demands that all five kinds occur and no other does, while several
    // devices may share a kind.
    EXPECT_EQ (faults,
               (std::set<juce::String>{"refusedChunk", "lostAcknowledgement", "powerLost", "oldBuild", "neverBack"}));
    EXPECT_EQ (adapter->getFirmwareStatus(), 1) << "the adapter's update is offered too";
}

TEST_F (ShippedScenario, EveryShippedScenarioLoads)
{
    for (const auto& file : sim::Scenario::findDataDirectory()
                                .getChildFile ("scenarios")
                                .findChildFiles (juce::File::findFiles, false, "*.json"))
    {
        // A new object for each file, so nothing loaded from one can help the next to load.
        sim::Scenario shipped;
        const auto loaded = shipped.loadFromFile (file);
        EXPECT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    }
}
} // namespace
