// The program's data folder, found from the program's own file: installed below a prefix, in a
// build tree, and either of them moved to a path with blanks.

#include "platform/ProgramData.h"
#include "sim/Scenario.h"
#include "sim/StandInTools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
struct LayoutCase
{
    const char* name;
    const char* program;  // below the temporary folder
    const char* folders;  // made below it, "|"-separated
    const char* files;    // made below it, "|"-separated
    const char* expected; // the data folder, below it
};

const LayoutCase layoutCases[] = {
    {"Installed", "usr/bin/orv4", "usr/share/orv4", "", "usr/share/orv4"},
    {"InstalledBelowAPrefixWithBlanks", "fresh root/opt/my tools/bin/orv4", "fresh root/opt/my tools/share/orv4", "",
     "fresh root/opt/my tools/share/orv4"},
    {"BuildTree", "build/orv4", "build/sim|build/sim-tools", "", "build"},
    {"BuildTreeMovedToAPathWithBlanks", "moved away/my build/orv4", "moved away/my build/sim", "",
     "moved away/my build"},
    {"ProgramInABinWithoutData", "opt/bin/orv4", "opt/share", "", "opt/bin"},
    {"DataThatIsNoFolder", "usr/bin/orv4", "usr/share", "usr/share/orv4", "usr/bin"},
};

class ProgramDataLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (ProgramDataLayout, TheDataFolderIsFoundFromTheProgramsOwnFile)
{
    const auto& c = GetParam();
    TempFolder temp;

    for (const auto& folder : juce::StringArray::fromTokens (c.folders, "|", ""))
        ASSERT_TRUE (temp[folder].createDirectory());

    for (const auto& file : juce::StringArray::fromTokens (c.files, "|", ""))
        ASSERT_TRUE (temp[file].create());

    ASSERT_TRUE (temp[c.program].create());
    EXPECT_EQ (ProgramData::folderFor (temp[c.program]).getFullPathName(), temp[c.expected].getFullPathName());
}

INSTANTIATE_TEST_SUITE_P (Layouts, ProgramDataLayout, ::testing::ValuesIn (layoutCases),
                          [] (const ::testing::TestParamInfo<LayoutCase>& paramInfo) { return paramInfo.param.name; });

// The build lays out its programs' data as an installation does, so that the tests, the benchmarks
// and `orv4 --sim` of the build tree read what an installed program reads, and from where.
TEST (ProgramData, TheBuildHoldsTheSimulatorsDataAndTheStandInsBesideItsPrograms)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto folder = ProgramData::folder();
    EXPECT_EQ (folder, program.getParentDirectory());

    EXPECT_EQ (sim::Scenario::findDataDirectory(), folder.getChildFile ("sim"));
    EXPECT_TRUE (folder.getChildFile ("sim/catalogue.json").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("sim/scenarios/all-models.json").existsAsFile());

    EXPECT_EQ (sim::StandInTools::findRoot(), folder.getChildFile ("sim-tools"));
    for (const auto* name : {"roomopt.exe", "lowopt.exe", "roomfit"})
        EXPECT_TRUE (folder.getChildFile ("sim-tools/Korvan/Roomfit").getChildFile (name).existsAsFile()) << name;
}
} // namespace
