// A group folder's files handed from the old unit's serial to the new one's, copied as one batch.
#include "calibration/ReplacementFiles.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// The serials differ only in the last digit and have the same length, so a wildcard for one cannot
// match the files of the other.
const juce::String oldSerial ("1089537"), newSerial ("1089538");

juce::StringArray newSerialFiles (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, newSerial + "*"))
        names.add (file.getFileName().fromFirstOccurrenceOf (newSerial, false, false));
    // A directory listing has no guaranteed order, so both this list and the expected one are
    // sorted before they are compared.
    names.sort (false);
    return names;
}

// The presence of "toorv.json" selects the behaviour. Without it, the known suffixes are copied
// and ".other" is left behind. With it, only recordings are handed over, and the serial inside the
// JSON is replaced.
TEST (ReplacementFiles, EachKindOfGroupFolderHandsOverItsFiles)
{
    struct Case
    {
        const char* name;
        juce::StringArray oldFiles; // suffixes of the old serial present
        const char* resultJson;     // nullptr: no "toorv.json"
        juce::StringArray newFiles; // suffixes of the new serial afterwards
    };

    // In the last case ".wav" and "_1.wav" exist but "_2.wav" does not, so the copying stops there
    // and "_3.wav" is left out although it is present.
    const Case cases[] = {
        {"nothing of the old unit", {}, nullptr, {}},
        {"local calibration: the listed files",
         {".tt", ".gra", ".wav", "_1.wav", "_2.wav", "_3.wav", ".gtd", "_1.gtd", "_2.gtd", "_3.gtd", ".txt", ".other"},
         nullptr,
         {".tt", ".gra", ".wav", "_1.wav", "_2.wav", "_3.wav", ".gtd", "_1.gtd", "_2.gtd", "_3.gtd", ".txt"}},
        {"a result: recordings up to the first gap",
         {".tt", ".gtd", ".wav", "_1.wav", "_3.wav"},
         R"({"speaker": [{"uid": "OLD"}]})",
         {".wav", "_1.wav"}},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        TempFolder temp;
        const auto& folder = temp.get();

        // Each file's content names its own suffix, so a copy that lands under the wrong suffix is
        // noticed below.
        for (const auto& suffix : k.oldFiles)
            folder.getChildFile (oldSerial + suffix).replaceWithText ("data " + suffix);

        if (k.resultJson != nullptr)
            folder.getChildFile ("toorv.json").replaceWithText (juce::String (k.resultJson).replace ("OLD", oldSerial));

        ReplacementFiles::handOver (folder, oldSerial, newSerial);

        auto expected = k.newFiles;
        expected.sort (false);
        EXPECT_EQ (newSerialFiles (folder).joinIntoString (" "), expected.joinIntoString (" "));
        for (const auto& suffix : k.newFiles)
            EXPECT_EQ (folder.getChildFile (newSerial + suffix).loadFileAsString(), "data " + suffix);

        if (k.resultJson != nullptr)
        {
            // The whole text is compared, so nothing but the serial may change, not even the
            // spacing.
            EXPECT_EQ (folder.getChildFile ("toorv.json").loadFileAsString(),
                       juce::String (k.resultJson).replace ("OLD", newSerial));
        }

        // Files made here begin with a serial or "toorv", so a name with a leading dot can only be
        // a leftover of the copying.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no temporary left";
    }
}

TEST (ReplacementFiles, ACopyThatFailsKeepsItsOldFileAndTheOthersAreMade)
{
    LogCapture logs;
    TempFolder temp;
    const auto& folder = temp.get();

    for (const auto* suffix : {".tt", ".gra", ".wav"})
        folder.getChildFile (oldSerial + suffix).replaceWithText ("new data");

    folder.getChildFile (newSerial + ".gra").createDirectory(); // cannot be replaced by a file
    folder.getChildFile (newSerial + ".wav").replaceWithText ("older recording");

    // Counts the copies made, not those tried: ".tt" and ".wav" succeed although ".gra" is
    // blocked.
    EXPECT_EQ (ReplacementFiles::copyMeasurementFiles (folder, oldSerial, newSerial), 2);
    EXPECT_EQ (folder.getChildFile (newSerial + ".tt").loadFileAsString(), "new data");
    EXPECT_TRUE (folder.getChildFile (newSerial + ".gra").isDirectory());
    // A file already present under the new serial is overwritten, not kept.
    EXPECT_EQ (folder.getChildFile (newSerial + ".wav").loadFileAsString(), "new data");
    EXPECT_EQ (logs.count ("Failed to copy file copyFile()."), 1);
}
} // namespace
