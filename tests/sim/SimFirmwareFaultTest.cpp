// A scenario's "firmwareFault" reaches the program's updaters as the fault it names: the update
// stops at the scripted chunk, the device comes back as the fault leaves it, and what the program
// then finds offers the update again (or finds nothing).
#include "firmware/AdapterFirmware.h"
#include "network/KNetAdapterNode.h"
#include "support/ScenarioDevices.h"
#include "support/TempFolder.h"

namespace
{
/** What the program finds after a device's update. */
enum class Afterwards
{
    sameAddressOld, // at an address (its own, or a new one the update's restart check gave it), running
                    // its old firmware: the update is offered again
    backOffered,    // back after a restart, the update offered again
    nowhere         // not on the bus at all
};

// One run of the parameterised test: the device, the fault as JSON text and what should be left
// afterwards. The same text goes into the scenario and is parsed once more by the test, so both
// work from one description.
struct FaultCase
{
    const char* name;
    const char* model;
    const char* fault;
    bool updateSucceeds;
    Afterwards afterwards;
    const char* logged; // the updater's step that tells the fault ("" for none)
};

// GoogleTest finds this function by its name and argument type, and prints the case's name in a
// failure instead of the struct's raw bytes.
void PrintTo (const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

// Runs every case through the same steps on a scenario with a single device, which keeps its
// unique id even when it loses its address.
class ScriptedFirmwareFaults : public ScenarioDevices, public ::testing::WithParamInterface<FaultCase>
{
protected:
    // The same number as "uniqueId": 119 in the JSON, written in hexadecimal. The two have to be
    // changed together.
    static constexpr uint32_t uniqueId = 0x77;
    // Must match the "chunk" of the fault texts further down, since it is the number of chunks
    // expected to arrive.
    static constexpr int chunk = 3;

    /** The chunks the device took or was sent: data requests of an upload, flash writes. */
    int chunksReceived (sim::SimDevice& device) const
    {
        // A device with a firmware receiver is updated by upload, and the receiver counts the data
        // requests. Without one the update is written straight to flash, and the writes are
        // counted from the request log.
        if (auto* receiver = device.getFirmwareReceiver())
            return receiver->getDataRequests();

        return device.countRequests ("writeFlashBlock");
    }

    // Walks the log from its newest entry back to the first chunk it meets, because the updater
    // may have sent other requests since. The result tells whether that chunk was acknowledged.
    bool lastChunkAnswered (sim::SimDevice& device) const
    {
        // A chunk: [0x15][0x2F][0x03] data of an upload, [0x15][0x06] a flash write.
        for (auto entry = device.getRequestLog().rbegin(); entry != device.getRequestLog().rend(); ++entry)
            if (const auto& r = entry->request;
                r.opcode == 0x15 &&
                ((r.payloadByte (0) == 0x2F && r.payloadByte (1) == 0x03) || r.payloadByte (0) == 0x06))
                return entry->acknowledged;

        // A log without chunks gives the same answer as a chunk that was refused, so this means
        // something only next to the check of the number of chunks.
        return false;
    }
};

TEST_P (ScriptedFirmwareFaults, ReachTheUpdaterAsTheFault)
{
    const auto& c = GetParam();
    load (juce::String (R"({"model": ")") + c.model + R"(", "uniqueId": 119, "address": 2, "firmwareUpdate": true,
                        "firmwareFault": )" +
          c.fault + "}");
    auto& outdated = record (2);
    // Found by unique id, because the address may be gone after the update. This is the simulated
    // device itself, while outdated is the program's record of it.
    auto& device = *network->findDevice (uniqueId);
    juce::String text;
    // The update has to be on offer before it starts; otherwise a status of 1 afterwards would
    // prove nothing.
    ASSERT_EQ (outdated.getFirmwareStatus (text), 1);

    TempFolder storedSettings;
    EXPECT_EQ (outdated.startFirmwareUpdate (nullptr, storedSettings.get()), c.updateSucceeds);

    if (juce::String (c.logged).isNotEmpty())
    {
        EXPECT_EQ (logs.count (c.logged), 1) << "the updater says why it stopped";
    }

    sim::SimFirmwareFault fault;
    ASSERT_TRUE (sim::SimFirmwareFault::fromJson (juce::JSON::parse (c.fault), fault).wasOk());

    // Only faults tied to a chunk are checked here. With "oldBuild" and "neverBack" no chunk goes
    // wrong, so there is no chunk number to stop at.
    if (fault.strikesChunk())
    {
        // The chunk that fails is counted too, so a fault at chunk 3 gives 3, not 2. A repeat of
        // the same chunk would make it 4.
        EXPECT_EQ (chunksReceived (device), chunk) << "nothing is sent after the chunk that went wrong";
        EXPECT_FALSE (lastChunkAnswered (device));
    }

    switch (c.afterwards)
    {
    // checkOnline is asked before findAgain here and in the next case, since the search may give
    // the device an address and would hide whether it had kept one.
    case Afterwards::sameAddressOld:
        EXPECT_TRUE (outdated.checkOnline()) << "it has an address";
        ASSERT_TRUE (findAgain (outdated, uniqueId));
        EXPECT_EQ (outdated.getFirmwareStatus (text), 1) << "its old firmware: the update is offered again";
        break;

    case Afterwards::backOffered:
        EXPECT_FALSE (outdated.checkOnline()) << "it restarted without its address";
        // The search has to succeed before the status is read, as the record has no working
        // address until then.
        ASSERT_TRUE (findAgain (outdated, uniqueId));
        EXPECT_EQ (outdated.getFirmwareStatus (text), 1) << "the update is offered again";
        break;

    case Afterwards::nowhere:
        // The search itself is the check: a device that never returns must not be found by its
        // unique id either.
        EXPECT_FALSE (findAgain (outdated, uniqueId));
        break;
    }
}

// The three faults that strike a chunk all name number 3, the value of chunk in the fixture. The
// other two concern what happens after the transfer and carry no chunk.
constexpr const char* refused = R"({"fault": "refusedChunk", "chunk": 3})";
constexpr const char* lost = R"({"fault": "lostAcknowledgement", "chunk": 3})";
constexpr const char* powerLost = R"({"fault": "powerLost", "chunk": 3})";
constexpr const char* oldBuild = R"({"fault": "oldBuild"})";
constexpr const char* neverBack = R"({"fault": "neverBack"})";

// Q201A and Q901A take their update as an upload and Q607A as flash writes, so the same faults run
// through both kinds of updater. Their messages differ in places, as for a device that never comes
// back. The function at the end makes each case's name part of the test name, so names must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P (
    Scenario, ScriptedFirmwareFaults,
    ::testing::Values (
        FaultCase{"secondGenerationRefusedChunk", "Q201A", refused, false, Afterwards::sameAddressOld,
                  "No Ack received!"},
        FaultCase{"secondGenerationLostAcknowledgement", "Q201A", lost, false, Afterwards::sameAddressOld,
                  "No Ack received!"},
        FaultCase{"secondGenerationPowerLost", "Q201A", powerLost, false, Afterwards::backOffered, "No Ack received!"},
        FaultCase{"secondGenerationOldBuild", "Q201A", oldBuild, false, Afterwards::sameAddressOld,
                  "The node came back without the new firmware!"},
        FaultCase{"secondGenerationNeverBack", "Q201A", neverBack, false, Afterwards::nowhere,
                  "The node did not come back after the update!"},
        FaultCase{"interfaceRefusedChunk", "Q901A", refused, false, Afterwards::sameAddressOld, "No Ack received!"},
        FaultCase{"firstGenerationRefusedChunk", "Q607A", refused, false, Afterwards::sameAddressOld,
                  "No Ack received!"},
        FaultCase{"firstGenerationLostAcknowledgement", "Q607A", lost, false, Afterwards::sameAddressOld,
                  "No Ack received!"},
        FaultCase{"firstGenerationPowerLost", "Q607A", powerLost, false, Afterwards::backOffered, "No Ack received!"},
        FaultCase{"firstGenerationOldBuild", "Q607A", oldBuild, false, Afterwards::sameAddressOld,
                  "The node came back without the new firmware!"},
        FaultCase{"firstGenerationNeverBack", "Q607A", neverBack, false, Afterwards::nowhere,
                  "Node did not come back!"}),
    [] (const ::testing::TestParamInfo<FaultCase>& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (ScenarioDevices, APowerLossLeavesTheDeviceInRecoveryWhereItTakesTheUpdateAgain)
{
    load (R"({"model": "Q201A", "uniqueId": 119, "address": 2, "firmwareUpdate": true,
              "firmwareFault": {"fault": "powerLost", "chunk": 5}})");
    auto& outdated = record (2);
    EXPECT_FALSE (outdated.startFirmwareUpdate (nullptr));
    // The power loss cost the device its address, so it has to be found again before its version
    // can be read.
    ASSERT_TRUE (findAgain (outdated, 0x77));
    // The last part of the version is 0, the same mark the adapter shows after a power loss in the
    // next test.
    EXPECT_TRUE (outdated.getVersionText().contains ("1.12.2.0")) << outdated.getVersionText();

    // The fault struck once: the next update goes through.
    network->findDevice (0x77)->scriptFirmwareFault ({});
    // Runs with the scripted fault replaced by an empty one, on the device in the state the power
    // loss left it in.
    EXPECT_TRUE (outdated.startFirmwareUpdate (nullptr));
    ASSERT_TRUE (findAgain (outdated, 0x77));
    juce::String text;
    // 0 means that no update is on offer, in contrast to the 1 seen while the firmware is old.
    EXPECT_EQ (outdated.getFirmwareStatus (text), 0);
}

TEST_F (ScenarioDevices, TheAdaptersScriptedFaultsReachItsUpdate)
{
    // What one fault does to the adapter. The version text doubles as the sign whether it should
    // come back at all.
    struct Case
    {
        const char* fault;
        bool succeeds;
        juce::String versionAfter; // "" when it never comes back
    };

    // A refused chunk and an old build leave the build number at 2710. After a power loss it reads
    // 0 in both places where it appears. All three are offered the update again.
    const Case cases[] = {
        {R"({"fault": "refusedChunk", "chunk": 2})", false, "ORV Adapter 5 0.0.0 2.7.1.2710 2710"},
        {R"({"fault": "powerLost", "chunk": 2})", false, "ORV Adapter 5 0.0.0 2.7.1.0 0"},
        {R"({"fault": "oldBuild"})", false, "ORV Adapter 5 0.0.0 2.7.1.2710 2710"},
        {R"({"fault": "neverBack"})", false, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        const auto result = scenario.loadFromJson (
            juce::String (R"({"adapter": {"firmwareFault": )") + c.fault + R"(}, "devices": []})", catalogue());
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // Every case gets a new network and an engine on top of it. The node and the updater are
        // declared inside the loop, so they are gone before the next round replaces the engine
        // they point to.
        network = scenario.makeNetwork();
        engine = std::make_unique<kvnKNetEngine> (network, sleeper, false);
        ASSERT_TRUE (engine->getLink().connect());
        KNetAdapterNode node (engine.get());
        AdapterFirmware firmware (node);
        // The node has to know the adapter's version before an update can be started from it.
        ASSERT_TRUE (node.refresh (true));

        EXPECT_EQ (firmware.startUpdate (nullptr), c.succeeds);

        // The link looks for the adapter as it does after a restart.
        node.refresh (true);
        // The link is closed first, so that a later connect has to find the adapter anew instead
        // of relying on the old connection.
        engine->getLink().disconnect();
        bool back = false;

        // Stops at the first connection that succeeds. An adapter that never returns uses up all
        // ten attempts, which also keeps the loop from running forever.
        for (int search = 0; search < 10 && !back; ++search)
            back = engine->getLink().connect();

        EXPECT_EQ (back, c.versionAfter.isNotEmpty());

        // Without a connection there is nothing to read, so the version and the status are checked
        // only for an adapter that came back.
        if (back)
        {
            ASSERT_TRUE (node.refresh (true));
            EXPECT_EQ (node.getVersionText(), c.versionAfter);
            EXPECT_EQ (firmware.getStatus(), 1) << "the update is offered again";
        }
    }
}

TEST_F (ScenarioDevices, AFaultThatIsWrongIsRefusedWithItsDevice)
{
    // In order: a text instead of an object, an unknown fault, a missing chunk, chunk 0 and a
    // chunk given as text. Chunks count from 1, and a number in quotes is not converted.
    const char* wrong[] = {
        R"({"model": "Q201A", "uniqueId": 1, "firmwareFault": "refusedChunk"})",
        R"({"model": "Q201A", "uniqueId": 1, "firmwareFault": {"fault": "melts"}})",
        R"({"model": "Q201A", "uniqueId": 1, "firmwareFault": {"fault": "refusedChunk"}})",
        R"({"model": "Q201A", "uniqueId": 1, "firmwareFault": {"fault": "powerLost", "chunk": 0}})",
        R"({"model": "Q201A", "uniqueId": 1, "firmwareFault": {"fault": "powerLost", "chunk": "3"}})",
    };

    for (const auto* entry : wrong)
    {
        const auto result = scenario.loadFromJson (juce::String ("{\"devices\": [") + entry + "]}", catalogue());
        EXPECT_TRUE (result.failed()) << entry;
        // The message must begin with the device and the key, so the faulty entry can be found in
        // a long scenario.
        EXPECT_TRUE (result.getErrorMessage().startsWith ("device 1: \"firmwareFault\"")) << result.getErrorMessage();
    }

    const auto adapter =
        scenario.loadFromJson (R"({"adapter": {"firmwareFault": {"fault": "x"}}, "devices": []})", catalogue());
    // The adapter is not in the device list, so its message starts with "adapter" in place of a
    // device number.
    EXPECT_TRUE (adapter.getErrorMessage().startsWith ("adapter: \"firmwareFault\"")) << adapter.getErrorMessage();
}
} // namespace
