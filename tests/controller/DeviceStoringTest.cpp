#include "support/DeviceSequenceFixture.h"

#include "network/KNetEncoding.h"

#include <cmath>

namespace
{
class DeviceStoringTest : public DeviceSequenceFixture
{
protected:
    /** The stand-alone settings the store page would have filled in. */
    void standAloneSettings (float startupDb = -6.0f)
    {
        auto& s = *(&setup());
        s.setStartupLevel (startupDb);
        s.getSettings().systemSensitivity = -3.0f;
        s.setZdtDelay (30.0f);
        s.setZdtSensitivity (1.0f);
        s.setLedDisable (1);
        s.setInputMode (3);
    }

    static juce::StringArray lines (std::initializer_list<juce::StringArray> parts)
    {
        juce::StringArray all;
        for (const auto& part : parts)
            all.addArray (part);
        return all;
    }

    static juce::StringArray times (int n, const juce::StringArray& part)
    {
        juce::StringArray all;
        for (int i = 0; i < n; ++i)
            all.addArray (part);
        return all;
    }

    sim::SimDevice& sim (uint32_t id) { return *network->findDevice (id); }
};
} // namespace

TEST_F (DeviceStoringTest, StoreSendsEachDeviceItsFramesAndPausesInListOrder)
{
    auto& c = startWithGroup();
    standAloneSettings();
    clearLogs();

    const auto result = c.getDevices().storeSettingsToDevices();
    EXPECT_FALSE (result) << "the offline device and the one with status 2 store nothing";

    // The result names them as the user knows them, in list order.
    juce::StringArray leftOut;
    for (auto* d : {&device (offline), &device (unavailable)})
    {
        ASSERT_TRUE (d->getBarcode().isNotEmpty());
        leftOut.add (d->getName() + " (" + d->getBarcode() + ")");
    }
    EXPECT_EQ (result.notStored, leftOut);

    const auto expected = lines ({
        {"FF 1F 00 00 02", "01 output gain", "01 commit"},
        // First pass: a refresh per device; the TK channels take their level with the offset.
        {"FF 04"},
        times (8, {"FF 04", "50F006 setTkLevel"}),
        times (4, {"FF 04"}),
        // Second pass.
        {"FF 04", "50F006 setLevelGain", "50F006 setStartupLevelTk", "50F006 storeSettingsGen1"},
        times (8, {"FF 04", "50F006 setTkLevel"}),
        {"FF 04", "210A01 setLevelGain", "210A01 setStartupLevel", "210A01 setPowerSavingDelay",
         "210A01 setPowerSavingThreshold", "210A01 setLedDisabled", "210A01 setInputRouting", "210A01 storeSettings"},
        {"FF 04"}, // outside the group
        {"FF 04"}, // offline: its setters send nothing
        // Status 2: the settings go out (this model stores with its start-up level), no store request.
        {"FF 04", "402A01 setLevelGain", "402A01 setStartupLevel", "402A01 storeSettings", "402A01 setPowerSavingDelay",
         "402A01 setPowerSavingThreshold", "402A01 setLedDisabled", "402A01 setInputRouting", "402A01 setInputRouting"},
    });
    EXPECT_EQ (decodedLog().joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // 50 ms after each of 26 refreshes; the TK subwoofer's store waits 50 ms before its request.
    EXPECT_EQ (sleeper.getPauses(), std::vector<int> (27, 50));
    EXPECT_EQ (c.getEngine()->getMasterLevel(), -130.0f) << "the page restores the level";
}

TEST_F (DeviceStoringTest, StoredValuesAreWhatThePowerCycledDevicesWakeUpWith)
{
    auto& c = startWithGroup();
    standAloneSettings();
    ASSERT_FALSE (c.getDevices().storeSettingsToDevices());

    auto& q210aSim = sim (0x210A01);
    auto& outsider = sim (0x201A01);
    q210aSim.powerCycle (true);
    outsider.powerCycle (true);
    network->getAdapter().powerCycle();

    EXPECT_NEAR (double (q210aSim.getValue ("startupLevel", "levelDb")), -6.0, 0.01);
    EXPECT_NEAR (double (q210aSim.getValue ("level", "levelDb")), -3.0, 0.01) << "the level with the sensitivity";
    EXPECT_EQ (int (q210aSim.getValue ("powerSavingDelay", "value")), 30);
    EXPECT_EQ (int (q210aSim.getValue ("led", "disabled")), 1);

    EXPECT_NEAR (double (outsider.getValue ("startupLevel", "levelDb", 0.0)), 0.0, 0.01) << "outside: untouched";
    EXPECT_EQ (network->getAdapter().getOutputGainField(), KNetEncoding::gainQ23Uncapped (-6.0))
        << "the adapter wakes up with the committed start-up gain";

    // The TK channels' levels are stored in the subwoofer.
    auto& tk = sim (0x50F006);
    tk.powerCycle (true);
    EXPECT_NEAR (double (tk.getValue ("tkLevel 1", "levelDb")), -3.0, 0.01);
}

TEST_F (DeviceStoringTest, AdapterStartupGainSaturatesInsteadOfWrapping)
{
    struct Case
    {
        float dB;
        int64_t field;
    };

    // 10^(dB/20) x 0x7FFFFF truncated; +10 dB would be 0x1947AE8 and wrap to 94 7A E8 (the old
    // formula's 94 C5 80 came from a float): it saturates at FF FF FF.
    for (const auto& k : {Case{0.0f, 0x7FFFFF}, Case{-40.0f, 83886}, Case{-60.0f, 8388}, Case{10.0f, 0xFFFFFF}})
    {
        SCOPED_TRACE (k.dB);
        controller.reset();
        network = std::make_shared<sim::SimNetwork>();
        auto& c = startWithGroup();
        standAloneSettings (k.dB);
        c.getDevices().storeSettingsToDevices();
        EXPECT_EQ (network->getAdapter().getStartupGainField(), k.field);
    }
}

TEST_F (DeviceStoringTest, OfflineAdapterGetsOnlyTheSilence)
{
    auto& c = startWithGroup();
    c.getAdapterNode()->setOffline();
    clearLogs();

    EXPECT_FALSE (c.getDevices().storeSettingsToDevices());
    EXPECT_EQ (decodedLog(), juce::StringArray ("FF 1F 00 00 02"));
    EXPECT_TRUE (sleeper.getPauses().empty());
}

TEST_F (DeviceStoringTest, RefusedStartupGainStopsBeforeTheDevices)
{
    auto& c = startWithGroup();
    network->getAdapter().injectReplyFault (sim::ReplyFault::garbled);
    clearLogs();

    EXPECT_FALSE (c.getDevices().storeSettingsToDevices());
    EXPECT_EQ (decodedLog().joinIntoString ("|"), "FF 1F 00 00 02|01 output gain");
}

TEST_F (DeviceStoringTest, RefusedOrVanishingDevicesFailTheStoreAndTheRestIsStillDone)
{
    auto& c = startWithGroup();
    // Only the Q210A could fail here: the others are offline, outside or unavailable, so make
    // the TK subwoofer refuse its store and the Q210A vanish at its level.
    sim (0x50F006).failRequests ("storeSettingsGen1", sim::RequestFault::notAcknowledged);
    sim (0x210A01).failRequests ("setLevelGain", sim::RequestFault::deviceGone);
    clearLogs();

    EXPECT_FALSE (c.getDevices().storeSettingsToDevices());
    EXPECT_EQ (sim (0x402A01).countRequests ("setLedDisabled"), 1) << "the devices after them still get theirs";
    EXPECT_EQ (sim (0x50F006).countRequests ("setTkLevel"), 16);
}

TEST_F (DeviceStoringTest, StandAloneInputTable)
{
    struct Case
    {
        int mode;
        const char* model;
        int mask;
        bool a, b;
    };

    const int c = 2; // the AES channel of input 1
    for (const auto& k :
         {Case{1, "Q201A", 4, false, false}, Case{1, "Q210A", 4, false, false}, Case{2, "Q901A", 3, false, false},
          Case{2, "Q901B", 3, false, false}, Case{2, "Q201A", c, false, false}, Case{4, "Q210A", c + 4, false, true},
          Case{4, "Q201A", c + 4, true, false}, Case{3, "Q210A", c + 4, false, true}, Case{3, "Q201A", c, true, false},
          Case{0, "Q201A", c, true, false}})
    {
        const auto input = DeviceStoring::standAloneInputFor (k.mode, k.model, c);
        EXPECT_EQ (input.mask, k.mask) << k.mode << " " << k.model;
        EXPECT_EQ (input.modeA, k.a) << k.mode << " " << k.model;
        EXPECT_EQ (input.modeB, k.b) << k.mode << " " << k.model;
    }
}

TEST_F (DeviceStoringTest, FactoryResetFramesAndTheLevelRestoredThroughTheMuteRules)
{
    auto& c = startWithGroup();
    c.applyVolume (-20.0f);
    c.setMute (true, false);
    c.setDim (true, false);
    runCommands(); // the mute's requests, sent from the controller thread
    clearLogs();

    EXPECT_FALSE (c.factoryResetGroupDevices()) << "the offline device takes no reset";

    const auto expected = lines ({
        {"FF 1F 00 00 02", "FF 04"},
        // First pass: refreshes; the TK channels flat (delay and notches) and reset.
        {"FF 04"},
        times (8, {"FF 04", "50F006 setTkDelay", "50F006 setTkNotch", "50F006 setTkNotch"}),
        times (4, {"FF 04"}),
        // Second pass: the group's devices only.
        {"FF 04", "50F006 setStartupLevel", "50F006 setSubCrossoverGen1", "50F006 setDelaySamples",
         "50F006 storeSettingsGen1", "50F006 setSubCrossoverGen1", "50F006 setDelaySamples"},
        times (8, {"FF 04"}),
        {"FF 04", "210A01 setInputRouting", "210A01 factoryReset", "210A01 setInputRouting"},
        {"FF 04"}, // offline
        {"FF 04", "402A01 setInputRouting", "402A01 setInputRouting", "402A01 factoryReset", "402A01 setInputRouting",
         "402A01 setInputRouting"},
        // Muted: -120 dB, not the requested -20 dB (nor the dimmed -40 dB).
        {"FF 1F 00 00 08"},
    });
    EXPECT_EQ (decodedLog().joinIntoString ("\n"), expected.joinIntoString ("\n"));
    EXPECT_TRUE (c.getMute());
    EXPECT_EQ (network->getAdapter().getMuteAllValue(), 1);
    EXPECT_EQ (sim (0x201A01).countRequests ("factoryReset"), 0) << "outside the group";

    c.setMute (false, false);
    EXPECT_FLOAT_EQ (c.getEngine()->getMasterLevel(), -40.0f) << "unmuted: still dimmed";
}

TEST_F (DeviceStoringTest, StoredSwitchCountAsksEachGroupDeviceWithASwitch)
{
    auto& c = startWithGroup();
    sim (0x50F006).getStatus().setStoredSwitchOn (true);
    clearLogs();

    // With a switch: the TK subwoofer (on), the offline Q204A and the Q402A (off); the Q210A, the
    // channels and the outside Q201A have none.
    EXPECT_EQ (c.getDevices().countStoredSwitchOff(), 2);
    EXPECT_EQ (sleeper.getPauses(), std::vector<int> (3, 100));
}

// A count stopped before its end (a quit's stop, heeded at the next device) has no number: the
// switches not asked may be off. Before, it gave those counted so far, and none counted read as
// "all stored DIPs ON".
TEST_F (DeviceStoringTest, AStoppedStoredSwitchCountGivesNoNumber)
{
    auto& c = startWithGroup();
    sim (0x50F006).getStatus().setStoredSwitchOn (true);

    // Three devices with a switch: stopped before the first, the second or the third.
    for (const int devicesAsked : {0, 1, 2})
    {
        int looks = 0;
        const auto stop = [&] { return looks++ == devicesAsked; };
        EXPECT_EQ (c.getDevices().countStoredSwitchOff ({}, stop), std::nullopt) << devicesAsked;
        EXPECT_EQ (looks, devicesAsked + 1) << "ended where it was stopped";
    }

    EXPECT_EQ (c.getDevices().countStoredSwitchOff ({}, [] { return false; }), 2) << "run to its end";
}

//==============================================================================
namespace
{
struct RecordingSink : DeviceSequenceSink
{
    void sequenceProgress (const juce::String& title, int done, int total) override
    {
        std::lock_guard<std::mutex> guard (lock);
        titles.add (title);
        steps.push_back ({done, total});
    }

    std::mutex lock;
    juce::StringArray titles;
    std::vector<std::pair<int, int>> steps;
};

template <typename Predicate> bool dispatchUntil (Predicate done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    return done();
}
} // namespace

TEST_F (DeviceStoringTest, RunnerReportsEachStepAndPostsTheResultToTheMessageThread)
{
    auto& c = startWithGroup();
    RecordingSink sink;
    std::optional<DeviceStoring::StoreResult> result;
    bool onMessageThread = false;

    ASSERT_TRUE (c.getDevices().startStoreSettings (
        &sink,
        [&] (DeviceStoring::StoreResult stored)
        {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            result = stored;
        }));
    ASSERT_TRUE (c.getDevices().getSequenceRunner().waitUntilIdle (10000));
    ASSERT_TRUE (dispatchUntil ([&] { return result.has_value(); }));

    EXPECT_FALSE (result->stored);
    EXPECT_EQ (result->notStored.size(), 2) << "the offline device and the one with status 2";
    EXPECT_TRUE (onMessageThread);
    ASSERT_EQ (sink.steps.size(), 27u) << "0, then each of 13 devices in two passes";
    EXPECT_EQ (sink.steps.front(), std::make_pair (0, 26));
    EXPECT_EQ (sink.steps.back(), std::make_pair (26, 26));
    EXPECT_EQ (sink.titles[0], "Store Group Settings to the Monitors");

    std::optional<std::optional<int>> count;
    ASSERT_TRUE (c.getDevices().startCountStoredSwitchOff (nullptr, [&] (std::optional<int> n) { count = n; }));
    ASSERT_TRUE (c.getDevices().getSequenceRunner().waitUntilIdle (10000));
    ASSERT_TRUE (dispatchUntil ([&] { return count.has_value(); }));
    EXPECT_EQ (*count, 3);
}

TEST (DeviceSequenceRunnerCompletion, IsToldOnceTheRunnerIsFreeSoItStartsTheNextRunAtOnce)
{
    DeviceSequenceRunner sequences;
    std::vector<int> results;
    std::vector<bool> busyWhenTold;
    std::optional<bool> nextStarted;
    const auto count = [&] (const DeviceSequenceRunner::Progress&) { return 3; };

    ASSERT_TRUE (sequences.start (
        "store", [] (const DeviceSequenceRunner::Progress&) { return 1; }, nullptr,
        [&] (int stored)
        {
            busyWhenTold.push_back (sequences.isBusy());
            results.push_back (stored);
            nextStarted = sequences.start ("count", count, nullptr,
                                           [&] (int off)
                                           {
                                               busyWhenTold.push_back (sequences.isBusy());
                                               results.push_back (off);
                                           });
        }));
    ASSERT_TRUE (dispatchUntil ([&] { return results.size() == 2; }));
    ASSERT_TRUE (nextStarted.has_value());
    EXPECT_TRUE (*nextStarted) << "the completion's own start is taken";
    EXPECT_EQ (busyWhenTold, (std::vector<bool>{false, false})) << "free before its completion is told";
    EXPECT_EQ (results, (std::vector<int>{1, 3}));
}

// A completion not yet told when its runner goes is dropped: it would reach what its owner held.
TEST (DeviceSequenceRunnerCompletion, IsDroppedWhenTheRunnerGoesFirst)
{
    bool told = false;
    {
        DeviceSequenceRunner sequences;
        ASSERT_TRUE (sequences.start (
            "store", [] (const DeviceSequenceRunner::Progress&) { return 1; }, nullptr, [&] (int) { told = true; }));
        ASSERT_TRUE (sequences.waitUntilIdle (10000)); // its completion is posted
    }

    bool later = false;
    juce::MessageManager::callAsync ([&later] { later = true; });
    ASSERT_TRUE (dispatchUntil ([&] { return later; })); // what was posted before has been taken
    EXPECT_FALSE (told);
}

TEST_F (DeviceStoringTest, RunnerRefusesASecondRunAndTheResetRunsAsOneStepOfTheOwner)
{
    auto& c = startWithGroup();
    juce::WaitableEvent entered, release;

    struct BlockingSink : DeviceSequenceSink
    {
        juce::WaitableEvent *entered, *release;
        bool lockFree = true;
        bool asOwner = false;
        MainController* controller;
        void sequenceProgress (const juce::String&, int done, int) override
        {
            if (done == 1)
            {
                asOwner = ControllerInternals::context (*controller).isControllerThread();
                entered->signal();
                release->wait (10000);
            }
        }
    } sink;
    sink.entered = &entered;
    sink.release = &release;
    sink.controller = &c;

    std::optional<bool> reset;
    ASSERT_TRUE (c.getDevices().startFactoryReset (&sink, [&] (DeviceOperations::ResetResult r) { reset = r.reset; }));
    ASSERT_TRUE (entered.wait (10000));

    EXPECT_TRUE (c.getDevices().getSequenceRunner().isBusy());
    EXPECT_FALSE (c.getDevices().startStoreSettings (nullptr, nullptr)) << "one run at a time";
    EXPECT_TRUE (sink.asOwner) << "the reset runs as one step of the setup's owner: no cycle or command between "
                                  "its steps";

    release.signal();
    ASSERT_TRUE (c.getDevices().getSequenceRunner().waitUntilIdle (10000));
    ASSERT_TRUE (dispatchUntil ([&] { return reset.has_value(); }));
    EXPECT_FALSE (*reset);
}
