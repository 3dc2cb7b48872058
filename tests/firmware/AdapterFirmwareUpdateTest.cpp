#include "firmware/AdapterFirmware.h"
#include "firmware/FirmwareRestartWatch.h"
#include "network/KNetAdapterNode.h"
#include "sim/SimFirmwareImages.h"
#include "support/SimFixture.h"

namespace
{
/** The adapter node on the simulated network, refreshed: the simulated adapter runs build 2710,
    older than the simulator's adapter image (build 4444). */
class AdapterUpdate : public SimFixture
{
protected:
    AdapterUpdate() { EXPECT_TRUE (node.refresh (true)); }

    sim::SimAdapter& adapter() { return network->getAdapter(); }

    int broadcasts() const
    {
        int count = 0;

        for (const auto& frame : network->getReceivedFrames())
            count += !frame.request.empty() && frame.request[0] == 0xFF ? 1 : 0;

        return count;
    }

    KNetAdapterNode node{&engine};
    AdapterFirmware firmware{node};
};

// The whole update: the adapter takes its image, restarts (its HID device goes away for two
// searches of the link), and the update waits for it: back running the image's build, the update
// has succeeded and no update is offered any more.
TEST_F (AdapterUpdate, TheAdapterTakesItsImageRestartsAndComesBackUpToDate)
{
    EXPECT_EQ (node.getVersionText(), "ORV Adapter 5 0.0.0 2.7.1.2710 2710");
    EXPECT_EQ (firmware.getStatus(), 1);

    ASSERT_TRUE (firmware.startUpdate (nullptr));
    EXPECT_EQ (adapter().getFirmwareReceiver().getFlashCount(), 1);
    EXPECT_EQ (broadcasts(), 0) << "the adapter gets no refresh broadcasts while it gets ready";
    EXPECT_TRUE (network->isPlugged());
    EXPECT_TRUE (engine.isLinkOpen()) << "the link opened the restarted adapter";
    EXPECT_EQ (sleeper.getElapsedMs(), 7200 + sim::SimNetwork::adapterRestartSearches * FirmwareRestartWatch::pauseMs)
        << "away for two searches of the link";
    EXPECT_EQ (firmware.getUpdater().getMessage(), "The node runs the new firmware.");

    ASSERT_TRUE (node.refresh (true));
    EXPECT_EQ (node.getVersionText(), "ORV Adapter 5 0.0.0 1.2.3.4444 4444");
    EXPECT_EQ (firmware.getStatus(), 0);
    EXPECT_TRUE (adapter().sendsNewerCodes()) << "the new build sends the newer rotation codes";
}

// An adapter whose flashing failed restarts with its old build: the update fails with that reason.
TEST_F (AdapterUpdate, AnAdapterThatComesBackWithTheOldBuildFailsTheUpdate)
{
    adapter().getFirmwareReceiver().failFlashing (true);

    EXPECT_FALSE (firmware.startUpdate (nullptr));
    EXPECT_EQ (logs.count ("\tThe node came back without the new firmware!"), 1);
    EXPECT_EQ (logs.count ("### Firmware update FAILED! ###"), 1);
    EXPECT_TRUE (engine.isLinkOpen()) << "it restarted and came back";
    ASSERT_TRUE (node.refresh (true));
    EXPECT_EQ (node.getSoftwareVersionText(), "2710");
    EXPECT_EQ (firmware.getStatus(), 1) << "the update is still offered";
}

// Pulled out mid-upload: the update fails; plugged back the adapter runs in recovery mode
// (build 0), the update is offered, and it can be run again.
TEST_F (AdapterUpdate, AnAdapterPulledOutMidUploadComesBackInRecoveryMode)
{
    network->unplugAdapterAfterReports (40);
    EXPECT_FALSE (firmware.startUpdate (nullptr));
    EXPECT_EQ (adapter().getFirmwareReceiver().getFlashCount(), 0);
    EXPECT_GT (adapter().getFirmwareReceiver().getDataRequests(), 0) << "it failed inside the data";

    network->plugBack();
    engine.getLink().disconnect();
    ASSERT_TRUE (engine.getLink().connect());
    ASSERT_TRUE (node.refresh (true));
    EXPECT_EQ (node.getVersionText(), "ORV Adapter 5 0.0.0 2.7.1.0 0");
    EXPECT_EQ (firmware.getStatus(), 1);

    ASSERT_TRUE (firmware.startUpdate (nullptr));
    EXPECT_EQ (adapter().getFirmwareReceiver().getFlashCount(), 1);
}

// Every acknowledgement is needed: a refused or a missing reply to a chunk, a wrong sum and a
// hung adapter each end the update as a failure, and the adapter keeps its build.
TEST_F (AdapterUpdate, EachFaultOfTheAdapterIsReportedAsAFailure)
{
    struct Case
    {
        const char* name;
        std::function<void (sim::SimFirmwareReceiver&)> inject;
    };

    const Case cases[] = {
        {"refused", [] (sim::SimFirmwareReceiver& r) { r.refuseDataRequest (3); }},
        {"noReply", [] (sim::SimFirmwareReceiver& r) { r.dropDataRequest (3); }},
        {"wrongSum", [] (sim::SimFirmwareReceiver& r) { r.failSumCheck (true); }},
        {"hangs", [] (sim::SimFirmwareReceiver& r) { r.silenceFromDataRequest (3); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& receiver = adapter().getFirmwareReceiver();
        c.inject (receiver);

        EXPECT_FALSE (firmware.startUpdate (nullptr));
        EXPECT_EQ (receiver.getFlashCount(), 0);

        receiver.refuseDataRequest (0);
        receiver.dropDataRequest (0);
        receiver.failSumCheck (false);
        receiver.silenceFromDataRequest (0);
        receiver.interrupt();
        EXPECT_TRUE (node.refresh (true));
        EXPECT_EQ (node.getSoftwareVersionText(), "2710");
    }
}

TEST_F (AdapterUpdate, TheRealUpdaterFindsNoImageSoNoUpdateIsOffered)
{
    juce::String text;
    EXPECT_EQ (firmware.getStatus (text), 1) << "the simulated adapter's build is older than its image";

    // Hardware that no row of the table covers.
    adapter().setVersionsText ("TYPE-5;MODEL-ORV Adapter;MCU-2.7.1.2710;HW-0.1.0;SW-2710");
    ASSERT_TRUE (node.refresh (true));
    EXPECT_EQ (firmware.getStatus (text), -1);
    EXPECT_EQ (text, "Up-to-date");
    EXPECT_FALSE (firmware.startUpdate (nullptr));
    EXPECT_FALSE (firmware.getUpdater().isRunning());
}
} // namespace
