/*
 * Checks how a scenario is read from JSON text or a file and what comes of it. An accepted
 * scenario yields devices and settings, and makeNetwork turns them into a simulated network that
 * several tests then drive through the engine, which is connected before it discovers or queries.
 * A refused scenario yields a failed result, mostly checked for the part of the message that names
 * the cause. Several tests load more than once into the same Scenario, because settings and
 * devices of an earlier load must not remain.
 */
#include "sim/Scenario.h"
#include "network/kvnKNetEngine.h"
#include "sim/SimSleeper.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sys/stat.h>

namespace
{
// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns one. After a failed load the caller still receives a catalogue, and the test is
// already marked as failed.
sim::SimCatalogue loadCatalogue()
{
    sim::SimCatalogue catalogue;
    EXPECT_TRUE (catalogue.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json")).wasOk());
    return catalogue;
}

TEST (Scenario, TheDemoScenarioIsDiscoveredAndIdentified)
{
    LogCapture logs;
    sim::Scenario scenario;
    const auto loaded = scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/demo.json"));
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    // Stops the test when the list is too short, since a loop over an empty list would pass
    // without checking anything.
    ASSERT_GE (scenario.getDevices().size(), 4u);

    sim::SimSleeper sleeper;
    kvnKNetEngine engine (scenario.makeNetwork(), sleeper, false);
    // The link has to be connected before the adapter is probed, and discovery has to have run
    // before the loop below can ask for the node at an address.
    ASSERT_TRUE (engine.getLink().connect());
    EXPECT_EQ (engine.probeAdapter(), kvnKNetEngine::adapterNewer);
    EXPECT_TRUE (engine.discoverNodes());

    for (size_t i = 0; i < scenario.getDevices().size(); ++i)
    {
        const auto& entry = scenario.getDevices()[i].entry;
        // Discovery is expected to hand out addresses in the order of the scenario, starting at 2:
        // the device at position 3 ends up at address 5.
        const int address = 2 + static_cast<int> (i);
        EXPECT_EQ (engine.getNodeId (address), entry.uniqueId);

        juce::String model, type, hardware, micro, dsp;
        // The node info is asked for by unique id, not by address, and is compared with the
        // identity that the scenario took from its entry.
        EXPECT_TRUE (engine.queryNodeInfo (entry.uniqueId, model, type, hardware, micro, dsp));
        EXPECT_EQ (model, entry.identity.model);
        EXPECT_EQ (type, entry.identity.type);
    }
}

TEST (Scenario, EveryCatalogueModelIdentifiesItselfAsItsOwnModel)
{
    // Builds the network by hand, without a scenario, so that models which no scenario file uses
    // are covered too.
    const auto catalogue = loadCatalogue();
    ASSERT_GE (catalogue.getModels().size(), 5);

    auto network = std::make_shared<sim::SimNetwork>();
    // Counted up before each use, so the first device gets 0x500001. The ids only have to differ
    // from each other.
    uint32_t id = 0x500000;

    for (const auto& model : catalogue.getModels())
        network->addDevice (std::make_unique<sim::SimDevice> (++id, *catalogue.find (model)));

    sim::SimSleeper sleeper;
    kvnKNetEngine engine (network, sleeper, false);
    engine.getLink().connect();
    EXPECT_TRUE (engine.discoverNodes());

    // Position i in the catalogue corresponds to address 2 + i, because the devices were added in
    // that order and discovery numbers them from 2.
    for (int i = 0; i < catalogue.getModels().size(); ++i)
    {
        const auto identity = *catalogue.find (catalogue.getModels()[i]);
        juce::String model, type, hardware, micro, dsp;
        // The unique id found at the address is used for the query, so this also depends on
        // discovery having put the right device there.
        ASSERT_TRUE (engine.queryNodeInfo (engine.getNodeId (2 + i), model, type, hardware, micro, dsp));
        EXPECT_EQ (model, identity.model);
        EXPECT_EQ (type, identity.type);

        // A model with an empty version text is checked through its node info alone. The others
        // must name the same model and type through both queries, the second of which goes by
        // address.
        if (identity.versionsText.isNotEmpty())
        {
            juce::String vModel, vType;
            EXPECT_TRUE (engine.queryVersions (2 + i, vModel, vType, hardware, micro, dsp));
            EXPECT_EQ (vModel, identity.model);
            EXPECT_EQ (vType, identity.type);
        }
    }
}

TEST (Scenario, AdapterSettingsAndFaultsAreApplied)
{
    // A unique id may be a number or hexadecimal text: "0x000101" is the id given to the engine
    // below, and 258 is read as it stands. The second device brings its own node info, which
    // replaces what the catalogue would supply.
    const auto json = R"({
        "adapter": { "model": "A100", "plugged": false,
                     "microphone": { "waveform": "silence", "reports": 1500, "dropReport": 3, "refuse": true } },
        "devices": [ { "model": "Q201A", "uniqueId": "0x000101", "address": 5, "fault": "silent", "faultTimes": -1 },
                     { "model": "X1", "uniqueId": 258, "nodeInfo": "X1 2 1 2 3" } ]
    })";

    sim::Scenario scenario;
    ASSERT_TRUE (scenario.loadFromJson (json, loadCatalogue()).wasOk());
    auto network = scenario.makeNetwork();

    // The adapter starts unplugged, so its settings are read directly from the network object,
    // before any engine is involved.
    EXPECT_FALSE (network->isPlugged());
    EXPECT_EQ (network->getAdapter().getModelText(), "A100");
    EXPECT_EQ (network->getAdapter().getMicrophone().getSampleReportCount(), 1500);
    EXPECT_TRUE (network->getAdapter().getMicrophone().refusesCapture());
    EXPECT_EQ (network->getAdapter().getMicrophone().makeStream().size(), 1500u) << "one dropped, plus the end report";
    ASSERT_EQ (network->getNumDevices(), 2);
    EXPECT_EQ (network->getDevice (0).getAddress(), 5);
    EXPECT_EQ (network->getDevice (1).getUniqueId(), 258u);
    EXPECT_EQ (network->getDevice (1).getNodeInfoText(), "X1 2 1 2 3");

    // The adapter has to be plugged in again before the engine can connect to it.
    network->plugBack();
    sim::SimSleeper sleeper;
    kvnKNetEngine engine (network, sleeper, false);
    engine.getLink().connect();
    // The node is entered by hand at the address from the scenario, in place of a discovery, so
    // that the presence check has a known node to ask and lose.
    engine.setNodeId (5, 0x000101);
    EXPECT_TRUE (engine.checkPresence()) << "the silent node is taken out";
}

// One scenario that must be refused, with what its message has to contain.
struct BadScenario
{
    // Becomes the last part of the test's name, so it must be unique in the list and consist of
    // letters, digits and underscores.
    const char* name;
    const char* json;
    // Looked for anywhere in the message. An empty text is contained in every message, so such a
    // case checks the refusal alone.
    const char* error;
};

class BadScenarios : public ::testing::TestWithParam<BadScenario>
{
};

TEST_P (BadScenarios, AreRefusedWithAClearMessage)
{
    sim::Scenario scenario;
    const auto result = scenario.loadFromJson (GetParam().json, loadCatalogue());
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (GetParam().error)) << result.getErrorMessage();
}

// Some values lie right at a bound: a hold of -1 or 600001 ms is one step outside 0 to 600000,
// address 125 is one past the last address of a full bus, and the id 0x1000000 is one more than 24
// bits can hold. The function at the end turns the name of a case into its test name, as in
// Scenario/BadScenarios.AreRefusedWithAClearMessage/idTwice.
INSTANTIATE_TEST_SUITE_P (
    Scenario, BadScenarios,
    ::testing::Values (
        BadScenario{"notJson", "{ devices: [", ""}, BadScenario{"noDevices", "{}", "\"devices\""},
        BadScenario{"noModel", R"({ "devices": [ { "uniqueId": 1 } ] })", "no \"model\""},
        BadScenario{"unknownModel", R"({ "devices": [ { "model": "Z9", "uniqueId": 1 } ] })", "not in the catalogue"},
        BadScenario{"idTooLarge", R"({ "devices": [ { "model": "Q201A", "uniqueId": "0x1000000" } ] })", "uniqueId"},
        BadScenario{"idNotANumber", R"({ "devices": [ { "model": "Q201A", "uniqueId": "twelve" } ] })", "uniqueId"},
        BadScenario{"idTwice",
                    R"({ "devices": [ { "model": "Q201A", "uniqueId": 7 }, { "model": "Q401A", "uniqueId": 7 } ] })",
                    "used twice"},
        BadScenario{"addressOutOfRange", R"({ "devices": [ { "model": "Q201A", "uniqueId": 7, "address": 125 } ] })",
                    "address"},
        BadScenario{
            "addressTwice",
            R"({ "devices": [ { "model": "Q201A", "uniqueId": 7, "address": 4 }, { "model": "Q201A", "uniqueId": 8, "address": 4 } ] })",
            "used twice"},
        BadScenario{"unknownFault", R"({ "devices": [ { "model": "Q201A", "uniqueId": 7, "fault": "melted" } ] })",
                    "fault"},
        BadScenario{"faultTimesText",
                    R"({ "devices": [ { "model": "Q201A", "uniqueId": 7, "fault": "silent", "faultTimes": "two" } ] })",
                    "\"faultTimes\" must be a number"},
        BadScenario{"adapterNotObject", R"({ "adapter": 5, "devices": [] })", "\"adapter\" must be an object"},
        BadScenario{"softwareVersionText", R"({ "adapter": { "softwareVersion": "new" }, "devices": [] })",
                    "\"softwareVersion\" must be a number"},
        BadScenario{"nameTextNumber", R"({ "adapter": { "nameText": 12 }, "devices": [] })",
                    "\"nameText\" must be a text"},
        BadScenario{"microphoneReportsText", R"({ "adapter": { "microphone": { "reports": "many" } }, "devices": [] })",
                    "\"reports\" must be a number"},
        BadScenario{"holdText", R"({ "adapter": { "holdIdentificationMs": "long" }, "devices": [] })",
                    "\"holdIdentificationMs\" must be a number"},
        BadScenario{"holdNegative", R"({ "adapter": { "holdIdentificationMs": -1 }, "devices": [] })",
                    "\"holdIdentificationMs\" must be a number from 0 to 600000"},
        BadScenario{"holdBeyondTheBound", R"({ "adapter": { "holdIdentificationMs": 600001 }, "devices": [] })",
                    "\"holdIdentificationMs\" must be a number from 0 to 600000"},
        BadScenario{"waitScaleZero", R"({ "waitScale": 0, "devices": [] })", "\"waitScale\""},
        BadScenario{"waitScaleAboveOne", R"({ "waitScale": 2, "devices": [] })", "\"waitScale\""},
        BadScenario{"waitScaleText", R"({ "waitScale": "fast", "devices": [] })", "\"waitScale\""},
        BadScenario{"overlongNumber",
                    R"({ "devices": [ { "model": "Q201A", "uniqueId": 123456789012345678901234567 } ] })", ""}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST (Scenario, DeeplyNestedTextIsRefusedWithoutParsingIt)
{
    // 30,000 levels would overflow the stack of a recursive parser.
    constexpr int depth = 30000;
    // Every bracket is closed again, so the depth is what sets this text apart from a merely
    // broken one.
    const auto json = "{ \"devices\": " + juce::String::repeatedString ("[", depth) +
                      juce::String::repeatedString ("]", depth) + " }";

    sim::Scenario scenario;
    EXPECT_TRUE (scenario.loadFromJson (json, loadCatalogue()).failed());

    sim::SimCatalogue catalogue;
    // The catalogue is held to the same rule. This text is also left unclosed, and the call has to
    // return a failure instead of exhausting the stack.
    EXPECT_TRUE (catalogue.loadFromJson ("{ \"models\": " + juce::String::repeatedString ("{\"a\":", depth)).failed());
}

TEST (Scenario, MoreDevicesThanTheBusHasAddressesAreRefusedWithTheLimit)
{
    // Makes a scenario of the given number of devices, with unique ids from 1 upwards and no
    // addresses, so that nothing but their number can be wrong.
    const auto devices = [] (int count)
    {
        juce::StringArray entries;

        for (int i = 1; i <= count; ++i)
            entries.add ("{\"model\": \"Q201A\", \"uniqueId\": " + juce::String (i) + "}");

        return "{\"devices\": [" + entries.joinIntoString (",") + "]}";
    };

    const auto catalogue = loadCatalogue();
    sim::Scenario scenario;
    // The limit itself is still accepted. This load also leaves the scenario full, which the last
    // check of the loop depends on.
    EXPECT_TRUE (scenario.loadFromJson (devices (sim::Scenario::maxDevices), catalogue).wasOk());

    // 150,000 entries once took minutes and hundreds of megabytes before any window: refused at once,
    // before the list is read (by the bound of keys in all), still with the bus's limit.
    for (const int count : {sim::Scenario::maxDevices + 1, 150000})
    {
        const auto result = scenario.loadFromJson (devices (count), catalogue);
        ASSERT_TRUE (result.failed()) << count;

        // The message can state the number of devices for 124 entries, but not for 150000, where
        // the list is refused before it is read. The limit of 123 has to appear in both.
        if (count == sim::Scenario::maxDevices + 1)
        {
            EXPECT_TRUE (result.getErrorMessage().contains ("lists " + juce::String (count) + " devices")) << count;
        }

        EXPECT_TRUE (result.getErrorMessage().contains ("at most 123")) << result.getErrorMessage();
        // The devices of the successful load above must be gone: a refused load leaves an empty
        // list, not the previous one.
        EXPECT_TRUE (scenario.getDevices().empty());
    }
}

TEST (Scenario, NumbersOfAnyLengthAreReadSafely)
{
    // Numbers are read range-checked, never converted beyond what their type holds.
    const auto catalogue = loadCatalogue();
    // Some of these would turn into valid values if they were cut to size. 4294967276 is 2^32 - 20
    // and would wrap to a level of -20 in 32 bits, and the long hexadecimal id would become 1 if
    // its low 32 bits were kept.
    const char* const refused[] = {
        R"({"devices": [{"model": "Q201A", "uniqueId": 1e300}]})",
        R"({"devices": [{"model": "Q201A", "uniqueId": "99999999999999999999999"}]})",
        R"({"devices": [{"model": "Q201A", "uniqueId": "0x1000000000000000000001"}]})",
        R"({"devices": [{"model": "Q201A", "uniqueId": 1, "levelDb": "4294967276"}]})",
        R"({"devices": [{"model": "Q201A", "uniqueId": 1, "levelDb": -1e300}]})",
    };

    for (const auto* json : refused)
    {
        sim::Scenario scenario;
        EXPECT_TRUE (scenario.loadFromJson (json, catalogue).failed()) << json;
    }

    sim::Scenario scenario;
    // Not every number out of range refuses the scenario. Here faultTimes, generation and the
    // room's delay are far beyond any sensible size, and the device is still loaded.
    ASSERT_TRUE (scenario
                     .loadFromJson (R"({"devices": [{"model": "Q201A", "uniqueId": 1, "faultTimes": 1e300,
                                         "levelDb": "-20", "generation": 1e300,
                                         "room": {"delayMs": "1e99999999999999999999999999"}}]})",
                                    catalogue)
                     .wasOk());
    EXPECT_EQ (scenario.getDevices()[0].levelDb, -20);
    EXPECT_EQ (scenario.getDevices()[0].faultTimes, 1) << "beyond what is taken: the default";
    // An exponent of this length could easily be read as infinity, which would then spread through
    // any calculation with the delay.
    EXPECT_TRUE (std::isfinite (scenario.getDevices()[0].room->delayMs));
}

TEST (Scenario, TheWaitScaleIsReadAndDefaultsToOne)
{
    sim::Scenario scenario;
    // A value between the bounds; 0 and 2 are among the refused scenarios above.
    ASSERT_TRUE (scenario.loadFromJson (R"({ "waitScale": 0.1, "devices": [] })", loadCatalogue()).wasOk());
    EXPECT_DOUBLE_EQ (scenario.getWaitScale(), 0.1);
    ASSERT_TRUE (scenario.loadFromJson (R"({ "devices": [] })", loadCatalogue()).wasOk());
    EXPECT_DOUBLE_EQ (scenario.getWaitScale(), 1.0) << "a scenario read again starts from the default";
}

TEST (Scenario, TheAdapterHoldsItsIdentificationOnlyWhenTheScenarioSaysSo)
{
    const auto catalogue = loadCatalogue();
    sim::Scenario scenario;
    ASSERT_TRUE (
        scenario.loadFromJson (R"({ "adapter": { "holdIdentificationMs": 2500 }, "devices": [] })", catalogue).wasOk());
    // The hold is a setting of the network, so it is read from a network made after the load.
    EXPECT_EQ (scenario.makeNetwork()->getIdentificationHoldMs(), 2500);

    // This scenario has an adapter entry too, but no hold in it, so the 2500 ms of the load before
    // must fall back to 0.
    ASSERT_TRUE (scenario.loadFromJson (R"({ "adapter": { "model": "B100" }, "devices": [] })", catalogue).wasOk());
    EXPECT_EQ (scenario.makeNetwork()->getIdentificationHoldMs(), 0);

    // The scenario the program runs without one of its own answers at once.
    const auto calm = sim::Scenario::findDataDirectory().getChildFile ("scenarios/all-models.json");
    ASSERT_TRUE (scenario.loadFromFile (calm).wasOk());
    EXPECT_EQ (scenario.makeNetwork()->getIdentificationHoldMs(), 0);
}

/** The held identification is answered when the thread that waits for it is asked to stop (the
    program's quit), and only the first identification is held. */
TEST (Scenario, AHeldIdentificationIsAnsweredWhenItsReaderIsToStop)
{
    LogCapture logs;
    sim::Scenario scenario;
    // Ten minutes is the longest hold a scenario may ask for. The waits below end after about a
    // minute each, so an answer within them shows that the request to stop released it, not that
    // the time ran out.
    ASSERT_TRUE (
        scenario.loadFromJson (R"({ "adapter": { "holdIdentificationMs": 600000 }, "devices": [] })", loadCatalogue())
            .wasOk());
    sim::SimSleeper sleeper;
    kvnKNetEngine engine (scenario.makeNetwork(), sleeper, false);
    ASSERT_TRUE (engine.getLink().connect());

    // Makes the query on a thread of its own, because the call does not return while the adapter
    // holds the answer and the test has to signal that thread meanwhile.
    struct Identification final : juce::Thread
    {
        explicit Identification (kvnKNetEngine& e) : juce::Thread ("identification"), engine (e) {}

        void run() override
        {
            juce::String type, hardware, micro, software;
            // Address 1 is the adapter itself; the devices start at 2.
            answered = engine.queryVersions (1, model, type, hardware, micro, software);
        }

        kvnKNetEngine& engine;
        // Written by the thread without a lock, so the test reads it after the thread has ended.
        juce::String model;
        std::atomic<bool> answered{false};
    } identification (engine);

    identification.startThread();

    // Bounds for a hang, not measures.
    for (int i = 0; i < 6000 && logs.count ("the adapter holds its identification") == 0; ++i)
        juce::Thread::sleep (10);

    // The log message is the sign that the query has reached the hold. Asking the thread to stop
    // any earlier would not test a held identification.
    ASSERT_EQ (logs.count ("the adapter holds its identification"), 1);
    EXPECT_TRUE (identification.isThreadRunning()) << "held";
    // Sets the thread's exit flag without waiting; the hold has to notice the flag and let the
    // query finish. The wait that follows then sees the thread end by itself.
    identification.signalThreadShouldExit();
    ASSERT_TRUE (identification.waitForThreadToExit (60000));
    // Being asked to stop must not lose the answer: the query succeeds and delivers the model.
    EXPECT_TRUE (identification.answered.load());
    EXPECT_FALSE (identification.model.isEmpty());
    EXPECT_EQ (logs.count ("the adapter answers its identification"), 1);

    juce::String model, type, hardware, micro, software;
    // Runs on the test's own thread, once the other has ended, so the engine is not used by two
    // threads at a time. With a hold of ten minutes, a second hold would block the test here.
    EXPECT_TRUE (engine.queryVersions (1, model, type, hardware, micro, software));
    EXPECT_EQ (logs.count ("the adapter holds its identification"), 1) << "the next identification is not held";
}

TEST (Scenario, AMissingFileIsAnError)
{
    sim::Scenario scenario;
    const auto result = scenario.loadFromFile (juce::File ("/nonexistent/scenario.json"));
    EXPECT_TRUE (result.failed());
    // The message has to say that the file is missing, which sets this apart from a file that is
    // there but cannot be parsed.
    EXPECT_TRUE (result.getErrorMessage().contains ("not found"));
}

TEST (Scenario, OnlyARegularFileIsRead)
{
    // A device read without end (/dev/zero, through a link) and a FIFO no one writes to are
    // refused at once; a link to a scenario file is read.
    TemporaryFolder folder;
    // The links and the FIFO are created inside this directory, so it has to exist first.
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto zero = folder.getFile().getChildFile ("zero.json");
    const auto fifo = folder.getFile().getChildFile ("fifo.json");
    const auto demo = folder.getFile().getChildFile ("demo.json");
    // The file the method is called on is the target, and the argument is the link to create. The
    // false refuses to replace an existing file.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, false));
    // Opening a FIFO to read normally blocks until someone opens it to write, so the kind of file
    // has to be checked before it is opened. Otherwise this test would hang instead of failing.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (
        sim::Scenario::findDataDirectory().getChildFile ("scenarios/demo.json").createSymbolicLink (demo, false));

    for (const auto& file : {zero, fifo})
    {
        sim::Scenario scenario;
        const auto result = scenario.loadFromFile (file);
        EXPECT_TRUE (result.failed()) << file.getFileName();
        EXPECT_TRUE (result.getErrorMessage().contains ("is not a regular file")) << result.getErrorMessage();
    }

    sim::Scenario scenario;
    // The check has to look at the target of a link and not at the link itself: zero.json leads to
    // a device and is refused, demo.json leads to a regular file and is read.
    const auto linked = scenario.loadFromFile (demo);
    EXPECT_TRUE (linked.wasOk()) << linked.getErrorMessage();
}
} // namespace
