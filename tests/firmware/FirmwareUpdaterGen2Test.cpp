/*
 * Runs the second-generation updater against a simulated device, after two tests of its chunk and
 * request builders. The fixture puts an outdated device on the network and enters it in the
 * engine's node table; run() then prepares the updater, claims it and carries out the whole update
 * before returning. The tests plant faults in the device's firmware receiver or act from the
 * sleeper's pauses, and judge the result by the receiver's counters, the captured log, the
 * simulated time and the versions the device reports afterwards.
 */
#include "firmware/FirmwareUpdaterGen2.h"
#include "firmware/FirmwareRestartWatch.h"
#include "sim/SimFirmwareImages.h"
#include "support/LogCapture.h"
#include "support/SimFixture.h"

#include <gtest/gtest.h>

namespace
{
TEST (FirmwareUpdaterGen2Chunks, TheChunkShrinksByOneForEveryStuffedByte)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int length;
    };

    // Twice the largest chunk, so the expected length comes from the chunk rule and not from
    // running out of data.
    std::vector<uint8_t> plain (230, 0x11);
    std::vector<uint8_t> last7E (230, 0x11);
    last7E[114] = 0x7E;
    std::vector<uint8_t> tenAmong105 (230, 0x11);

    // Marks indexes 0, 10 and so on up to 90, all within the first 105 bytes. Ten stuffed bytes
    // take ten off the limit: 115 - 10 = 105.
    for (int i = 0; i < 10; ++i)
        tenAmong105[static_cast<size_t> (i * 10)] = (i % 2 == 0) ? 0x7D : 0x7E;

    // A marked byte in the 115th place does not shorten the chunk. Input below the limit goes out
    // whole even with stuffed bytes in it, and empty input gives 0.
    const Case cases[] = {
        {"plain", plain, 115},
        {"115thIs7E", last7E, 115},
        {"tenAmongTheFirst105", tenAmong105, 105},
        {"fiveBytes", {0x01, 0x02, 0x03, 0x7D, 0x7E}, 5},
        {"empty", {}, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ (FirmwareUpdaterGen2::chunkLength (c.bytes.data(), c.bytes.size()), c.length) << c.name;
}

TEST (FirmwareUpdaterGen2Chunks, HeaderAndDataRequests)
{
    KNetTransaction t;
    FirmwareUpdaterGen2::buildHeader (t, 2, 5, 0x101);
    EXPECT_EQ (t.request.length, 19);
    // The size 5 and the sum 0x101 are each four bytes, most significant first. 0x101 is 257, the
    // sum of the five data bytes used below: 1+2+3+125+126.
    const uint8_t expected[] = {0x02, 0x15, 0x2F, 0x02, 0, 0, 0, 5, 0, 0, 0x01, 0x01, 0, 0, 0, 0};

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (t.request.at (i), expected[i]) << i;

    const uint8_t five[] = {0x01, 0x02, 0x03, 0x7D, 0x7E};
    // Four bytes precede the data, so the fifth data byte is at index 8. It stands there as a
    // plain 0x7E, and the length of 12 counts it once: the request is built without stuffing.
    FirmwareUpdaterGen2::buildData (t, 2, five, 5);
    EXPECT_EQ (t.request.length, 12);
    EXPECT_EQ (t.request.at (3), 0x03);
    EXPECT_EQ (t.request.at (8), 0x7E);
}

/** A second-generation device with older firmware than its image, at address 2. */
class Gen2Update : public SimFixture
{
protected:
    static constexpr uint32_t uid = 0xB00002;
    static constexpr const char* image = "_Q201A_sw1_12_2_5047_hw0_2_0_bin";

    Gen2Update() : images (sharedImages()), updater (images)
    {
        device = &addDevice (uid, 2);
        device->setVersionsText (
            sim::SimFirmwareImages::outdatedVersionsText ("TYPE-2;MODEL-Q201A;MCU-1.4.0;HW-hw0_1_x;DSP-2.7.0"));
        // The updater finds its target by uid through this table, so a device that is only on the
        // network but not entered here would be sent nothing.
        engine.setNodeId (2, uid);
    }

    static std::shared_ptr<FirmwareImageSet> sharedImages()
    {
        // Made once and shared by all tests of the fixture, so no test may change the set.
        static const auto made = sim::SimFirmwareImages::makeAll (1000);
        return made;
    }

    // Prepares anew on each call, so a test can call it again after a failure. The sink is null:
    // what the update reports is read from the log and from getMessage().
    bool run()
    {
        EXPECT_TRUE (updater.prepare (FirmwareTarget::device (uid), image, &engine, nullptr));
        EXPECT_TRUE (updater.markRunningIfIdle());
        updater.runUpdate();
        EXPECT_FALSE (updater.isRunning());
        return !updater.hasFailed();
    }

    /** Discovery gives the device (restarted without address) an address again. */
    void findDeviceAgain()
    {
        // Empties the table first, since it may still list the device at the address it had before
        // it restarted.
        for (int a = 2; a <= 124; ++a)
            engine.clearNodeId (a);

        ASSERT_TRUE (engine.discoverNodes());
        ASSERT_TRUE (device->hasAddress());
    }

    // Walks the image as the upload does, asking for the length of each chunk from where the last
    // one ended; 230 plain bytes would make two chunks of 115. The count must follow the data
    // because stuffed bytes shorten chunks.
    int chunksExpected() const
    {
        const auto* bytes = images->find (image);
        int chunks = 0;

        for (size_t sent = 0; sent < bytes->getSize(); ++chunks)
            sent += static_cast<size_t> (FirmwareUpdaterGen2::chunkLength (
                static_cast<const uint8_t*> (bytes->getData()) + sent, bytes->getSize() - sent));

        return chunks;
    }

    LogCapture logs;
    // Must stay declared before the updater: members are built in the order of declaration, and
    // the updater's constructor is given this pointer.
    std::shared_ptr<FirmwareImageSet> images;
    FirmwareUpdaterGen2 updater;
    sim::SimDevice* device = nullptr;
};

// The device takes the image, restarts without its address, and the update looks for it: found
// again at a new address running the image's build, the update has succeeded.
TEST_F (Gen2Update, TheDeviceTakesTheImageFlashesAndComesBackWithItsVersion)
{
    ASSERT_TRUE (run());
    EXPECT_EQ (device->getRefreshCount(), 7) << "one refresh broadcast a second while the device gets ready";
    EXPECT_EQ (device->getFirmwareReceiver()->getDataRequests(), chunksExpected());
    EXPECT_EQ (device->getFirmwareReceiver()->getFlashCount(), 1);
    EXPECT_EQ (sleeper.getElapsedMs(), 7200) << "the fixed waits go through the sleeper; it was back at once";
    EXPECT_EQ (logs.count ("Uploaded. Device will do flashing and boot."), 1);
    EXPECT_EQ (updater.getMessage(), "The node runs the new firmware.");

    int assignments = 0;

    // Counts the requests that begin with 0xF0 0x02, by which a node is given its address. The
    // size is tested first so that the second byte exists.
    for (const auto& frame : network->getReceivedFrames())
        assignments += frame.request.size() > 1 && frame.request[0] == 0xF0 && frame.request[1] == 0x02 ? 1 : 0;

    EXPECT_EQ (assignments, 1) << "restarted without its address, given one again";
    ASSERT_TRUE (device->hasAddress()) << "found again by the update";
    EXPECT_EQ (engine.findAddress (uid), device->getAddress());
    EXPECT_TRUE (device->getVersionsText().contains ("MCU-1.12.2.5047"));
}

// The update succeeds only when the node comes back with the image's build: one whose flashing
// failed comes back with its old build, and the update fails with that reason.
TEST_F (Gen2Update, ANodeThatComesBackWithTheOldBuildFailsTheUpdate)
{
    // The receiver still acknowledges every chunk, so the upload itself looks successful and only
    // the build reported after the restart reveals the failure.
    auto& receiver = *device->getFirmwareReceiver();
    receiver.failFlashing (true);

    EXPECT_FALSE (run());
    EXPECT_EQ (receiver.getDataRequests(), chunksExpected()) << "every chunk was acknowledged";
    EXPECT_EQ (logs.count ("\tThe node came back without the new firmware!"), 1);
    EXPECT_EQ (logs.count ("### Firmware update FAILED! ###"), 1);
    EXPECT_TRUE (device->hasAddress()) << "it was found again";
    EXPECT_TRUE (device->getVersionsText().contains ("MCU-1.12.2.5046;")) << "still the old build";
    // The 7200 ms of a normal run plus one pause for every pass of the restart watch, since the
    // image's build is never seen.
    EXPECT_EQ (sleeper.getElapsedMs(), 7200 + (FirmwareRestartWatch::maxPasses)*FirmwareRestartWatch::pauseMs)
        << "asked again until the bound";

    // No new discovery is needed here: the failed run has already found the device and entered its
    // new address.
    receiver.failFlashing (false);
    EXPECT_TRUE (run()) << "the update run again succeeds";
    EXPECT_TRUE (device->getVersionsText().contains ("MCU-1.12.2.5047;"));
}

TEST_F (Gen2Update, AnUnacknowledgedHeaderSendsNoData)
{
    // Only one reply is suppressed. The header is the first request to the device, so it is the
    // one that goes unanswered, and the refreshes that would follow it are not sent.
    device->injectReplyFault (sim::ReplyFault::silent, 1);
    EXPECT_FALSE (run());
    EXPECT_EQ (device->getFirmwareReceiver()->getDataRequests(), 0);
    EXPECT_EQ (device->getRefreshCount(), 0);
    EXPECT_EQ (logs.count ("Initializing failed!"), 1);
    EXPECT_EQ (logs.count ("### Firmware update FAILED! ###"), 1);
}

TEST_F (Gen2Update, NoReplyOnTheTenthChunkEndsTheUploadWithoutRetry)
{
    // The dropped request is counted too, so a count of exactly 10 means that the chunk was
    // neither repeated nor followed by another. Passing 0 later switches the fault off.
    device->getFirmwareReceiver()->dropDataRequest (10);
    EXPECT_FALSE (run());
    EXPECT_EQ (device->getFirmwareReceiver()->getDataRequests(), 10);
    EXPECT_EQ (device->getFirmwareReceiver()->getFlashCount(), 0);
    EXPECT_EQ (logs.count ("No Ack received!"), 1);

    device->getFirmwareReceiver()->dropDataRequest (0);
    EXPECT_TRUE (run()) << "the update can be run again";
    EXPECT_EQ (device->getFirmwareReceiver()->getFlashCount(), 1);
}

TEST_F (Gen2Update, AWrongSumOrAnotherModelsImageIsNotFlashed)
{
    device->getFirmwareReceiver()->failSumCheck (true);
    EXPECT_FALSE (run()) << "the device refuses the last chunk, so the failure is reported";
    EXPECT_EQ (device->getFirmwareReceiver()->getFlashCount(), 0);
    EXPECT_EQ (device->getFirmwareReceiver()->getLastRefusal(), "wrong sum");
    EXPECT_EQ (logs.count ("### Firmware update FAILED! ###"), 1);

    device->getFirmwareReceiver()->failSumCheck (false);
    // Prepared by hand because run() always takes the fixture's own image.
    EXPECT_TRUE (updater.prepare (FirmwareTarget::device (uid), "_Q202A_sw1_12_1_5027_hw0_2_0_bin", &engine, nullptr));
    ASSERT_TRUE (updater.markRunningIfIdle());
    updater.runUpdate();
    EXPECT_TRUE (updater.hasFailed());
    EXPECT_EQ (device->getFirmwareReceiver()->getFlashCount(), 0);
    EXPECT_EQ (device->getFirmwareReceiver()->getLastRefusal(), "image for another model");
    // A refusal does not restart the device, so it keeps its address.
    EXPECT_TRUE (device->hasAddress());
}

// A device that hangs or loses power mid-upload fails the update; switched off and on it comes
// back without address in recovery mode (build 0), is found again, and takes the update.
TEST_F (Gen2Update, AnInterruptedDeviceComesBackInRecoveryModeAndTakesTheUpdateAgain)
{
    struct Case
    {
        const char* name;
        bool hang; // else: power lost at the chunk
    };

    auto& receiver = *device->getFirmwareReceiver();

    for (const auto c : {Case{"hangs", true}, Case{"losesPower", false}})
    {
        SCOPED_TRACE (c.name);
        // The flash count goes on over both cases and is compared with this starting value, while
        // the count of data requests starts afresh with each upload.
        const int flashes = receiver.getFlashCount();
        // Exactly one of the two faults is active in each case; 0 disables the other.
        receiver.silenceFromDataRequest (c.hang ? 5 : 0);
        receiver.powerCycleAtDataRequest (c.hang ? 0 : 5);

        EXPECT_FALSE (run());
        EXPECT_EQ (receiver.getDataRequests(), 5) << "no chunk after the one left unanswered";
        EXPECT_EQ (receiver.getFlashCount(), flashes);

        if (c.hang)
        {
            // A ping is no data request, so its silence shows that the whole device hangs and not
            // just its receiver. Address 2 is right because this case runs first, before any
            // restart has moved the device.
            KNetTransaction ping;
            send (ping, {0x02, 0x08});
            EXPECT_FALSE (ping.isAcknowledged()) << "a hung device answers nothing";
            device->powerCycle();
        }

        EXPECT_FALSE (device->hasAddress());
        EXPECT_TRUE (device->getVersionsText().contains ("MCU-1.12.2.0;")) << "recovery mode: build 0";

        // Both faults must be off before the rerun, or it would end at the fifth chunk again.
        receiver.silenceFromDataRequest (0);
        receiver.powerCycleAtDataRequest (0);
        findDeviceAgain();
        EXPECT_TRUE (run()) << "the update is run again";
        EXPECT_EQ (receiver.getFlashCount(), flashes + 1);
        EXPECT_TRUE (device->getVersionsText().contains ("MCU-1.12.2.5047;"));
        EXPECT_EQ (engine.findAddress (uid), device->getAddress()) << "found again by the update";
    }
}

// A device that restarts during the wait before the data and is found at another address gets
// its data there: the address is asked of the node table before every request.
TEST_F (Gen2Update, ADeviceThatMovesDuringTheWaitIsFollowed)
{
    constexpr int movedTo = 9;
    sleeper.setOnPause (
        [this] (int pause)
        {
            if (pause != 3)
                return;

            // The device and the node table change together, as after a rediscovery. With the
            // table left alone, the update would go on sending to address 2.
            device->setAddress (movedTo);
            engine.clearNodeId (2);
            engine.setNodeId (movedTo, uid);
        });

    EXPECT_TRUE (run());
    sleeper.setOnPause (nullptr);
    EXPECT_EQ (device->getFirmwareReceiver()->getFlashCount(), 1);

    int dataAtNewAddress = 0;

    for (const auto& frame : network->getReceivedFrames())
        if (frame.request.size() > 3 && frame.request[1] == 0x15 && frame.request[3] == 0x03)
            dataAtNewAddress += frame.request[0] == movedTo ? 1 : 0;

    EXPECT_EQ (dataAtNewAddress, chunksExpected());
}

// The program closing during an update asks it to stop. Once the header is out the node expects
// the image: the stop is not heeded and the node gets it whole (a node left halfway has no
// working firmware). Asked for before the header, the stop ends the update with nothing sent.
TEST_F (Gen2Update, AStopIsHeededOnlyBeforeTheHeader)
{
    // A sink of its own, since run() passes none. It must outlive runUpdate(), which asks it
    // whether to stop.
    struct StopSink final : FirmwareProgressSink
    {
        void showProgress (double) override {}
        void showStatus (const juce::String&) override {}
        bool shouldStop() const override { return stop.load(); }
        std::atomic<bool> stop{false};
    } sink;

    auto& receiver = *device->getFirmwareReceiver();
    sink.stop = true;
    ASSERT_TRUE (updater.prepare (FirmwareTarget::device (uid), image, &engine, &sink));
    ASSERT_TRUE (updater.markRunningIfIdle());
    updater.runUpdate();
    // A stop before the header counts as a failed update, although the device is untouched.
    EXPECT_TRUE (updater.hasFailed());
    EXPECT_EQ (device->getRequestLog().size(), 0u) << "nothing sent";

    sink.stop = false;
    sleeper.setOnPause ([&sink] (int) { sink.stop = true; }); // the first pause follows the header
    ASSERT_TRUE (updater.prepare (FirmwareTarget::device (uid), image, &engine, &sink));
    ASSERT_TRUE (updater.markRunningIfIdle());
    updater.runUpdate();
    // The callback refers to the local sink, while the sleeper belongs to the fixture and outlives
    // this test body, so it is taken out here.
    sleeper.setOnPause (nullptr);

    EXPECT_TRUE (sink.shouldStop());
    EXPECT_FALSE (updater.hasFailed()) << updater.getMessage();
    EXPECT_EQ (receiver.getDataRequests(), chunksExpected());
    EXPECT_EQ (receiver.getFlashCount(), 1);
}

TEST_F (Gen2Update, ATargetWithoutAddressIsSentNothing)
{
    engine.clearNodeId (2);
    // The device is still on the network at address 2, but without a table entry the update fails
    // before its first request.
    EXPECT_FALSE (run());
    EXPECT_EQ (device->getRequestLog().size(), 0u);
}
} // namespace
