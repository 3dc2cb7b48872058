/*
 * Runs a woofer-system optimisation from a job file to result files in one folder. readJob() fills
 * the list of pairs with serials, analysePair() adds the responses measured from the recordings,
 * and writeResults() chooses the crossover and the notches and writes three files for a pair. The
 * analyses for the whole job come before the first result, so a bad recording ends the run with no
 * results written. Helpers pass the reason for a failure up in a string, and runLowOpt() turns it
 * into the exit code.
 */
#include "sim/optimisers/LowOpt.h"

#include "devices/results/ResultJson.h"

#include <cmath>

namespace sim::optimisers
{
namespace
{
constexpr const char* jobFileName = "lowopt_config.txt";
constexpr const char* progressFileName = "lowopt_progress.txt";
// Checked before parsing, so that an oversized file is refused without being read.
constexpr int64_t maxJobBytes = 1024 * 1024;
constexpr int maxPositions = 100;
constexpr int notchesPerGroup = 2;
// Room filters are numbered from 4, so with two notches they get 4 and 5, while both woofer groups
// count from 0.
constexpr int roomTrimFirstNdx = 4;
constexpr int jsonDecimals = 6;
constexpr double percent = 100.0;
constexpr double ratingPerDb = 10.0;

// Filled in two steps: readJob() sets the serials, which also form the file names, and
// analysePair() sets the analyses.
struct Pair
{
    juce::String woofer; // serial texts
    juce::String main;
    Analysis front, back, mainAnalysis; // front only in mode 0
};

struct Job
{
    int positions = 1;
    int mode = 0;
    int crossoverMinHz = 0;
    int crossoverMaxHz = 0;
    std::vector<Pair> pairs;
};

// Whole numbers go through 64 bits, so that a long serial keeps its digits. A missing value gives
// an empty text, which readJob() skips.
juce::String uidText (const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return juce::String (static_cast<juce::int64> (value));

    return value.toString();
}

// Fills the job from the first measurement, or returns false with the reason in error. On success
// there is at least one pair and one position.
bool readJob (const juce::File& file, Job& job, juce::String& error)
{
    if (!file.existsAsFile() || file.getSize() > maxJobBytes)
    {
        error = juce::String (jobFileName) + " is missing or too large";
        return false;
    }

    juce::var root;
    juce::FileInputStream stream (file);
    if (ResultJson::parse (stream, root).failed())
    {
        error = juce::String (jobFileName) + " is not JSON";
        return false;
    }

    // getArray() gives null for anything but an array, and the emptiness test has to come before
    // the first element is touched.
    const auto* measurements = root.getProperty ("Measurement", {}).getArray();
    if (measurements == nullptr || measurements->isEmpty() || !ResultJson::isObject (measurements->getReference (0)))
    {
        error = juce::String (jobFileName) + " has no \"Measurement\"";
        return false;
    }

    const auto& first = measurements->getReference (0);
    job.positions = juce::jlimit (1, maxPositions, ResultJson::truncatedIntOf (first.getProperty ("Positions", 1)));
    job.mode = ResultJson::truncatedIntOf (first.getProperty ("Cal_mode", {}));
    job.crossoverMinHz = ResultJson::truncatedIntOf (first.getProperty ("BassExtensionXOMIN", {}));
    job.crossoverMaxHz = ResultJson::truncatedIntOf (first.getProperty ("BassExtensionXOMAX", {}));

    if (const auto* pairs = first.getProperty ("Pairs", {}).getArray())
        for (const auto& pair : *pairs)
        {
            // Pairs are told apart by the woofer alone: a second entry for the same woofer is
            // dropped even if it names another main monitor. The woofer's result files are named
            // after it, so a repeat would write over them.
            const auto woofer = uidText (pair.getProperty ("WE_UID", {}));
            const auto alreadyTaken =
                std::any_of (job.pairs.begin(), job.pairs.end(), [&] (const Pair& p) { return p.woofer == woofer; });
            if (woofer.isEmpty() || woofer == "0" || alreadyTaken)
                continue;

            job.pairs.push_back ({woofer, uidText (pair.getProperty ("Main_UID", {})), {}, {}, {}});
        }

    if (job.pairs.empty())
    {
        error = juce::String (jobFileName) + " names no woofer extension";
        return false;
    }

    return true;
}

// Reads one recording per position and combines their analyses. With kind "0F" and two positions,
// the names end in "_0F0.wav" and "_0F1.wav". The first failure returns at once and leaves result
// as it was.
bool analyseRecordings (const OptimiserRun& run, const juce::String& serial, const juce::String& kind, int positions,
                        Band band, Analysis& result, juce::String& error)
{
    std::vector<Analysis> analyses;

    for (int p = 0; p < positions; ++p)
    {
        const auto name = serial + "_" + kind + juce::String (p) + ".wav";
        juce::String reason;
        auto recording = WavFile::read (run.getFolder().getChildFile (name), reason);
        // The analysis runs only on a recording that could be read, so one test below covers both
        // failures, with reason shared between them.
        auto analysis = recording.has_value() ? RecordingAnalysis::analyse (*recording, band, reason) : std::nullopt;

        if (!analysis.has_value())
        {
            error = "Recording " + name + ": " + reason;
            return false;
        }

        analyses.push_back (*analysis);
    }

    result = RecordingAnalysis::combine (analyses);
    return true;
}

// Mode 0 has separate front and back recordings; another mode has one set, such as "2W" for mode
// 2, which is stored as back. writeResults() can therefore take back as the woofer's response in
// either case.
bool analysePair (const OptimiserRun& run, const Job& job, Pair& pair, juce::String& error)
{
    const auto band = Band::subwoofer();

    if (job.mode == 0)
    {
        if (!analyseRecordings (run, pair.woofer, "0F", job.positions, band, pair.front, error) ||
            !analyseRecordings (run, pair.woofer, "0B", job.positions, band, pair.back, error))
            return false;
    }
    else if (!analyseRecordings (run, pair.woofer, juce::String (job.mode) + "W", job.positions, band, pair.back,
                                 error))
        return false;

    return analyseRecordings (run, pair.main, "0X", job.positions, Band::monitor(), pair.mainAnalysis, error);
}

/** The axis frequency within the job's range where woofer and main differ least (the lowest
    of equal ones); the range's upper end when it holds no axis point. */
int crossoverOf (const Job& job, const Response& woofer, const Response& main)
{
    const auto& axis = FlatResponse::frequencies();
    // Stands as the answer if no axis point lies in the range.
    auto best = static_cast<double> (job.crossoverMaxHz);
    auto smallest = std::numeric_limits<float>::max();

    // The strict comparison keeps the first of equal differences: with 3, 1 and 1 dB at rising
    // frequencies, the second point wins.
    for (size_t i = 0; i < axis.size(); ++i)
        if (axis[i] >= job.crossoverMinHz && axis[i] <= job.crossoverMaxHz && std::abs (woofer[i] - main[i]) < smallest)
        {
            smallest = std::abs (woofer[i] - main[i]);
            best = axis[i];
        }

    return static_cast<int> (std::lround (best));
}

// Makes one named group with the notches in the order chosen, highest peak first, numbered upwards
// from firstNdx. Without notches the group is still written, with an empty filter list.
juce::var filterGroup (const juce::String& name, const Correction& correction, int firstNdx)
{
    juce::Array<juce::var> filters;
    int ndx = firstNdx;

    for (const auto& notch : correction.notches)
    {
        // DynamicObject is reference counted: the var made from it below takes ownership, so
        // nothing here deletes it.
        auto* filter = new juce::DynamicObject();
        filter->setProperty ("fx", notch.frequencyHz);
        filter->setProperty ("db", notch.gainDb);
        filter->setProperty ("q", notch.q);
        filter->setProperty ("ndx", ndx++);

        juce::Array<juce::var> coefficients;
        for (const auto c : peakingCoefficients (notch.frequencyHz, notch.gainDb, notch.q))
            coefficients.add (c);
        filter->setProperty ("coeffs", coefficients);
        filters.add (juce::var (filter));
    }

    auto* group = new juce::DynamicObject();
    group->setProperty ("name", name);
    group->setProperty ("filters", filters);
    return juce::var (group);
}

// The flatness rating is 100 less 10 for each decibel of standard deviation inside the subwoofer
// band. Values of 1 and 3 dB have a mean of 2 and a deviation of 1, which rates 90; 10 dB or more
// rates 0. A constant offset does not lower it.
juce::String resultJson (const juce::String& target, int mode, int crossoverHz, const Response& corrected,
                         double correlation, const juce::Array<juce::var>& groups)
{
    const auto band = Band::subwoofer();
    const auto& axis = FlatResponse::frequencies();
    double sum = 0.0, squares = 0.0;
    int count = 0;

    for (size_t i = 0; i < axis.size(); ++i)
        if (axis[i] >= band.lowHz && axis[i] <= band.highHz)
        {
            sum += corrected[i];
            squares += static_cast<double> (corrected[i]) * corrected[i];
            ++count;
        }

    const auto mean = count > 0 ? sum / count : 0.0;
    // Rounding can bring the variance of a flat response just below zero, which the square root
    // would turn into NaN.
    const auto deviation = count > 0 ? std::sqrt (std::max (0.0, squares / count - mean * mean)) : 0.0;

    auto* root = new juce::DynamicObject();
    root->setProperty ("targetuid", target);
    root->setProperty ("cal_mode", mode);
    root->setProperty ("XO_to_main", crossoverHz);
    root->setProperty ("RateFlatness", juce::jlimit (0.0, percent, percent - ratingPerDb * deviation));
    root->setProperty ("RateCorrelated", correlation);
    root->setProperty ("filtergroups", groups);
    return juce::JSON::toString (juce::var (root), false, jsonDecimals);
}

void writeProgress (const OptimiserRun& run, int step, int total, const juce::String& text)
{
    auto* progress = new juce::DynamicObject();
    progress->setProperty ("CurrentStep", step);
    progress->setProperty ("TotalSteps", total);
    progress->setProperty ("StepString", text);
    // Whole-number division rounds down: step 1 of 3 shows 33. A total of 0 counts as finished and
    // avoids dividing by zero.
    progress->setProperty ("StepPercent", total > 0 ? step * 100 / total : 100);
    ResponseText::rewrite (run.getFolder().getChildFile (progressFileName),
                           juce::JSON::toString (juce::var (progress)));
}

bool writeResults (const OptimiserRun& run, const Job& job, const Pair& pair)
{
    const auto band = Band::subwoofer();
    const auto& woofer = pair.back.responseDb;
    const auto& main = pair.mainAnalysis.responseDb;
    const auto crossover = crossoverOf (job, woofer, main);

    const auto back = Correction::choose (woofer, band, notchesPerGroup, false);
    // Outside mode 0 there is no front recording, so the limit of 0 notches leaves "md_trim"
    // empty.
    const auto front = Correction::choose (pair.front.responseDb, band, job.mode == 0 ? notchesPerGroup : 0, false);
    // The main monitor is corrected up to an octave above the crossover: 80 Hz gives a band up to
    // 160 Hz. choose() reads just the two limits, so the other fields stay 0.
    const auto room =
        Correction::choose (main, Band{band.lowHz, static_cast<float> (2 * crossover), 0, 0}, notchesPerGroup, false);

    // The room notches are left out, as they belong to the main monitor and this sum is applied to
    // the woofer.
    Response filterSum{};
    for (size_t i = 0; i < filterSum.size(); ++i)
        filterSum[i] = back.filterSumDb[i] + front.filterSumDb[i];

    Response corrected{};
    for (size_t i = 0; i < corrected.size(); ++i)
        corrected[i] = woofer[i] + filterSum[i];

    // Compares mean levels within the crossover range: 2 dB apart rates 80, 10 dB or more rates 0.
    const auto correlation = juce::jlimit (
        0.0, percent,
        percent - ratingPerDb * std::abs (RecordingAnalysis::meanOver (woofer, job.crossoverMinHz, job.crossoverMaxHz) -
                                          RecordingAnalysis::meanOver (main, job.crossoverMinHz, job.crossoverMaxHz)));

    juce::Array<juce::var> wooferGroups{filterGroup ("bs_trim", back, 0), filterGroup ("md_trim", front, 0)};
    juce::Array<juce::var> mainGroups{filterGroup ("room_trim", room, roomTrimFirstNdx)};
    const auto& folder = run.getFolder();

    // The writes run in this order and stop at the first that fails, so earlier files of the pair
    // may remain. Both JSON files carry the same crossover and ratings and differ in target and
    // filter groups.
    return ResponseText::rewrite (folder.getChildFile (pair.woofer + "_we.tt"),
                                  ResponseText::make (pair.woofer, corrected, filterSum, woofer)) &&
           folder.getChildFile (pair.woofer + "_WS.txt")
               .replaceWithText (resultJson (pair.woofer, job.mode, crossover, corrected, correlation, wooferGroups)) &&
           folder.getChildFile (pair.main + "_Main.txt")
               .replaceWithText (resultJson (pair.main, job.mode, crossover, corrected, correlation, mainGroups));
}
} // namespace

int runLowOpt (const OptimiserRun& run)
{
    // A scripted failure comes before the job is read, so it needs no valid job file.
    if (run.getFault() == OptimiserRun::Fault::fail)
        return run.failAsScripted();

    Job job;
    juce::String error;
    if (!readJob (run.getFolder().getChildFile (jobFileName), job, error))
        return run.fail (error);

    for (auto& pair : job.pairs)
        if (!analysePair (run, job, pair, error))
            return run.fail (error);

    const auto total = static_cast<int> (job.pairs.size());

    for (int i = 0; i < total; ++i)
    {
        const auto& pair = job.pairs[static_cast<size_t> (i)];

        // Stops before the middle pair is worked on: of five pairs two are finished, and a single
        // pair stops with none.
        if (run.stopsHalfway() && i == total / 2)
        {
            writeProgress (run, i, total, "Optimizing " + pair.woofer);
            return run.stopAsScripted();
        }

        run.say ("optimising " + pair.woofer + " with " + pair.main);
        // Written before the pair's work, so the step counts the pairs already finished; the call
        // after the loop brings it to 100 percent.
        writeProgress (run, i, total, "Optimizing " + pair.woofer);

        if (!writeResults (run, job, pair))
            return run.fail ("cannot write the results of " + pair.woofer);

        run.pace();
    }

    writeProgress (run, total, total, "Done");
    run.say ("done");
    return OptimiserRun::exitDone;
}
} // namespace sim::optimisers
