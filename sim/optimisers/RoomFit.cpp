/*
 * Runs a room calibration job given as JSON: it reads the loudspeakers, analyses their recordings,
 * chooses filters and leaves one JSON result. runRoomFit drives the steps and announces them
 * through writeStatus in the same file that later holds the result, so whoever polls that file
 * sees progress and then the outcome. readJob fills the loudspeaker list, analyse adds the
 * measurements to it, and speakerOf turns an entry into its result object. Delays and levels are
 * relative to the whole set, so all loudspeakers must be analysed before the first speakerOf call.
 */
#include "sim/optimisers/RoomFit.h"

#include "devices/results/OptimiserResult.h"
#include "devices/results/ResultJson.h"

#include <limits>

namespace sim::optimisers
{
namespace
{
constexpr const char* jobFileName = "toroomfit.json";
constexpr const char* resultFileName = "toorv.json";
constexpr int64_t maxJobBytes = 4 * 1024 * 1024;
constexpr int maxPositions = 100;
constexpr int monitorNotches = 6;
constexpr int subwooferNotches = 4;
constexpr int jsonDecimals = 6;
// Written for both shelves; the notches bring their own q from the correction.
constexpr float shelfQ = 0.5f;

// One entry of the job. readJob leaves analysis at its defaults, and analyse fills it in before
// speakerOf uses it.
struct Loudspeaker
{
    juce::String uid, type, model;
    double sweepLevelDb = 0.0;
    Analysis analysis;
    // The comparison is exact: a type other than "sub", an empty one included, is handled as a
    // monitor.
    bool isSubwoofer() const { return type == "sub"; }
};

// A reader of the target finds either the old text or the new one, not a half-written file. The
// rename is tried only if the temporary file was written in full.
bool writeReplacing (const juce::File& file, const juce::String& text)
{
    juce::TemporaryFile temporary (file);
    return temporary.getFile().replaceWithText (text) && temporary.overwriteTargetFileWithTemporary();
}

// The juce::var objects take ownership of the DynamicObjects by reference count, so nothing is
// deleted here. The result of the write is not passed on: a status that cannot be written does not
// end the run.
void writeStatus (const OptimiserRun& run, int state, const juce::String& description)
{
    auto* status = new juce::DynamicObject();
    status->setProperty ("description", description);
    status->setProperty ("currentstate", juce::String (state));
    auto* root = new juce::DynamicObject();
    root->setProperty ("status", juce::var (status));
    writeReplacing (run.getFolder().getChildFile (resultFileName), juce::JSON::toString (juce::var (root)));
}

bool readJob (const juce::File& file, std::vector<Loudspeaker>& loudspeakers, int& positions, juce::String& error)
{
    juce::var root;
    if (!file.existsAsFile() || file.getSize() > maxJobBytes)
    {
        error = juce::String (jobFileName) + " is missing or too large";
        return false;
    }

    juce::FileInputStream stream (file);
    if (ResultJson::parse (stream, root).failed() || !ResultJson::isObject (root))
    {
        error = juce::String (jobFileName) + " is not a JSON object";
        return false;
    }

    // "nmultipoint" counts the positions beyond the first, hence the 1 added: a value of 3 gives 4
    // positions, read from "<uid>.wav" and "<uid>_1.wav" to "<uid>_3.wav". The limit bounds the
    // number of files looked for per loudspeaker.
    positions = juce::jlimit (1, maxPositions, ResultJson::truncatedIntOf (root.getProperty ("nmultipoint", {})) + 1);

    // If "speakers" is absent or no array, getArray gives null and the list stays empty, which the
    // check after the loop reports. Entries without a uid are skipped, since the uid names the
    // recordings.
    if (const auto* speakers = root.getProperty ("speakers", {}).getArray())
        for (const auto& speaker : *speakers)
        {
            const auto uid = ResultJson::textOf (speaker.getProperty ("uid", {}));
            if (uid.isNotEmpty())
                loudspeakers.push_back ({uid,
                                         ResultJson::textOf (speaker.getProperty ("type", {})),
                                         ResultJson::textOf (speaker.getProperty ("model", {})),
                                         ResultJson::numberOf (speaker.getProperty ("levelsweep", {})),
                                         {}});
        }

    if (loudspeakers.empty())
    {
        error = juce::String (jobFileName) + " names no loudspeaker";
        return false;
    }

    return true;
}

// Reads and analyses the loudspeaker's recordings position by position and stores their average.
// The first recording that fails ends it, with the file's name and the reason in error, and
// loudspeaker.analysis is left untouched.
bool analyse (const OptimiserRun& run, Loudspeaker& loudspeaker, int positions, juce::String& error)
{
    std::vector<Analysis> analyses;
    const auto band = loudspeaker.isSubwoofer() ? Band::subwoofer() : Band::monitor();

    for (int p = 0; p < positions; ++p)
    {
        const auto name = p == 0 ? loudspeaker.uid + ".wav" : loudspeaker.uid + "_" + juce::String (p) + ".wav";
        juce::String reason;
        auto recording = WavFile::read (run.getFolder().getChildFile (name), reason);
        // reason is filled by whichever step failed: if the read gave nothing, the analysis is not
        // started and the reader's text stays.
        auto analysis = recording.has_value() ? RecordingAnalysis::analyse (*recording, band, reason) : std::nullopt;

        if (!analysis.has_value())
        {
            error = "Recording " + name + ": " + reason;
            return false;
        }

        // Takes out the level the sweep was played at, so that loudspeakers measured with
        // different sweeps can be compared: -30 dB recorded with a sweep of -10 dB counts as -20
        // dB.
        analysis->levelDb -= loudspeaker.sweepLevelDb;
        analyses.push_back (*analysis);
    }

    loudspeaker.analysis = RecordingAnalysis::combine (analyses);
    return true;
}

juce::var arrayOf (const Response& values)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated (static_cast<int> (values.size()));
    for (const auto value : values)
        list.add (value);
    return list;
}

juce::var filterOf (const char* type, float frequency, float gain, float q)
{
    auto* filter = new juce::DynamicObject();
    filter->setProperty ("type", type);
    filter->setProperty ("fc", frequency);
    filter->setProperty ("g", gain);
    filter->setProperty ("q", q);
    return juce::var (filter);
}

// Builds the result object of one loudspeaker. farthestSeconds and quietestDb must come from the
// complete set. The correction is chosen in the same band that analyse took the response's 0 dB
// from.
juce::var speakerOf (const Loudspeaker& loudspeaker, double farthestSeconds, double quietestDb)
{
    const auto& measured = loudspeaker.analysis.responseDb;
    const auto subwoofer = loudspeaker.isSubwoofer();
    const auto correction = Correction::choose (measured, subwoofer ? Band::subwoofer() : Band::monitor(),
                                                subwoofer ? subwooferNotches : monitorNotches, !subwoofer);

    juce::Array<juce::var> sos;
    for (const auto& notch : correction.notches)
        sos.add (filterOf (RoomFitResult::notchType, notch.frequencyHz, notch.gainDb, notch.q));

    // A subwoofer's list ends with its notches. For a monitor the first high shelf and the first
    // low shelf follow, in that order.
    if (!subwoofer)
    {
        sos.add (filterOf (RoomFitResult::highShelfType, correction.highShelf1.frequencyHz,
                           correction.highShelf1.gainDb, shelfQ));
        sos.add (filterOf (RoomFitResult::lowShelfType, correction.lowShelf1.frequencyHz, correction.lowShelf1.gainDb,
                           shelfQ));
    }

    auto* filter = new juce::DynamicObject();
    filter->setProperty ("sos", sos);

    auto* raw = new juce::DynamicObject();
    raw->setProperty ("Hmsmdb", arrayOf (measured));
    raw->setProperty ("Hsmdb", arrayOf (measured));

    auto* speaker = new juce::DynamicObject();
    speaker->setProperty ("uid", loudspeaker.uid);
    speaker->setProperty ("type", loudspeaker.type);
    speaker->setProperty ("model", loudspeaker.model);
    // The delay that lines the loudspeaker up with the farthest monitor: 0.012 s less 0.009 s
    // gives 0.003 s. It is negative for a subwoofer that is farther away than the monitors.
    speaker->setProperty ("delayrel", farthestSeconds - loudspeaker.analysis.timeOfFlightSeconds);
    // Written as a positive attenuation: at -20 dB, with the quietest at -26 dB, levelCorrection
    // gives -6 and the file gets 6.
    speaker->setProperty ("levelcorrdb",
                          -RecordingAnalysis::levelCorrection (loudspeaker.analysis.levelDb, quietestDb));
    speaker->setProperty ("raw", juce::var (raw));
    speaker->setProperty ("filter", juce::var (filter));
    return juce::var (speaker);
}
} // namespace

int runRoomFit (const OptimiserRun& run)
{
    // Comes before the first status, so a scripted failure leaves an existing result file as it
    // was.
    if (run.getFault() == OptimiserRun::Fault::fail)
        return run.failAsScripted();

    writeStatus (run, 1, "Reading the measurements");

    std::vector<Loudspeaker> loudspeakers;
    int positions = 1;
    juce::String error;
    if (!readJob (run.getFolder().getChildFile (jobFileName), loudspeakers, positions, error))
        return run.fail (error);

    writeStatus (run, 2, "Analysing the measurements");
    for (auto& loudspeaker : loudspeakers)
        if (!analyse (run, loudspeaker, positions, error))
            return run.fail (error);

    writeStatus (run, 3, "Optimizing");
    // Stops after the analysis and before any speaker object is built, so the last status written
    // is state 3.
    if (run.stopsHalfway())
        return run.stopAsScripted();

    // Infinity lets the first level replace it; readJob guarantees at least one loudspeaker.
    // Subwoofers count for the quietest level but not for the farthest distance.
    double farthest = 0.0, quietestDb = std::numeric_limits<double>::infinity();
    for (const auto& loudspeaker : loudspeakers)
    {
        if (!loudspeaker.isSubwoofer())
            farthest = std::max (farthest, loudspeaker.analysis.timeOfFlightSeconds);

        quietestDb = std::min (quietestDb, loudspeaker.analysis.levelDb);
    }

    juce::Array<juce::var> speakers;
    for (const auto& loudspeaker : loudspeakers)
    {
        run.say ("optimising " + loudspeaker.uid);
        speakers.add (speakerOf (loudspeaker, farthest, quietestDb));
        run.pace();
    }

    writeStatus (run, 4, "Writing the results");

    // The final status travels in the same object as the results, so "Done" cannot appear before
    // they do.
    auto* status = new juce::DynamicObject();
    status->setProperty ("description", "Done");
    status->setProperty ("currentstate", "5");

    juce::Array<juce::var> axis;
    for (const auto frequency : FlatResponse::frequencies())
        axis.add (frequency);

    auto* root = new juce::DynamicObject();
    root->setProperty ("status", juce::var (status));
    root->setProperty ("f", axis);
    root->setProperty ("speaker", speakers);

    // Six decimals keep "delayrel" to a microsecond. Unlike the status writes, this one is
    // checked, because without it the run has no result.
    if (!writeReplacing (run.getFolder().getChildFile (resultFileName),
                         juce::JSON::toString (juce::var (root), false, jsonDecimals)))
        return run.fail ("cannot write " + juce::String (resultFileName));

    run.say ("done");
    return OptimiserRun::exitDone;
}
} // namespace sim::optimisers
