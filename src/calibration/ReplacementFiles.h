#pragma once

#include <juce_core/juce_core.h>

/** The calibration files of one group folder handed from a replaced unit's serial text to its
    replacement's. Every copy goes through a temporary file renamed over its destination (a failed
    copy keeps the old file), and the copies of one folder are made as one batch: their data is
    synced in one pass and the folder once, not file by file. */
namespace ReplacementFiles
{
/** The calibration result a group folder may hold ("toorv.json"). */
constexpr const char* resultFileName = "toorv.json";

/** ".tt", ".gra", ".wav", "_1.wav", "_2.wav", "_3.wav", ".gtd", "_1.gtd", "_2.gtd", "_3.gtd",
    ".txt": the files of a device in a group folder without a calibration result. */
const juce::StringArray& measurementSuffixes();

/** Copies the old serial's files of measurementSuffixes() to the new serial's names, in that
    order; missing ones skipped, nothing deleted. The number copied. */
int copyMeasurementFiles (const juce::File& folder, const juce::String& oldSerial, const juce::String& newSerial);

/** Hands the result file's first matching "uid" to the new serial (ReplacementResultFile), then
    copies the old serial's ".wav" and "_1.wav", "_2.wav" ... up to the first one missing. The
    number of recordings copied. */
int rewriteResultAndCopyRecordings (const juce::File& resultFile, const juce::File& folder,
                                    const juce::String& oldSerial, const juce::String& newSerial);

/** Either of the above for the group folder: the result and the recordings when it holds
    "toorv.json", the measurement files otherwise. */
void handOver (const juce::File& folder, const juce::String& oldSerial, const juce::String& newSerial);
} // namespace ReplacementFiles
