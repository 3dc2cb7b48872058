#pragma once

#include "cloud/CloudCalibrationPolicy.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace sim
{
struct CloudRequestRecord;

/** The stand-in's calibration service: server state, queue, sessions, the uploaded measurements
    and a run that computes real results with the optimiser stand-ins' own code (the first room
    calibration's, the second's and the woofer system's), served as the result archive or the
    optimiser's "error.txt". Thread-safe; the run itself works without the lock, so that progress
    requests are answered while it runs. */
class CloudCalibrationService
{
public:
    enum class ServerState
    {
        free,
        busy,
        full
    };

    /** What the stand-in does with the next run request. */
    struct RunScript
    {
        juce::String endWord;  // answered in place of the computed word ("" for the computed one)
        int delayMs = 0;       // waited before the answer
        bool hangUp = false;   // no answer: the connection closes once the result is computed
        int runningPolls = 0;  // result polls answered with the running word first
        bool holdOpen = false; // no answer and no result until the server stops, as a run that never ends
    };

    /** One answer: hangUp closes the connection without a reply. */
    struct Answer
    {
        bool hangUp = false;
        int status = 200;
        std::string body;
        std::string contentType{"text/plain"};
    };

    CloudCalibrationService();
    ~CloudCalibrationService();

    /** The server's state and its request count ("FULL" for a full server). */
    void setServerState (ServerState state, int requestCount = 0);

    /** The queue answers "YES" on the n-th turn poll of a waiting number (0: never). */
    void setTurnAfterPolls (int polls);

    /** The session reply: "{n}" stands for the session's number; default "sessionid:{n}". */
    void setSessionFormat (const juce::String& format);

    /** The script answers this body for its next `times` requests (-1: every time). */
    void scriptReply (const juce::String& script, const std::string& body, int times = 1);

    /** The script answers nothing (the connection closes) for its next `times` requests. */
    void hangUp (const juce::String& script, int times = 1);

    /** The script says nothing at all, the connection left open until the server stops, for its
        next `times` requests (-1: every time): a host gone silent. */
    void fallSilent (const juce::String& script, int times = -1);

    void setRunScript (RunScript script);

    /** The answer to a request for the script; called without the server's lock. */
    Answer answer (const juce::String& script, const CloudRequestRecord& request);

    /** Ends every delayed answer at once (the server stops). */
    void stop();

    /** The names of the entries of the last upload, in order. */
    juce::StringArray lastUploadEntries() const;

private:
    struct Session;
    struct Scripted
    {
        bool hangUp = false;
        bool silent = false;
        std::string body;
        int remaining = 0;
    };

    Answer normal (const juce::String& script, const CloudRequestRecord& request, std::unique_lock<std::mutex>& guard);
    Answer runCalibration (Session& session, std::unique_lock<std::mutex>& guard);
    Session* sessionOf (const CloudRequestRecord& request);
    bool waitUnlessStopped (std::unique_lock<std::mutex>& guard, int ms);
    Answer silenceUntilStopped (std::unique_lock<std::mutex>& guard);

    mutable std::mutex lock;
    std::condition_variable stopped;
    bool stopping = false;
    ServerState state = ServerState::free;
    int requestCount = 0;
    int turnAfterPolls = 1;
    juce::String sessionFormat{"sessionid:{n}"};
    int nextSession = 1;
    int nextWaitingNumber = 1;
    std::map<juce::String, int> pollsByNumber;
    std::map<juce::String, Scripted> scripted;
    RunScript runScript;
    std::map<juce::String, std::unique_ptr<Session>> sessions;
    juce::StringArray uploadEntries;
    juce::File workRoot;
};
} // namespace sim
