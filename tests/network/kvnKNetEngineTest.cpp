/*
 * Drives the engine against a simulated network and checks both ends of each exchange: what the
 * engine keeps or returns, and what the network recorded on the wire. A test puts devices on the
 * network, often with a reply fault or a text to answer with, calls the engine, then reads the
 * node table, the logs and the received frames. Devices and the node table are separate state: a
 * device added with an address is unknown to the engine until discovery or setNodeId() enters it.
 * The parameterized suites run one test body over a table of named cases.
 */
#include "support/SimFixture.h"

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

class Engine : public SimFixture
{
protected:
    // Counts recorded frames by their first two request bytes, address and opcode. Repeats count
    // separately, so the tests use it to check how often something was sent, not just that it was.
    // The size test must stay first, as it guards the two index accesses.
    int framesWith (uint8_t address, uint8_t opcode) const
    {
        int count = 0;

        for (const auto& frame : network->getReceivedFrames())
            if (frame.request.size() >= 2 && frame.request[0] == address && frame.request[1] == opcode)
                ++count;

        return count;
    }
};

// --- transactions ------------------------------------------------------------------------------

TEST_F (Engine, ARetriedRequestGoesOutAsTheSameFrame)
{
    // The CRC of 10 08 contains the byte 7D, which travels as 7D 5D (7D with bit 0x20 flipped).
    // The frame is therefore 6 bytes long while the request stays at 5: two bytes, two of CRC and
    // the flag. Stuffing into a separate frame is what lets the same transaction go out twice
    // unchanged.
    KNetTransaction t;
    send (t, {0x10, 0x08});
    engine.transact (t);

    const auto frames = network->getReceivedFrames();
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames[0].bytes, (Bytes{0x10, 0x08, 0x7D, 0x5D, 0x84, 0x7E}));
    EXPECT_EQ (frames[1].bytes, frames[0].bytes);
    EXPECT_TRUE (frames[1].crcOk);
    EXPECT_EQ (t.request.length, 5) << "the request stays as it was built";
}

TEST_F (Engine, APauseGoesToTheSleeperAndAnExchangeOfAnyThreadGoesOut)
{
    // A pause of 0 or less waits not at all; every exchange goes out, whichever thread makes it.
    engine.pause (7);
    engine.pause (0);
    engine.pause (-3);
    engine.broadcastRefresh();

    std::thread other ([&] { engine.broadcastRefresh(); });
    other.join();

    // The pauses 0 and -3 must leave no entry at all, so the list holds the 7 alone. The join
    // above makes the second broadcast complete before the frames are counted.
    EXPECT_EQ (sleeper.getPauses(), std::vector<int>{7});
    EXPECT_EQ (framesWith (0xFF, kvnKNetEngine::opRefresh), 2);
}

TEST_F (Engine, AClosedLinkFramesButSendsNothingAndLeavesTheReply)
{
    engine.getLink().disconnect();
    // The reply is filled beforehand with an acknowledge (0x09 in its second byte), so that a
    // reply left alone can be told from one that was cleared. The frame is still built: 2 request
    // bytes, 2 of CRC and the flag make 5.
    KNetTransaction t;
    t.startRequest (0x01, 0x08);
    t.finishRequest();
    t.reply.putByte (0x01);
    t.reply.putByte (0x09);
    t.reply.length = 2;

    engine.transact (t);

    EXPECT_EQ (network->getReportsWritten(), 0);
    EXPECT_EQ (t.frame.length, 5);
    EXPECT_EQ (t.reply.at (1), 0x09);
}

TEST_F (Engine, ARequestTooLongForAFrameIsRefusedAndLogged)
{
    // 2 + 252 bytes, 2 of CRC and the flag come to 257. The length is judged before stuffing, as
    // the next test shows with a request that grows far beyond 256 on the wire.
    KNetTransaction t;
    Bytes built{0x02, 0x10};
    built.insert (built.end(), 252, 0x7E); // one byte more than a 256-byte frame holds
    send (t, built);

    EXPECT_EQ (network->getReportsWritten(), 0);
    EXPECT_EQ (t.reply.length, 0);
    EXPECT_EQ (logs.count ("KNet request not sent"), 1);
}

TEST_F (Engine, TheLongestRequestFullyStuffedStillGoesOut)
{
    // 2 + 251 bytes, 2 of CRC and the flag are exactly 256. Each 0x7D doubles when stuffed, so at
    // least 507 bytes go out, spread over several USB reports, and the device must still get back
    // the 253 bytes that were built.
    auto& device = addDevice (0x123456, 2);
    KNetTransaction t;
    Bytes built{0x02, 0x77};
    built.insert (built.end(), 251, 0x7D);
    send (t, built);

    const auto frames = network->getReceivedFrames();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_TRUE (frames[0].crcOk);
    EXPECT_EQ (frames[0].request.size(), 253u);
    EXPECT_EQ (device.countRequests (0x77), 1);
}

TEST_F (Engine, RepliesAreUnstuffed)
{
    auto& device = addDevice (0x123456, 2);
    device.setNodeInfoText ("}~ABC 2 1 2 3"); // 0x7D and 0x7E travel stuffed
    // queryNodeInfo() takes an id and looks its address up in the node table, so the entry is
    // needed although the device already answers at address 2.
    engine.setNodeId (2, 0x123456);

    juce::String model, type, hardware, micro, dsp;
    ASSERT_TRUE (engine.queryNodeInfo (0x123456, model, type, hardware, micro, dsp));
    EXPECT_EQ (model, "}~ABC");
}

// --- discovery ---------------------------------------------------------------------------------

TEST_F (Engine, DiscoveryAddressesNodesInTurnAndContinuesAfterAReset)
{
    for (uint32_t id : {0x000101u, 0x000102u, 0x000103u})
        addDevice (id);

    EXPECT_TRUE (engine.discoverNodes());
    EXPECT_EQ (engine.getNodeId (2), 0x000101u);
    EXPECT_EQ (engine.getNodeId (3), 0x000102u);
    EXPECT_EQ (engine.getNodeId (4), 0x000103u);
    EXPECT_EQ (network->findDevice (0x000103)->getAddress(), 4);
    // Discovery asks until a query stays unanswered: three nodes take three queries, and the
    // fourth ends the run. This is checked before the next call, which sends queries of its own.
    EXPECT_EQ (framesWith (0xFF, 0xFE), 4) << "one query per node and the one nobody answers";
    EXPECT_FALSE (engine.discoverNodes()) << "nothing new";

    // The reset empties the table and the nodes forget their addresses, but the cursor stays where
    // it was. The next run therefore starts at 5, not at 2.
    engine.resetNetwork();
    EXPECT_EQ (engine.getNodeId (2), 0u);
    EXPECT_EQ (engine.getLastAddress(), 0);
    EXPECT_EQ (framesWith (0xFF, 0x03), 2) << "reset broadcast twice";
    EXPECT_FALSE (network->findDevice (0x000101)->hasAddress());

    EXPECT_TRUE (engine.discoverNodes());
    EXPECT_EQ (engine.getNodeId (5), 0x000101u);
    EXPECT_EQ (engine.getNodeId (6), 0x000102u);
    EXPECT_EQ (engine.getNodeId (7), 0x000103u);
}

TEST_F (Engine, DiscoveryWrapsFrom124To2)
{
    for (uint32_t id : {0x000201u, 0x000202u, 0x000203u})
        addDevice (id);

    // On an empty table each call hands out one address and moves the cursor on by one, which
    // brings it to 123 without entering any node. From there three nodes get 123, 124 and 2.
    while (engine.getNextAddressCursor() != 123)
        engine.nextFreeAddress();

    EXPECT_TRUE (engine.discoverNodes());
    EXPECT_EQ (engine.getNodeId (123), 0x000201u);
    EXPECT_EQ (engine.getNodeId (124), 0x000202u);
    EXPECT_EQ (engine.getNodeId (2), 0x000203u);
    EXPECT_EQ (engine.getNextAddressCursor(), 3);
}

TEST_F (Engine, FreeAddressSearchSkipsTakenEntriesAndReturns0WhenFull)
{
    // The table does not ask for unique ids, so one id can fill any number of entries. Only
    // whether an entry is 0 matters to the search.
    engine.setNodeId (2, 1);
    engine.setNodeId (3, 1);
    EXPECT_EQ (engine.nextFreeAddress(), 4);

    for (int a = 2; a <= 124; ++a)
        engine.setNodeId (a, 1);

    // With the 123 entries from 2 to 124 taken, the search must end after one round instead of
    // circling. 0 is free to mean "none", as node addresses start at 2.
    EXPECT_EQ (engine.nextFreeAddress(), 0);
    EXPECT_EQ (engine.getLastAddress(), 0);
}

TEST_F (Engine, AnEmptyNetworkSendsOneQueryAndTheMasterLevelAgain)
{
    // Setting the level sends nothing: the one level broadcast is also the last frame, after the
    // discovery query, so it comes from the restore. -20 dB is a tenth of 0x7FFFFF, cut to
    // 0x0CCCCC. The level goes out even though discovery found nothing.
    engine.setMasterLevel (-20.0f);
    EXPECT_FALSE (engine.discoverAndRestoreVolume());
    EXPECT_EQ (framesWith (0xFF, 0xFE), 1);
    EXPECT_EQ (framesWith (0xFF, 0x1F), 1);
    EXPECT_EQ (lastFrameBytes()[2], 0x0C) << "-20 dB is 0C CC CC";
}

TEST_F (Engine, DiscoveryStopsWhenNoAddressIsFree)
{
    addDevice (0x000301);

    // The entries are filled with an id that no device has. The real node still answers the first
    // query, but with nothing to hand out no assignment may follow, and asking again would only
    // find the same node.
    for (int a = 2; a <= 124; ++a)
        engine.setNodeId (a, 0x999);

    EXPECT_FALSE (engine.discoverNodes());
    EXPECT_EQ (framesWith (0xFF, 0xFE), 1);
    EXPECT_EQ (framesWith (0xF0, 0x02), 0);
    EXPECT_EQ (logs.count ("no free address"), 1);
}

/** Answers the discovery query but never takes its address. */
class DeafToAssignment : public sim::SimDevice
{
public:
    using SimDevice::SimDevice;

protected:
    sim::SimAnswer answer (const sim::SimRequest& request) override
    {
        // The discovery query is a broadcast and does not match here, so the node is found again
        // and again while its assignment goes unanswered.
        if (request.address == unaddressed)
            return sim::SimAnswer::silent ("address assignment ignored");

        return SimDevice::answer (request);
    }
};

TEST_F (Engine, DiscoveryStopsWhenANodeNeverAcknowledgesItsAddress)
{
    // A node that answers each query but takes no address would keep discovery going for ever. The
    // run of failed assignments in a row is what ends it, with one log entry for the whole run.
    network->addDevice (std::make_unique<DeafToAssignment> (0x000401, sim::SimDeviceIdentity{}));

    EXPECT_FALSE (engine.discoverNodes());
    EXPECT_EQ (framesWith (0xFF, 0xFE), kvnKNetEngine::maxFailedAssignmentsInARow);
    EXPECT_EQ (logs.count ("does not acknowledge its address"), 1);
}

TEST_F (Engine, ANodeWhoseAssignmentFailedOnceGetsTheNextAddress)
{
    addDevice (0x000501);

    // Spoils only the first assignment's acknowledge.
    class OneDeafAssignment : public sim::SimDevice
    {
    public:
        using SimDevice::SimDevice;

    protected:
        sim::SimAnswer answer (const sim::SimRequest& request) override
        {
            // The left side is tested first, so the counter moves only for requests to the
            // unaddressed node. The first of them is dropped and later ones are answered.
            if (request.address == unaddressed && ignored++ == 0)
                return sim::SimAnswer::silent ("address assignment ignored");

            return SimDevice::answer (request);
        }

    private:
        int ignored = 0;
    };

    network->addDevice (std::make_unique<OneDeafAssignment> (0x000502, sim::SimDeviceIdentity{}));

    // Address 2 goes to the first node. The second ignores the assignment to 3, is found by the
    // next query and takes 4. An address is thus tried once: a repeat with 3 would have been
    // acknowledged.
    EXPECT_TRUE (engine.discoverNodes());
    EXPECT_EQ (engine.getNodeId (2), 0x000501u);
    EXPECT_EQ (engine.getNodeId (3), 0u) << "the unacknowledged address stays free";
    EXPECT_EQ (engine.getNodeId (4), 0x000502u);
}

// --- presence ----------------------------------------------------------------------------------

TEST_F (Engine, PresenceCheckKeepsANodeThatAnswersTheSecondPing)
{
    auto& late = addDevice (0x000601, 2);
    auto& gone = addDevice (0x000602, 3);
    engine.setNodeId (2, 0x000601);
    engine.setNodeId (3, 0x000602);
    engine.setNodeId (4, 0x000603); // no such node at all
    // One lost reply is forgiven, two are not. The late node misses its first ping and answers the
    // second, so it stays; the gone node misses both and its entry is cleared.
    late.injectReplyFault (sim::ReplyFault::silent, 1);
    gone.injectReplyFault (sim::ReplyFault::silent, sim::SimNode::always);

    EXPECT_TRUE (engine.checkPresence());
    EXPECT_EQ (engine.getNodeId (2), 0x000601u);
    EXPECT_EQ (engine.getNodeId (3), 0u);
    EXPECT_EQ (engine.getNodeId (4), 0u);
    EXPECT_EQ (late.countRequests (0x08), 2);
    EXPECT_EQ (gone.countRequests (0x08), 2);

    // The node answers again, but its entry was cleared, so the check no longer asks it. Presence
    // checks only remove entries; the result is false because nothing changed.
    gone.clearReplyFaults();
    EXPECT_FALSE (engine.checkPresence());
}

TEST_F (Engine, PresenceCheckOnAClosedLinkClearsEveryEntry)
{
    // On a closed link no ping is answered, which counts the same as an absent node. The call
    // returns true because the table changed.
    engine.setNodeId (10, 0x1);
    engine.getLink().disconnect();
    EXPECT_TRUE (engine.checkPresence());
    EXPECT_EQ (engine.getNodeId (10), 0u);
}

// --- master level ------------------------------------------------------------------------------

struct LevelCase
{
    const char* name;
    float levelDb;
    Bytes gainBytes;
};

class MasterLevel : public Engine, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P (MasterLevel, IsBroadcastAsA24BitGain)
{
    auto& device = addDevice (0x000701, 2);
    // setMasterVolume() sends at once, so its broadcast is the last recorded frame: FF 1F and
    // three gain bytes, highest first. The device puts them together in the same order.
    engine.setMasterVolume (GetParam().levelDb);

    const auto sent = network->getReceivedFrames().back().request;
    EXPECT_EQ (sent, (Bytes{0xFF, 0x1F, GetParam().gainBytes[0], GetParam().gainBytes[1], GetParam().gainBytes[2]}));
    EXPECT_EQ (device.getMasterGain(), (uint32_t (GetParam().gainBytes[0]) << 16) |
                                           (uint32_t (GetParam().gainBytes[1]) << 8) | GetParam().gainBytes[2]);
    EXPECT_EQ (network->getQueuedReports(), 0) << "no reply to a broadcast";
}

// The gain is 10^(dB/20) times 0x7FFFFF with the fraction cut off. For -6 dB that is 0.50119 *
// 8388607 = 4204262, or 40 26 E6; for -120 dB 8.39 becomes 8; for -150 dB 0.27 becomes 0. Values
// above 0 dB are held at 7F FF FF, and NaN has to be caught apart because no comparison with it is
// true.
INSTANTIATE_TEST_SUITE_P (
    kvnKNetEngine, MasterLevel,
    ::testing::Values (LevelCase{"zeroDb", 0.0f, {0x7F, 0xFF, 0xFF}}, LevelCase{"minus6", -6.0f, {0x40, 0x26, 0xE6}},
                       LevelCase{"minus120", -120.0f, {0x00, 0x00, 0x08}},
                       LevelCase{"minus150", -150.0f, {0x00, 0x00, 0x00}},
                       LevelCase{"aboveFullScaleIsClamped", 6.0f, {0x7F, 0xFF, 0xFF}},
                       LevelCase{"infinityIsClamped", std::numeric_limits<float>::infinity(), {0x7F, 0xFF, 0xFF}},
                       LevelCase{"nanIsSilence", std::numeric_limits<float>::quiet_NaN(), {0x00, 0x00, 0x00}}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

// --- adapter probe -----------------------------------------------------------------------------

struct ProbeCase
{
    const char* name;
    juce::String model;
    // How many of the adapter's replies are swallowed, counted from the first ping.
    int silentPings;
    // The expected result: 5 for the model text B100, 4 for A200, 0 when no ping was answered.
    int kind;
    int pings;
};

class AdapterProbe : public Engine, public ::testing::WithParamInterface<ProbeCase>
{
};

TEST_P (AdapterProbe, PingsUpToFourTimesAndTellsTheKindByTheModelText)
{
    auto& adapter = network->getAdapter();
    adapter.setModelText (GetParam().model);
    adapter.injectReplyFault (sim::ReplyFault::silent, GetParam().silentPings);

    EXPECT_EQ (engine.probeAdapter(), GetParam().kind);
    EXPECT_EQ (adapter.countRequests (0x08), GetParam().pings);
    EXPECT_EQ (engine.getAdapterKind(), GetParam().kind);
}

// The pings sent are the silent ones plus the one that is answered, up to four. Three silent pings
// give 4 and still a kind; four silent ones also give 4, but kind 0.
INSTANTIATE_TEST_SUITE_P (kvnKNetEngine, AdapterProbe,
                          ::testing::Values (ProbeCase{"newer", "B100", 0, 5, 1}, ProbeCase{"older", "A200", 0, 4, 1},
                                             ProbeCase{"answersTheFourthPing", "B100", 3, 5, 4},
                                             ProbeCase{"silent", "B100", 4, 0, 4}),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (Engine, ProbeKeepsTheKnownKindWithoutAskingAgain)
{
    // The first probe asks for the model with opcode 0x22 and keeps the kind. The changed text
    // must not show, since the second probe does not ask. A closed link gives 0 in spite of the
    // kept kind.
    EXPECT_EQ (engine.probeAdapter(), 5);
    network->getAdapter().setModelText ("A200");
    EXPECT_EQ (engine.probeAdapter(), 5);
    EXPECT_EQ (network->getAdapter().countRequests (0x22), 1);

    engine.getLink().disconnect();
    EXPECT_EQ (engine.probeAdapter(), 0);
}

// --- node information and versions ------------------------------------------------------------

struct InfoCase
{
    const char* name;
    juce::String text;
    bool ok;
    juce::StringArray fields;
};

class NodeInfo : public Engine, public ::testing::WithParamInterface<InfoCase>
{
};

TEST_P (NodeInfo, ReadsFiveFieldsOfUpToEightCharacters)
{
    auto& device = addDevice (0x000801, 9);
    device.setNodeInfoText (GetParam().text);
    engine.setNodeId (9, 0x000801);

    // The "u" marks a field nobody wrote. A failed query must leave all five alone, while a
    // successful one overwrites even those the text does not reach with an empty string.
    juce::String fields[5] = {"u", "u", "u", "u", "u"};
    EXPECT_EQ (engine.queryNodeInfo (0x000801, fields[0], fields[1], fields[2], fields[3], fields[4]), GetParam().ok);
    EXPECT_EQ (juce::StringArray (fields, 5), GetParam().fields);
}

// A blank or a point ends a field, and so does the eighth character: ABCDEFGHIJ gives ABCDEFGH,
// and the rest, IJ, becomes the second field. Two characters are too few to read, five are enough.
INSTANTIATE_TEST_SUITE_P (
    kvnKNetEngine, NodeInfo,
    ::testing::Values (
        InfoCase{"blankSeparated", "Q302A 2 0003 0105 0212", true, {"Q302A", "2", "0003", "0105", "0212"}},
        InfoCase{"pointEndsTheModel", "Q302A.3 HW 12 34", true, {"Q302A", "3", "HW", "12", "34"}},
        InfoCase{"eightCharactersAtMost", "ABCDEFGHIJ X", true, {"ABCDEFGH", "IJ", "X", "", ""}},
        InfoCase{"tooShort", "AB", false, {"u", "u", "u", "u", "u"}},
        InfoCase{"shortestReadable", "A B C", true, {"A", "B", "C", "", ""}},
        InfoCase{"noAnswer", "", false, {"u", "u", "u", "u", "u"}}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (Engine, NodeInfoNeedsAKnownNonZeroId)
{
    addDevice (0x000901, 5);
    juce::String a, b, c, d, e;
    // 0 is what a free table entry holds, so it can never name a node and is refused before any
    // lookup.
    EXPECT_FALSE (engine.queryNodeInfo (0, a, b, c, d, e));
    EXPECT_FALSE (engine.queryNodeInfo (0x000901, a, b, c, d, e)) << "not in the node table";

    engine.setNodeId (7, 0x000901); // the table is what counts, found at its lowest address
    engine.setNodeId (5, 0x000901);
    network->findDevice (0x000901)->setAddress (5);
    EXPECT_TRUE (engine.queryNodeInfo (0x000901, a, b, c, d, e));
    EXPECT_EQ (framesWith (5, 0x22), 1);
}

struct VersionsCase
{
    const char* name;
    juce::String text;
    bool ok;
    juce::StringArray fields; // model, type, hardware, micro, dsp
};

class Versions : public Engine, public ::testing::WithParamInterface<VersionsCase>
{
};

// Fields are told by their place between the semicolons, not by the word before the dash. The text
// order is type, model, micro, hardware, dsp; the arguments take model, type, hardware, micro,
// dsp.
TEST_P (Versions, SplitsFiveDashedFields)
{
    auto& device = addDevice (0x000A01, 11);
    device.setVersionsText (GetParam().text);

    juce::String fields[5] = {"u", "u", "u", "u", "u"};
    EXPECT_EQ (engine.queryVersions (11, fields[0], fields[1], fields[2], fields[3], fields[4]), GetParam().ok);
    EXPECT_EQ (juce::StringArray (fields, 5), GetParam().fields);
}

// A value is what stands between the first and the second dash, so MODEL-Q-1 gives Q and a field
// without a dash gives an empty string. Fewer than five fields fail and write nothing; a sixth is
// ignored.
INSTANTIATE_TEST_SUITE_P (
    kvnKNetEngine, Versions,
    ::testing::Values (
        VersionsCase{"fiveFields",
                     "TYPE-2;MODEL-Q201A;MCU-1.4.0;HW-hw0_1_x;DSP-2.7.0",
                     true,
                     {"Q201A", "2", "hw0_1_x", "1.4.0", "2.7.0"}},
        VersionsCase{"fourFieldsFail", "TYPE-2;MODEL-Q201A;MCU-1.4.0;HW-hw0_1_x", false, {"u", "u", "u", "u", "u"}},
        VersionsCase{"fieldWithoutDashIsEmpty", "TYPE-2;Q201A;MCU-1;HW-2;DSP-3", true, {"", "2", "2", "1", "3"}},
        VersionsCase{"secondPartOnly", "TYPE-2-x;MODEL-Q-1;MCU-1;HW-2;DSP-3;EXTRA-9", true, {"Q", "2", "2", "1", "3"}},
        VersionsCase{"noAnswer", "", false, {"u", "u", "u", "u", "u"}}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (Engine, VersionsTellHowManyFieldsTheTextHeld)
{
    auto& device = addDevice (0x000A01, 11);
    juce::String a, b, c, d, e;
    // Starts at a value no call can return, so a count that was never written would show. The
    // count is given even when the query itself fails, as with two fields.
    int count = -1;

    const std::pair<const char*, int> cases[]{{"T-2;M-Q;U-1;H-2;D-3", 5},
                                              {"T-2;M-Q;U-1;H-2;D-3;", 5}, // a closing ";" starts no field
                                              {"T-2;M-Q;U-1;H-2;D-3;X-4", 6},
                                              {"T-2;M-Q;U-1;H-2;D-3;;", 6},
                                              {"T-2;M-Q", 2}};

    for (const auto& [text, fields] : cases)
    {
        device.setVersionsText (text);
        engine.queryVersions (11, a, b, c, d, e, &count);
        EXPECT_EQ (count, fields) << text;
    }

    device.setVersionsText ({});
    engine.queryVersions (11, a, b, c, d, e, &count);
    EXPECT_EQ (count, 0) << "no answer";
}

// --- faults on the wire --------------------------------------------------------------------------

struct FaultCase
{
    const char* name;
    sim::ReplyFault fault;
};

class SpoiledReplies : public Engine, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P (SpoiledReplies, AreNotAcknowledgedAndTheNextReplyIsFine)
{
    auto& device = addDevice (0x000B01, 2);
    device.injectReplyFault (GetParam().fault, 1);

    KNetTransaction t;
    send (t, {0x02, 0x08});
    EXPECT_FALSE (t.isAcknowledged());
    EXPECT_EQ (t.reply.length, 0);

    // A silent node sent nothing that could be discarded, so the log entry is expected for the
    // other faults only.
    if (GetParam().fault != sim::ReplyFault::silent)
    {
        EXPECT_EQ (logs.count ("KNet reply discarded"), 1);
    }

    send (t, {0x02, 0x08});
    EXPECT_TRUE (t.isAcknowledged());
    // A report still queued here would be read as the answer to the next request, and from then on
    // replies and requests would be out of step.
    EXPECT_EQ (network->getQueuedReports(), 0) << "nothing left over for the next exchange";
}

INSTANTIATE_TEST_SUITE_P (kvnKNetEngine, SpoiledReplies,
                          ::testing::Values (FaultCase{"silent", sim::ReplyFault::silent},
                                             FaultCase{"garbled", sim::ReplyFault::garbled},
                                             FaultCase{"truncated", sim::ReplyFault::truncated},
                                             FaultCase{"oversized", sim::ReplyFault::oversized}),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });
} // namespace
