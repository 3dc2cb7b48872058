#pragma once

#include "platform/JobRunner.h"
#include "platform/Sleeper.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** One run of a deployed optimiser program ("roomopt.exe", "lowopt.exe") as a child process.

    The program is started from the calibration folder, into which the deployment copied it; it
    works in its own folder (a child process here gets no working directory of its own). The
    copy loses the execute permission, so it is set before the start. While the program runs a
    job of this object's runner of one reads its output (stdout and stderr together; a full pipe
    would stall the program) and keeps the last keptOutputBytes for the log. Once the program has
    ended the reader takes what is left in the pipe and ends, also when a child the program left
    behind still holds the pipe open; a stop of the job (a quit) ends the reading at once, and the
    program's end is then its owner's to bring about.

    waitForExit polls through the injected sleeper and counts its pauses as the time waited;
    on the time-out it kills the program. The outcome tells a program that ended by itself
    (with its exit code), one that ended by a signal (a crash: never a success), one that was
    killed at the time-out, and one that could not be started.

    Not thread-safe: one thread starts, waits and reads it. */
class OptimiserProcess
{
public:
    static constexpr const char* roomOptimiserFileName = "roomopt.exe";
    static constexpr const char* wooferOptimiserFileName = "lowopt.exe";
    static constexpr size_t keptOutputBytes = 64 * 1024;
    static constexpr int pollIntervalMs = 20;

    enum class Outcome
    {
        notStarted, // no program, or it could not be started
        running,    // still running (after start, before the wait)
        exited,     // ended by itself; see getExitCode()
        crashed,    // ended by a signal it did not ask for
        timedOut    // killed at the time-out
    };

    explicit OptimiserProcess (Sleeper& sleeper = Sleeper::system());
    ~OptimiserProcess();

    /** The room optimiser of the calibration folder with the loudspeaker and position counts. */
    bool startRoomOptimiser (const juce::File& calibrationFolder, int loudspeakerCount, int positionCount);

    /** The woofer-system optimiser of the calibration folder, without arguments. */
    bool startWooferOptimiser (const juce::File& calibrationFolder);

    /** Starts the program with the arguments: false (with a log line) when it is missing, its
        execute permission cannot be set or it cannot be started, or a run is still going. */
    bool start (const juce::File& program, const juce::StringArray& arguments);

    /** Waits until the program ends or timeoutMs have passed (then it is killed). Returns the
        outcome; the program's output has been drained to its end. */
    Outcome waitForExit (int timeoutMs);

    /** The same, and the program is also killed (outcome timedOut) as soon as stopRequested
        answers true; it is asked between two polls. */
    Outcome waitForExit (int timeoutMs, const std::function<bool()>& stopRequested);

    /** Kills a running program; its outcome becomes timedOut. */
    void kill();

    Outcome getOutcome() const { return outcome; }

    /** The exit code of a program that ended by itself; -1 otherwise. */
    int getExitCode() const { return exitCode; }

    /** True only for a program that ended by itself with exit code 0. */
    bool succeeded() const { return outcome == Outcome::exited && exitCode == 0; }

    /** The last keptOutputBytes of the program's output so far (may be cut inside a line). */
    juce::String getOutputTail() const;

private:
    struct Drain;
    class ReaderJob;

    void finishDrain();
    Outcome reap();

    Sleeper& sleeper;
    std::shared_ptr<Drain> drain;
    Outcome outcome = Outcome::notStarted;
    int exitCode = -1;
    juce::String commandLine;
    JobRunner reader{"optimiser output", 1}; // last: its job ends before the rest goes
};
