/*
 * Runs a room calibration job given as tab-separated text and writes two text files per
 * loudspeaker, plus a shared progress file that is overwritten as it goes. runRoomOpt checks the
 * arguments, has readJob group the job's lines by serial, and has analyse measure the
 * loudspeakers. Only then does a second loop choose the corrections and write, because the levels
 * refer to the quietest loudspeaker of the set. Recording names tie the parts together: readJob
 * stores sweep levels under them, and analyse builds the same names to find the files and those
 * levels.
 */
#include "sim/optimisers/RoomOpt.h"

#include "devices/sections/SetupText.h"

#include <limits>
#include <map>

namespace sim::optimisers
{
namespace
{
constexpr const char* jobFileName = "roomopt.txt";
constexpr const char* progressFileName = "roomfit.txt";
constexpr int64_t maxJobBytes = 1024 * 1024;
// The fewest fields a line must have to count as a measurement; it also covers the read of
// fields[6] in readJob.
constexpr int jobFields = 8; // the ninth is empty
constexpr int monitorNotches = 6;
constexpr int subwooferNotches = 4;
constexpr int maxCount = 1000;
// With a gain of 0 dB the frequency and Q of an unused notch have no effect on the sound; they
// just fill its lines.
constexpr float unusedNotchHz = 1000.0f;
constexpr float unusedNotchQ = 1.0f;

/** The optimiser models of the subwoofers (after the job's model mapping). */
const juce::StringArray& subwooferModels()
{
    // Built on the first call and kept. The lookup in isSubwoofer is case-sensitive, so a model in
    // other letters is handled as a monitor.
    static const juce::StringArray models{"Q504A", "Q505A", "Q401A", "Q402A", "Q403A", "Q404A", "RAZ503I"};
    return models;
}

struct Loudspeaker
{
    juce::String serial;
    juce::String model;
    // Kept per recording because a loudspeaker's positions may have been measured with different
    // sweep levels.
    std::map<juce::String, double> sweepLevelOfRecording; // by recording name
    Analysis analysis;
};

/** "<serial>.wav" or "<serial>_<p>.wav" → serial. */
juce::String serialOfRecording (const juce::String& recording)
{
    const auto stem = recording.upToLastOccurrenceOf (".wav", false, true);
    const auto suffix = stem.fromLastOccurrenceOf ("_", false, false);

    // Only a suffix made up of digits is a position: "A7_2.wav" gives "A7", while "A7_left.wav"
    // gives "A7_left". An empty suffix stays part of the serial.
    if (stem.containsChar ('_') && suffix.isNotEmpty() && suffix.containsOnly ("0123456789"))
        return stem.upToLastOccurrenceOf ("_", false, false);

    return stem;
}

// The counterpart of serialOfRecording. Its result is both the file name and the key into
// sweepLevelOfRecording, so the two have to keep the same pattern.
juce::String recordingName (const juce::String& serial, int position)
{
    return position == 0 ? serial + ".wav" : serial + "_" + juce::String (position) + ".wav";
}

bool readJob (const juce::File& file, std::vector<Loudspeaker>& loudspeakers, juce::String& error)
{
    if (!file.existsAsFile() || file.getSize() > maxJobBytes)
    {
        error = juce::String (jobFileName) + " is missing or too large";
        return false;
    }

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    for (const auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens (line, "\t", {});
        // Lines that are too short or do not start with a recording's name are passed over without
        // an error; the job fails only if no line is left.
        if (fields.size() < jobFields || !fields[0].endsWithIgnoreCase (".wav"))
            continue;

        const auto serial = serialOfRecording (fields[0]);
        // Joins the lines of one serial into one loudspeaker, in the order of first mention, which
        // is also the order of the results. The model comes from the serial's first line.
        auto found = std::find_if (loudspeakers.begin(), loudspeakers.end(),
                                   [&] (const Loudspeaker& l) { return l.serial == serial; });
        if (found == loudspeakers.end())
        {
            loudspeakers.push_back ({serial, fields[1], {}, {}});
            // push_back may move the vector's storage, so the iterator has to be fetched again.
            found = std::prev (loudspeakers.end());
        }

        // A recording named on several lines keeps the sweep level of the last one.
        found->sweepLevelOfRecording[fields[0]] = SetupText::parseDecimal (fields[6]);
    }

    if (loudspeakers.empty())
    {
        error = juce::String (jobFileName) + " names no measurement";
        return false;
    }

    return true;
}

bool isSubwoofer (const Loudspeaker& loudspeaker)
{
    return subwooferModels().contains (loudspeaker.model);
}

// Averages the loudspeaker's positions into its analysis. All positions from 0 to positions - 1
// must have a usable recording; the first that does not ends the call with its name and reason in
// error.
bool analyse (const OptimiserRun& run, Loudspeaker& loudspeaker, int positions, juce::String& error)
{
    const auto band = isSubwoofer (loudspeaker) ? Band::subwoofer() : Band::monitor();
    std::vector<Analysis> analyses;

    for (int p = 0; p < positions; ++p)
    {
        const auto name = recordingName (loudspeaker.serial, p);
        juce::String reason;
        auto recording = WavFile::read (run.getFolder().getChildFile (name), reason);
        auto analysis = recording.has_value() ? RecordingAnalysis::analyse (*recording, band, reason) : std::nullopt;

        if (!analysis.has_value())
        {
            error = "Recording " + name + ": " + reason;
            return false;
        }

        const auto sweep = loudspeaker.sweepLevelOfRecording.find (name);
        // A recording the job does not list has no sweep level, so its level stays as measured.
        // Otherwise -30 dB recorded with a sweep of -10 dB becomes -20 dB.
        analysis->levelDb -= sweep != loudspeaker.sweepLevelOfRecording.end() ? sweep->second : 0.0;
        analyses.push_back (*analysis);
    }

    loudspeaker.analysis = RecordingAnalysis::combine (analyses);
    return true;
}

juce::String line (const juce::String& key, double value)
{
    return key + " " + formatNumber (value) + "\r\n";
}

juce::String resultText (const Loudspeaker& loudspeaker, const Correction& correction, double quietestDb)
{
    const auto subwoofer = isSubwoofer (loudspeaker);
    juce::String text;
    text << "[Model] " << loudspeaker.model << "\r\n";
    text << line ("[Time_of_Flight_s]", loudspeaker.analysis.timeOfFlightSeconds);
    // Not the measured level but the change against the quietest loudspeaker: at -20 dB, with the
    // quietest at -26 dB, the line says -6; the quietest itself gets 0.
    text << line ("[Level_dB]", RecordingAnalysis::levelCorrection (loudspeaker.analysis.levelDb, quietestDb));

    const auto notches = subwoofer ? subwooferNotches : monitorNotches;
    // Writes a fixed number of notches however many were chosen. A monitor with two gets Notch_3
    // to Notch_6 as unused ones, so the file's keys depend only on the kind of loudspeaker.
    for (int n = 0; n < notches; ++n)
    {
        const auto prefix = "[Notch_" + juce::String (n + 1);
        const auto used = n < static_cast<int> (correction.notches.size());
        // The conditional yields a temporary, which the const reference keeps alive for the rest
        // of the pass. The empty Notch is a filler whose values are not written.
        const auto& notch = used ? correction.notches[static_cast<size_t> (n)] : Correction::Notch{};
        text << line (prefix + "_Frequency_Hz]", used ? notch.frequencyHz : unusedNotchHz);
        text << line (prefix + "_Gain_dB]", used ? notch.gainDb : 0.0f);
        text << line (prefix + "_Q]", used ? notch.q : unusedNotchQ);
    }

    if (!subwoofer)
    {
        int number = 1;
        // The order sets the numbers: the high shelves become Shelf_1 and Shelf_2, the low ones
        // Shelf_3 and Shelf_4.
        for (const auto* shelf :
             {&correction.highShelf1, &correction.highShelf2, &correction.lowShelf1, &correction.lowShelf2})
        {
            const auto prefix = "[Shelf_" + juce::String (number++);
            text << line (prefix + "_Frequency_Hz]", shelf->frequencyHz);
            text << line (prefix + "_Gain_dB]", shelf->gainDb);
        }
    }

    return text;
}

// Spaces around the number are accepted, but a sign, a point or a letter such as in "3a" is not.
// value is set even when the result is false, so it may be used only after true.
bool positiveCount (const juce::String& text, int& value)
{
    value = SetupText::parseLeadingInt (text);
    return text.trim().containsOnly ("0123456789") && value >= 1 && value <= maxCount;
}
} // namespace

int runRoomOpt (const OptimiserRun& run, const juce::StringArray& arguments)
{
    if (run.getFault() == OptimiserRun::Fault::fail)
        return run.failAsScripted();

    int count = 0, positions = 0;
    if (arguments.size() != 2 || !positiveCount (arguments[0], count) || !positiveCount (arguments[1], positions))
        return run.fail ("usage: roomopt <loudspeaker count> <position count>, both from 1 to " +
                         juce::String (maxCount));

    std::vector<Loudspeaker> loudspeakers;
    juce::String error;
    if (!readJob (run.getFolder().getChildFile (jobFileName), loudspeakers, error))
        return run.fail (error);

    // A count that differs from the job is only reported; the work goes by the loudspeakers the
    // job names.
    if (static_cast<int> (loudspeakers.size()) != count)
        run.say ("the job names " + juce::String (static_cast<int> (loudspeakers.size())) + " loudspeakers, " +
                 juce::String (count) + " were announced");

    // Starts at infinity so that the first level replaces it. It is final only after the loop,
    // which is why no result is written inside it.
    double quietestDb = std::numeric_limits<double>::infinity();

    for (auto& loudspeaker : loudspeakers)
    {
        if (!analyse (run, loudspeaker, positions, error))
            return run.fail (error);

        quietestDb = std::min (quietestDb, loudspeaker.analysis.levelDb);
    }

    const auto total = static_cast<int> (loudspeakers.size());
    const auto progress = run.getFolder().getChildFile (progressFileName);

    for (int i = 0; i < total; ++i)
    {
        const auto& loudspeaker = loudspeakers[static_cast<size_t> (i)];
        const auto subwoofer = isSubwoofer (loudspeaker);
        const auto& measured = loudspeaker.analysis.responseDb;
        const auto correction = Correction::choose (measured, subwoofer ? Band::subwoofer() : Band::monitor(),
                                                    subwoofer ? subwooferNotches : monitorNotches, !subwoofer);
        const auto responseText =
            ResponseText::make (loudspeaker.serial, measured, correction.filterSumDb, correction.corrected (measured));

        // With five loudspeakers total / 2 is 2: the first two are complete, and the third leaves
        // just half a progress file. With one loudspeaker it stops at the first, before any result
        // file.
        if (run.stopsHalfway() && i == total / 2)
        {
            ResponseText::rewrite (progress, ResponseText::halfOf (responseText));
            return run.stopAsScripted();
        }

        run.say ("optimising " + loudspeaker.serial + " (" + juce::String (i + 1) + "/" + juce::String (total) + ")");
        ResponseText::rewrite (progress, responseText);

        // The ".tt" file is tried only after the ".txt" file succeeded. On a failure the files of
        // the loudspeakers before this one stay in the folder.
        if (!run.getFolder()
                 .getChildFile (loudspeaker.serial + ".txt")
                 .replaceWithText (resultText (loudspeaker, correction, quietestDb)) ||
            !ResponseText::rewrite (run.getFolder().getChildFile (loudspeaker.serial + ".tt"), responseText))
            return run.fail ("cannot write the results of " + loudspeaker.serial);

        run.pace();
    }

    run.say ("done");
    return OptimiserRun::exitDone;
}
} // namespace sim::optimisers
