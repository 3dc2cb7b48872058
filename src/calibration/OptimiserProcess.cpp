#include "calibration/OptimiserProcess.h"

#include "platform/SpawnedProcess.h"

#include <mutex>

namespace
{
constexpr int readChunkBytes = 4096;

void log (const juce::String& text)
{
    juce::Logger::writeToLog ("Optimiser: " + text);
}
} // namespace

/** What the program and the reader share; the reader's job holds it too. */
struct OptimiserProcess::Drain
{
    SpawnedProcess process;

    std::mutex lock;
    juce::MemoryBlock tail; // at most keptOutputBytes

    void run()
    {
        // A read returns what the program has written so far, so every line reaches the tail as
        // soon as it is written.
        char buffer[readChunkBytes];

        for (;;)
        {
            const auto count = process.readOutput (buffer, sizeof (buffer));
            if (count <= 0)
                break;

            keep (buffer, static_cast<size_t> (count));
        }
    }

    void keep (const char* bytes, size_t count)
    {
        std::lock_guard<std::mutex> guard (lock);

        if (count >= keptOutputBytes)
        {
            tail.replaceAll (bytes + count - keptOutputBytes, keptOutputBytes);
            return;
        }

        const auto overflow = tail.getSize() + count > keptOutputBytes ? tail.getSize() + count - keptOutputBytes : 0;
        if (overflow > 0)
            tail.removeSection (0, overflow);

        tail.append (bytes, count);
    }
};

/** Reads the program's output until its end, or until the reading is ended (the program ended, or
    the job was asked to end). */
class OptimiserProcess::ReaderJob final : public RunnerJob
{
public:
    explicit ReaderJob (std::shared_ptr<Drain> drainToRead)
        : RunnerJob ("Optimiser output"), drain (std::move (drainToRead))
    {
    }

private:
    void perform() override { drain->run(); }
    void askedToEnd() override { drain->process.endReading(); }

    std::shared_ptr<Drain> drain;
};

OptimiserProcess::OptimiserProcess (Sleeper& sleeperToUse) : sleeper (sleeperToUse) {}

OptimiserProcess::~OptimiserProcess()
{
    if (outcome == Outcome::running)
        kill();

    finishDrain();
}

bool OptimiserProcess::startRoomOptimiser (const juce::File& calibrationFolder, int loudspeakerCount, int positionCount)
{
    return start (calibrationFolder.getChildFile (roomOptimiserFileName),
                  {juce::String (loudspeakerCount), juce::String (positionCount)});
}

bool OptimiserProcess::startWooferOptimiser (const juce::File& calibrationFolder)
{
    return start (calibrationFolder.getChildFile (wooferOptimiserFileName), {});
}

bool OptimiserProcess::start (const juce::File& program, const juce::StringArray& arguments)
{
    if (outcome == Outcome::running)
    {
        log ("a run is still going; " + program.getFullPathName() + " not started");
        return false;
    }

    finishDrain();
    exitCode = -1;
    outcome = Outcome::notStarted;

    juce::StringArray command{program.getFullPathName()};
    command.addArray (arguments);
    commandLine = command.joinIntoString (" ");

    if (!program.existsAsFile())
    {
        log ("no program at " + program.getFullPathName());
        return false;
    }

    // The deployment's copy drops the permission; the program cannot be started without it.
    if (!program.setExecutePermission (true))
    {
        log ("cannot make " + program.getFullPathName() + " executable");
        return false;
    }

    auto newDrain = std::make_shared<Drain>();
    if (!newDrain->process.start (command))
    {
        log ("cannot start " + commandLine);
        return false;
    }

    drain = newDrain;
    reader.run (std::make_unique<ReaderJob> (newDrain));
    outcome = Outcome::running;
    log ("started " + commandLine);
    return true;
}

OptimiserProcess::Outcome OptimiserProcess::waitForExit (int timeoutMs)
{
    return waitForExit (timeoutMs, nullptr);
}

OptimiserProcess::Outcome OptimiserProcess::waitForExit (int timeoutMs, const std::function<bool()>& stopRequested)
{
    if (outcome != Outcome::running)
        return outcome;

    for (int waited = 0;; waited += pollIntervalMs)
    {
        if (!drain->process.isRunning())
        {
            outcome = reap();
            break;
        }

        if (stopRequested != nullptr && stopRequested())
        {
            log ("stopped on request; killing " + commandLine);
            kill();
            break;
        }

        if (waited >= timeoutMs)
        {
            log ("no end after " + juce::String (timeoutMs) + " ms; killing " + commandLine);
            kill();
            break;
        }

        sleeper.sleepMs (pollIntervalMs);
    }

    finishDrain();
    return outcome;
}

/** The program was found ended by the isRunning() that collected it. */
OptimiserProcess::Outcome OptimiserProcess::reap()
{
    if (drain->process.endedBySignal())
    {
        log (commandLine + " ended by a signal");
        return Outcome::crashed;
    }

    exitCode = drain->process.getExitCode();
    log (commandLine + " ended with exit code " + juce::String (exitCode));
    return Outcome::exited;
}

void OptimiserProcess::kill()
{
    if (outcome != Outcome::running || drain == nullptr)
        return;

    // Collected at once, so that it leaves no defunct child behind.
    drain->process.kill();
    outcome = Outcome::timedOut;
}

void OptimiserProcess::finishDrain()
{
    if (drain == nullptr)
        return;

    // The program has ended: all it wrote is in the pipe now, and the reader takes that and ends,
    // whoever else still holds the pipe open.
    drain->process.endReading();
    reader.waitUntilIdle (-1);
}

juce::String OptimiserProcess::getOutputTail() const
{
    if (drain == nullptr)
        return {};

    std::lock_guard<std::mutex> guard (drain->lock);
    return juce::String::fromUTF8 (static_cast<const char*> (drain->tail.getData()),
                                   static_cast<int> (drain->tail.getSize()));
}
