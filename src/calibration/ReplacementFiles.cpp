/*
 * Gives the replacement unit its own set of calibration files by copying the old serial's files to
 * names that start with the new serial, within the same folder. handOver chooses the path by
 * whether the result file is there. Each path first collects its source and destination pairs and
 * then passes them to CalibrationFolder::copyFiles in a single call, whose count it returns.
 */
#include "calibration/ReplacementFiles.h"

#include "calibration/ReplacementResultFile.h"
#include "setup/CalibrationFolder.h"

namespace
{
const juce::String recordingSuffix (".wav");
} // namespace

const juce::StringArray& ReplacementFiles::measurementSuffixes()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const juce::StringArray suffixes{".tt",  ".gra",   ".wav",   "_1.wav", "_2.wav", "_3.wav",
                                            ".gtd", "_1.gtd", "_2.gtd", "_3.gtd", ".txt"};
    return suffixes;
}

int ReplacementFiles::copyMeasurementFiles (const juce::File& folder, const juce::String& oldSerial,
                                            const juce::String& newSerial)
{
    std::vector<CalibrationFolder::FileCopy> copies;

    for (const auto& suffix : measurementSuffixes())
    {
        const auto source = folder.getChildFile (oldSerial + suffix);

        if (source.existsAsFile())
            copies.push_back ({source, folder.getChildFile (newSerial + suffix)});
    }

    return CalibrationFolder::copyFiles (copies);
}

int ReplacementFiles::rewriteResultAndCopyRecordings (const juce::File& resultFile, const juce::File& folder,
                                                      const juce::String& oldSerial, const juce::String& newSerial)
{
    // The outcome is not part of the return value, which counts recordings only; rewrite logs its
    // own failures.
    ReplacementResultFile::rewrite (resultFile, oldSerial, newSerial);

    // The recordings whatever became of the result: ".wav", then "_1.wav", "_2.wav" ... up to the
    // first one missing.
    std::vector<CalibrationFolder::FileCopy> copies;
    const auto base = folder.getChildFile (oldSerial + recordingSuffix);

    // A missing ".wav" does not end the search: the numbered recordings are looked for either way.
    if (base.existsAsFile())
        copies.push_back ({base, folder.getChildFile (newSerial + recordingSuffix)});

    // With "_1.wav", "_2.wav" and "_4.wav" present, the loop stops at n = 3 and "_4.wav" is not
    // copied.
    for (int n = 1;; ++n)
    {
        const auto name = "_" + juce::String (n) + recordingSuffix;
        const auto source = folder.getChildFile (oldSerial + name);

        if (!source.existsAsFile())
            break;

        copies.push_back ({source, folder.getChildFile (newSerial + name)});
    }

    return CalibrationFolder::copyFiles (copies);
}

void ReplacementFiles::handOver (const juce::File& folder, const juce::String& oldSerial, const juce::String& newSerial)
{
    const auto result = folder.getChildFile (resultFileName);

    if (result.existsAsFile())
        rewriteResultAndCopyRecordings (result, folder, oldSerial, newSerial);
    else
        copyMeasurementFiles (folder, oldSerial, newSerial);
}
