#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** A program started as a child process with its stdout and stderr on one pipe.

    It is started with posix_spawn, so that the child runs nothing of this program between its
    creation and the exec (a forked child that allocated there could hang on a lock another thread
    held at the fork). The pipe's end is closed on exec, so other children never hold it open.

    One thread may read the output while another asks whether the program runs, kills it or ends
    the reading; the pipe is closed only when the object goes. A program still running then is
    killed and collected, so that none is left behind as a defunct child. */
class SpawnedProcess
{
public:
    SpawnedProcess() = default;
    ~SpawnedProcess();

    SpawnedProcess (const SpawnedProcess&) = delete;
    SpawnedProcess& operator= (const SpawnedProcess&) = delete;

    /** Starts the program (the first item, a path) with the other items as its arguments. False
        when it cannot be started, or when this object has started one already. */
    bool start (const juce::StringArray& command);

    /** Reads what the program wrote, waiting for some: the count read, 0 at the end of its output
        (every holder of the pipe has closed it, or the reading was ended and what was waiting then
        has been read), -1 on an error or before a start. */
    int readOutput (void* buffer, int maxBytes);

    /** Ends the reading, from any thread: a read that waits returns, and the reads from then on
        give only what was waiting in the pipe, then 0. Once the program has ended, that is all it
        wrote, even while a child of its own still holds the pipe open. */
    void endReading();

    /** False once the program has ended (it is collected then) or when none was started. */
    bool isRunning();

    /** Kills a running program and collects it. */
    void kill();

    /** Whether the ended program did not exit by itself (a signal ended it, or its end could not
        be learnt), and the exit code of one that did (-1 otherwise). */
    bool endedBySignal() const;
    int getExitCode() const;

private:
    bool collect (int options);
    int readWaiting (void* buffer, int maxBytes);

    pid_t pid = -1;
    int outputFd = -1;
    int endFd = -1;      // readable once the reading is to end
    bool ending = false; // the reader's: it has seen the end asked for
    int leftToRead = 0;  // the reader's: what was waiting when it saw the end
    bool ended = false;
    int status = 0;
};
