#pragma once

#include "sim/optimisers/Correction.h"

#include <juce_core/juce_core.h>

namespace sim::optimisers
{
/** What the stand-in optimisers share: their folder, the fault script, "error.txt", the
    response texts and their exit codes.

    Exit codes: 0 done; 1 failed, with the reason in "error.txt"; 3 stopped halfway by the fault
    script (no "error.txt", as a program that was ended). A crash ends the program by SIGABRT.

    The fault script "sim-optimiser.cfg" in the working folder holds "key=value" lines ("#"
    starts a comment):
      fault=fail      writes "error.txt" (the text of message=, or a default) and exits 1
                      before any result
      fault=halfway   does half of the work (the first n/2 devices, the progress file of the next
                      one written up to half its rows), then exits 3
      fault=hang      the same half, then prints "hanging" and waits until it is killed
      fault=crash     the same half, then aborts
      pace_ms=N       pauses N ms after each device (for a demonstration; tests leave it 0) */
class OptimiserRun
{
public:
    static constexpr int exitDone = 0;
    static constexpr int exitFailed = 1;
    static constexpr int exitStopped = 3;

    static constexpr const char* faultFileName = "sim-optimiser.cfg";
    static constexpr const char* errorFileName = "error.txt";

    enum class Fault
    {
        none,
        fail,
        halfway,
        hang,
        crash
    };

    OptimiserRun (juce::String programName, juce::File workingFolder);

    const juce::File& getFolder() const { return folder; }
    Fault getFault() const { return fault; }
    bool stopsHalfway() const { return fault == Fault::halfway || fault == Fault::hang || fault == Fault::crash; }

    /** Writes "error.txt" with the reason, prints it and returns exitFailed. */
    int fail (const juce::String& reason) const;

    /** For fault=fail: the scripted failure. */
    int failAsScripted() const;

    /** Ends the run as the script says once half the work is done: exits 3, hangs or crashes.
        Never returns for hang and crash. */
    int stopAsScripted() const;

    /** The pause after each device (pace_ms). */
    void pace() const;

    /** Prints a line on stdout (the calibration log keeps it). */
    void say (const juce::String& text) const;

private:
    juce::String name;
    juce::File folder;
    Fault fault = Fault::none;
    juce::String failureMessage;
    int paceMs = 0;
};

/** The response text of a device (".tt", "_we.tt", "roomfit.txt"): the name line (serial text
    and ".gtd"), one row per axis point with four tab-separated numbers, and a closing line that
    is no row. Lines end with CR LF. */
namespace ResponseText
{
constexpr const char* closingLine = "END";

/** The rows of the text for fields 2 to 4 as given. */
juce::String make (const juce::String& serialText, const Response& field2, const Response& field3,
                   const Response& field4);

/** The same text cut off after half its rows, in the middle of the next row (a file still being
    written). */
juce::String halfOf (const juce::String& text);

/** Rewrites the file in place, as the optimiser does with its progress file. */
bool rewrite (const juce::File& file, const juce::String& text);
} // namespace ResponseText

/** A number in a result text: up to six significant digits. */
juce::String formatNumber (double value);
} // namespace sim::optimisers
