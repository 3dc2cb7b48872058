/*
 * Checks the master level from the request to the gain frame on the simulated network, together
 * with what changes it on the way: mute, dim, limits, the two bypasses and standby. A level is a
 * 24-bit gain, 0x7FFFFF x 10^(dB/20) with the fraction cut off, sent to 0xFF with command 0x1F.
 * The controller keeps the level asked for, while mute, dim and the calibrated group's reduction
 * enter only the frame. The tests count the frames before an operation, run the queued commands
 * and compare what was sent from there on, often with the recorded pauses.
 */
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"
#include "support/RecordingFeedback.h"

namespace
{
class MasterLevelTest : public ControllerFixture
{
protected:
    // Starts the controller before each test body, so the start-up frames are already on record;
    // the tests therefore look at the last level frame or count from a remembered frame number.
    MasterLevelTest() { start(); }

    Bytes lastLevelFrame() const
    {
        const auto frames = broadcasts (0x1F);
        return frames.empty() ? Bytes() : frames.back();
    }

    // The calibrated state hangs on the group's text, so it can be switched here without any
    // measurement.
    void setCalibrated (bool calibrated)
    {
        controller->getActiveGroup()->setCalibrationTexts ("by tester",
                                                           calibrated ? "Calibrated" : SpeakerGroup::notCalibratedText);
    }

    /** Requests from this frame number on. */
    std::vector<Bytes> requestsSince (size_t first) const
    {
        // The start is held within the list, so a number past its end gives an empty result. The
        // number comes from the count of received frames, so requests() has to list those frames
        // in the same order.
        const auto all = requests();
        return std::vector<Bytes> (all.begin() + static_cast<long> (std::min (first, all.size())), all.end());
    }
};
} // namespace

TEST_F (MasterLevelTest, NetworkLevelFromRequestMuteDimAndCalibrationBypass)
{
    struct Case
    {
        float level;
        bool mute, dim, bypass, calibrated;
        Bytes frame;
    };

    // -20 dB is 838860 = 0x0CCCCC. Dim takes off another 20 dB (83886 = 0x0147AE), and bypass
    // takes off 2 dB only in a calibrated group (666330 = 0x0A2ADA). Mute sends the gain of -120
    // dB, which is 8, and dim does not lower it further. At -119.5 dB with dim the gain is 0.89
    // and is cut to 0.
    const std::vector<Case> cases{
        {0.0f, false, false, false, false, {0xFF, 0x1F, 0x7F, 0xFF, 0xFF}},
        {-20.0f, false, false, false, false, {0xFF, 0x1F, 0x0C, 0xCC, 0xCC}},
        {-20.0f, false, true, false, false, {0xFF, 0x1F, 0x01, 0x47, 0xAE}},
        {-20.0f, false, false, true, true, {0xFF, 0x1F, 0x0A, 0x2A, 0xDA}},
        {-20.0f, false, false, true, false, {0xFF, 0x1F, 0x0C, 0xCC, 0xCC}},
        {-90.0f, false, false, false, false, {0xFF, 0x1F, 0x00, 0x01, 0x09}},
        {-119.5f, false, false, false, false, {0xFF, 0x1F, 0x00, 0x00, 0x08}},
        {-120.0f, false, false, false, false, {0xFF, 0x1F, 0x00, 0x00, 0x08}},
        {-119.5f, false, true, false, false, {0xFF, 0x1F, 0x00, 0x00, 0x00}},
        {-20.0f, true, false, false, false, {0xFF, 0x1F, 0x00, 0x00, 0x08}},
        {-20.0f, true, true, false, false, {0xFF, 0x1F, 0x00, 0x00, 0x08}},
    };

    for (const auto& c : cases)
    {
        setCalibrated (c.calibrated);
        controller->setMute (c.mute, false);
        controller->setDim (c.dim, false);
        controller->setCalibrationBypass (c.bypass);
        // Sends what the three switches queued, so that the last level frame afterwards is the one
        // from applyVolume. All switches are set in every pass, so no state carries over from the
        // case before.
        runCommands();
        controller->applyVolume (c.level);

        EXPECT_EQ (lastLevelFrame(), c.frame) << c.level << " mute " << c.mute << " dim " << c.dim << " bypass "
                                              << c.bypass << " calibrated " << c.calibrated;
        // The stored level stays the one asked for, also while muted or dimmed.
        EXPECT_FLOAT_EQ (controller->getVolume(), c.level);
    }
}

TEST_F (MasterLevelTest, NonFiniteLevelsAreRefused)
{
    controller->setVolume (-30.0f, false);
    const auto before = network->getReceivedFrames().size();

    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()})
    {
        controller->setVolume (bad, false);
        controller->applyVolume (bad);
    }

    EXPECT_FLOAT_EQ (controller->getVolume(), -30.0f);
    EXPECT_FLOAT_EQ (setup().getVolume(), -30.0f);
    EXPECT_EQ (network->getReceivedFrames().size(), before) << "nothing sent";
}

TEST_F (MasterLevelTest, SetVolumeClampsAndStepsStayInRange)
{
    setup().setVolumeMaxLimit (-10.0f);
    // 5 dB is held at the setup's limit of -10, and -200 dB at the bottom of the range, -130.
    controller->setVolume (5.0f, false);
    EXPECT_FLOAT_EQ (controller->getVolume(), -10.0f);
    controller->setVolume (-200.0f, false);
    EXPECT_FLOAT_EQ (controller->getVolume(), -130.0f);

    setup().setVolumeMaxLimit (0.0f);
    controller->setVolume (0.0f, false);
    // Written past the controller and after setVolume, which stores its level in the setup. The
    // -55 differs from every level used below, so a step that wrote to the setup would show at the
    // end.
    setup().setVolume (-55.0f);
    controller->volumeUp();
    EXPECT_FLOAT_EQ (controller->getVolume(), 0.0f);
    controller->applyVolume (-130.0f);
    controller->volumeDown();
    EXPECT_FLOAT_EQ (controller->getVolume(), -130.0f);
    // One step is 0.5 dB; at either end of the range a step leaves the level where it is.
    controller->volumeUp();
    EXPECT_FLOAT_EQ (controller->getVolume(), -129.5f);
    EXPECT_FLOAT_EQ (setup().getVolume(), -55.0f) << "the steps do not write \"Volume\"";
}

// While the controller thread runs, a view's level and level steps are limited at once by the
// limit that thread handed over last, never by reading the setup it may be changing; the controller
// thread limits them again by the setup's when it sends. Here snapshots that disagree with it.
TEST_F (MasterLevelTest, AViewsLevelIsLimitedByTheHandedOverLimitThenByTheSetups)
{
    struct Case
    {
        const char* what;
        float inSetup, inSnapshot;
        float start;
        bool step; ///< a level step up, else the level asked for is 0 dB
        float asked, sent;
    };

    auto& context = ControllerInternals::context (*controller);

    // The first value is what the view sees at once, the second what is left after sending. With
    // the setup at -20 and the snapshot at 0, a request for 0 dB shows 0 and then falls to -20; a
    // step up from -20 shows -19.5 and falls back to -20.
    for (const auto& c : {Case{"a lower limit in the snapshot", 0.0f, -20.0f, -30.0f, false, -20.0f, -20.0f},
                          Case{"a lower limit in the setup", -20.0f, 0.0f, -30.0f, false, 0.0f, -20.0f},
                          Case{"a step in the snapshot's limit", 0.0f, -20.0f, -20.0f, true, -20.0f, -20.0f},
                          Case{"a step over the setup's limit", -20.0f, 0.0f, -20.0f, true, -19.5f, -20.0f}})
    {
        SCOPED_TRACE (c.what);
        setup().setVolumeMaxLimit (c.inSetup);
        controller->setVolume (c.start, false);
        runCommands();
        auto snapshot = controller->makeSnapshot();
        ASSERT_FLOAT_EQ (snapshot.levelLimit, c.inSetup);
        // Only the limit is altered and the rest is the controller's own state, so any difference
        // in the result comes from the limit.
        snapshot.levelLimit = c.inSnapshot;
        context.snapshots.handOver (snapshot);

        {
            // The controller thread counts as running within this scope. The scope has to end
            // before runCommands() below, which does that thread's work here.
            BusyControllerThread busy (context);

            if (c.step)
                controller->volumeUp();
            else
                controller->setVolume (0.0f, false);

            EXPECT_FLOAT_EQ (controller->getVolume(), c.asked) << "at once";
        }

        runCommands();
        EXPECT_FLOAT_EQ (controller->getVolume(), c.sent) << "once sent";
    }
}

TEST_F (MasterLevelTest, BassBypassSilencesSendsBothFramesAndRestoresTheLevel)
{
    auto& device = addModel ("Q201A", 0x10A001);
    discoverAndSync();
    controller->applyVolume (-20.0f);
    // Counted after applyVolume, so that its own level frame is not taken for part of the bypass
    // sequence.
    const auto first = network->getReceivedFrames().size();
    sleeper.reset();

    controller->setBassManagementBypass (true, false);
    runCommands();

    // The level drops to -130 dB first, both bypass frames follow, and the level of -20 dB comes
    // back last, so the switch itself happens in silence.
    const std::vector<Bytes> expected{
        {0xFF, 0x1F, 0x00, 0x00, 0x02}, {0xFF, 0x2D, 0x01}, {0xFF, 0x3D, 0x00, 0x01}, {0xFF, 0x1F, 0x0C, 0xCC, 0xCC}};
    EXPECT_EQ (requestsSince (first), expected);
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{150, 400}));
    EXPECT_EQ (device.getBassManagementBypass(), 1);
    EXPECT_EQ (device.getBassManagementBypassTk(), 1);
    EXPECT_TRUE (setup().getGroupSubwooferBypass());

    controller->setBassManagementBypass (false, false);
    runCommands();
    EXPECT_EQ (device.getBassManagementBypass(), 0);
}

TEST_F (MasterLevelTest, CalibrationBypassFlattensOnlineGroupDevicesAndDropsTwoDecibels)
{
    auto& device = addModel ("Q201A", 0x10A001);
    discoverAndSync();
    auto* record = setup().getDevice (0);
    ASSERT_NE (record, nullptr);
    // The device has to be both online and on in the group to receive the flat filters.
    record->getModel()->setGroupOn (true);
    setCalibrated (true);
    controller->applyVolume (-20.0f);
    device.clearRequestLog();
    const auto first = network->getReceivedFrames().size();
    sleeper.reset();

    controller->setCalibrationBypass (true);
    runCommands();

    // The frames to the device lie between the fixed ones and their number is left open, so only
    // the two ends and the order of the bypass frames are checked.
    const auto sent = requestsSince (first);
    ASSERT_GE (sent.size(), 4u);
    EXPECT_EQ (sent.front(), (Bytes{0xFF, 0x1F, 0x00, 0x00, 0x02}));
    EXPECT_EQ (sent.back(), (Bytes{0xFF, 0x1F, 0x0A, 0x2A, 0xDA})) << "-20 dB and the calibrated group's -2 dB";
    EXPECT_TRUE (containsInOrder (sent, {{0xFF, 0x2D, 0x00}, {0xFF, 0x3D, 0x00, 0x00}}));
    EXPECT_GT (device.getRequestLog().size(), 0u) << "the flat filters went to the device";
    // One pause only, without the 400 ms that the bass bypass adds.
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{150}));

    // Without clearing, the writes of the flat filters would also satisfy the check for the
    // restored settings.
    device.clearRequestLog();
    controller->setCalibrationBypass (false);
    runCommands();
    EXPECT_GT (device.getRequestLog().size(), 0u) << "the stored settings again";
    EXPECT_EQ (lastLevelFrame(), (Bytes{0xFF, 0x1F, 0x0C, 0xCC, 0xCC}));
}

TEST_F (MasterLevelTest, StandbyAndWakeSendFourPowerFrames)
{
    auto& device = addModel ("Q201A", 0x10A001);
    discoverAndSync();
    const auto first = network->getReceivedFrames().size();
    sleeper.reset();

    controller->setSystemStandby (true);
    runCommands();
    // Each of the two power frames goes out twice with a pause of 20 ms after every one, which
    // gives four frames and four pauses.
    EXPECT_EQ (
        requestsSince (first),
        (std::vector<Bytes>{
            {0xFF, 0x3A, 0x03, 0x02}, {0xFF, 0x3A, 0x03, 0x02}, {0xFF, 0x3A, 0x03, 0x00}, {0xFF, 0x3A, 0x03, 0x00}}));
    EXPECT_EQ (sleeper.getPauses(), (std::vector<int>{20, 20, 20, 20}));
    EXPECT_TRUE (device.isInStandby());
    EXPECT_TRUE (controller->getAudio().isStandby());

    const auto wakeFirst = network->getReceivedFrames().size();
    controller->getAudio().setSystemStandby (false); // supervision's wake
    runCommands();
    EXPECT_EQ (
        requestsSince (wakeFirst),
        (std::vector<Bytes>{
            {0xFF, 0x3A, 0x03, 0x7F}, {0xFF, 0x3A, 0x03, 0x7F}, {0xFF, 0x3A, 0x03, 0x01}, {0xFF, 0x3A, 0x03, 0x01}}));
    EXPECT_FALSE (device.isInStandby());

    // The device is awake here, so the standby must come from the automatic shut-down. It then
    // stays in standby, which is the state the refused power-up needs.
    setup().setAutomaticShutDown (true);
    controller->standbyIfAutomaticShutDown();
    runCommands();
    EXPECT_TRUE (device.isInStandby());
    setup().setAutomaticPowerUp (false);
    controller->wakeIfAutomaticPowerUp();
    runCommands();
    EXPECT_TRUE (device.isInStandby()) << "no automatic power-up";
}

TEST_F (MasterLevelTest, FeedbackAndBroadcastersPerOperation)
{
    RecordingFeedback feedback;
    controller->setMidiFeedback (&feedback);

    struct Case
    {
        const char* name;
        std::function<void()> run;
        juce::StringArray midi;
        std::vector<ControllerBroadcaster*> sent;
    };

    auto* c = controller.get();
    // A remote change is broadcast to the views, and a view's change goes back as MIDI feedback
    // without a broadcast. Dim and bypass give feedback in both directions, a remote mute also
    // reports the volume, and the level steps do both. The cases run in this order on one
    // controller, so each starts from the state the last one left.
    const std::vector<Case> cases{
        {"setVolume remote", [c] { c->setVolume (-30.0f, true); }, {"preset"}, {&c->volumeChanged}},
        {"setVolume view", [c] { c->setVolume (-31.0f, false); }, {"volume", "preset"}, {}},
        {"setMute remote", [c] { c->setMute (true, true); }, {}, {&c->volumeChanged, &c->muteChanged}},
        {"setMute view", [c] { c->setMute (false, false); }, {"mute"}, {}},
        {"setDim remote", [c] { c->setDim (true, true); }, {"dim"}, {&c->dimChanged}},
        {"setDim view", [c] { c->setDim (false, false); }, {"dim"}, {}},
        {"bypass remote", [c] { c->setBassManagementBypass (true, true); }, {"bypass"}, {&c->bassBypassChanged}},
        {"bypass view", [c] { c->setBassManagementBypass (false, false); }, {"bypass"}, {}},
        {"volumeUp", [c] { c->volumeUp(); }, {"volume"}, {&c->volumeChanged}},
        {"volumeDown", [c] { c->volumeDown(); }, {"volume"}, {&c->volumeChanged}},
        {"applyVolume", [c] { c->applyVolume (-40.0f); }, {}, {}},
        {"calibration bypass", [c] { c->setCalibrationBypass (true); }, {}, {}},
        {"standby", [c] { c->setSystemStandby (false); }, {}, {}},
    };

    std::vector<ControllerBroadcaster*> all{&c->networkChanged, &c->hardwareControlChanged, &c->acousticSettingsChanged,
                                            &c->groupChanged,   &c->volumeChanged,          &c->muteChanged,
                                            &c->dimChanged,     &c->spareChanged,           &c->bassBypassChanged};

    for (const auto& k : cases)
    {
        feedback.calls.clear();
        // Send counts only grow, so each case is judged by the difference. Broadcasters that are
        // not expected must show 0, which also catches a message too many.
        std::vector<int> before;
        for (auto* b : all)
            before.push_back (b->getSendCount());

        k.run();
        runCommands();

        EXPECT_EQ (feedback.calls, k.midi) << k.name;

        for (size_t i = 0; i < all.size(); ++i)
        {
            const bool expected = std::find (k.sent.begin(), k.sent.end(), all[i]) != k.sent.end();
            EXPECT_EQ (all[i]->getSendCount() - before[i], expected ? 1 : 0) << k.name << " broadcaster " << i;
        }
    }

    // The feedback object is local to this test while the controller lives on, so the pointer has
    // to be taken back before it goes out of scope.
    controller->setMidiFeedback (nullptr);
}

TEST_F (MasterLevelTest, ALevelStoredByAThreadThatDoesNotOwnTheSetupIsReportedAndNotMade)
{
    auto& audio = controller->getAudio();
    juce::StringArray reports;
    // Collects the reports as text, so that a store by the wrong thread can be examined here.
    auto old = ControllerOwner::setAssertionHandler ([&] (const char* what) { reports.add (what); });
    {
        // Makes the current thread the owner of the setup until the scope ends.
        const ControllerOwner::Turn turn;
        audio.applyPotentiometerLevel (-40.0f);
    }
    const auto level = audio.getVolume();
    ASSERT_FLOAT_EQ (level, -40.0f) << "stored by the owner";
    audio.stepLevel (-1.0f); // outside any turn, no controller thread: not the owner
    ControllerOwner::setAssertionHandler (std::move (old));

    ASSERT_EQ (reports.size(), 1) << reports.joinIntoString ("|");
    // The report names the function that stores the level, not the step that led to it, so
    // renaming that function means changing this text.
    EXPECT_TRUE (reports[0].contains ("applyAndStoreLevel"));
    EXPECT_EQ (audio.getVolume(), level) << "the level is the owner's to change";
    EXPECT_FALSE (ownsSetup()) << "the turn ended with its scope";
}

TEST_F (MasterLevelTest, GainsFromSetupValuesNeverWrap)
{
    // 12 dB would be a gain of about 33.4 million, more than 24 bits can hold; without the stop at
    // full scale the high bits would be lost and a wrong level sent.
    controller->applyVolume (12.0f); // above 0 dB only through applyVolume: held at full scale
    EXPECT_EQ (lastLevelFrame(), (Bytes{0xFF, 0x1F, 0x7F, 0xFF, 0xFF}));

    // The adapter's start-up gain: "StartupLevel" +10 dB is the largest 24-bit gain, not a wrapped one.
    setup().setStartupLevel (10.0f);
    auto* node = controller->getAdapterNode();
    // The start leaves the adapter offline, so it is refreshed before its gain is set.
    node->refresh (true);
    ASSERT_TRUE (node->isOnline());
    node->setOutputGain (setup().getStartupLevel());
    EXPECT_TRUE (containsInOrder (requests(), {{0x01, 0x10, 0x01, 0x05, 0xFF, 0xFF, 0xFF}}));

    setup().setStartupLevel (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (setup().getStartupLevel(), 10.0f) << "a non-finite start-up level is refused";
}
