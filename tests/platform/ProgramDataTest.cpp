// The program's data and helper programs folders, found from the program's own file: installed below
// a prefix, in a build tree, either of them moved to a path with blanks, and started by its bare name
// from the PATH in another working folder.

#include "platform/ProgramData.h"
#include "sim/Scenario.h"
#include "sim/StandInTools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
constexpr int childEndMs = 60000; // a bound on a hung child, never reached by one that prints its place

struct LayoutCase
{
    const char* name;
    const char* program;  // below the temporary folder
    const char* folders;  // made below it, "|"-separated
    const char* files;    // made below it, "|"-separated
    const char* expected; // the data folder, below it
    const char* programs; // the helper programs' folder, below it
};

const LayoutCase layoutCases[] = {
    {"Installed", "usr/bin/orv4", "usr/share/orv4|usr/lib/orv4", "", "usr/share/orv4", "usr/lib/orv4"},
    {"InstalledBelowAPrefixWithBlanks", "fresh root/opt/my tools/bin/orv4",
     "fresh root/opt/my tools/share/orv4|fresh root/opt/my tools/lib/orv4", "", "fresh root/opt/my tools/share/orv4",
     "fresh root/opt/my tools/lib/orv4"},
    {"BuildTree", "build/orv4", "build/sim|build/sim-tools", "", "build", "build"},
    {"BuildTreeMovedToAPathWithBlanks", "moved away/my build/orv4", "moved away/my build/sim", "",
     "moved away/my build", "moved away/my build"},
    {"ProgramInABinWithoutData", "opt/bin/orv4", "opt/share|opt/lib", "", "opt/bin", "opt/bin"},
    {"DataThatIsNoFolder", "usr/bin/orv4", "usr/share|usr/lib", "usr/share/orv4|usr/lib/orv4", "usr/bin", "usr/bin"},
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
    EXPECT_EQ (ProgramData::programsFolderFor (temp[c.program]).getFullPathName(), temp[c.programs].getFullPathName());
}

INSTANTIATE_TEST_SUITE_P (Layouts, ProgramDataLayout, ::testing::ValuesIn (layoutCases),
                          [] (const ::testing::TestParamInfo<LayoutCase>& paramInfo) { return paramInfo.param.name; });

// The build lays out its programs' data as an installation does, so that the tests, the benchmarks
// and `orv4 --sim` of the build tree read what an installed program reads, and from where.
TEST (ProgramData, TheBuildHoldsTheSimulatorsDataAndTheStandInsBesideItsPrograms)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto folder = ProgramData::folder();
    EXPECT_EQ (ProgramData::programFile(), program);
    EXPECT_EQ (ProgramData::programsFolder(), folder);
    EXPECT_EQ (folder, program.getParentDirectory());

    EXPECT_EQ (sim::Scenario::findDataDirectory(), folder.getChildFile ("sim"));
    EXPECT_TRUE (folder.getChildFile ("sim/catalogue.json").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("sim/scenarios/all-models.json").existsAsFile());

    EXPECT_EQ (sim::StandInTools::findRoot(), folder.getChildFile ("sim-tools"));
    for (const auto* name : {"roomopt.exe", "lowopt.exe", "roomfit"})
        EXPECT_TRUE (folder.getChildFile ("sim-tools/Korvan/Roomfit").getChildFile (name).existsAsFile()) << name;
}

// What a program prints of its place (tools/programplace) when started as `name` through a PATH
// that holds only `pathFolder`, in the working folder `workingFolder`: env sets both for the child
// alone, so this process's environment is never changed while other threads may read it.
juce::StringArray placeStartedByName (const juce::File& pathFolder, const juce::String& name,
                                      const juce::File& workingFolder)
{
    juce::StringArray command ("env", "-C");
    command.add (workingFolder.getFullPathName());
    command.add ("PATH=" + pathFolder.getFullPathName());
    command.add (name);
    juce::ChildProcess child;

    if (!child.start (command, juce::ChildProcess::wantStdOut))
        return {};

    const auto printed = child.readAllProcessOutput();

    if (!child.waitForProcessToFinish (childEndMs) || child.getExitCode() != 0)
        return {};

    return juce::StringArray::fromLines (printed.trim());
}

// A program started by its bare name from the PATH has only that name as its argv[0], and a
// working folder that is not its own: it still finds itself, its data and its helpers where it
// lies, not in the folder it was started in.
TEST (ProgramData, AProgramStartedByItsNameFromAnotherFolderFindsItsOwnPlace)
{
    const juce::File program (ORV_PROGRAM_PLACE);
    ASSERT_TRUE (program.existsAsFile());
    TempFolder elsewhere;

    const auto place = placeStartedByName (program.getParentDirectory(), program.getFileName(), elsewhere.get());

    ASSERT_EQ (place.size(), 3) << place.joinIntoString ("\n");
    EXPECT_EQ (place[0], program.getFullPathName());
    EXPECT_EQ (place[1], program.getParentDirectory().getFullPathName());
    EXPECT_EQ (place[2], program.getParentDirectory().getFullPathName());
}

// Started through a symbolic link (as a link in a bin folder to the installed program), it still
// finds the file the link leads to and the place beside that file, not the link's folder.
TEST (ProgramData, AProgramStartedThroughALinkFindsTheFileTheLinkLeadsTo)
{
    const juce::File program (ORV_PROGRAM_PLACE);
    ASSERT_TRUE (program.existsAsFile());
    TempFolder elsewhere;
    const auto bin = elsewhere.get().getChildFile ("bin");
    const auto hop = elsewhere.get().getChildFile ("hop");
    ASSERT_TRUE (bin.createDirectory());
    ASSERT_TRUE (program.createSymbolicLink (hop, true));
    ASSERT_TRUE (hop.createSymbolicLink (bin.getChildFile ("place"), true)) << "a link to a link";

    const auto place = placeStartedByName (bin, "place", elsewhere.get());

    ASSERT_EQ (place.size(), 3) << place.joinIntoString ("\n");
    EXPECT_EQ (place[0], program.getFullPathName());
    EXPECT_EQ (place[1], program.getParentDirectory().getFullPathName());
}
} // namespace
