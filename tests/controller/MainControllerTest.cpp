/*
 * Runs a whole controller against a simulated network, with its files under a test root and a
 * sleeper that records the pauses asked for, and checks start-up, folders, microphone files,
 * setups and the firmware guard. The controller is built and initialised by start(), so conditions
 * such as an unplugged network have to be set before it. Work for the controller thread is queued
 * and carried out by runCommands(), so checks before that call see what happens at once and checks
 * after it see the result. Several tests clear the received frames first, so that they judge their
 * own traffic alone.
 */
#include "support/ControllerFixture.h"

#include "cloud/MicrophoneFileUtils.h"

#include <optional>

using MainControllerTest = ControllerFixture;

TEST_F (MainControllerTest, InitialiseSpeaksToTheAdapterResetsTheNetworkAndMakesANewSetup)
{
    auto& c = start();

    // The adapter at address 1 gets the same three requests before and after the broadcasts to
    // 0xFF. The level frame among the broadcasts carries the gain for -120 dB: 8388607 x 10^-6 is
    // 8.39, cut to 8.
    const std::vector<Bytes> expected{{0x01, 0x39},       {0x01, 0x19, 0x01}, {0x01, 0x51, 0x82},
                                      {0xFF, 0x03},       {0xFF, 0x03},       {0xFF, 0x1F, 0x00, 0x00, 0x08},
                                      {0xFF, 0x03},       {0xFF, 0x03},       {0x01, 0x39},
                                      {0x01, 0x19, 0x01}, {0x01, 0x51, 0x82}};
    EXPECT_TRUE (containsInOrder (requests(), expected));

    EXPECT_FALSE (c.getAdapterNode()->isOnline()) << "the first supervision cycle probes the adapter";
    EXPECT_TRUE (c.isReady());
    EXPECT_TRUE (c.isSupervisionEnabled());
    EXPECT_FALSE (c.isSetupLoaded());
    ASSERT_NE ((&setup()), nullptr);
    EXPECT_EQ (setup().getGroupCount(), 1);
    EXPECT_EQ (setup().getActiveGroupNumber(), 1);
    EXPECT_EQ (setup().getSettings().orvVersion, "4.2.2");
    EXPECT_FLOAT_EQ (c.getVolume(), MainController::offLevelDb);
    // A lower bound, because other steps of the start may pause as well; both of these pauses have
    // to be in the recorded total.
    EXPECT_GE (sleeper.getElapsedMs(), MainController::startupPauseMs + SetupDocument::newSetupPauseMs);
}

TEST_F (MainControllerTest, InitialiseWithoutAdapterCompletesAndSendsNothing)
{
    // Has to come before start(), which already sends the first requests.
    network->unplug();
    auto& c = start();

    EXPECT_TRUE (requests().empty());
    EXPECT_TRUE (c.isReady());
    EXPECT_FALSE (c.getAdapterNode()->isOnline());
    EXPECT_EQ (setup().getGroupCount(), 1);
}

TEST_F (MainControllerTest, ApplicationFoldersAndCloudRootsAreMade)
{
    auto& c = start();
    const auto orv4 = root.getChildFile ("Documents/Korvan/ORV4");

    EXPECT_TRUE (orv4.getChildFile ("DSP/Microphones").isDirectory());
    EXPECT_TRUE (orv4.getChildFile ("System").isDirectory());
    EXPECT_TRUE (orv4.getChildFile ("Setup Files").isDirectory());
    EXPECT_EQ (c.getCalibrationFolder(), orv4.getChildFile ("DSP").getFullPathName());
    EXPECT_EQ (c.getCloud().getUrls().serviceRoot, "http://127.0.0.1:8080/KorvanCloud/CloudServices/1.2/");
    EXPECT_EQ (c.getCloud().getUrls().loginRoot, c.getCloud().getUrls().serviceRoot + "Login/");
    EXPECT_EQ (c.getCloud().getUrls().communityRoot,
               "http://127.0.0.1:8080/KorvanCloud/CloudServices/1.2/Login/korvancommunity/");
    // A remembered user name and the wish to stay logged in do not amount to a login: the state
    // after the start is still "nonlogged".
    EXPECT_EQ (c.getLoginState(), "nonlogged");
    EXPECT_EQ (c.getCloud().getAccountState().userName, "tester");
    EXPECT_TRUE (c.getStayLoggedIn());
}

TEST_F (MainControllerTest, RepeatedCreationAndDestructionNeverKillsTheThread)
{
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        // The controller is destroyed straight after each start, so its thread has to end 100
        // times in a row; one forced end in any cycle is enough to fail the counts below.
        start (true);
        controller.reset();
    }

    // Both texts have to follow the wording of the messages they look for, since a count of 0
    // means something only while they match.
    EXPECT_EQ (logs.count ("killing thread"), 0);
    EXPECT_EQ (logs.count ("did not stop"), 0);
}

TEST_F (MainControllerTest, PotentiometerLevelIsAppliedWithinTheLimit)
{
    auto& c = start();
    setup().setVolumeMaxLimit (-20.0f);
    auto* node = c.getAdapterNode();

    struct Case
    {
        int knobTenths;
        float expected;
    };

    // With the limit at -20 dB: -50 is -5.0 dB and is held at -20; -1250 is -125.0 dB, near the
    // bottom of the range, and becomes the off level -130; -305 is -30.5 dB and passes unchanged.
    for (const auto& k : {Case{-50, -20.0f}, Case{-1250, -130.0f}, Case{-305, -30.5f}})
    {
        // A ping reply carrying one level-knob event (0xDF and a 32-bit value).
        KNetBuffer reply;
        // The cast keeps the two's complement bits, which then go out high byte first: -50 becomes
        // FF FF FF CE.
        const auto v = static_cast<uint32_t> (k.knobTenths);
        for (const uint8_t b : {uint8_t (1), uint8_t (9), uint8_t (0xDF), uint8_t (v >> 24), uint8_t (v >> 16),
                                uint8_t (v >> 8), uint8_t (v), uint8_t (0), uint8_t (0), uint8_t (0x7E)})
            reply.putByte (b);
        // Set once the bytes are in, so that the length covers the whole reply of ten bytes.
        reply.length = reply.position;
        node->pollEvents (reply);

        const int before = c.volumeChanged.getSendCount();
        // Called directly with the knob's broadcaster as the source, so the level is applied
        // before the next line and no message loop has to run.
        c.changeListenerCallback (&node->getLevelKnobBroadcaster());

        EXPECT_FLOAT_EQ (c.getVolume(), k.expected) << k.knobTenths;
        EXPECT_FLOAT_EQ (setup().getVolume(), k.expected);
        // One broadcast for each knob event, also when the limit or the off level replaced the
        // value.
        EXPECT_EQ (c.volumeChanged.getSendCount(), before + 1);
    }
}

TEST_F (MainControllerTest, MicrophoneLevelIsJudgedAtItsBounds)
{
    auto& c = start();
    auto* node = c.getAdapterNode();

    // x = level dBFS + 114 + offsets; the adapter reports -90 dBFS for this raw value.
    KNetBuffer reply;
    // The full-scale value 2^31 at -90 dB is 67909.4. The cast drops the fraction, which would
    // land just under -90 dB, so 1 is added and 67910 lies just above it.
    const auto raw = static_cast<uint32_t> (2147483648.0 * std::pow (10.0, -90.0 / 20.0)) + 1;
    for (const uint8_t b : {uint8_t (1), uint8_t (9), uint8_t (0xDD), uint8_t (raw >> 24), uint8_t (raw >> 16),
                            uint8_t (raw >> 8), uint8_t (raw), uint8_t (0), uint8_t (0), uint8_t (0x7E)})
        reply.putByte (b);
    reply.length = reply.position;
    node->pollEvents (reply);
    // Read back rather than assumed, so that the offsets below hit the bounds exactly whatever way
    // the adapter rounds.
    const int level = node->getMicrophoneLevelDb();

    struct Case
    {
        int x;
        int expected;
    };

    // The accepted range is 25 to 65 with both ends included; 24 is too low (-1) and 66 too high
    // (1).
    for (const auto& k : {Case{24, -1}, Case{25, 0}, Case{65, 0}, Case{66, 1}})
    {
        // Solves the sum above for the offset. With a level of -90, x = 24 needs 24 + 90 - 114 = 0
        // and x = 66 needs 42.
        node->setMicrophoneOffset (1, k.x - level - MainController::microphoneLevelOffsetDb);
        node->setMicrophoneOffset (2, 0.9); // truncated: adds nothing
        EXPECT_EQ (c.checkMicrophoneLevel(), k.expected) << "x = " << k.x;
    }

    node->setMicrophoneOffset (1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (node->getMicrophoneOffset (1), 0.0) << "a non-finite offset counts as 0";
}

TEST_F (MainControllerTest, MicrophoneFileIsFoundLocallyOrTakenFromTheDesktop)
{
    auto& c = start();
    const juce::File microphones (c.getDocument().getFolders().getMicrophonesFolder().getFullPathName());

    // Even a failed search changes state: the serial held by the cloud part falls back to zeros,
    // and only the successful search further down sets it to the one asked for.
    EXPECT_EQ (c.locateMicrophoneFile ("local", "123456"), "NotFoundLocally");
    EXPECT_EQ (c.getCloud().getMicrophoneSerial(), "000000") << "a missing file of an older serial";

    root.getChildFile ("Desktop").createDirectory();
    root.getChildFile ("Desktop/KorvanQ801A123456.txt").replaceWithText ("correction");
    EXPECT_TRUE (Utils::CopyMicFileFromDesktop (*c.getCloud().getMicrophoneFiles(), platform, "123456"));
    EXPECT_EQ (c.locateMicrophoneFile ("local", "123456"), "MicFoundLocally");
    EXPECT_EQ (c.getCloud().getMicrophoneSerial(), "123456");

    // A serial with path parts finds nothing and copies nothing, so it cannot lead out of the
    // microphones folder.
    EXPECT_EQ (c.locateMicrophoneFile ("local", "../../etc"), "NotFoundLocally") << "names no file";
    EXPECT_FALSE (Utils::CopyMicFileFromDesktop (*c.getCloud().getMicrophoneFiles(), platform, "../x"));
    // The file for this serial is there by now, so the answer comes from the unknown source name
    // alone.
    EXPECT_EQ (c.locateMicrophoneFile ("elsewhere", "123456"), "NoValue");
}

TEST_F (MainControllerTest, StartupMicrophoneCheckLogsTheDownloadAttempt)
{
    start();
    // Matched letter for letter, so the spelling has to follow the logged message. The counts of 1
    // show a single attempt with a single failure and no repeat during the start.
    EXPECT_EQ (logs.count ("trying to donwload it from Korvan Cloud."), 1);
    EXPECT_EQ (logs.count ("Microphone correction file could not be downloaded."), 1);
}

TEST_F (MainControllerTest, SetupPathsAndWritingWithoutAPath)
{
    auto& c = start();
    // An empty path counts as success and leaves the file name empty.
    EXPECT_TRUE (c.WriteSetup ("", false));
    EXPECT_EQ (c.getSetupFileName(), "");
    // The address is compared, not the content, so replacing the setup by an equal new one would
    // fail too.
    const auto* before = (&setup());
    EXPECT_FALSE (c.ReadSetup ("/nowhere/x.tyr"));
    EXPECT_EQ ((&setup()), before) << "a file that does not read leaves the open setup";
    EXPECT_EQ (setup().getGroupCount(), 1);
    EXPECT_EQ (c.getSetupPath(), "");
}

TEST_F (MainControllerTest, SilentAdapterDoesNotStopTheStart)
{
    network->getAdapter().injectReplyFault (sim::ReplyFault::silent, sim::SimNode::always);
    auto& c = start();

    EXPECT_TRUE (c.isReady());
    EXPECT_FALSE (c.getAdapterNode()->isOnline());
    EXPECT_EQ (setup().getGroupCount(), 1);
    // The broadcasts still go out after the unanswered request: silence from the adapter does not
    // cut the sequence short.
    EXPECT_TRUE (containsInOrder (requests(), {{0x01, 0x39}, {0xFF, 0x03}, {0xFF, 0x03}}));
}

// Two flags with different meanings are followed here. The controller's flag is set by a save, an
// import or a read and cleared by a new setup, while a group's flag tells that the group itself
// came from a file.
TEST_F (MainControllerTest, SetupLoadedAfterEveryReadOrSaveAndGroupFlagsTellWhatWasRead)
{
    auto& c = start();
    EXPECT_FALSE (c.isSetupLoaded()) << "a new setup is not loaded";
    place ("Q201A", 0x10A001, 0, 0); // a setup file holds at least one device

    const auto file = juce::File (c.getSetupFilesFolder()).getChildFile ("Saved.tyr");
    ASSERT_TRUE (c.WriteSetup (file.getFullPathName(), false));
    EXPECT_TRUE (c.isSetupLoaded()) << "saved: the controller's one flag";
    EXPECT_FALSE (setup().getActiveGroup()->isLoaded()) << "made here, not read";

    c.newSetup();
    runCommands();
    EXPECT_FALSE (c.isSetupLoaded());

    const auto other = root.getChildFile ("elsewhere/Imported.tyr");
    ASSERT_TRUE (other.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.copyFileTo (other));
    ASSERT_TRUE (c.importOldVersionSetup (other.getFullPathName()));
    runCommands();
    EXPECT_TRUE (c.isSetupLoaded()) << "imported: loaded";
    EXPECT_FALSE (c.getAdapterNode()->isOnline()) << "the swap counts the adapter offline: the next cycle probes it";

    ASSERT_TRUE (c.ReadSetup (file.getFullPathName()));
    runCommands();
    EXPECT_TRUE (c.isSetupLoaded());
    ASSERT_EQ (setup().getGroupCount(), 1);
    EXPECT_TRUE (setup().groups().getGroup (1)->isLoaded());
    EXPECT_FALSE (setup().groups().getGroup (1)->isChanged());

    // The new group becomes the active one, which is why the change mark below lands on group 2
    // and leaves group 1 alone.
    c.getGroups().addGroup();
    runCommands();
    ASSERT_EQ (setup().getGroupCount(), 2);
    EXPECT_FALSE (setup().groups().getGroup (2)->isLoaded()) << "a copy of a read group is not read itself";

    setup().markActiveGroupChanged();
    EXPECT_TRUE (setup().groups().getGroup (2)->isChanged());
    EXPECT_FALSE (setup().groups().getGroup (1)->isChanged()) << "only the active group";

    SystemSetup empty;
    empty.markActiveGroupChanged(); // no group: nothing
    EXPECT_EQ (empty.getActiveGroup(), nullptr);
}

TEST_F (MainControllerTest, TheFirmwareOperationKeepsSupervisionAwayUntilTheNodeRestarted)
{
    auto& c = start();
    auto* adapter = c.getAdapterNode();
    // Drops the pauses of the start, so that the settling pause is the only one left to compare.
    sleeper.reset();
    bool busyDuring = false;
    // Starts at -1 so that the later 0 proves the operation ran and counted.
    int requestsDuring = -1;

    const bool result = c.getFirmware().run (
        [&]
        {
            busyDuring = adapter->isFirmwareBusy();
            network->clearReceivedFrames();
            c.getSupervision().runCycle(); // the controller thread's cycle meanwhile
            requestsDuring = static_cast<int> (network->getReceivedFrames().size());
            return true;
        });

    EXPECT_TRUE (result);
    EXPECT_TRUE (busyDuring);
    EXPECT_EQ (requestsDuring, 0) << "no cycle while the update runs";
    EXPECT_EQ (sleeper.getPauses(), std::vector<int>{FirmwareOperation::settleMs}) << "the node restarts";
    EXPECT_FALSE (adapter->isFirmwareBusy()) << "cleared after the settling pause";

    // An update of a device the open setup does not hold fails, and the flag is cleared all the same.
    struct NoProgress final : FirmwareProgressSink
    {
        void showProgress (double) override {}
        void showStatus (const juce::String&) override {}
    } sink;
    EXPECT_FALSE (c.getFirmware().updateOfDevice ("4711") (sink));
    EXPECT_FALSE (adapter->isFirmwareBusy());
    EXPECT_EQ (logs.count ("Firmware update: no device 4711 in the open setup"), 1);
}

// The adapter panel's question for the microphone serial: one request to the adapter, sent on
// the controller thread, never from the page.
TEST_F (MainControllerTest, TheMicrophoneSerialIsAskedOnTheControllerThread)
{
    auto& c = start();
    // The start leaves the adapter offline; one cycle probes it and brings it online.
    c.getSupervision().runCycle(); // the adapter comes online
    ASSERT_TRUE (c.getAdapterNode()->isOnline());
    network->clearReceivedFrames();

    c.requestMicrophoneSerial();
    EXPECT_TRUE (requests().empty()) << "queued for the controller thread";

    runCommands();
    EXPECT_EQ (requests(), (std::vector<Bytes>{{0x01, 0x51, 0x82}}));
}

// The calibration pages' microphone serial: the read is the controller thread's, answers its
// caller on the message thread and stores the serial in the active group; the write is queued
// for the controller thread as well. Nothing is sent from the caller's thread.
TEST_F (MainControllerTest, TheMicrophoneSerialReadAnswersItsCallerAndTheWriteIsQueued)
{
    auto& c = start();
    c.getSupervision().runCycle(); // the adapter comes online
    ASSERT_TRUE (c.getAdapterNode()->isOnline());
    network->getAdapter().setMicrophoneSerial ("123456");
    // Differs from the adapter's serial, so the value found afterwards can only have come from the
    // read.
    setup().getActiveGroup()->setMicrophoneSerial ("999999");
    network->clearReceivedFrames();
    // Optional, to tell a callback that has not run from one that brought an empty serial.
    std::optional<juce::String> answer;

    c.readMicrophoneSerial ([&] (const juce::String& serial) { answer = serial; });
    EXPECT_TRUE (requests().empty()) << "the read is queued for the controller thread";
    EXPECT_FALSE (answer.has_value());

    runCommands();
    EXPECT_EQ (answer.value_or ("no answer"), "123456");
    EXPECT_EQ (setup().getActiveGroup()->getMicrophoneSerial(), "123456") << "stored by the controller";

    network->clearReceivedFrames();
    c.writeMicrophoneSerial ("204500");
    EXPECT_TRUE (requests().empty()) << "the write is queued for the controller thread";

    runCommands();
    // The frames of the write are left open; what counts is the serial the adapter holds
    // afterwards.
    EXPECT_FALSE (requests().empty());
    EXPECT_EQ (network->getAdapter().getMicrophoneSerial(), "204500");
}
