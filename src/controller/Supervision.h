#pragma once

#include "controller/AudioState.h"
#include "controller/ControllerContext.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

class CloudService;

/** The controller thread's work: the commands other threads queued, one at a time, and every
    100 ms between two of them one supervision cycle of the adapter and the network (adapter lost
    and found, ping and hardware events, every fifth cycle discovery and reconciliation of the
    device list, the network-wide state again after a change), then the PowerMate knob's and the
    adapter's controls.

    It runs on the controller thread, which owns the setup: each command and each cycle in a turn
    of its own (ControllerOwner::Turn), so that no other thread's turn comes in between. */
class Supervision
{
public:
    static constexpr int cyclePeriodMs = 100;        // the controller thread's cycle
    static constexpr int discoveryCycle = 5;         // discovery and reconciliation every fifth cycle
    static constexpr int adapterLostPauseMs = 500;   // after the network was reset for a lost adapter
    static constexpr int firstReconciledAddress = 2; // the device addresses reconciliation walks
    static constexpr int lastReconciledAddress = 124;

    /** `thread` is the controller thread, whose wait a stop ends at once. `groupStep` makes the
        adapter's group step (+1 or -1). */
    Supervision (ControllerContext& context, juce::Thread& thread, AudioState& audio, CloudService& cloud,
                 std::function<void (int step)> groupStep);

    /** The thread's body: a wait of one cycle period (a queued command or a stop ends it), then
        one queued command, then runCycle() when it is due, until the thread is asked to exit; the
        commands that wait by then are dropped. */
    void runControllerLoop();

    /** What the thread does after each wait: supervise(), then the knob and the adapter's
        controls. Nothing while a firmware update runs. Tests call it in place of the thread. */
    void runCycle();

    /** One supervision cycle. Nothing while the controller is not ready, supervision is paused
        or a firmware update runs. */
    void supervise();

    /** The PowerMate knob's state taken once: rotation steps the level, else a long press toggles
        the bypass, else a press toggles mute. */
    void handleKnob();

    /** The adapter's pending controls taken once: a group step, then a level step or a mute
        toggle. */
    void handleAdapterEvents();

    /** One turn of the thread: the next queued command (if one waits), then runCycle() when
        `cycleDue` says a cycle is due and no stop was asked. True when the cycle ran. On the
        running controller thread, the snapshot is made again and handed over after the command
        (before its completion), after the cycle, and when another thread changed something
        meanwhile (SnapshotHandover). */
    bool runTurn (const std::function<bool()>& cycleDue);

    /** Runs the first command queued for the controller thread on the calling thread and announces
        it (commandsRan); false when none waits. */
    bool runNextCommand();

    /** Runs the commands queued for the controller thread on the calling thread, one after the
        other, each announced (tests, whose controller thread does not run). The number run. */
    int runQueuedCommands();

    /** The supervision cycle counter (1 to 5 after a cycle; 0 after the fifth), reset by a new
        setup. */
    int getSupervisionCycle() const { return supervisionCycle.load(); }
    void resetCycleCounter() { supervisionCycle = 0; }

    bool isNetworkRefreshRequested() const { return networkChangedFlag.load(); }
    void requestNetworkRefresh() { networkChangedFlag = true; }
    void clearNetworkRefresh() { networkChangedFlag = false; }

    /** What the last cycle knew of the adapter (cleared at start-up). */
    void setAdapterWasOnline (bool online) { adapterWasOnline = online; }

    /** Why the listed adapter cannot be opened, as the last cycle read it from the link ("Permission
        denied"); empty while it is open or none is listed. Any thread. */
    juce::String getAdapterOpenProblem() const;

private:
    /** The snapshot made and handed over (the running controller thread). */
    void remakeSnapshot();

    /** After a turn of the running controller thread: the snapshot made again after a cycle or
        a change of another thread, and the hand-over announced when there was one. */
    void handOverAfterTurn (bool commandRan, bool cycled);

    bool reconnectAdapter();
    void readAdapterOpenProblem();
    void markEveryDeviceOffline();
    void forEachTkChannel (const KNetDevice& subwoofer, const std::function<void (KNetDevice&)>& visit);
    void markTkChannels (const KNetDevice& subwoofer, int address, bool online);
    void moveTkChannels (const KNetDevice& subwoofer, int from, int to);
    bool reconcileAddresses();
    bool reconcileDevice (KNetDevice& device, int address);
    bool answersAt (int address);
    bool lookForSilentDevices (const std::vector<KNetDevice*>& devices);
    void resendNetworkState();
    void pauseCycle (int ms);

    ControllerContext& context;
    juce::Thread& thread;
    AudioState& audio;
    CloudService& cloud;
    std::function<void (int)> groupStep;

    std::atomic<bool> networkChangedFlag{false};
    std::atomic<bool> adapterWasOnline{false};
    std::atomic<int> supervisionCycle{0};

    mutable std::mutex openProblemLock;
    juce::String adapterOpenProblem; // under openProblemLock

    // The address of every device that fell silent there, by serial (controller thread only).
    std::map<int64_t, int> silentAddresses;
};
