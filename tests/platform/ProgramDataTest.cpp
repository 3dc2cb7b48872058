// The program's data and helper programs folders, found from the program's own file: installed below
// a prefix, in a build tree, either of them moved to a path with blanks, and started by its bare name
// from the PATH in another working folder.

#include "platform/ProgramData.h"
#include "sim/Scenario.h"
#include "sim/StandInTools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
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
// that holds only its folder, in the working folder `workingFolder`.
juce::StringArray placeStartedByName (const juce::File& program, const char* name, const juce::File& workingFolder)
{
    int out[2];

    if (::pipe (out) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_adddup2 (&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose (&actions, out[0]);
    ::posix_spawn_file_actions_addclose (&actions, out[1]);
    ::posix_spawn_file_actions_addchdir_np (&actions, workingFolder.getFullPathName().toRawUTF8());

    // posix_spawnp looks the name up in this process's PATH.
    const auto* previousPath = std::getenv ("PATH");
    const std::string savedPath = previousPath != nullptr ? previousPath : "";
    ::setenv ("PATH", program.getParentDirectory().getFullPathName().toRawUTF8(), 1);
    char* arguments[] = {const_cast<char*> (name), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawnp (&pid, name, &actions, nullptr, arguments, environ);
    ::setenv ("PATH", savedPath.c_str(), 1);
    ::posix_spawn_file_actions_destroy (&actions);
    ::close (out[1]);

    juce::MemoryBlock printed;
    char buffer[512];

    for (ssize_t n; spawned == 0 && (n = ::read (out[0], buffer, sizeof (buffer))) > 0;)
        printed.append (buffer, static_cast<size_t> (n));

    ::close (out[0]);
    int status = 0;

    if (spawned != 0 || ::waitpid (pid, &status, 0) != pid || !WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return {};

    return juce::StringArray::fromLines (printed.toString().trim());
}

// A program started by its bare name from the PATH has only that name as its argv[0], and a
// working folder that is not its own: it still finds itself, its data and its helpers where it
// lies, not in the folder it was started in.
TEST (ProgramData, AProgramStartedByItsNameFromAnotherFolderFindsItsOwnPlace)
{
    const juce::File program (ORV_PROGRAM_PLACE);
    ASSERT_TRUE (program.existsAsFile());
    TempFolder elsewhere;

    const auto place = placeStartedByName (program, program.getFileName().toRawUTF8(), elsewhere.get());

    ASSERT_EQ (place.size(), 3) << place.joinIntoString ("\n");
    EXPECT_EQ (place[0], program.getFullPathName());
    EXPECT_EQ (place[1], program.getParentDirectory().getFullPathName());
    EXPECT_EQ (place[2], program.getParentDirectory().getFullPathName());
}
} // namespace
