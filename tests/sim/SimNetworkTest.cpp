/*
 * Exercises the simulated bus from raw report bytes up to device behaviour. A request is framed
 * with a CRC and a closing flag, split into reports, written to the adapter's port, checked and
 * logged by the network, and then handled by the adapter or a device, whose reply comes back the
 * same way. Some tests send through the engine by transaction, while others open the port
 * themselves to reach the bytes on the wire. Addresses decide which device handles a request, and
 * broadcasts reach several at once.
 */
#include "sim/SimWire.h"
#include "support/SimFixture.h"

namespace
{
using Bytes = std::vector<uint8_t>;

class SimNetworkTest : public SimFixture
{
};

TEST_F (SimNetworkTest, LogsEveryFrameInOrderWithItsCrcCheck)
{
    KNetTransaction t;
    send (t, {0x01, 0x08});
    send (t, {0xFF, 0x03});

    const auto frames = network->getReceivedFrames();
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames[0].number, 1u);
    EXPECT_EQ (frames[1].number, 2u);
    // The logged bytes are the frame as sent: address 0x01, opcode 0x08, two CRC bytes and the
    // flag 0x7E. The request field holds the part before the CRC.
    EXPECT_EQ (frames[0].bytes, (Bytes{0x01, 0x08, 0x4D, 0xC6, 0x7E}));
    EXPECT_EQ (frames[1].request, (Bytes{0xFF, 0x03}));
    EXPECT_TRUE (frames[0].crcOk);
    EXPECT_TRUE (frames[1].crcOk);
    // The adapter logs broadcasts as well as requests to its own address.
    EXPECT_EQ (network->getAdapter().getRequestNames(), juce::StringArray ({"ping", "broadcast 0x03"}));
}

TEST_F (SimNetworkTest, AFrameWithABadCrcIsLoggedAndNotAnswered)
{
    auto port = network->openPath (sim::SimNetwork::adapterPath);
    ASSERT_NE (port, nullptr);

    // The last CRC byte is 0xC7 where the right one is 0xC6. The writes still succeed, because the
    // transport accepts the report and the frame is judged later.
    for (const auto& report : sim::SimWire::toOutputReports ({0x01, 0x08, 0x4D, 0xC7, 0x7E}))
        EXPECT_EQ (port->write (report.data(), report.size()), 65);

    const auto frames = network->getReceivedFrames();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_FALSE (frames[0].crcOk);
    EXPECT_EQ (network->getQueuedReports(), 0);
    EXPECT_TRUE (network->getAdapter().getRequestLog().empty());
    EXPECT_EQ (logs.count ("bad CRC"), 1);
}

TEST_F (SimNetworkTest, RepliesTravelFramedInCountedReports)
{
    // The text is long enough that the reply cannot fit in the 63 data bytes of one report.
    network->getAdapter().setNodeInfoText (juce::String::repeatedString ("X", 70));
    auto port = network->openPath (sim::SimNetwork::adapterPath);

    for (const auto& report : sim::SimWire::toOutputReports (sim::SimWire::frame ({0x01, 0x22})))
        port->write (report.data(), report.size());

    Bytes expectedReply{0x01, 0x09};
    expectedReply.insert (expectedReply.end(), 70, 'X');
    // 2 header bytes, 70 characters, 2 CRC bytes and the flag make 75 bytes, or slightly more if a
    // CRC byte needs escaping.
    const auto expectedFrame = sim::SimWire::frame (expectedReply);
    ASSERT_GT (expectedFrame.size(), 63u);

    uint8_t first[255]{}, second[255]{};
    ASSERT_EQ (port->readTimeout (first, sizeof (first), 60), 64);
    ASSERT_EQ (port->readTimeout (second, sizeof (second), 60), 64);
    EXPECT_EQ (port->readTimeout (second, sizeof (second), 60), 0) << "nothing more: reads never wait";

    // The first byte of a report is its data count. With a 75-byte frame the second report carries
    // 12, so its count byte is 0x80 | 12 = 0x8C. Only the counted bytes are joined below, as the
    // rest of a report is padding.
    const auto rest = expectedFrame.size() - 63;
    EXPECT_EQ (first[0], 63);
    EXPECT_EQ (second[0], 0x80 | rest) << "bit 7 marks the last report";
    Bytes received (first + 1, first + 64);
    received.insert (received.end(), second + 1, second + 1 + rest);
    EXPECT_EQ (received, expectedFrame);
}

TEST (SimWire, UnframeChecksFlagAndCrc)
{
    Bytes out;
    // 0x7D is the escape byte and the byte after it is XORed with 0x20, so 0x7D 0x5D stands for a
    // single 0x7D. The CRC here is therefore 0x7D 0x84, and it must be unescaped before it is
    // compared.
    EXPECT_TRUE (sim::SimWire::unframe ({0x10, 0x08, 0x7D, 0x5D, 0x84, 0x7E}, out));
    EXPECT_EQ (out, (Bytes{0x10, 0x08}));
    EXPECT_FALSE (sim::SimWire::unframe ({0x10, 0x08, 0x7D, 0x5D, 0x84}, out)) << "no flag";
    EXPECT_FALSE (sim::SimWire::unframe ({0x10, 0x08, 0x7D, 0x5D, 0x85, 0x7E}, out)) << "CRC";
    // A lone flag has no room for a CRC, so it is refused as well.
    EXPECT_FALSE (sim::SimWire::unframe ({0x7E}, out));
}

TEST_F (SimNetworkTest, UnpluggedAdapterIsNotListedAndItsOldHandleFails)
{
    // Opened before the unplugging, to show that a handle belongs to one connection: reads and
    // writes return -1, and plugging back does not revive it.
    auto before = network->openPath (sim::SimNetwork::adapterPath);
    network->unplug();

    EXPECT_TRUE (network->enumerate (0x1781, 0x0E39).empty());
    EXPECT_EQ (network->openPath (sim::SimNetwork::adapterPath), nullptr);
    uint8_t buffer[65]{};
    EXPECT_EQ (before->write (buffer, 65), -1);
    EXPECT_EQ (before->readTimeout (buffer, 64, 60), -1);

    network->plugBack();
    EXPECT_EQ (network->enumerate (0x1781, 0x0E39).size(), 1u);
    EXPECT_EQ (before->write (buffer, 65), -1) << "a handle from before the loss stays dead";
    auto after = network->openPath (sim::SimNetwork::adapterPath);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->write (buffer, 65), 65);

    EXPECT_EQ (network->getOpenError(), "");

    network->setOpenRefused (true);
    // A refused adapter is still listed, which is how it differs from an unplugged one.
    EXPECT_EQ (network->enumerate (0x1781, 0x0E39).size(), 1u);
    EXPECT_EQ (network->openPath (sim::SimNetwork::adapterPath), nullptr);
    EXPECT_EQ (network->getOpenError(), "Permission denied") << "refused as a node that is not the user's";

    network->setOpenRefused (false);
    EXPECT_NE (network->openPath (sim::SimNetwork::adapterPath), nullptr);
    EXPECT_EQ (network->getOpenError(), "") << "an open that worked leaves no reason behind";
}

TEST_F (SimNetworkTest, UnknownRequestsAreLoggedAndNotAcknowledged)
{
    auto& device = addDevice (0x0D0001, 2);
    KNetTransaction t;
    send (t, {0x02, 0x77, 0x01});

    EXPECT_FALSE (t.isAcknowledged());
    ASSERT_EQ (device.getRequestLog().size(), 1u);
    EXPECT_EQ (device.getRequestLog()[0].name, "unknown 0x77");
    EXPECT_FALSE (device.getRequestLog()[0].replied);
    // The address and the opcode are stripped, which leaves one payload byte.
    EXPECT_EQ (device.getRequestLog()[0].request.payload, Bytes{0x01});
    EXPECT_EQ (logs.count ("unknown 0x77"), 1);
}

/** A personality in miniature: decodes one request of its own and leaves the rest to SimDevice. */
class GainPersonality : public sim::SimDevice
{
public:
    using SimDevice::SimDevice;
    int gain = 0;

protected:
    sim::SimAnswer handleRequest (const sim::SimRequest& request) override
    {
        // Own opcodes are tested first; anything else must go on to the base class, or the common
        // requests would end up unacknowledged.
        if (request.opcode == 0x10)
        {
            gain = request.payloadByte (0);
            return sim::SimAnswer::acknowledge ("set gain " + juce::String (gain));
        }

        return SimDevice::handleRequest (request);
    }
};

TEST_F (SimNetworkTest, PersonalitiesHandleTheirOwnRequestsThroughTheHook)
{
    // The network takes ownership, and the cast is valid because the returned reference is to the
    // object just passed in.
    auto& device = static_cast<GainPersonality&> (
        network->addDevice (std::make_unique<GainPersonality> (0x0D0002, sim::SimDeviceIdentity{}, 3)));
    KNetTransaction t;
    send (t, {0x03, 0x10, 0x2A});
    EXPECT_TRUE (t.isAcknowledged());
    EXPECT_EQ (device.gain, 0x2A);

    send (t, {0x03, 0x05, 0x02});
    EXPECT_TRUE (t.isAcknowledged()) << "the signal state is still the base's";
    send (t, {0x03, 0x66});
    EXPECT_FALSE (t.isAcknowledged());
    // 0x2A is 42. The names come from whichever class answered, so they show the path each request
    // took.
    EXPECT_EQ (device.getRequestNames(), juce::StringArray ({"set gain 42", "setSignalState", "unknown 0x66"}));
}

TEST_F (SimNetworkTest, DevicesKeepWhatTheBroadcastsToldThem)
{
    auto& a = addDevice (0x0E0001, 2);
    auto& b = addDevice (0x0E0002, 3);
    engine.broadcastRefresh();
    engine.setMasterVolume (-120.0f);
    engine.broadcastReset();

    // Both devices must have taken each broadcast exactly once, although they have different
    // addresses.
    for (auto* device : {&a, &b})
    {
        EXPECT_EQ (device->getRefreshCount(), 1);
        EXPECT_EQ (device->getMasterGain(), 8u);
        EXPECT_EQ (device->getResetCount(), 1);
        EXPECT_FALSE (device->hasAddress()) << "a reset makes the node wait for discovery";
    }

    EXPECT_EQ (logs.count ("unknown"), 0) << "the adapter ignores broadcasts quietly";
}

TEST_F (SimNetworkTest, OnlyOneUnaddressedNodeAnswersAQueryAndOnlyTheNamedOneTakesAnAddress)
{
    auto& first = addDevice (0x0F0001);
    auto& second = addDevice (0x0F0002);
    auto& addressed = addDevice (0x0F0003, 9);

    KNetTransaction t;
    // Two nodes have no address, yet a single reply comes back, from the first one added. Its id
    // 0x0F0001 starts at reply byte 2, highest byte first, so byte 2 is 0x0F and byte 4 is 0x01.
    send (t, {0xFF, 0xFE});
    EXPECT_EQ (t.reply.at (2), 0x0F);
    EXPECT_EQ (t.reply.at (4), 0x01);
    EXPECT_EQ (addressed.countRequests (0xFE), 0);

    // Bytes 2 to 4 name the node by its id, 0x0F0002, and the last byte is the address it is to
    // take, 0x20.
    send (t, {0xF0, 0x02, 0x0F, 0x00, 0x02, 0x20});
    EXPECT_TRUE (t.isAcknowledged());
    EXPECT_EQ (t.reply.at (0), 0x20) << "the reply comes from the new address";
    EXPECT_FALSE (first.hasAddress());
    EXPECT_EQ (second.getAddress(), 0x20);

    // The id matches no node here, as the third one is 0x0F0003, so nobody takes address 0x21.
    send (t, {0xF0, 0x02, 0x0F, 0x00, 0x09, 0x21});
    EXPECT_FALSE (t.isAcknowledged()) << "an addressed node ignores assignments";
    EXPECT_EQ (addressed.getAddress(), 9);
}
} // namespace
