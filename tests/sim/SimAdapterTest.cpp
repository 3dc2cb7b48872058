/*
 * Checks the simulated adapter from two sides. The fixture tests send raw request bytes and
 * compare the reply's bytes, while others let KNetAdapterNode poll the same adapter through the
 * engine and look at what it decoded. The scenario tests build the network from JSON instead, so
 * they also cover how the adapter's keys are read and refused. Ping replies carry the state that
 * matters here: queued event lists are used up one per ping, while a remote microphone stays until
 * it is taken away.
 */
#include "control/MainViewState.h"
#include "network/KNetAdapterNode.h"
#include "sim/Scenario.h"
#include "support/SimFixture.h"

namespace
{
using Bytes = std::vector<uint8_t>;

class SimAdapterTest : public SimFixture
{
protected:
    sim::SimAdapter& adapter() { return network->getAdapter(); }

    /** The reply's data (after address and acknowledge) of a request built from bytes. */
    Bytes replyData (const Bytes& built, uint8_t& ack)
    {
        // Data starts at index 2, after the address and the acknowledge byte, and stops before the
        // last three bytes of the reply. A reply of 6 bytes therefore gives one data byte, and one
        // of 5 bytes gives an empty list.
        KNetTransaction t;
        send (t, built);
        ack = t.reply.at (1);
        Bytes data;

        for (int p = 2; p < t.reply.length - 3; ++p)
            data.push_back (t.reply.at (p));

        return data;
    }
};

TEST_F (SimAdapterTest, EachQueuedListOfEventsRidesInOnePingReply)
{
    adapter().queuePingEvents (sim::SimAdapter::potentiometerEvent (true));
    adapter().queuePingEvents (sim::SimAdapter::knobLevelEvent (-123));
    EXPECT_EQ (adapter().getQueuedPingCount(), 2);
    uint8_t ack = 0;

    EXPECT_EQ (replyData ({0x01, 0x08}, ack), (Bytes{0x30}));
    // -123 travels as a 32-bit two's complement number, high byte first: 0xFFFFFF85, where 0x85 is
    // 256 - 123 = 133. It comes in the second ping because each queued list waits for a ping of
    // its own.
    EXPECT_EQ (replyData ({0x01, 0x08}, ack), (Bytes{0xDF, 0xFF, 0xFF, 0xFF, 0x85}));
    EXPECT_EQ (replyData ({0x01, 0x08}, ack), Bytes{}) << "nothing queued: an empty reply";
    // The empty reply is still acknowledged with 0x09. That sets it apart from a refused request,
    // which the malformed requests below show as 0x00.
    EXPECT_EQ (ack, 0x09);
}

TEST_F (SimAdapterTest, RotationCodesFollowTheSoftwareVersion)
{
    // Before the version is raised, a turn is a signed 32-bit step after 0xDC: +1, or -1 as four
    // 0xFF bytes. From the version set below, the first two bytes hold a code and the last two
    // tell the direction, so both forms have the same length and differ only in content.
    EXPECT_EQ (adapter().volumeEvent (true), (Bytes{0xDC, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ (adapter().volumeEvent (false), (Bytes{0xDC, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE (adapter().muteToggleEvent().empty()) << "older software has no mute code";

    adapter().setSoftwareVersion (3000);
    EXPECT_EQ (adapter().volumeEvent (true), (Bytes{0xDC, 0x00, 0x08, 0x00, 0x01}));
    EXPECT_EQ (adapter().volumeEvent (false), (Bytes{0xDC, 0x00, 0x08, 0x80, 0x00}));
    EXPECT_EQ (adapter().groupEvent (false), (Bytes{0xDC, 0x00, 0x10, 0x80, 0x00}));
    EXPECT_EQ (adapter().muteToggleEvent(), (Bytes{0xDC, 0x00, 0x06, 0x80, 0x00}));
    EXPECT_TRUE (adapter().getVersionsText().endsWith (";SW-3000"));
}

TEST_F (SimAdapterTest, RequestsWithTheWrongPayloadAreNotAcknowledged)
{
    // Each row is address 0x01, a request code and a payload that does not fit it. Several codes
    // come twice, once with no payload or a short one and once with another wrong one, so that a
    // check of the length alone or of the value alone would not pass.
    const Bytes malformed[] = {{0x01, 0x19},
                               {0x01, 0x19, 0x02},
                               {0x01, 0x51, 0x02, '1', '2', '3'},
                               {0x01, 0x51, 0x03},
                               {0x01, 0x33},
                               {0x01, 0x33, 0x01},
                               {0x01, 0x2B},
                               {0x01, 0x10, 0x01, 0x04, 0x7F, 0xFF, 0xFF},
                               {0x01, 0x10, 0x01, 0x05, 0x7F}};

    for (const auto& request : malformed)
    {
        // Starts at a value that is neither 0x09 nor 0x00, so the 0x00 expected below must have
        // been written by replyData.
        uint8_t ack = 0xFF;
        replyData (request, ack);
        EXPECT_EQ (ack, 0x00) << juce::String::toHexString (request.data(), static_cast<int> (request.size()));
    }

    // A refused request must also leave no trace: the count is still zero, the two values still
    // read -1 and the serial is still its default.
    EXPECT_EQ (adapter().getCommitCount(), 0);
    EXPECT_EQ (adapter().getMuteAllValue(), -1);
    EXPECT_EQ (adapter().getOutputGainField(), -1);
    EXPECT_EQ (adapter().getMicrophoneSerial(), "000000");
}

TEST_F (SimAdapterTest, ARemoteMicrophoneRidesInEveryPingReplyAtTheLevelsTheNodeReads)
{
    KNetAdapterNode node (&engine);
    ASSERT_TRUE (node.refresh (true));
    adapter().queuePingEvents (sim::SimAdapter::potentiometerEvent (true));

    for (const int dB : {0, -1, -20, -40, -99, -150, -180})
    {
        // The peak is held 6 dB above the level but capped at 0: -20 gives -14, while -1 would
        // give 5 and becomes 0. The list includes both ends of the accepted range, 0 and -180.
        adapter().setRemoteMicrophone (sim::SimAdapter::RemoteMicrophone{dB, std::min (0, dB + 6)});
        ASSERT_TRUE (node.ping());
        node.pollEvents();
        EXPECT_TRUE (node.isMicrophonePresent()) << dB;
        EXPECT_EQ (node.getMicrophoneLevelDb(), dB);
        EXPECT_EQ (node.getMicrophonePeakDb(), std::min (0, dB + 6));
    }

    // Seven pings have gone by, but the single event list queued before the loop left with the
    // first one, so the counter stands at 1.
    EXPECT_EQ (node.getHoldCounter(), 1) << "the queued events come first, in the same reply";

    adapter().setRemoteMicrophone (std::nullopt);
    uint8_t ack = 0;
    EXPECT_EQ (replyData ({0x01, 0x08}, ack), Bytes{}) << "without a remote microphone: an empty reply";
}

TEST (SimAdapterScenario, TheNoisyRoomScenarioGivesTheAdapterARemoteMicrophoneTheMainViewShows)
{
    sim::Scenario scenario;
    ASSERT_TRUE (
        scenario.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("scenarios/noisy-room.json")).wasOk());
    auto network = scenario.makeNetwork();
    sim::SimSleeper sleeper;
    kvnKNetEngine engine (network, sleeper, false);
    engine.getLink().connect();
    KNetAdapterNode node (&engine);
    ASSERT_TRUE (node.refresh (true));
    // Refreshing the node does not reveal the microphone. It arrives only with a ping reply, and
    // pollEvents has to run before the node reports it.
    EXPECT_FALSE (node.isMicrophonePresent());

    ASSERT_TRUE (node.ping());
    node.pollEvents();
    EXPECT_TRUE (node.isMicrophonePresent());
    EXPECT_EQ (MainViewState::splText (node.getMicrophoneLevelDb(), node.getMicrophoneOffset (1)), "74 dBSPL");
    EXPECT_EQ (node.getMicrophonePeakDb(), -34);
}

TEST (SimAdapterScenario, RemoteMicrophoneLevelsOutsideTheRangeAreRefused)
{
    sim::SimCatalogue catalogue;

    // The first two values lie just outside -180 to 0. The others are a text where a number
    // belongs, a number far too large for an int, which has to be caught before it is converted,
    // and a plain number in place of the object.
    for (const auto* remote : {R"({ "levelDb": 1 })", R"({ "levelDb": -181 })", R"({ "peakDb": "loud" })",
                               R"({ "levelDb": 1e300 })", R"(5)"})
    {
        sim::Scenario scenario;
        // The text around the value is valid JSON with an empty device list, so a failure can only
        // come from the value under test.
        const auto json = juce::String (R"({ "adapter": { "remoteMicrophone": )") + remote + R"( }, "devices": [] })";
        EXPECT_TRUE (scenario.loadFromJson (json, catalogue).failed()) << remote;
    }
}

TEST (SimAdapterScenario, AdapterKeysSetSoftwareNameTextAndSerial)
{
    const auto json = R"({
        "adapter": { "softwareVersion": 3100, "nameText": "Booth", "microphoneSerial": "9A9A9A" },
        "devices": []
    })";

    sim::SimCatalogue catalogue;
    sim::Scenario scenario;
    ASSERT_TRUE (scenario.loadFromJson (json, catalogue).wasOk());
    auto network = scenario.makeNetwork();

    EXPECT_EQ (network->getAdapter().getSoftwareVersion(), 3100);
    EXPECT_TRUE (network->getAdapter().sendsNewerCodes());
    EXPECT_EQ (network->getAdapter().getNameText(), "Booth");
    EXPECT_EQ (network->getAdapter().getMicrophoneSerial(), "9A9A9A");
    EXPECT_EQ (network->getAdapter().getModelText(), "B100") << "keys not given keep their defaults";
}
} // namespace
