/*
 * Drives the adapter node against a simulated adapter and checks how ping replies become state,
 * pending values and announcements. Events are queued in the adapter, fetched by a ping and
 * applied by a poll; pending messages are then dispatched so that the listeners can count them.
 * Hold steps, knob levels and microphone values persist from poll to poll, while volume steps,
 * group steps and the mute toggle wait until a take call collects them. The meaning of a rotation
 * code depends on the software version, which the node learns only from a refresh. Other tests
 * pass hand-built replies straight to the poll, or silence the adapter to take the node offline.
 */
#include "network/KNetAdapterNode.h"
#include "support/SimFixture.h"

#include <gmock/gmock.h>

namespace
{
using Bytes = std::vector<uint8_t>;
using Adapter = sim::SimAdapter;

// Order is kept, because the events of one reply are read one after another and a later one can
// change what an earlier one leads to.
Bytes join (std::initializer_list<Bytes> parts)
{
    Bytes all;

    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());

    return all;
}

Bytes repeat (const Bytes& part, int times)
{
    Bytes all;

    for (int i = 0; i < times; ++i)
        all.insert (all.end(), part.begin(), part.end());

    return all;
}

/** Counts the callbacks of the broadcasters it listens to. */
struct AnnouncementCounter final : juce::ChangeListener
{
    // A broadcaster merges changes sent before a dispatch into one callback, so this counts
    // deliveries: four steps in a single reply raise it by one, four separate polls by four.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** The adapter node on the simulated network, refreshed, with a counter on each broadcaster. */
class AdapterNode : public SimFixture
{
protected:
    static constexpr int newerSoftware = 3100;

    AdapterNode()
    {
        // The listeners are attached before the first refresh. That refresh is checked with EXPECT
        // because a fatal assertion cannot return from a constructor.
        node.getHoldBroadcaster().addChangeListener (&holdAnnouncements);
        node.getRemoteBroadcaster().addChangeListener (&remoteAnnouncements);
        node.getLevelKnobBroadcaster().addChangeListener (&knobAnnouncements);
        EXPECT_TRUE (node.refresh (true));
    }

    ~AdapterNode() override
    {
        // The counters are declared after the node and are destroyed before it, so they must be
        // detached here or the broadcasters would keep pointers to dead listeners.
        node.getHoldBroadcaster().removeChangeListener (&holdAnnouncements);
        node.getRemoteBroadcaster().removeChangeListener (&remoteAnnouncements);
        node.getLevelKnobBroadcaster().removeChangeListener (&knobAnnouncements);
    }

    Adapter& adapter() { return network->getAdapter(); }

    void useSoftware (int version)
    {
        // Changing the adapter alone has no effect on how codes are read; the node has to refresh
        // to learn the version. A failed assertion leaves only this helper, not the calling test.
        adapter().setSoftwareVersion (version);
        ASSERT_TRUE (node.refresh (true));
    }

    /** One controller cycle: the adapter reports these events in its ping reply, the node pings and
        polls, and the message thread delivers what was announced. */
    bool poll (const Bytes& events)
    {
        // The order matters: the ping fetches the queued events into its reply, and only
        // pollEvents applies them. The result is that of pollEvents, false for a refused reply or
        // one with unknown bytes; a failed ping is reported as a test failure of its own.
        adapter().queuePingEvents (events);
        EXPECT_TRUE (node.ping());
        const bool read = node.pollEvents();
        deliverAnnouncements();
        return read;
    }

    void deliverAnnouncements()
    {
        // Change messages are asynchronous, so the tests deliver them by hand instead of depending
        // on a running message loop.
        node.getHoldBroadcaster().dispatchPendingMessages();
        node.getRemoteBroadcaster().dispatchPendingMessages();
        node.getLevelKnobBroadcaster().dispatchPendingMessages();
    }

    // Requests are counted where the adapter receives them, so a retry inside one ping call counts
    // as a second ping.
    int pingsSent() const { return network->getAdapter().countRequests (0x08); }

    KNetAdapterNode node{&engine};
    AnnouncementCounter holdAnnouncements, remoteAnnouncements, knobAnnouncements;
};

//==============================================================================
// Hold (potentiometer) and remote (microphone) events

struct StateCase
{
    const char* name;
    std::vector<Bytes> polls; // one ping reply each
    int hold;
    int remote;
    // The announced numbers depend on how the events are spread over polls, the final state does
    // not: five steps end at 4 either way, but announce four times in five polls and once in one.
    int holdAnnounced;
    int remoteAnnounced;
};

void PrintTo (const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

class HoldAndRemoteEvents : public AdapterNode, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P (HoldAndRemoteEvents, CountAndAnnounceAsTheAdapterReports)
{
    for (const auto& events : GetParam().polls)
        EXPECT_TRUE (poll (events));

    EXPECT_EQ (node.getHoldCounter(), GetParam().hold);
    EXPECT_EQ (node.getButtonCount(), GetParam().hold) << "one field under both names";
    EXPECT_EQ (node.getRemoteStatus(), GetParam().remote);
    EXPECT_EQ (node.isMicrophonePresent(), GetParam().remote != 0) << "one field under both names";
    EXPECT_EQ (holdAnnouncements.count, GetParam().holdAnnounced);
    EXPECT_EQ (remoteAnnouncements.count, GetParam().remoteAnnounced);
}

const Bytes step = Adapter::potentiometerEvent (true);
const Bytes release = Adapter::potentiometerEvent (false);
const Bytes micOn = Adapter::microphoneEvent (true);
const Bytes micOff = Adapter::microphoneEvent (false);

// An announcement needs a change. In "stepsCountAgainAfterARelease" the four steps of one reply
// announce once, the release to 0 once and the new step to 1 once, which makes 3. A fifth step at
// the limit of 4, a release at 0 or a repeated plug state adds nothing.
INSTANTIATE_TEST_SUITE_P (
    Sequences, HoldAndRemoteEvents,
    ::testing::Values (StateCase{"fiveStepsInFivePollsAnnounceFourTimes", {step, step, step, step, step}, 4, 0, 4, 0},
                       StateCase{"fiveStepsInOneReplyStopAtFour", {repeat (step, 5)}, 4, 0, 1, 0},
                       StateCase{"fifthStepAfterFourAnnouncesNothing", {repeat (step, 4), step}, 4, 0, 1, 0},
                       StateCase{"releaseAtZeroIsSilent", {release}, 0, 0, 0, 0},
                       StateCase{"releaseAfterStepsAnnouncesAndClears", {step, step, release}, 0, 0, 3, 0},
                       StateCase{"stepsCountAgainAfterARelease", {repeat (step, 4), release, step}, 1, 0, 3, 0},
                       StateCase{"microphonePluggedOnce", {micOn, micOn}, 0, 1, 0, 1},
                       StateCase{"microphoneUnplugged", {micOn, micOff, micOff}, 0, 0, 0, 2},
                       StateCase{"unplugWithoutPlugIsSilent", {micOff}, 0, 0, 0, 0}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (AdapterNode, PotentiometerCountsAsConnectedAtFourUnlessFirmwareIsBusy)
{
    // Three steps are one short of the threshold; the fourth turns both connection queries true.
    // Firmware work then hides the connection although no release was polled.
    poll (repeat (step, 3));
    EXPECT_FALSE (node.isMicrophoneConnected());

    poll (step);
    EXPECT_TRUE (node.isMicrophoneConnected());
    EXPECT_TRUE (node.isPotentiometerConnected());

    node.setFirmwareBusy (true);
    EXPECT_FALSE (node.isMicrophoneConnected());
}

TEST_F (AdapterNode, MicrophoneLevelsReadAsDecibelsAndAreClearedByUnplugging)
{
    // Levels are fractions of 2^31: 2^30 is one half, -6.02 dB, and 2^28 is one eighth, -18.06 dB.
    // The fraction of a decibel is cut off toward zero, which is why 2^-31, about -186.6 dB, reads
    // as -186.
    poll (join ({micOn, Adapter::microphoneLevelEvent (1 << 30), Adapter::microphonePeakEvent (1 << 28)}));

    EXPECT_EQ (node.getMicrophoneLevelDb(), -6);
    EXPECT_EQ (node.getMicrophonePeakDb(), -18);

    poll (micOff);
    EXPECT_EQ (node.getMicrophoneLevelValue(), 0);
    EXPECT_EQ (node.getMicrophonePeakValue(), 0);
    EXPECT_EQ (node.getMicrophoneLevelDb(), -186) << "no signal reads as 2^-31";

    // Negative values must not reach the logarithm, so -5 reads like no signal. The smallest
    // positive value, 1, is exactly 2^-31 and reads the same.
    poll (join ({Adapter::microphoneLevelEvent (-5), Adapter::microphonePeakEvent (1)}));
    EXPECT_EQ (node.getMicrophoneLevelDb(), -186);
    EXPECT_EQ (node.getMicrophonePeakDb(), -186);
}

//==============================================================================
// Rotations of both software generations

struct RotationCase
{
    const char* name;
    int software;
    // Steps are polled in a reply of their own, so the node is already holding when the rotation
    // arrives and turns a volume code into a group change.
    int holdSteps; // "0" events before the rotation
    Bytes events;
    const char* command;
    int volumeSteps;
    int groupStep;
    int muteToggle;
};

void PrintTo (const RotationCase& c, std::ostream* os)
{
    *os << c.name;
}

class Rotations : public AdapterNode, public ::testing::WithParamInterface<RotationCase>
{
};

TEST_P (Rotations, GiveTheCommandAndPendingValues)
{
    const auto& c = GetParam();
    useSoftware (c.software);

    if (c.holdSteps > 0)
        poll (repeat (step, c.holdSteps));

    EXPECT_TRUE (poll (c.events));

    // Taking the command marks it as read, so isCommandRead is checked after it. The pending
    // values are then collected one by one, and the node must have nothing new to offer once they
    // are gone.
    EXPECT_EQ (node.takeLastCommand(), juce::String (c.command));
    EXPECT_TRUE (node.isCommandRead());
    EXPECT_EQ (node.takeVolumeSteps(), c.volumeSteps);
    EXPECT_EQ (node.takeGroupStep(), c.groupStep);
    EXPECT_EQ (node.takeEventFlag(), c.muteToggle);
    EXPECT_FALSE (node.hasNewEvent());
}

Bytes rotation (int32_t code)
{
    return Adapter::rotationEvent (code);
}

// Newer software matches codes: 0x080000 to 0x080003 raise the volume and 0x080004 is ignored,
// while group codes work with or without bit 0x800000. Older software looks at the sign, so
// 0x088000, a step down for the newer one, is positive and steps up. Holding turns volume into
// group steps in both. Two mute codes in one reply cancel each other: the command reads "UnMute"
// and no toggle stays pending.
INSTANTIATE_TEST_SUITE_P (
    Codes, Rotations,
    ::testing::Values (
        RotationCase{"newerVolumeUp", 3000, 0, rotation (0x080001), "Volume (+)", 1, 0, 0},
        RotationCase{"newerVolumeUpLowest", 3100, 0, rotation (0x080000), "Volume (+)", 1, 0, 0},
        RotationCase{"newerVolumeUpHighest", 3100, 0, rotation (0x080003), "Volume (+)", 1, 0, 0},
        RotationCase{"newerVolumeDown", 3100, 0, rotation (0x088000), "Volume (-)", -1, 0, 0},
        RotationCase{"newerVolumeUpWhileHolding", 3100, 1, rotation (0x080002), "ChangeGroup (+)", 0, 1, 0},
        RotationCase{"newerVolumeDownWhileHolding", 3100, 2, rotation (0x088000), "ChangeGroup (-)", 0, -1, 0},
        RotationCase{"newerGroupUp", 3100, 0, rotation (0x100000), "ChangeGroup (+)", 0, 1, 0},
        RotationCase{"newerGroupUpHighBit", 3100, 0, rotation (0x900000), "ChangeGroup (+)", 0, 1, 0},
        RotationCase{"newerGroupDown", 3100, 0, rotation (0x108000), "ChangeGroup (-)", 0, -1, 0},
        RotationCase{"newerGroupDownHighBit", 3100, 0, rotation (0x908000), "ChangeGroup (-)", 0, -1, 0},
        RotationCase{"newerMute", 3100, 0, rotation (0x068000), "Mute", 0, 0, 1},
        RotationCase{"newerMuteTwiceUnmutes", 3100, 0, repeat (rotation (0x068000), 2), "UnMute", 0, 0, 0},
        RotationCase{"newerUnknownCodeIgnored", 3100, 0, rotation (0x080004), "-", 0, 0, 0},
        RotationCase{"newerOlderCodeIgnored", 3100, 0, rotation (1), "-", 0, 0, 0},
        RotationCase{"olderUp", 2710, 0, rotation (1), "Volume (+)", 1, 0, 0},
        RotationCase{"olderDown", 2999, 0, rotation (-3), "Volume (-)", -1, 0, 0},
        RotationCase{"olderNewerCodeIsPositive", 2710, 0, rotation (0x088000), "Volume (+)", 1, 0, 0},
        RotationCase{"olderUpWhileHolding", 2710, 1, rotation (5), "ChangeGroup (+)", 0, 1, 0},
        RotationCase{"olderDownWhileHolding", 2710, 4, rotation (-1), "ChangeGroup (-)", 0, -1, 0},
        RotationCase{"olderZeroOnlyFlagsTheEvent", 2710, 0, rotation (0), "-", 0, 0, 0}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (AdapterNode, OlderEndCodeStopsTheReplyWithoutStepComputation)
{
    EXPECT_TRUE (poll (rotation (1)));
    // The fixture starts with older software, where 0x800000 ends the reply. The hold step behind
    // it is not counted, and the level event with its value cut short does not make the poll fail,
    // because neither is read.
    EXPECT_TRUE (poll (join ({rotation (1), rotation (0x800000), step, {0xDD, 0x01}})));

    EXPECT_EQ (node.getHoldCounter(), 0) << "nothing after the end code is read";
    // The first poll's step was left untaken on purpose: 1 is pending, and the rotation before the
    // end code adds 1.
    EXPECT_EQ (node.takeVolumeSteps(), 2) << "the first poll's step plus one, not recomputed";

    // The unknown byte before the end code makes the poll fail; 0x51 behind it would raise the
    // logged number to 2 if it were read.
    EXPECT_FALSE (poll (join ({{0x50}, rotation (0x800000), {0x51}})));
    EXPECT_EQ (logs.count ("1 unknown event byte(s), first 0x50"), 1) << "only what comes before the end is read";
}

TEST_F (AdapterNode, TheEndCodeMeansNothingToNewerSoftware)
{
    useSoftware (newerSoftware);
    // The same code is just an unmatched rotation here, so reading goes on and the step behind it
    // counts.
    EXPECT_TRUE (poll (join ({rotation (0x800000), step})));
    EXPECT_EQ (node.getHoldCounter(), 1);
}

//==============================================================================
// Volume steps

struct StepRun
{
    const char* name;
    int software;
    bool up;
    std::vector<int> steps; // the steps of consecutive polls, one volume event each
};

void PrintTo (const StepRun& c, std::ostream* os)
{
    *os << c.name;
}

class VolumeSteps : public AdapterNode, public ::testing::WithParamInterface<StepRun>
{
};

TEST_P (VolumeSteps, GrowWithTheRepeatCounter)
{
    useSoftware (GetParam().software);
    std::vector<int> taken;

    // The steps are taken after each poll, so every entry is the size of that poll alone. Taking
    // them must not reset the repeat counter, or the run would never grow.
    for (size_t i = 0; i < GetParam().steps.size(); ++i)
    {
        poll (adapter().volumeEvent (GetParam().up));
        taken.push_back (node.takeVolumeSteps());
    }

    EXPECT_EQ (taken, GetParam().steps);
}

// The size depends on how many polls in a row carried a volume event: 1 for the first, 2 for the
// second to seventh, 10 for the eighth to twelfth and 20 from the thirteenth on. Turning down
// gives the same sizes with a minus sign, and both software generations share the scale.
INSTANTIATE_TEST_SUITE_P (
    Runs, VolumeSteps,
    ::testing::Values (
        StepRun{"newerThreePolls", 3100, true, {1, 2, 2}}, StepRun{"olderThreePolls", 2710, true, {1, 2, 2}},
        StepRun{"newerDownFourteenPolls", 3100, false, {-1, -2, -2, -2, -2, -2, -2, -10, -10, -10, -10, -10, -20, -20}},
        StepRun{"olderUpFourteenPolls", 2710, true, {1, 2, 2, 2, 2, 2, 2, 10, 10, 10, 10, 10, 20, 20}}),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (AdapterNode, APollWithoutVolumeEventStartsTheCountAgain)
{
    useSoftware (newerSoftware);
    const auto up = adapter().volumeEvent (true);

    poll (repeat (up, 2));
    EXPECT_EQ (node.takeVolumeSteps(), 2) << "two events in one reply count twice";

    // An empty reply still counts as a poll and ends the run, so the next volume event starts at 1
    // again.
    poll ({});
    EXPECT_EQ (node.getVolumeRepeatCounter(), 0);
    EXPECT_EQ (node.takeVolumeSteps(), 0);

    poll (up);
    EXPECT_EQ (node.takeVolumeSteps(), 1);

    // A group event ends the run just as an empty reply does, although the reply was not empty.
    poll (adapter().groupEvent (true));
    EXPECT_EQ (node.takeVolumeSteps(), 0) << "the last command is not a volume step";
    EXPECT_EQ (node.getVolumeRepeatCounter(), 0);
}

TEST_F (AdapterNode, AVolumeStepWhileAMuteTogglePendsTakesTheSmallestStep)
{
    useSoftware (newerSoftware);
    const auto up = adapter().volumeEvent (true);
    // Three polls in a row bring the step size to 2. A fourth plain volume event would give 2
    // again, so the 1 expected below can only come from the mute toggle in the same reply.
    poll (up);
    poll (up);
    poll (up);
    ASSERT_EQ (node.takeVolumeSteps(), 2);

    poll (join ({adapter().muteToggleEvent(), up}));

    EXPECT_EQ (node.takeVolumeSteps(), 1);
    EXPECT_EQ (node.getVolumeRepeatCounter(), 0);
    EXPECT_EQ (node.takeEventFlag(), 0) << "the step cleared the pending toggle";
}

TEST_F (AdapterNode, VolumeStepsAreWithheldWhileHolding)
{
    // The rotation comes before the hold step, so it is still read as a volume command. The step
    // size is settled with the node already holding, and so nothing is handed out.
    poll (join ({rotation (1), step}));
    EXPECT_EQ (node.takeLastCommand(), "Volume (+)");
    EXPECT_EQ (node.takeVolumeSteps(), 0);
}

//==============================================================================
// Level knob

TEST_F (AdapterNode, KnobLevelsAreClampedAndRoundedToHalfDecibels)
{
    struct Case
    {
        int32_t reported;
        int stored;
        float dB;
    };

    // Values are tenths of a decibel. Readings below -1200 are stored as -1300, while -1200 itself
    // stays. Rounding to half decibels happens only on reading: -12.3 gives -12.5, -12.2 gives
    // -12.0, and the stored value keeps its tenths. A positive 55 is stored as it is but reads as
    // 0 dB.
    const Case cases[] = {{-1250, -1300, -130.0f}, {-123, -123, -12.5f}, {-120, -120, -12.0f},
                          {-122, -122, -12.0f},    {-127, -127, -12.5f}, {-129, -129, -13.0f},
                          {-1200, -1200, -120.0f}, {55, 55, 0.0f},       {INT32_MIN, -1300, -130.0f}};

    // One node takes all cases in turn, so neighbours that lie close together count as small knob
    // changes. Many more of them in a row would run into the limit tested below.
    for (const auto& c : cases)
    {
        poll (Adapter::knobLevelEvent (c.reported));
        EXPECT_EQ (node.getLevelKnobValue(), c.stored) << c.reported;
        EXPECT_FLOAT_EQ (node.getPotentiometerLevelDb(), c.dB) << c.reported;
    }
}

TEST_F (AdapterNode, KnobAnnouncesChangesOnly)
{
    poll (Adapter::knobLevelEvent (-300));
    poll (Adapter::knobLevelEvent (-300));
    poll (Adapter::knobLevelEvent (-200));

    // The first -300 and the move to -200 announce; the repeated -300 does not.
    EXPECT_EQ (knobAnnouncements.count, 2);
}

TEST_F (AdapterNode, AfterTwentyOneSmallKnobChangesOnlyALargeOneCounts)
{
    poll (Adapter::knobLevelEvent (-500));
    int level = -500;

    for (int i = 0; i < 21; ++i) // small changes both ways: the size counts, not the sign
    {
        // Eleven steps of +5 and ten of -3 move the level from -500 to -475. Each is within 10
        // tenths, so all 21 count as small.
        level += (i % 2 == 0) ? 5 : -3;
        poll (Adapter::knobLevelEvent (level));
        ASSERT_EQ (node.getLevelKnobValue(), level) << "small change " << i + 1;
    }

    poll (Adapter::knobLevelEvent (level + 5));
    EXPECT_EQ (node.getLevelKnobValue(), level) << "the 22nd small change is ignored";

    // The change is measured from the stored -475, not from the ignored -470, so this is exactly
    // 10 tenths and still counts as small.
    poll (Adapter::knobLevelEvent (level + 10));
    EXPECT_EQ (node.getLevelKnobValue(), level) << "exactly 1 dB is not large";

    poll (Adapter::knobLevelEvent (level - 50));
    EXPECT_EQ (node.getLevelKnobValue(), level - 50) << "a large change downward resets the count";

    // Without the reset this change of 5 tenths would be ignored like the 22nd one.
    poll (Adapter::knobLevelEvent (level - 45));
    EXPECT_EQ (node.getLevelKnobValue(), level - 45);
}

//==============================================================================
// Malformed ping replies

struct BadReply
{
    const char* name;
    Bytes data;          // from the address on; CRC and flag are added
    // A nonzero delta makes the reply claim a length that does not match its bytes; the other
    // cases are wrong in their data alone.
    int lengthDelta = 0; // added to the length the reply claims
    bool logged = true;
};

void PrintTo (const BadReply& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedReplies : public AdapterNode, public ::testing::WithParamInterface<BadReply>
{
};

TEST_P (MalformedReplies, ChangeNothingAndReadNothingPastTheReply)
{
    // Every kind of stored state gets a value of its own first, so that a partly applied bad reply
    // would show as a difference.
    poll (join ({step, Adapter::knobLevelEvent (-400), micOn, Adapter::microphoneLevelEvent (1000)}));
    const int knobBefore = knobAnnouncements.count;

    KNetBuffer reply;
    Bytes bytes = GetParam().data;
    // The CRC bytes are arbitrary. A well-formed reply with the same ones is accepted further
    // down, so a refusal here comes from the length, the status byte or the event data.
    bytes.insert (bytes.end(), {0xAB, 0xCD, 0x7E});
    reply.append (bytes.data(), static_cast<int> (bytes.size()));

    // Bytes after the reply's end that would be events if they were read.
    const Bytes trap = join ({step, step, Adapter::knobLevelEvent (-100)});
    reply.append (trap.data(), static_cast<int> (trap.size()));
    // The length is set after the trap has been appended, so the trap lies in the buffer but
    // behind the claimed end, except where the delta moves that end.
    reply.length = static_cast<int> (bytes.size()) + GetParam().lengthDelta;

    EXPECT_FALSE (node.pollEvents (reply));
    deliverAnnouncements();

    // A reply is applied whole or not at all: the first case opens with a valid step, 0x30, and
    // the counter still stays at 1.
    EXPECT_EQ (node.getHoldCounter(), 1);
    EXPECT_EQ (node.getLevelKnobValue(), -400);
    EXPECT_EQ (node.getMicrophoneLevelValue(), 1000);
    EXPECT_EQ (node.getRemoteStatus(), 1);
    EXPECT_EQ (knobAnnouncements.count, knobBefore);
    EXPECT_EQ (logs.count ("Adapter: ping reply refused") > 0, GetParam().logged);
}

// The knob case has three of its four value bytes, so a reader that ignored the end of the data
// would take 0xAB from the CRC as the fourth. The length cases claim 6 + 400 = 406 and 6 - 100 =
// -94 bytes. A reply that is not acknowledged is dropped without a log line.
INSTANTIATE_TEST_SUITE_P (Replies, MalformedReplies,
                          ::testing::Values (BadReply{"levelCutOffByTheCrc", {0x01, 0x09, 0x30, 0xDD, 0x00, 0x00}},
                                             BadReply{"knobValueRunsIntoTheCrc",
                                                      {0x01, 0x09, 0x33, 0xDF, 0xFF, 0xFF, 0xFE}},
                                             BadReply{"rotationWithoutValue", {0x01, 0x09, 0x31, 0xDC}},
                                             BadReply{"lengthBeyondTheBuffer", {0x01, 0x09, 0x31}, 400},
                                             BadReply{"negativeLength", {0x01, 0x09, 0x31}, -100},
                                             BadReply{"notAcknowledged", {0x01, 0x00, 0x31, 0x33}, 0, false}),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (AdapterNode, UnknownEventBytesAreSkippedAndReported)
{
    // Unknown bytes, unlike a value cut short, do not discard the reply. The poll returns false,
    // yet the steps before and after them both count, and a single log line covers them all.
    EXPECT_FALSE (poll ({0x30, 0x41, 0x80, 0x00, 0x30}));

    EXPECT_EQ (node.getHoldCounter(), 2) << "the known events still apply, no value read after 0x41 or 0x80";
    EXPECT_EQ (logs.count ("unknown event byte(s), first 0x41"), 1);
}

TEST_F (AdapterNode, TheLengthEndsTheEventsNotTheBuffer)
{
    KNetBuffer reply;
    const Bytes bytes{0x01, 0x09, 0x30, 0xAB, 0xCD, 0x7E, 0x30, 0x30, 0x30};
    reply.append (bytes.data(), static_cast<int> (bytes.size()));
    // Six bytes cover the address, the acknowledgement, one step, two CRC bytes and the flag. The
    // three steps behind them are in the buffer but not in the reply.
    reply.length = 6;

    EXPECT_TRUE (node.pollEvents (reply));
    EXPECT_EQ (node.getHoldCounter(), 1);
}

//==============================================================================
// Ping and going offline

TEST_F (AdapterNode, APingAnsweredTheSecondTimeKeepsTheNodeOnline)
{
    // One silent reply is made up for inside the same ping call, which sends a second request
    // before it gives up.
    adapter().injectReplyFault (sim::ReplyFault::silent, 1);

    EXPECT_TRUE (node.ping());
    EXPECT_TRUE (node.isOnline());
    EXPECT_EQ (pingsSent(), 2);
}

TEST_F (AdapterNode, TwoUnansweredPingsTakeTheNodeOfflineAndClearItsEvents)
{
    useSoftware (newerSoftware);
    poll (join ({repeat (step, 4), micOn, Adapter::microphoneLevelEvent (99), Adapter::microphonePeakEvent (98),
                 Adapter::knobLevelEvent (-200)}));
    // Newer software reads this code as mute. The toggle is deliberately not taken, so that going
    // offline has a pending value to clear.
    poll (join ({Adapter::rotationEvent (0x068000)}));
    ASSERT_EQ (node.getLevelKnobValue(), -200);
    const int before = pingsSent();

    adapter().injectReplyFault (sim::ReplyFault::silent, 2);
    EXPECT_FALSE (node.ping());

    EXPECT_EQ (pingsSent() - before, 2);
    EXPECT_FALSE (node.isOnline());
    EXPECT_EQ (node.getHoldCounter(), 0);
    EXPECT_EQ (node.getRemoteStatus(), 0);
    EXPECT_EQ (node.getMicrophoneLevelValue(), 0);
    EXPECT_EQ (node.getMicrophonePeakValue(), 0);
    // The cleared knob value is -1400, lower than the -1300 that the lowest reported level is
    // stored as, so it cannot be mistaken for a reading.
    EXPECT_EQ (node.getLevelKnobValue(), -1400);
    EXPECT_FLOAT_EQ (node.getPotentiometerLevelDb(), -140.0f);
    EXPECT_EQ (node.takeEventFlag(), 0);
    EXPECT_EQ (node.takeVolumeSteps(), 0);

    EXPECT_FALSE (node.ping()) << "offline: no ping is sent";
    EXPECT_EQ (pingsSent() - before, 2);

    // Only a refresh brings the node back; a ping alone stays unsent while it is offline.
    EXPECT_TRUE (node.refresh (true));
    EXPECT_TRUE (node.ping());
}

TEST_F (AdapterNode, WhileFirmwareIsBusyThePingSendsNothing)
{
    const int before = pingsSent();
    node.setFirmwareBusy (true);

    // A busy adapter is not asked at all, and the node counts as offline although no request went
    // unanswered.
    EXPECT_FALSE (node.ping());
    EXPECT_EQ (pingsSent(), before);
    EXPECT_FALSE (node.isOnline());
}

TEST_F (AdapterNode, WhenOfflineEveryRequestFailsWithoutSending)
{
    adapter().injectReplyFault (sim::ReplyFault::silent, 2);
    ASSERT_FALSE (node.ping());
    // The pings that took the node offline are removed first, so the empty list at the end speaks
    // for the requests below alone.
    network->clearReceivedFrames();
    juce::String serial ("x");

    EXPECT_FALSE (node.setOutputGain (0.0f));
    EXPECT_FALSE (node.setMuteAll (true));
    EXPECT_FALSE (node.commit());
    EXPECT_FALSE (node.writeMicrophoneSerial ("123456"));
    EXPECT_FALSE (node.readMicrophoneSerial (serial));
    // The failed read overwrites the "x" passed in, so a caller does not keep its old text.
    EXPECT_EQ (serial, "000000");
    EXPECT_TRUE (network->getReceivedFrames().empty());
}

//==============================================================================
// Identity

TEST_F (AdapterNode, RefreshReadsVersionsNameTextAndSerial)
{
    adapter().setNameText ("Mix Room");
    adapter().setMicrophoneSerial ("A1B2C3");
    // The micro version has four parts, so its last one, 4444, is the software number and the SW
    // field, 17, is passed over. The space and tab in front of it are kept in the version text.
    adapter().setVersionsText ("TYPE-5;MODEL-ORV;MCU- \t1.2.3.4444;HW-0.0.0;SW-17");

    EXPECT_TRUE (node.refresh (true));

    EXPECT_TRUE (node.isOnline());
    EXPECT_EQ (node.getModel(), "ORV");
    EXPECT_EQ (node.getType(), "5");
    EXPECT_EQ (node.getHardwareVersion(), "0.0.0");
    EXPECT_EQ (node.getSoftwareVersionText(), "4444") << "the fourth part of the micro software version";
    EXPECT_EQ (node.getVersionText(), "ORV 5 0.0.0  \t1.2.3.4444 4444");
    EXPECT_EQ (node.getNameText(), "Mix Room");
    EXPECT_EQ (node.getMicrophoneSerial(), "A1B2C3");
    EXPECT_EQ (node.getStatusText(), "ORV Adapter");
    EXPECT_EQ (node.getPlacementText(), "notplaced");
}

TEST_F (AdapterNode, TheSoftwareNumberIsTheLastFieldWhenTheMicroVersionIsShort)
{
    struct Case
    {
        int version;
        bool newerThan2704;
    };

    // With three parts in the micro version the SW field is used instead. The comparison is
    // strict: 2704 itself is not newer, 2705 is.
    for (const auto c : {Case{2704, false}, Case{2705, true}, Case{3100, true}})
    {
        adapter().setVersionsText ("TYPE-5;MODEL-B100;MCU-2.7.1;HW-hw0_1_x;SW-" + juce::String (c.version));
        ASSERT_TRUE (node.refresh (true));
        EXPECT_EQ (node.getSoftwareVersionText(), juce::String (c.version));
        EXPECT_EQ (node.getVersionText(), "B100 5 hw0_1_x 2.7.1 " + juce::String (c.version));
        EXPECT_EQ (node.isSoftwareNewerThan2704(), c.newerThan2704) << c.version;
    }
}

TEST_F (AdapterNode, ARefreshThatCannotReadTheVersionsTakesTheNodeOffline)
{
    const auto versionText = node.getVersionText();
    // The HW and SW fields are missing. The reply arrives, but it cannot be read completely, and
    // that alone takes the node offline.
    adapter().setVersionsText ("TYPE-5;MODEL-B100;MCU-2.7.1");

    EXPECT_FALSE (node.refresh (true));
    EXPECT_FALSE (node.isOnline());
    EXPECT_EQ (node.getVersionText(), versionText) << "fields unchanged";
}

TEST_F (AdapterNode, RefreshAfterGoingOfflineReadsTheSerialAgain)
{
    adapter().injectReplyFault (sim::ReplyFault::silent, 2);
    ASSERT_FALSE (node.ping());
    adapter().setMicrophoneSerial ("777777");

    ASSERT_TRUE (node.refresh (true));
    EXPECT_EQ (node.getMicrophoneSerial(), "777777");
}

TEST_F (AdapterNode, NameTextIsCutAtAHundredCharacters)
{
    // The text has 102 characters; the first 100 are the 99 N and the X.
    const auto longName = juce::String::repeatedString ("N", 99) + "XYZ";
    adapter().setNameText (longName);

    EXPECT_TRUE (node.readNameText());
    EXPECT_EQ (node.getNameText(), longName.substring (0, 100));
    EXPECT_EQ (logs.count ("name text cut to 100 characters"), 1);

    adapter().setNameText ("Booth");
    EXPECT_TRUE (node.readNameText());
    EXPECT_EQ (node.getNameText(), "Booth");

    // One silent reply is enough to fail, as this request is not repeated the way a ping is. The
    // name read before stays.
    adapter().injectReplyFault (sim::ReplyFault::silent, 1);
    EXPECT_FALSE (node.readNameText());
    EXPECT_EQ (node.getNameText(), "Booth");
}

//==============================================================================
// Requests

TEST_F (AdapterNode, MicrophoneSerialReplyMustBeElevenBytesOfCharacters)
{
    struct Case
    {
        const char* serial; // as the adapter answers it
        bool accepted;
    };

    ASSERT_EQ (node.getMicrophoneSerial(), "000000");
    adapter().setMicrophoneSerial ("123456");
    ASSERT_EQ (node.refresh(), true);

    // Only the first case gives a reply of 10 bytes; six characters plus five other bytes make the
    // required 11. The third has the right length but holds a control character. Its literal is
    // split because the digits after \x01 would otherwise be read as part of the escape.
    for (const auto c : {Case{"12345", false}, Case{"1234567", false},
                         Case{"12\x01"
                              "456",
                              false},
                         Case{"ABC-99", true}})
    {
        adapter().setMicrophoneSerial (c.serial);
        juce::String serial;

        EXPECT_EQ (node.readMicrophoneSerial (serial), c.accepted) << c.serial;
        // After a refusal the caller's string and the node differ: the string is set to zeros,
        // while the node keeps the last accepted serial.
        EXPECT_EQ (serial, c.accepted ? juce::String (c.serial) : juce::String ("000000")) << c.serial;
        EXPECT_EQ (node.getMicrophoneSerial(), c.accepted ? juce::String (c.serial) : juce::String ("123456"))
            << "a refused reply leaves the stored serial";
    }

    EXPECT_EQ (logs.count ("microphone serial refused: reply of 10 bytes, not 11"), 1);
}

TEST_F (AdapterNode, WritingTheSerialSendsSixCharactersAndCommits)
{
    EXPECT_TRUE (node.writeMicrophoneSerial ("654321"));
    EXPECT_EQ (adapter().getMicrophoneSerial(), "654321");
    EXPECT_EQ (adapter().getCommitCount(), 1);
    // The commit follows the write, so it is the last frame the adapter received.
    EXPECT_THAT (lastFrameBytes(), ::testing::ElementsAreArray (sim::SimWire::frame ({0x01, 0x33, 0x00})));

    network->clearReceivedFrames();

    // The last entry has six characters but seven bytes in UTF-8, and it is refused as well. All
    // of these fail before anything is sent.
    for (const auto* bad : {"12345", "1234567", "", "12345\xc3\xa9"})
        EXPECT_FALSE (node.writeMicrophoneSerial (juce::String::fromUTF8 (bad))) << bad;

    EXPECT_TRUE (network->getReceivedFrames().empty());
    EXPECT_EQ (adapter().getCommitCount(), 1);
}

TEST_F (AdapterNode, OutputGainIsUncappedAndCommitted)
{
    struct Case
    {
        float dB;
        int64_t field;
    };

    int commits = 0;

    // 0 dB is 0x7FFFFF, and the field scales with the amplitude: -6 dB is 0.501 times that,
    // 0x4026E6, and +6 dB is 1.995 times that, 0xFF64BF, above the 0 dB value and not limited to
    // it.
    for (const auto c : {Case{0.0f, 0x7FFFFF}, Case{-6.0f, 0x4026E6}, Case{6.0f, 0xFF64BF}})
    {
        EXPECT_TRUE (node.setOutputGain (c.dB));
        EXPECT_EQ (adapter().getOutputGainField(), c.field) << c.dB;
        EXPECT_EQ (adapter().getCommitCount(), ++commits);
    }

    const auto frames = network->getReceivedFrames();
    ASSERT_GE (frames.size(), 2u);
    // The frame before the last is the gain request, because a commit follows it; the field goes
    // out with its highest byte first. Counting from the end skips the frames of the refresh and
    // the earlier cases.
    EXPECT_EQ (frames[frames.size() - 2].request, (Bytes{0x01, 0x10, 0x01, 0x05, 0xFF, 0x64, 0xBF}));
}

TEST_F (AdapterNode, AnUnacknowledgedGainIsNotCommitted)
{
    adapter().injectReplyFault (sim::ReplyFault::silent, 1);

    // The commit depends on the acknowledgement, so a gain that may not have arrived is not made
    // permanent.
    EXPECT_FALSE (node.setOutputGain (-10.0f));
    EXPECT_EQ (adapter().getCommitCount(), 0);
}

TEST_F (AdapterNode, MuteAllSendsItsValue)
{
    EXPECT_TRUE (node.setMuteAll (true));
    EXPECT_EQ (adapter().getMuteAllValue(), 1);
    EXPECT_TRUE (node.setMuteAll (false));
    EXPECT_EQ (adapter().getMuteAllValue(), 0);
    // The mute request itself is the last frame, which shows that no commit is sent after it,
    // unlike after a gain change.
    EXPECT_EQ (lastFrameBytes(), sim::SimWire::frame ({0x01, 0x2B, 0x00}));

    adapter().injectReplyFault (sim::ReplyFault::silent, 1);
    EXPECT_FALSE (node.setMuteAll (true));
}
} // namespace
