/*
 * Checks the MIDI handler from incoming bytes to controller calls and back to the feedback it
 * sends. A received message is logged, matched to a function by channel and controller number, and
 * turned into a call on a fake controller that records it as text; fake ports record what is sent,
 * as "number=value". Settings reach the handler only when they are reloaded, so tests store values
 * first and let the last one trigger the reload. Most tests hand messages over directly, while a
 * few go through the fake input's thread and must run the message loop before they look at the
 * result.
 */
#include "control/midi/MidiHandler.h"
#include "control/midi/MidiMessageText.h"
#include "support/LogCapture.h"
#include "support/MidiHandlerFixture.h"

#include <cmath>

namespace
{
// Volume 20, mute 23, bypass 27, group change 30 and group buttons from 31 are also the defaults
// that the settings tests at the end expect, so a changed default has to be changed here too.
constexpr int muteCc = 23;
constexpr int dimCc = 24;
constexpr int bypassCc = 27;
constexpr int volumeCc = 20;
constexpr int volumeUpCc = 21;
constexpr int volumeDownCc = 22;
constexpr int preset1Cc = 25;
constexpr int preset2Cc = 26;
constexpr int groupChangeCc = 30;
// Group n listens on group1Cc + n - 1: group 2 is 32 and group 10 is 40.
constexpr int group1Cc = 31;

// Only stores the types. A handler that is already running keeps its old ones until a reload,
// which is why callers follow this with setAndReload().
void setAllTypes (juce::PropertySet& settings, int type)
{
    for (const auto& info : MidiFunctions::all())
        settings.setValue (info.typeKey, type);
}

using MidiHandlerTest = MidiHandlerFixture;

// Gives every function the toggle type, because a momentary function gets no feedback and the
// on/off, preset and group values would be missing.
class MidiFeedbackTest : public MidiHandlerFixture
{
protected:
    void configure (juce::PropertiesFile& settings) override { setAllTypes (settings, MidiFunctionType::toggle); }
};
} // namespace

// A value v from 1 to 127 means v - 127 dB, so 64 gives -63. Zero is the exception and goes to the
// bottom at -130 instead of -127. Values outside 0 to 127 are limited first: 200 acts as 127 and
// -5 as 0.
TEST (MidiLevelValues, ControllerValueToLevel)
{
    const struct
    {
        int value;
        float level;
    } cases[] = {{0, -130.0f}, {1, -126.0f}, {64, -63.0f}, {126, -1.0f}, {127, 0.0f}, {200, 0.0f}, {-5, -130.0f}};

    for (const auto& c : cases)
        EXPECT_EQ (MidiHandler::levelForControllerValue (c.value), c.level) << c.value;
}

// The way back adds 127 and drops the fraction: -20.5 gives 106.5 and so 106, and -126.5 gives 0.
// Levels above 0 stay at 127. A level that is not finite gives 0, even positive infinity, so that
// no undefined float conversion reaches the device.
TEST (MidiLevelValues, LevelToFeedbackValue)
{
    const struct
    {
        float level;
        int value;
    } cases[] = {{-130.0f, 0}, {-127.0f, 0}, {-126.5f, 0}, {-126.0f, 1}, {-20.5f, 106},
                 {-0.5f, 126}, {0.0f, 127},  {6.0f, 127},  {NAN, 0},     {INFINITY, 0}};

    for (const auto& c : cases)
        EXPECT_EQ (MidiHandler::controllerValueForLevel (c.level), c.value) << c.level;
}

TEST_F (MidiHandlerTest, MasterLevelControllerSetsTheLevelFromRemote)
{
    const struct
    {
        int value;
        const char* call;
    } cases[] = {{0, "setVolume -130 remote"},
                 {1, "setVolume -126 remote"},
                 {64, "setVolume -63 remote"},
                 {127, "setVolume 0 remote"}};

    for (const auto& c : cases)
    {
        controller.clearCalls();
        receiveCc (volumeCc, c.value);
        // Comparing the whole list also proves that one message makes exactly one call.
        EXPECT_EQ (controller.getCalls(), juce::StringArray (c.call)) << c.value;
    }
}

// A momentary function flips its state on any value above 0 and ignores the release, so 0, 127, 0,
// 127 gives on, off. A toggle function takes the state from the value, so 64 is on and 0 is off.
// The unknown type 7 behaves as momentary: two times 127 gives on, off, where toggle would give on
// twice.
TEST_F (MidiHandlerTest, OnOffFunctionsFollowTheirType)
{
    const struct
    {
        const char* typeKey;
        int type;
        int controllerNumber;
        std::vector<int> values;
        juce::StringArray calls;
    } cases[] = {
        {"muteMessageType",
         MidiFunctionType::momentary,
         muteCc,
         {0, 127, 0, 127},
         {"setMute on remote", "setMute off remote"}},
        {"muteMessageType", MidiFunctionType::toggle, muteCc, {64, 0}, {"setMute on remote", "setMute off remote"}},
        {"muteMessageType", 7, muteCc, {127, 127}, {"setMute on remote", "setMute off remote"}},
        {"dimMessageType", MidiFunctionType::momentary, dimCc, {127, 0, 1}, {"setDim on remote", "setDim off remote"}},
        {"dimMessageType", MidiFunctionType::toggle, dimCc, {0, 1}, {"setDim off remote", "setDim on remote"}},
        {"bmBypassMessageType",
         MidiFunctionType::momentary,
         bypassCc,
         {127, 127},
         {"setBassManagementBypass on remote", "setBassManagementBypass off remote"}},
        {"bmBypassMessageType",
         MidiFunctionType::toggle,
         bypassCc,
         {127, 0},
         {"setBassManagementBypass on remote", "setBassManagementBypass off remote"}},
    };

    for (const auto& c : cases)
    {
        setAndReload (c.typeKey, c.type);
        // A momentary press flips the current state, so a state left over from the case before
        // would swap the expected calls.
        controller.mute = controller.dim = controller.bypass = false;
        controller.clearCalls();

        for (int value : c.values)
            receiveCc (c.controllerNumber, value);

        EXPECT_EQ (controller.getCalls(), c.calls) << c.typeKey << " type " << c.type;
    }
}

TEST_F (MidiHandlerTest, BypassDoesNothingWithoutBassManagement)
{
    bassManagementActive = false;
    receiveCc (bypassCc, 127);
    EXPECT_TRUE (controller.getCalls().isEmpty());
}

// Each step starts from the level the previous call set: -20 + 1.5 = -18.5, then -20, then -21.5.
// The zeros are releases, and a value of 1 already counts as a press.
TEST_F (MidiHandlerTest, LevelStepsUseTheStoredStepAndIgnoreRelease)
{
    setAndReload (MidiSettings::volumeStepKey, 1.5);
    controller.volume = -20.0f;

    receiveCc (volumeUpCc, 0);
    receiveCc (volumeUpCc, 127);
    receiveCc (volumeDownCc, 0);
    receiveCc (volumeDownCc, 1);
    receiveCc (volumeDownCc, 1);

    EXPECT_EQ (controller.getCalls(),
               juce::StringArray ({"setVolume -18.5 remote", "setVolume -20 remote", "setVolume -21.5 remote"}));
}

// The value is itself the group number, counted from 1. With three groups, 0, 4 and 127 name none
// and are dropped without a call.
TEST_F (MidiHandlerTest, GroupChangeActivatesOnlyExistingGroups)
{
    controller.groupCount = 3;

    for (int value : {0, 4, 127, 2, 3, 1})
        receiveCc (groupChangeCc, value);

    EXPECT_EQ (controller.getCalls(),
               juce::StringArray ({"activateGroup 2 remote", "activateGroup 3 remote", "activateGroup 1 remote"}));
}

// Unlike the on/off buttons, a group button acts on value 0 as well. The level is set again after
// each activation, so changing groups does not change the loudness.
TEST_F (MidiHandlerTest, GroupButtonActivatesOnPressAndReleaseAndKeepsTheLevel)
{
    controller.volume = -33.0f;
    receiveCc (group1Cc + 1, 127);
    receiveCc (group1Cc + 1, 0);

    EXPECT_EQ (controller.getCalls(), juce::StringArray ({"activateGroup 2 remote", "setVolume -33 remote",
                                                          "activateGroup 2 remote", "setVolume -33 remote"}));
}

TEST_F (MidiHandlerTest, GroupButtonBeyondTheSetupActivatesNothing)
{
    controller.groupCount = 3;
    // This is the button of group 5. Its level call has to stay away too, not just the activation.
    receiveCc (group1Cc + 4, 127);
    EXPECT_TRUE (controller.getCalls().isEmpty());
}

// Both functions of a pair get number 90, and the first call shows which one took the message. The
// value 64 tells them apart: it is "on" for a button, -63 for the level and group 64 for the group
// change.
TEST_F (MidiHandlerTest, EarlierRowOfTheDispatchTableWins)
{
    const struct
    {
        const char* firstKey;
        const char* secondKey;
        const char* call;
    } cases[] = {
        {"muteMessageId", "dimMessageId", "setMute on remote"},
        {"bmBypassMessageId", "dimMessageId", "setBassManagementBypass on remote"},
        {"dimMessageId", "volumeMessageId", "setDim on remote"},
        {"volumeMessageId", "volumeUpMessageId", "setVolume -63 remote"},
        {"groupChangeMessageId", "activateGroup1MessageId", "activateGroup 64 remote"},
    };

    for (const auto& c : cases)
    {
        // Removes the numbers of the previous pair. This also wipes the enabled flag, which is off
        // by default, so it must be stored again or the message would be ignored.
        userSettings->clear();
        userSettings->setValue (MidiSettings::enabledKey, true);
        userSettings->setValue (MidiSettings::outputDeviceKey, "fader-out");
        userSettings->setValue (c.firstKey, 90);
        setAndReload (c.secondKey, 90);
        // Group 64 has to exist, or the group change row would make no call.
        controller.groupCount = 100;
        controller.clearCalls();

        receiveCc (90, 64);

        ASSERT_FALSE (controller.getCalls().isEmpty()) << c.firstKey;
        EXPECT_EQ (controller.getCalls()[0], c.call) << c.firstKey;
    }
}

TEST_F (MidiHandlerTest, DisabledFunctionGivesWayToTheNextRowWithItsNumber)
{
    // Dim now shares the mute's number. With both enabled the mute would win, as the test above
    // shows.
    userSettings->setValue ("dimMessageId", muteCc);
    setAndReload ("muteEnabled", false);

    receiveCc (muteCc, 127);

    EXPECT_EQ (controller.getCalls(), juce::StringArray ("setDim on remote"));
}

TEST_F (MidiHandlerTest, OnlyControlChangesOnTheChannelAct)
{
    // The low half of a status byte counts channels from 0, so channel 5 is 0x94 for a note and
    // 0xB4 for a control change.
    setAndReload (MidiSettings::channelKey, 5);

    receive (cc (muteCc, 127, 1));
    receive (bytes ({0x94, muteCc, 127}));  // a note on channel 5 with the mute's number
    receive (bytes ({0xB4, muteCc}));       // a control change cut short
    receive (bytes ({0xB4, muteCc, 0x80})); // a value byte with its top bit set
    EXPECT_TRUE (controller.getCalls().isEmpty());
    // Messages that do nothing are still logged, so a user can see what a device sends.
    EXPECT_EQ (handler->getMessageLog().size(), 4);

    receive (cc (muteCc, 127, 5));
    EXPECT_EQ (controller.getCalls(), juce::StringArray ("setMute on remote"));
}

TEST_F (MidiHandlerTest, NothingIsLoggedOrDoneWhileMidiIsOff)
{
    setAndReload (MidiSettings::enabledKey, false);
    receiveCc (muteCc, 127);
    EXPECT_TRUE (controller.getCalls().isEmpty());
    EXPECT_TRUE (handler->getMessageLog().isEmpty());
}

// Eleven messages go in and the first, with value 0, falls out. The stamps start at 3661 s, which
// is 1 h 1 min 1 s, so the oldest line left (i = 1) reads 01:01:02.250. Times are relative to the
// handler's start and cut to whole milliseconds.
TEST_F (MidiHandlerTest, LogKeepsTheTenNewestLinesWithTimeSinceStart)
{
    for (int i = 0; i < 11; ++i)
    {
        auto message = cc (100, i);
        message.setTimeStamp (handler->getStartTime() + 3661.2505 + i); // half a millisecond over: sums are inexact
        receive (message);
    }

    const auto log = handler->getMessageLog();
    ASSERT_EQ (log.size(), 10);
    EXPECT_EQ (log[0], "01:01:02.250:  Fader Box:  Channel: 1, CC: 100, Value: 1");
    EXPECT_EQ (log[9], "01:01:11.250:  Fader Box:  Channel: 1, CC: 100, Value: 10");
}

// The clock wraps after a day: 86461 s reads as 61 s. Negative times give zero. The length of 12
// must hold for every input, since the text leads each log line.
TEST (MidiLogTime, FormatsAndWraps)
{
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {{0.0, "00:00:00.000"},    {1.5, "00:00:01.500"},     {59.5, "00:00:59.500"},
                 {3600.0, "01:00:00.000"}, {86399.5, "23:59:59.500"}, {86400.0 + 61.0, "00:01:01.000"},
                 {-5.0, "00:00:00.000"},   {NAN, "00:00:00.000"},     {1e300, "00:00:00.000"}};

    for (const auto& c : cases)
    {
        const auto text = MidiMessageText::timeText (c.seconds);
        EXPECT_EQ (text.length(), 12) << c.seconds;
        // NAN fails this comparison as well, so for NAN and 1e300 only the length is checked.
        if (c.seconds < 1e10)
        {
            EXPECT_EQ (text, c.text) << c.seconds;
        }
    }
}

// Note 60 is C3, so note 0 lies five octaves lower at C-2. A note on with velocity 0 counts as
// note off. The pitch wheel has its low seven bits first: bytes 0 and 64 give 64 * 128 = 8192.
// Messages that are cut short, lack a status byte or hold a data byte above 127 are shown as hex,
// with channel 0 if the first byte names no channel.
TEST (MidiMessageDescription, EveryKind)
{
    const struct
    {
        std::vector<std::uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{0x90, 60, 100}, "Note on C3"},
        {{0x91, 61, 1}, "Note on C#3"},
        {{0x80, 0, 64}, "Note off C-2"},
        {{0x90, 127, 0}, "Note off G8"},
        {{0xC3, 42}, "Program change 42"},
        {{0xE0, 0, 64}, "Pitch wheel 8192"},
        {{0xE5, 127, 127}, "Pitch wheel 16383"},
        {{0xA0, 69, 33}, "After touch A3: 33"},
        {{0xD2, 99}, "Channel pressure 99"},
        {{0xB0, 123, 0}, "All notes off"},
        {{0xB7, 120, 0}, "All sound off"},
        {{0xFF}, "Meta event"},
        {{0xBF, 20, 127}, "Channel: 16, CC: 20, Value: 127"},
        {{0xF8}, "Channel: 0 f8"},
        {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, "Channel: 0 f0 7e 7f 06 01 f7"},
        {{0xB0, 20}, "Channel: 1 b0 14"},
        {{0x14, 0x7F}, "Channel: 0 14 7f"},
        {{0x90, 200, 10}, "Channel: 1 90 c8 0a"},
        {{}, "Channel: 0 "},
    };

    for (const auto& c : cases)
        EXPECT_EQ (MidiHandler::getMidiMessageDescription (RawMidiMessage (c.bytes, 0.0)), c.text);
}

// A long dump is cut to its start and the byte count, which keeps one message from filling the
// log.
TEST (MidiMessageDescription, LongSystemExclusiveIsShortened)
{
    std::vector<std::uint8_t> sysEx (1000, 0x11);
    sysEx.front() = 0xF0;
    sysEx.back() = 0xF7;

    const auto text = MidiHandler::getMidiMessageDescription (RawMidiMessage (sysEx, 0.0));

    EXPECT_TRUE (text.startsWith ("Channel: 0 f0 11 11")) << text;
    EXPECT_TRUE (text.endsWith ("... (1000 bytes)")) << text;
    EXPECT_LT (text.length(), 200);
}

TEST_F (MidiHandlerTest, BadInputLogsOneLineEachAndChangesNothing)
{
    // The fixed seed makes every run use the same messages, so a failure can be repeated.
    juce::Random random (19);
    std::vector<RawMidiMessage> messages;

    for (int i = 0; i < 2000; ++i)
    {
        std::vector<std::uint8_t> data (static_cast<std::size_t> (1 + random.nextInt (3)));
        for (auto& b : data)
            b = static_cast<std::uint8_t> (random.nextInt (256));
        messages.push_back (bytes (data));
    }
    messages.push_back (bytes ({0xB0, volumeCc, 0x7F}));
    messages.push_back (bytes ({volumeCc, 0x10})); // running status: no status byte of its own
    messages.push_back (bytes (std::vector<std::uint8_t> (5000, 0x7F)));
    messages.push_back (bytes ({0xF0, 0x01, 0x02}));   // system exclusive without its end
    // 0xB3 is channel 4, and the handler listens on channel 1.
    messages.push_back (bytes ({0xB3, volumeCc, 64})); // another channel

    int logged = 0;
    for (const auto& message : messages)
    {
        // Put back before every message, so the range checks below judge that message alone.
        controller.volume = -20.0f;
        receive (message);
        ++logged;
        // The log grows by one line per message until it is full, whatever the bytes were.
        EXPECT_EQ (handler->getMessageLog().size(), std::min (logged, MidiHandler::maxLogLines));
        EXPECT_GE (controller.volume.load(), -130.0f);
        EXPECT_LE (controller.volume.load(), 0.0f);
    }

    for (const auto& call : controller.getCalls())
        EXPECT_FALSE (call.contains ("nan")) << call;
}

TEST_F (MidiHandlerTest, PresetLevelSetsItsLevelAndSendsLevelFeedbackEvenForZero)
{
    // The types are only stored here; storing the enabled flag in the next line brings the reload.
    setAllTypes (*userSettings, MidiFunctionType::toggle);
    setAndReload (MidiSettings::enabledKey, true);
    controller.volume = -40.0f;
    controller.preset1 = -20.0f;
    controller.preset2 = -30.0f;

    receiveCc (preset2Cc, 127);
    EXPECT_EQ (controller.getCalls(), juce::StringArray ("setVolume -30 remote"));
    // The controller's own preset feedback, then the level and the presets again.
    EXPECT_EQ (ports.getSentControls(), juce::StringArray ({"25=0", "26=127", "20=97", "25=0", "26=127"}));

    ports.clearSent();
    controller.clearCalls();
    // A release does not set the level, but the feedback still goes out, which restores a button
    // light that the device switched off itself.
    receiveCc (preset1Cc, 0);
    EXPECT_TRUE (controller.getCalls().isEmpty());
    EXPECT_EQ (ports.getSentControls(), juce::StringArray ({"20=97", "25=0", "26=127"}));
}

// The default step of 0.5 takes -20.5 to -20, exactly preset 1. Both preset values are sent, then
// the matching one once more.
TEST_F (MidiHandlerTest, LevelStepOntoAPresetSendsItsMatch)
{
    setAllTypes (*userSettings, MidiFunctionType::toggle);
    setAndReload (MidiSettings::enabledKey, true);
    controller.volume = -20.5f;
    controller.preset1 = -20.0f;

    receiveCc (volumeUpCc, 127);

    EXPECT_EQ (ports.getSentControls(), juce::StringArray ({"25=127", "26=0", "25=127"}));
}

// The limit stops the step at -10. No preset has that level, so both get 0 and no match follows.
TEST_F (MidiHandlerTest, LevelUpAtTheLimitKeepsTheLevelAndSendsPresets)
{
    setAllTypes (*userSettings, MidiFunctionType::toggle);
    setAndReload (MidiSettings::enabledKey, true);
    controller.limit = -10.0f;
    controller.volume = -10.0f;

    receiveCc (volumeUpCc, 127);

    EXPECT_EQ (controller.volume.load(), -10.0f);
    EXPECT_EQ (ports.getSentControls(), juce::StringArray ({"25=0", "26=0"}));
}

// The nine inactive groups are sent first and the active one last, so on a device with linked
// buttons the final message is the lit one. Presets, mute, bypass and level follow, then the
// presets again. Dim (24) is not part of this sequence and has its own call.
TEST_F (MidiFeedbackTest, AllFeedbackInOrder)
{
    setAndReload (MidiSettings::channelKey, 3);
    controller.activeGroup = 2;
    controller.volume = -20.5f;
    controller.preset1 = -30.0f;
    controller.preset2 = -20.5f;
    controller.mute = true;
    controller.bypass = false;

    handler->sendAllFeedback();

    EXPECT_EQ (ports.getSentControls(),
               juce::StringArray ({"31=0", "33=0", "34=0", "35=0", "36=0", "37=0", "38=0", "39=0", "40=0", "32=127",
                                   "25=0", "26=127", "23=127", "27=0", "20=106", "25=0", "26=127"}));
    for (const auto& sent : ports.getSent())
    {
        EXPECT_EQ (sent.output, "fader-out");
        EXPECT_EQ (sent.message.getBytes().size(), 3u);
        // A control change on channel 3, which is 2 when counted from 0.
        EXPECT_EQ (sent.message.getStatus(), 0xB2);
    }
}

// Even the lowest level is sent, as 0. Dim is called separately because sendAllFeedback() leaves
// it out.
TEST_F (MidiFeedbackTest, MomentaryFunctionsGetNoFeedbackButTheLevelAlways)
{
    setAllTypes (*userSettings, MidiFunctionType::momentary);
    setAndReload (MidiSettings::enabledKey, true);
    controller.volume = -130.0f;

    handler->sendAllFeedback();
    handler->sendDimFeedback();

    EXPECT_EQ (ports.getSentControls(), juce::StringArray ("20=0"));
}

TEST_F (MidiFeedbackTest, StateFeedbackValues)
{
    const struct
    {
        void (MidiHandler::*send)();
        std::atomic<bool> FakeMonitorControl::*state;
        const char* on;
        const char* off;
    } cases[] = {{&MidiHandler::sendMuteFeedback, &FakeMonitorControl::mute, "23=127", "23=0"},
                 {&MidiHandler::sendDimFeedback, &FakeMonitorControl::dim, "24=127", "24=0"},
                 {&MidiHandler::sendBassBypassFeedback, &FakeMonitorControl::bypass, "27=127", "27=0"}};

    for (const auto& c : cases)
    {
        ports.clearSent();
        // Setting the fake's flag sends nothing by itself, so the two recorded values come from
        // the two send calls.
        controller.*c.state = true;
        (handler.get()->*c.send)();
        controller.*c.state = false;
        (handler.get()->*c.send)();
        EXPECT_EQ (ports.getSentControls(), juce::StringArray ({c.on, c.off}));
    }
}

// Group 11 has no button, so all ten get 0 and none is lit.
TEST_F (MidiFeedbackTest, GroupFeedbackOutsideTheTenSendsOnlyZeros)
{
    controller.activeGroup = 11;
    handler->sendGroupFeedback();
    EXPECT_EQ (ports.getSentControls().size(), 10);
    EXPECT_FALSE (ports.getSentControls().joinIntoString (",").contains ("=127"));
}

// The pressed button's own number, 33, gets no message here; only the other nine are set to 0. The
// level -50 matches neither preset.
TEST_F (MidiFeedbackTest, GroupMessageSendsPresetsThenZerosToTheOtherGroups)
{
    controller.volume = -50.0f;
    receiveCc (group1Cc + 2, 0);

    EXPECT_EQ (controller.getCalls(), juce::StringArray ({"activateGroup 3 remote", "setVolume -50 remote"}));
    EXPECT_EQ (ports.getSentControls(), juce::StringArray ({"25=0", "26=0", "31=0", "32=0", "34=0", "35=0", "36=0",
                                                            "37=0", "38=0", "39=0", "40=0"}));
}

// The stored 300 is limited to 127 when loaded, since a data byte has seven bits. In the expected
// text the first 127 is the controller number and the second the value for "on".
TEST_F (MidiFeedbackTest, ControllerNumbersAboveSevenBitsAreLimited)
{
    setAndReload ("muteMessageId", 300);
    EXPECT_EQ (handler->getSettings()[MidiFunction::mute].controller, 127);
    controller.mute = true;
    handler->sendMuteFeedback();
    EXPECT_EQ (ports.getSentControls(), juce::StringArray ("127=127"));
}

TEST_F (MidiFeedbackTest, NoFeedbackWhileOffOrWithoutOutput)
{
    setAndReload (MidiSettings::outputDeviceKey, "");
    handler->sendAllFeedback();
    EXPECT_FALSE (handler->hasOutput());

    setAndReload (MidiSettings::outputDeviceKey, "fader-out");
    EXPECT_TRUE (handler->hasOutput());
    setAndReload (MidiSettings::enabledKey, false);
    EXPECT_FALSE (handler->hasOutput());
    handler->sendAllFeedback();

    // Covers the whole test: neither the two feedback calls nor the reloads in between may send
    // anything.
    EXPECT_TRUE (ports.getSent().empty());
}

// The messages arrive on another thread and act only once the message loop runs, so the test waits
// for both calls. They keep the order in which they arrived.
TEST_F (MidiHandlerTest, InputThreadPostsToTheMessageThread)
{
    ASSERT_EQ (ports.getOpenInput(), "fader-in");
    ports.inject ({cc (muteCc, 127), cc (dimCc, 127)});

    ASSERT_TRUE (dispatchMessagesUntil ([this] { return controller.getCalls().size() == 2; }));
    EXPECT_EQ (controller.getCalls(), juce::StringArray ({"setMute on remote", "setDim on remote"}));
    EXPECT_EQ (handler->getMessageLog().size(), 2);
}

TEST_F (MidiFeedbackTest, MessagesArrivingDuringGroupFeedbackAreDropped)
{
    bool injected = false;
    ports.onSend = [this, &injected] (const RawMidiMessage& sent)
    {
        // Byte 1 of a sent message is its controller number, so this catches the 0 for group 2
        // while group 1's feedback is going out. The flag limits it to one injection.
        if (!injected && sent.getDataByte (1) == group1Cc + 1)
        {
            injected = true;
            ports.inject ({cc (muteCc, 127)}); // from the fake's thread, while the group feedback is sent
        }
    };

    receiveCc (group1Cc, 127);
    ports.onSend = nullptr;
    // Sent after the feedback is over. Its arrival proves that input works again and that the mute
    // was dropped, not just late.
    ports.inject ({cc (dimCc, 127)});

    ASSERT_TRUE (injected);
    ASSERT_TRUE (dispatchMessagesUntil ([this] { return controller.getCalls().contains ("setDim on remote"); }));
    EXPECT_FALSE (controller.getCalls().contains ("setMute on remote"));
}

TEST_F (MidiHandlerTest, MessagePostedBeforeTheHandlerIsDeletedIsDropped)
{
    handler->postMessageToList (cc (muteCc, 127), "Fader Box");
    // The fake sends feedback through this pointer, so it is cleared before the handler goes.
    controller.feedback = nullptr;
    handler.reset();

    // Runs the message still waiting in the queue, which must notice that its handler no longer
    // exists.
    dispatchPendingMessages();
    EXPECT_TRUE (controller.getCalls().isEmpty());
}

// Nothing calls for a reload here: the change of the stored value triggers it through the message
// loop, hence the wait.
TEST_F (MidiHandlerTest, ReloadsWhenTheSettingsFileChanges)
{
    userSettings->setValue ("muteMessageId", 64);
    ASSERT_TRUE (
        dispatchMessagesUntil ([this] { return handler->getSettings()[MidiFunction::mute].controller == 64; }));

    receiveCc (64, 127);
    EXPECT_EQ (controller.getCalls(), juce::StringArray ("setMute on remote"));
}

TEST_F (MidiHandlerTest, InputIsFoundByIdentifierIgnoringCase)
{
    setAndReload (MidiSettings::inputDeviceKey, "FADER2-IN");
    EXPECT_EQ (ports.getOpenInput(), "fader2-in");
}

// A device that is not in the list, such as one unplugged for now, is no error. The test below
// differs: there the device is listed but does not open, so the old input is closed and the user
// is told.
TEST_F (MidiHandlerTest, UnknownInputKeepsTheOpenOneAndSaysNothing)
{
    setAndReload (MidiSettings::inputDeviceKey, "gone");
    EXPECT_EQ (ports.getOpenInput(), "fader-in");
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (MidiHandlerTest, InputThatFailsToOpenIsReportedAndClosed)
{
    LogCapture log;
    ports.failingIdentifiers.add ("fader2-in");
    setAndReload (MidiSettings::inputDeviceKey, "fader2-in");

    EXPECT_EQ (ports.getOpenInput(), "");
    EXPECT_FALSE (handler->hasInput());
    EXPECT_EQ (warnings, juce::StringArray ("Error: Failed to open midi input device: Fader Box 2"));
    EXPECT_EQ (log.count ("Failed to open midi input device: Fader Box 2"), 1);
    EXPECT_TRUE (handler->hasOutput()) << "the output is opened after a failed input";
}

// With the input still open, the handler itself has to ignore what arrives while MIDI is off.
TEST_F (MidiHandlerTest, SwitchingOffKeepsTheInputAndClosesTheOutput)
{
    setAndReload (MidiSettings::enabledKey, false);
    EXPECT_EQ (ports.getOpenInput(), "fader-in");
    EXPECT_EQ (ports.getOpenOutputCount(), 0);
}

TEST_F (MidiHandlerTest, MissingOrFailingOutputLeavesNone)
{
    for (const char* identifier : {"", "gone", "fader2-out"})
    {
        ports.failingIdentifiers = juce::StringArray ("fader2-out");
        setAndReload (MidiSettings::outputDeviceKey, identifier);
        EXPECT_FALSE (handler->hasOutput()) << identifier;
        EXPECT_EQ (ports.getOpenOutputCount(), 0) << identifier;
    }
}

TEST (MidiSettingsLoading, DefaultsOfAnEmptyFile)
{
    juce::PropertySet empty;
    const auto settings = MidiSettings::load (empty);

    EXPECT_FALSE (settings.enabled);
    EXPECT_EQ (settings.channel, 1);
    EXPECT_EQ (settings.volumeStepsize, 0.5);
    EXPECT_EQ (settings.inputDevice, "");
    EXPECT_EQ (settings[MidiFunction::volume].controller, 20);
    EXPECT_EQ (settings[MidiFunction::volume].type, 4);
    EXPECT_EQ (settings[MidiFunction::bassBypass].controller, 27);
    EXPECT_EQ (settings[MidiFunction::groupChange].controller, 30);
    // Groups count from 1 here, so group 1 gets 31, right after the group change at 30.
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ (settings[MidiFunctions::group (n)].controller, 30 + n);
    for (const auto& f : settings.functions)
        EXPECT_TRUE (f.enabled);
}

// Controller numbers are limited to 0 to 127, so -4 gives 0 and 1e40 gives 127. A channel outside
// 1 to 16 or a step out of range falls back to the default instead, 1 or 0.5. Text that is not a
// number, such as "x7" or "2,5", also gives the default, while "9.0" is read as 9.
TEST (MidiSettingsLoading, BadValuesAreClampedOrDefaulted)
{
    const struct
    {
        const char* key;
        const char* stored;
        int channel;
        int muteController;
        double step;
    } cases[] = {
        {"midiChannel", "16", 16, 23, 0.5},    {"midiChannel", "17", 1, 23, 0.5},
        {"midiChannel", "0", 1, 23, 0.5},      {"midiChannel", "abc", 1, 23, 0.5},
        {"midiChannel", "9.0", 9, 23, 0.5},    {"muteMessageId", "-4", 1, 0, 0.5},
        {"muteMessageId", "128", 1, 127, 0.5}, {"muteMessageId", "1e40", 1, 127, 0.5},
        {"muteMessageId", "x7", 1, 23, 0.5},   {"muteMessageId", "64.0", 1, 64, 0.5},
        {"volumeStepsize", "6", 1, 23, 6.0},   {"volumeStepsize", "6.5", 1, 23, 0.5},
        {"volumeStepsize", "0.2", 1, 23, 0.5}, {"volumeStepsize", "nan", 1, 23, 0.5},
        {"volumeStepsize", "2,5", 1, 23, 0.5},
    };

    for (const auto& c : cases)
    {
        LogCapture log;
        juce::PropertySet set;
        set.setValue (c.key, c.stored);
        const auto settings = MidiSettings::load (set);

        EXPECT_EQ (settings.channel, c.channel) << c.key << "=" << c.stored;
        EXPECT_EQ (settings[MidiFunction::mute].controller, c.muteController) << c.key << "=" << c.stored;
        EXPECT_EQ (settings.volumeStepsize, c.step) << c.key << "=" << c.stored;
    }
}

TEST (MidiSettingsLoading, AllUsersFileIsTheFallback)
{
    // Declared before the user's set, which keeps only a pointer to it, so it is destroyed after
    // it.
    juce::PropertySet allUsers;
    allUsers.setValue ("dimMessageId", 99);
    juce::PropertySet user;
    user.setFallbackPropertySet (&allUsers);

    EXPECT_EQ (MidiSettings::load (user)[MidiFunction::dim].controller, 99);
}
