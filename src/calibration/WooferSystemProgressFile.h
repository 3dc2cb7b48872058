#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The woofer-system optimiser's progress file "lowopt_progress.txt" in the calibration folder:
    a JSON object with "CurrentStep", "TotalSteps", "StepString" and "StepPercent" (0 to 100),
    every value read through its text form. The local optimiser rewrites it while it works; the
    cloud client copies the service's one into the folder. */
namespace WooferSystemProgressFile
{
constexpr const char* fileName = "lowopt_progress.txt";

/** A progress file longer than this is no progress file and is not read. */
constexpr int64_t maxFileBytes = 64 * 1024;

/** What the progress window shows of the file. */
struct Readout
{
    juce::String status;            ///< the status line (translated)
    std::optional<double> progress; ///< the bar's new value, 0 to 1; none: the bar stays
};

/** The file read once. With a readable object whose "CurrentStep" text is not empty: "Step  "
    (two blanks), the current step, "/", the step count, " : " and the step's name, and the bar
    at StepPercent / 100 kept within 0 to 1 (a missing "StepPercent" reads as 0; one whose text
    is no finite number leaves the bar as it is). Otherwise (no file, a file being rewritten, not
    JSON, too long, no current step): "Initializing..." and the bar as it is. */
Readout read (const juce::File& calibrationFolder);

/** The same for the file's text (tests, benchmarks). */
Readout readText (const juce::String& text);
} // namespace WooferSystemProgressFile
