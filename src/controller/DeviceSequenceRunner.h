#pragma once

#include "platform/JobRunner.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** Where a device sequence tells how far it got: step `done` of `total` (a device of a pass, a
    group folder of a replacement). Called on the runner's thread; a progress window keeps
    the numbers and shows them from its own timer. */
class DeviceSequenceSink
{
public:
    virtual ~DeviceSequenceSink() = default;
    virtual void sequenceProgress (const juce::String& title, int done, int total) = 0;
};

/** Runs the long device sequences of the controller (storing settings into the devices, the factory
    reset, the count of Stored switches, a replacement's file work) as jobs of a runner of one
    thread, one at a time, so the window stays alive while they take seconds; a quit sees them in
    the runner's registry and stops them as it stops every job.

    The job reports its steps to the sink (which must outlive the run) and returns an int result;
    the completion gets that result on the message thread (the job's completion on its runner),
    posted there once the job ended and the runner is free again, so a completion may start the
    next run at once. A completion still posted when the runner is destroyed is dropped. The owner
    destroys the runner (or calls waitUntilIdle) before anything the jobs use. */
class DeviceSequenceRunner
{
public:
    using Progress = std::function<void (int done, int total)>;
    using Job = std::function<int (const Progress& progress)>;
    using Completion = std::function<void (int result)>;

    DeviceSequenceRunner() = default;
    ~DeviceSequenceRunner();

    DeviceSequenceRunner (const DeviceSequenceRunner&) = delete;
    DeviceSequenceRunner& operator= (const DeviceSequenceRunner&) = delete;

    /** Starts the job on the runner's thread. False, with a log line and nothing started, while
        another run is under way. */
    bool start (const juce::String& title, Job job, DeviceSequenceSink* sink, Completion completion);

    /** True from start() until the job has returned. */
    bool isBusy() const { return busy.load(); }

    /** Asks the job under way to end (the program is closing), as a stop of its runner does: a job
        that asks isStopRequested() between its steps ends at the next one. The next start() clears
        it. */
    void requestStop();
    bool isStopRequested() const { return stopRequested.load(); }

    /** Waits for the running job to return; true when none runs (any more). -1 waits for ever. */
    bool waitUntilIdle (int timeoutMs = -1);

    /** The title of the current run (any thread). */
    juce::String getTitle() const;

private:
    class SequenceJob;

    std::atomic<bool> busy{false};
    std::atomic<bool> stopRequested{false};
    mutable std::mutex lock;
    juce::String title;
    JobRunner jobs{"deviceSequence", 1}; // last: its job ends, and its completion is dropped, before what it uses goes

    JUCE_LEAK_DETECTOR (DeviceSequenceRunner)
};
