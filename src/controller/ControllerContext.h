#pragma once

#include "controller/CommandQueue.h"
#include "controller/ControllerBroadcaster.h"
#include "controller/ControllerOwner.h"
#include "controller/MidiFeedback.h"
#include "controller/SnapshotHandover.h"
#include "firmware/AdapterFirmware.h"
#include "network/KNetAdapterNode.h"
#include "network/KNetTransaction.h"
#include "network/kvnKNetEngine.h"
#include "platform/Clock.h"
#include "platform/CompletionOwner.h"
#include "platform/PlatformInfo.h"
#include "platform/Sleeper.h"
#include "setup/SystemSetup.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

/** What the controller's services share: the seams the program was given (sleeper, clock,
    platform, user settings), the objects the controller owns (the engine, the shared transaction,
    the adapter node, the open setup), who owns them (ControllerOwner), the nine broadcasters, the MIDI feedback, the
    controller thread's command queue and the flags that supervision and the setup changes agree on.

    The controller makes one and hands it to each service; a service keeps a reference. The engine,
    the transaction and the adapter node exist from initialise() to the controller's end; the open
    setup is replaced whole by its owner (SetupDocument). */
struct ControllerContext
{
    ControllerContext (Sleeper& sleeper, const Clock& clock, PlatformInfo& platform, juce::PropertySet& settings,
                       ControllerBroadcasters& broadcasters);
    ~ControllerContext();

    ControllerContext (const ControllerContext&) = delete;
    ControllerContext& operator= (const ControllerContext&) = delete;

    Sleeper& sleeper;
    const Clock& clock;
    PlatformInfo& platform;
    juce::PropertySet& settings; // "lastUsedSetup", "LoginID"
    ControllerBroadcasters& broadcasters;

    std::unique_ptr<kvnKNetEngine> engine;
    std::unique_ptr<KNetTransaction> transaction; // the shared one: used on the controller thread only
    std::unique_ptr<KNetAdapterNode> adapterNode;
    std::unique_ptr<AdapterFirmware> adapterFirmware; // the adapter node's own update; goes before the node
    std::unique_ptr<SystemSetup> setup;
    KnobReader::Factory makeKnob; // given to every setup for the PowerMate reader

    std::atomic<MidiFeedback*> midi{nullptr};

    /** No supervision cycle acts while ready is clear (a setup is being replaced) or supervision
        is paused (a measurement). */
    std::atomic<bool> ready{false};
    std::atomic<bool> supervisionEnabled{false};

    /** Counts every setup put in place (OpenSetup), by the setup's owner. */
    std::atomic<int> setupGeneration{0};

    /** The commands that other threads hand to the controller thread. */
    CommandQueue commands;

    /** Sent after queued commands ran, so that the pages' snapshot is made again: a command
        started by a page announces nothing else (its page learns the outcome from here). */
    ControllerBroadcaster commandsRan;

    /** The thread that owns the setup and the bus (the controller thread while it runs). */
    ControllerOwner owner;

    /** The snapshot the controller thread makes and hands to the message thread while it runs
        (the first one as it starts, so a view always finds one). */
    SnapshotHandover snapshots;

    /** True on the controller thread while it runs (not in another thread's turn). */
    bool isRunningControllerThread() const { return owner.threadRuns() && owner.isOwner(); }

    SystemSetup* getSetup() const { return setup.get(); }

    /** What a caller that is not the setup's owner reads instead of the setup while the controller
        thread runs: the newest snapshot that thread handed over. nullptr on the owner, while no
        controller thread runs (the caller is then the setup's only user and reads it itself, as
        the publisher does). Any thread; never waits. */
    std::shared_ptr<const ControllerSnapshot> viewedSnapshot() const;

    /** For a reader that is not the setup's owner while no controller thread runs (a test, a
        tool, the shutdown): a turn of its own, so that no job's step changes the setup under its
        read. Empty for the owner; empty while the controller thread runs (such a reader reads the
        snapshot instead). */
    std::optional<ControllerOwner::Turn> readersTurn() const
    {
        if (owner.isOwner() || owner.threadRuns())
            return std::nullopt;

        return std::optional<ControllerOwner::Turn> (std::in_place);
    }

    /** The open setup's active group; nullptr without one. */
    SpeakerGroup* getActiveGroup() const;

    /** A copy of the open setup's device list, read by the setup's owner: the caller itself when
        it owns the setup, otherwise in a turn of its own (a test's or a tool's thread). */
    std::vector<KNetDevice*> copyDeviceList();

    /** The program's version text, given to every setup made (any thread). */
    juce::String getVersionText() const;
    void setVersionText (const juce::String& text);

    /** Work that needs the setup or the bus, run by their owner and never waited for on the
        message thread: at once on the controller thread; posted to it from the message thread,
        after what waits there and merged with a waiting one of its kind as `merge` says; handed to
        it by a worker, which waits for it (runOnBus). While no controller thread runs (decided
        under the caller's turn) its caller runs it, except on the message thread while commands
        wait or another thread has its turn (it is posted: that thread never waits). `done` runs on
        the message thread after the work (also when it was dropped): at once when the work ran
        there, posted otherwise. */
    void runByOwner (const juce::String& name, CommandQueue::Command work, CommandQueue::Completion done = {},
                     CommandQueue::Merge merge = {});

    /** A change of the open setup that sends requests, run by the setup's owner as runByOwner
        runs work; dropped when another setup was put in place since it was asked for. */
    void changeSetup (const juce::String& name, std::function<void()> change, CommandQueue::Completion done = {});

    /** Runs the work on the message thread later, unless the controller is gone by then. */
    void postToMessageThread (std::function<void()> work) const;

    /** The MIDI feedback operation, on the message thread (posted from any other thread); nothing
        without a MIDI handler. */
    void sendMidiFeedback (void (MidiFeedback::*operation)());

    /** True on the thread that owns the setup: the controller thread while it runs (ControllerOwner). */
    bool isControllerThread() const { return owner.isOwner(); }

    /** Reports (ControllerOwner::report) unless called by the setup's owner; true when it is. */
    bool assertControllerThread (const char* where) const;

    /** A job's step that needs the setup and the bus to itself (a device sequence, the start of a
        measurement, a read of one device, a refresh of the states): handed to the controller
        thread as a command, after what waits there, while the calling worker waits for it; so no
        cycle or other command runs in between, and only the controller thread sends. Run at once
        on the owner (the controller thread itself; any caller while no controller thread runs,
        decided under its turn). Never waited for on the message thread: refused there while the
        thread runs or another thread has its turn. False when
        the step did not run: refused, dropped by the controller's stop, or `stopped` (asked while
        the step waits) answered true first; the step is then never run. Without `stopped`, a
        job's step heeds its job's stop (RunnerJob::shouldExit). While the step runs, the stop
        reaches it through stepShouldEnd(). */
    bool runOnBus (const juce::String& name, const std::function<void()>& step,
                   const std::function<bool()>& stopped = {});

    /** A short read or change of the setup, run by its owner: at once by the owner itself,
        otherwise as runOnBus() hands a step over (a worker waits for it). False when it did not
        run. */
    bool asOwner (const juce::String& name, const std::function<void()>& work);

    /** For a step's walk over devices or steps, asked between two of them: true when the thread
        that runs it is asked to exit (the controller thread's stop) or the worker that handed the
        step over (runOnBus) is stopped. */
    static bool stepShouldEnd();

    /** The command now when called on the controller thread, else posted to its queue, merged
        with a waiting one of its kind as `merge` says. */
    void runOnControllerThread (const juce::String& name, CommandQueue::Command command,
                                CommandQueue::Completion done = {}, CommandQueue::Merge merge = {});

    /** Messages posted to the message thread run only while this is set; cleared first when the
        controller goes, so a late message never reaches a deleted controller. */
    void markGone() { messages.end(); }

private:
    CompletionOwner messages; // what is posted to the message thread on the controller's behalf
    mutable juce::CriticalSection textLock;
    juce::String versionText;
};
