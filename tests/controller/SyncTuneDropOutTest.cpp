#include "calibration/SyncTuneRun.h"
#include "controller/ControllerPhaseAlignmentTarget.h"
#include "network/KNetAdapterNode.h"
#include "support/ControllerFixture.h"
#include "support/ImmediateJobProgress.h"

namespace
{
/** A phase alignment on the network of a scenario whose timeline takes devices off the bus and
    back while the run sweeps. Every device of the scenario is placed and plays in the group; one
    supervision cycle (one adapter ping) runs in each pause of the run, so the timeline's pings
    count the run's pauses: 5 of the countdown, then 25 for each pair. */
class SyncTuneDropOutTest : public ControllerFixture
{
protected:
    static constexpr uint32_t monitorId = 0x201A01;
    static constexpr int countdownPauses = SyncTuneRun::countdownSeconds;
    static constexpr int sweepPauses = (SyncTuneRun::lastPhase - SyncTuneRun::firstPhase) / SyncTuneRun::phaseStep + 1;

    void startOn (const juce::String& scenarioJson)
    {
        static const sim::SimCatalogue catalogue = []
        {
            sim::SimCatalogue c;
            c.loadFromFile (sim::Scenario::findDataDirectory().getChildFile ("catalogue.json"));
            return c;
        }();

        sim::Scenario scenario;
        const auto loaded = scenario.loadFromJson (scenarioJson, catalogue);
        ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
        network = scenario.makeNetwork();
        start();
        controller->getAdapterNode()->refresh (true);
        discoverAndSync();
        int index = 0;

        for (auto* device : controller->copyDeviceList())
        {
            device->getPlacementLabel (1, index++, KNetDevice::defaultLayer, false);
            device->getModel()->setGroupOn (true);
            device->setLayoutState (DeviceStateCode::normal);
        }

        runStartPing = network->getAdapterPingCount();
    }

    KNetDevice& device (uint32_t uniqueId)
    {
        for (auto* d : controller->copyDeviceList())
            if (d->getSerialNumber() == uniqueId)
                return *d;

        ADD_FAILURE() << "device " << uniqueId << " not found";
        return *setup().getDevice (0);
    }

    void pairWithMonitor (uint32_t subwooferId)
    {
        device (subwooferId).getModel()->setPhaseCalibratedWith (device (monitorId).getDisplayModelName());
    }

    int phaseOf (uint32_t subwooferId)
    {
        int phase = 12345;
        device (subwooferId).getModel()->getPhase (phase);
        return phase;
    }

    juce::String serialOf (uint32_t uniqueId) { return device (uniqueId).getDisplayModelName(); }

    /** The timeline's ping of a pause of the run: pause p of pair n (both from 1). */
    int pingOfPause (int pair, int pause) const
    {
        return runStartPing + countdownPauses + (pair - 1) * sweepPauses + pause;
    }

    /** A timeline entry at a ping counted from the network's creation (the start of the
        controller takes a few). */
    static juce::String happening (int ping, const char* what, uint32_t uniqueId)
    {
        return "{ \"afterPings\": " + juce::String (ping) + ", \"happening\": \"" + what + "\", \"device\": \"0x" +
               juce::String::toHexString (static_cast<juce::int64> (uniqueId)) + "\" }";
    }

    SyncTuneRun::Result runSweep()
    {
        ControllerPhaseAlignmentTarget target (*controller);
        ImmediateJobProgress progress;
        progress.eachWait = [this] { controller->supervise(); };
        SyncTuneRun runner (target);
        runner.run (progress);
        return runner.getResult();
    }

    int runStartPing = 0;
};
} // namespace

// The default scenario's fault: the Q401A's partner left the bus and came back reset during the
// sweep, and the run stored the phase of what it heard meanwhile.
TEST_F (SyncTuneDropOutTest, APairWhoseMonitorDropsOutMidSweepFailsAndIsNamed)
{
    constexpr uint32_t subwooferId = 0x401A01;
    const int outAt = 10, backAt = 20;
    startOn (R"({ "listeningRoom": { "background": 35 },
                  "timeline": [ )" +
             happening (outAt, "silent", monitorId) + ", " + happening (backAt, "backReset", monitorId) + R"( ],
                  "devices": [ { "model": "Q401A", "uniqueId": "0x401A01", "phaseOffset": 90 },
                               { "model": "Q201A", "uniqueId": "0x201A01" } ] })");
    ASSERT_GT (outAt, pingOfPause (1, 1)) << "out after the first reading";
    ASSERT_LT (backAt, pingOfPause (1, sweepPauses)) << "back before the last";
    pairWithMonitor (subwooferId);
    device (subwooferId).getModel()->setPhase (30, false);

    const auto result = runSweep();

    EXPECT_TRUE (device (monitorId).isOnline()) << "back before the sweep ended";
    EXPECT_EQ (result.pairsStored, 0);
    EXPECT_EQ (phaseOf (subwooferId), 30) << "the phase as before";
    const auto outcome = SyncTuneRun::outcomeOf (result, false);
    EXPECT_FALSE (outcome.success);
    EXPECT_TRUE (outcome.text.contains (serialOf (subwooferId))) << outcome.text;
}

// Three subwoofers share the monitor; the second leaves the bus during the first pair's sweep and
// is back before the third pair. Each pair is its own subwoofer: the second fails, named, and the
// third stores its own phase; none is measured twice.
TEST_F (SyncTuneDropOutTest, PairsArePickedByTheirSerialsWhileASubwooferIsBrieflyOffline)
{
    constexpr uint32_t first = 0x401A01, second = 0x401A02, third = 0x401A03;
    const int outAt = 16, backAt = 45;
    startOn (R"({ "listeningRoom": { "background": 35 },
                  "timeline": [ )" +
             happening (outAt, "silent", second) + ", " + happening (backAt, "back", second) + R"( ],
                  "devices": [ { "model": "Q401A", "uniqueId": "0x401A01", "phaseOffset": -45 },
                               { "model": "Q401A", "uniqueId": "0x401A02", "phaseOffset": 90 },
                               { "model": "Q401A", "uniqueId": "0x401A03", "phaseOffset": 135 },
                               { "model": "Q201A", "uniqueId": "0x201A01" } ] })");
    ASSERT_GT (outAt, pingOfPause (1, 1)) << "out during the first pair";
    ASSERT_LT (outAt, pingOfPause (1, sweepPauses));
    ASSERT_GT (backAt, pingOfPause (2, 1)) << "back after the second pair started";

    for (const auto id : {first, second, third})
    {
        pairWithMonitor (id);
        device (id).getModel()->setPhase (30, false);
    }

    const auto result = runSweep();

    EXPECT_TRUE (device (second).isOnline()) << "back before the run ended";
    EXPECT_EQ (phaseOf (first), -45);
    EXPECT_EQ (phaseOf (second), 30) << "not measured: the phase as before";
    EXPECT_EQ (phaseOf (third), 135);
    EXPECT_EQ (result.pairsStored, 2);
    const auto outcome = SyncTuneRun::outcomeOf (result, false);
    EXPECT_FALSE (outcome.success);
    EXPECT_TRUE (outcome.text.contains (serialOf (second))) << outcome.text;
    EXPECT_FALSE (outcome.text.contains (serialOf (third))) << outcome.text;
}
