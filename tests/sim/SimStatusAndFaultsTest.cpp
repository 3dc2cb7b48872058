/*
 * Drives simulated loudspeakers and the simulated adapter with request frames and checks what they
 * answer, store and log. The tests add a model to the simulated bus, script its status or a fault,
 * and send requests through the fixture. They then compare three views: the reply frame, the
 * device's own state and its request log. Scripted state lasts until it is changed, whereas queued
 * records, scripted replies and counted faults are used up by the requests they meet, so the order
 * of requests within a test matters. The routing tests wrap two device frames in one adapter
 * request and follow each to its device.
 */
#include "network/KNetFrame.h"
#include "network/KNetRequests.h"
#include "support/SimDevicesFixture.h"

namespace
{
using namespace KNetRequests;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t address = 7;

class SimStatusAndFaults : public SimDevicesFixture
{
protected:
    /** The data bytes of a ping reply (after address and acknowledge); nullopt without reply. */
    std::optional<Bytes> pingData()
    {
        // Both outcomes matter to callers: nullopt means that nothing came back, an empty Bytes
        // means a reply without data. The acknowledge byte is skipped, so a refused ping also
        // gives an empty Bytes.
        KNetTransaction t;
        send (t, {address, 0x08});

        if (t.reply.length == 0)
            return std::nullopt;

        const auto reply = replyBytes (t);
        return Bytes (reply.begin() + 2, reply.end());
    }

    // Sends one level setting and tells whether it was acknowledged. False covers both a refusal
    // and a lost reply; level() tells them apart by whether the device took the value.
    bool sendLevel (float dB)
    {
        KNetTransaction t;
        setLevelGain (t, address, dB);
        return transact (t);
    }

    double level (const sim::SimDevice& device) const { return device.getValue ("level", "levelDb"); }
};

//==============================================================================
// Status records in ping replies

TEST_F (SimStatusAndFaults, ASecondGenerationDeviceReportsItsStatusWordInEveryPing)
{
    addModel ("Q201A", address);
    // No status has been scripted here, so 1 is the word a newly added second-generation model
    // starts with.
    EXPECT_EQ (pingData(), (Bytes{0x47, 0x01})) << "two data bytes: a reply of length 7, status word 1";

    addModel ("Q302A", address + 1);
    KNetTransaction t;
    // The sum is an int, but the braces accept it because address is constexpr and 8 fits into a
    // uint8_t.
    send (t, {address + 1, 0x08});
    EXPECT_EQ (t.reply.length, 5) << "a first-generation ping reply carries nothing";
}

TEST_F (SimStatusAndFaults, ClipProtectionAndLevelRecordsFollowTheScriptedState)
{
    auto& device = addModel ("Q406A", address);
    auto& status = device.getStatus();

    status.setClipped (true);
    status.setProtection (true);
    status.setLevelRecord (0x42, -10);
    status.setLevelRecord (0x45, 3);
    status.setStatusWord (2);
    // Clip and protection are single bytes, followed by code and value pairs with the status word
    // last. Level values are signed bytes: -10 is sent as 256 - 10 = 246, or 0xF6.
    const Bytes busy{0x02, 0x04, 0x42, 0xF6, 0x45, 0x03, 0x47, 0x02};
    EXPECT_EQ (pingData(), busy);
    EXPECT_EQ (pingData(), busy) << "a lasting state is reported in every ping";

    // Only the clip has an end record, 0x03, and the first ping after the change uses it up.
    // Protection and the level records simply drop out of the reply.
    status.setClipped (false);
    status.setProtection (false);
    status.clearLevelRecords();
    EXPECT_EQ (pingData(), (Bytes{0x03, 0x47, 0x02})) << "the end of the clip, once";
    EXPECT_EQ (pingData(), (Bytes{0x47, 0x02}));

    // Without a status word the 0x47 record is left out altogether. The device still replies, so
    // the result is an empty Bytes and not nullopt.
    status.setStatusWord (std::nullopt);
    EXPECT_EQ (pingData(), Bytes{});

    status.queueRecords ({0x85, 0x01, 0x02, 0x7F});
    EXPECT_EQ (pingData(), (Bytes{0x85, 0x01, 0x02, 0x7F})) << "raw records for one ping";
    EXPECT_EQ (pingData(), Bytes{});

    status.setLevelRecord (0x47, 5);
    EXPECT_EQ (pingData(), Bytes{}) << "0x47 is the status word, not a level record";
    EXPECT_EQ (logs.count ("no level record"), 1);
}

TEST_F (SimStatusAndFaults, DigitalInterfacesReportStatusRecordsToo)
{
    auto& device = addModel ("Q901A", address);
    device.getStatus().setClipped (true);
    EXPECT_EQ (pingData(), (Bytes{0x02, 0x47, 0x01}));
}

//==============================================================================
// Faults per request

TEST_F (SimStatusAndFaults, NotAcknowledgedRefusesTheRequestWithAReply)
{
    auto& device = addModel ("Q201A", address);
    // Without a count the fault meets one request of this name and is then used up.
    device.failRequests ("setLevelGain", sim::RequestFault::notAcknowledged);

    KNetTransaction t;
    setLevelGain (t, address, -10.0f);
    EXPECT_FALSE (transact (t));
    EXPECT_EQ (t.reply.length, 5) << "a reply, without acknowledge";
    EXPECT_EQ (t.reply.at (1), 0x00);
    EXPECT_DOUBLE_EQ (level (device), 0.0) << "a refused setting is not taken";

    // Look at the last entry before the next sendLevel, which logs a request of its own.
    const auto& logged = device.getRequestLog().back();
    EXPECT_TRUE (logged.replied);
    EXPECT_FALSE (logged.acknowledged);
    EXPECT_EQ (logged.name, "setLevelGain");

    EXPECT_TRUE (sendLevel (-10.0f)) << "only the next one";
    EXPECT_NEAR (level (device), -10.0, 1e-3);
}

TEST_F (SimStatusAndFaults, NoReplyTakesTheRequestAndLosesTheAnswer)
{
    auto& device = addModel ("Q302A", address);
    // The fault sits on the way back: the device carries out both requests and only their replies
    // are lost. That is why the level reads -4 although neither call succeeded, and why the third
    // request gets through.
    device.failRequests ("setLevelGain", sim::RequestFault::noReply, 2);

    EXPECT_FALSE (sendLevel (-3.0f));
    EXPECT_FALSE (sendLevel (-4.0f));
    EXPECT_NEAR (level (device), -4.0, 1e-3);
    EXPECT_TRUE (sendLevel (-5.0f));
    EXPECT_FALSE (device.getRequestLog()[0].replied);
}

TEST_F (SimStatusAndFaults, ShortReplyCutsTheDataInHalf)
{
    auto& device = addModel ("Q201A", address);
    device.failRequests ("readStatusGen2", sim::RequestFault::shortReply);

    KNetTransaction t;
    send (t, {address, 0x55, 0x84});
    EXPECT_TRUE (t.isAcknowledged());
    // Address and acknowledge stay whole and six data bytes remain. An acknowledged reply can
    // therefore still be short, and code reading it has to check the length.
    EXPECT_EQ (replyBytes (t).size(), 2u + 6u);
}

TEST_F (SimStatusAndFaults, ADeviceThatIsGoneAnswersNothingUntilItComesBack)
{
    auto& device = addModel ("Q207B", address);
    // The fault strikes on this request and then lasts, unlike the counted ones: the device stays
    // silent until comeBack().
    device.failRequests ("setDelaySamples", sim::RequestFault::deviceGone);

    KNetTransaction t;
    setDelaySamples (t, address, 5.0f);
    EXPECT_FALSE (transact (t));
    EXPECT_TRUE (device.isGone());
    EXPECT_FALSE (pingData().has_value());
    EXPECT_FALSE (engine.discoverNodes()) << "gone from the bus, it does not answer discovery either";
    // The ping and the discovery in between leave no entry. This is an ASSERT because the next
    // line indexes the log.
    ASSERT_EQ (device.getRequestLog().size(), 1u) << "only the request it vanished with is logged";
    EXPECT_EQ (device.getRequestLog()[0].name, "setDelaySamples (device gone)");

    // Coming back is not enough to be reached by address: the device has lost it, and discovery
    // has to assign one again.
    device.comeBack();
    EXPECT_FALSE (device.hasAddress()) << "it comes back as after a power cycle";
    EXPECT_TRUE (engine.discoverNodes());
    EXPECT_TRUE (device.hasAddress());
}

TEST_F (SimStatusAndFaults, AnyRequestAndAlwaysCoverEveryRequestFromNowOn)
{
    auto& device = addModel ("Q201A", address);
    // The fault matches by neither name nor count, so a ping and two level settings all go
    // unanswered until clearRequestFaults() ends it.
    device.failRequests (sim::SimRequestFaults::anyRequest, sim::RequestFault::noReply, sim::SimNode::always);

    EXPECT_FALSE (pingData().has_value());
    EXPECT_FALSE (sendLevel (-1.0f));
    EXPECT_FALSE (sendLevel (-2.0f));

    device.clearRequestFaults();
    EXPECT_TRUE (pingData().has_value());
}

TEST_F (SimStatusAndFaults, AScriptedReplyReplacesTheAnswer)
{
    auto& device = addModel ("Q302A", address);
    // The arguments are the request's name, the data bytes and the acknowledge byte. The data
    // starts at index 2 of the reply, and the script serves one request, so the second read gets
    // the device's normal answer.
    device.scriptReply ("readLatencyGen1", {0x10}, 0x00);

    KNetTransaction t;
    readLatencyGen1 (t, address);
    EXPECT_FALSE (transact (t));
    EXPECT_EQ (t.reply.at (2), 0x10) << "the not-acknowledged reply a model reads as latency 0";

    readLatencyGen1 (t, address);
    EXPECT_TRUE (transact (t));
    EXPECT_EQ (t.reply.length, 8) << "three data bytes again";
}

TEST_F (SimStatusAndFaults, TheBareDeviceStillTakesFaultsByName)
{
    auto& device = addDevice (0x0A0101, address);
    engine.setNodeId (address, 0x0A0101);
    device.failRequests ("ping", sim::RequestFault::notAcknowledged);
    EXPECT_EQ (pingData(), Bytes{});

    KNetTransaction t;
    // Sent directly because pingData() drops the acknowledge byte, which is what shows here that
    // the fault is used up.
    send (t, {address, 0x08});
    EXPECT_TRUE (t.isAcknowledged());
}

//==============================================================================
// The adapter's paired signal routing

class PairRouting : public SimStatusAndFaults
{
protected:
    /** A frame without flag and stuffing: the bytes and their CRC. */
    static Bytes part (Bytes bytes)
    {
        // The CRC follows with its high byte first: 0x1234 would be appended as 0x12, 0x34. It
        // covers the part alone; the frame around the whole request gets its own when sent.
        const auto crc = KNetFrame::crc16 (bytes.data(), static_cast<int> (bytes.size()));
        bytes.push_back (static_cast<uint8_t> (crc >> 8));
        bytes.push_back (static_cast<uint8_t> (crc & 0xFF));
        return bytes;
    }

    static Bytes sineGen2 (uint8_t to)
    {
        return part ({to, 0x05, 0x08, 0x8C, 0x00, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x55, 0x00, 0x02, 0xDA});
    }

    /** The whole adapter request: 01 15 05 0B 00 00 0F A0, then length and bytes of each part. */
    static Bytes outer (const Bytes& first, const Bytes& second)
    {
        // Each length has a single byte, so a part may hold at most 255 bytes. An empty part
        // becomes a length of 0 with nothing after it.
        Bytes request{0x01, 0x15, 0x05, 0x0B, 0x00, 0x00, 0x0F, 0xA0, static_cast<uint8_t> (first.size())};
        request.insert (request.end(), first.begin(), first.end());
        request.push_back (static_cast<uint8_t> (second.size()));
        request.insert (request.end(), second.begin(), second.end());
        return request;
    }

    // Tells only whether the adapter acknowledged; what reached the devices has to be read from
    // their own logs.
    bool sendToAdapter (const Bytes& request)
    {
        KNetTransaction t;
        send (t, request);
        return t.isAcknowledged();
    }

    const sim::SimLoggedRequest& adapterEntry() { return network->getAdapter().getRequestLog().back(); }
};

TEST_F (PairRouting, BothDevicesReceiveTheirSignalStateFromOneAdapterRequest)
{
    auto& sub = addModel ("Q401A", 5);
    auto& monitor = addModel ("Q201A", 7);
    const auto request = outer (sineGen2 (5), sineGen2 (7));
    // Eight header bytes and two parts of one length byte plus 17 bytes (15 and the CRC) make 44;
    // the frame adds 3. The 18 in the message includes the length byte.
    ASSERT_EQ (request.size() + 3, 47u) << "the length of the request for two 18-byte parts";

    EXPECT_TRUE (sendToAdapter (request));
    EXPECT_EQ (adapterEntry().name, "pairSignalRouting");
    EXPECT_EQ (adapterEntry().fields["addresses"].toString(), "5 7");

    for (auto* device : {&sub, &monitor})
    {
        ASSERT_EQ (device->getRequestLog().size(), 1u);
        const auto& entry = device->getRequestLog()[0];
        EXPECT_EQ (entry.name, "setSignalState");
        EXPECT_EQ (entry.frame, adapterEntry().frame) << "both start with the same frame";
        EXPECT_EQ (static_cast<int> (device->getSignalState()["frequencyHz"]), 85);
        EXPECT_TRUE (static_cast<bool> (device->getSignalState()["muteMiddle"]));
        EXPECT_TRUE (static_cast<bool> (device->getSignalState()["muteTweeter"]));
    }

    EXPECT_EQ (network->getQueuedReports(), 0) << "the devices' own answers go nowhere";
}

TEST_F (PairRouting, AFirstGenerationMonitorPartIsDecodedInItsOwnLayout)
{
    addModel ("Q401A", 5);
    auto& monitor = addModel ("Q302A", 7);
    // This part has 14 bytes with its CRC against 17 for the other, so the second length byte must
    // be found from the first part's length, not at a fixed place.
    const auto gen1 = part ({7, 0x05, 0x00, 0x80, 0x00, 0x63, 0x04, 0x8A, 0xA7, 0x00, 0x5B, 0x25});

    EXPECT_TRUE (sendToAdapter (outer (sineGen2 (5), gen1)));
    EXPECT_EQ (monitor.getSignalState()["layout"].toString(), "gen1");
    EXPECT_EQ (static_cast<int> (monitor.getSignalState()["frequencyHz"]), 85);
}

TEST_F (PairRouting, APartWithABadCrcIsNotSent)
{
    auto& sub = addModel ("Q401A", 5);
    auto& monitor = addModel ("Q201A", 7);
    auto broken = sineGen2 (7);
    // Flipping one bit of the CRC's low byte is certain to make it differ from the CRC of the
    // unchanged bytes.
    broken.back() ^= 0x01;

    // The request is not acknowledged as a whole, yet the intact first part has already reached
    // its device. A failed request may thus have taken effect in part.
    EXPECT_FALSE (sendToAdapter (outer (sineGen2 (5), broken)));
    EXPECT_EQ (sub.getRequestLog().size(), 1u);
    EXPECT_TRUE (monitor.getRequestLog().empty());
    EXPECT_EQ (logs.count ("bad CRC; not sent"), 1);
}

TEST_F (PairRouting, AnEmptyPartLeavesOnlyTheOtherDevice)
{
    auto& sub = addModel ("Q401A", 5);
    EXPECT_TRUE (sendToAdapter (outer (sineGen2 (5), {})));
    EXPECT_EQ (sub.getRequestLog().size(), 1u);
    EXPECT_EQ (static_cast<int> (adapterEntry().fields["parts"]), 1);
}

TEST_F (PairRouting, MalformedRequestsAreIgnoredAndLogged)
{
    auto& sub = addModel ("Q401A", 5);
    // Both parts go to address 5, so a part delivered by mistake would show in the log of this one
    // device.
    auto wrongHeader = outer (sineGen2 (5), sineGen2 (5));
    wrongHeader[3] = 0x0C;
    auto tooLong = outer (sineGen2 (5), sineGen2 (5));
    // Index 8 is the first part's length, 17 before. With 40 the part would run past the end, as
    // only 35 bytes follow.
    tooLong[8] = 40;
    auto trailing = outer (sineGen2 (5), sineGen2 (5));
    trailing.push_back (0x00);
    const Bytes headerOnly{0x01, 0x15, 0x05, 0x0B, 0x00, 0x00, 0x0F, 0xA0};
    // A part of two bytes has room for a CRC but for no address or command; the final 0x00 is an
    // empty second part.
    const Bytes tinyPart{0x01, 0x15, 0x05, 0x0B, 0x00, 0x00, 0x0F, 0xA0, 0x02, 0x05, 0x05, 0x00};

    for (const auto& request : {wrongHeader, tooLong, trailing, headerOnly, tinyPart})
        EXPECT_FALSE (sendToAdapter (request));

    EXPECT_TRUE (sub.getRequestLog().empty());
    // One entry for each of the five requests, so none is dropped silently or reported twice.
    EXPECT_EQ (logs.count ("paired signal routing ignored"), 5);
}
} // namespace
