#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** A few threads that stay between runs, for work split into independent pieces (the sections of
    a setup file, say), so that a run does not pay for starting threads.

    run() hands the pieces out to the team and to the calling thread, and returns when every piece
    has ended. One run goes at a time: a run asked for while another goes does its pieces on its
    calling thread alone. The team's threads wait idle between runs; its destruction ends and
    joins them.
*/
class WorkerTeam
{
public:
    /** A team of `helpers` threads besides the caller's (none: run() works alone). */
    explicit WorkerTeam (int helpers);
    ~WorkerTeam();

    WorkerTeam (const WorkerTeam&) = delete;
    WorkerTeam& operator= (const WorkerTeam&) = delete;

    /** Calls work (0) to work (count - 1), each once, on the team and this thread; returns when
        all have ended. An exception thrown by a piece is thrown here, after the others ended. */
    void run (size_t count, const std::function<void (size_t)>& work);

    int getHelperCount() const { return static_cast<int> (threads.size()); }

    /** The team the setup file's sections share: one helper for each further processor, at most
        three. */
    static WorkerTeam& forSetupSections();

private:
    void helperLoop();
    void takePieces();

    std::mutex runLock; // held by the run that uses the team

    std::mutex lock;
    std::condition_variable wake, ended;
    const std::function<void (size_t)>* job = nullptr;
    size_t pieceCount = 0;
    std::atomic<size_t> nextPiece{0};
    int helpersWorking = 0;
    unsigned long generation = 0;
    bool stopping = false;
    std::exception_ptr failure;

    std::vector<std::thread> threads;
};
