// The optimiser stand-ins as the simulated program finds and deploys them.

#include "sim/StandInTools.h"
#include "platform/LinuxPlatformInfo.h"
#include "setup/ApplicationFolders.h"
#include "setup/CalibrationFolder.h"
#include "setup/RecentFiles.h"
#include "setup/SetupFiles.h"
#include "sim/SimSleeper.h"
#include "support/SetupFilesFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
TEST (StandInTools, TheBuiltStandInsLieBelowTheRootAsAnInstallationDoes)
{
    const auto root = sim::StandInTools::findRoot();
    EXPECT_EQ (sim::StandInTools::programsFolder (root), juce::File (ORV_SIM_TOOLS_DIR));

    for (const auto* program : {"roomopt.exe", "lowopt.exe"})
        EXPECT_TRUE (sim::StandInTools::programsFolder (root).getChildFile (program).existsAsFile()) << program;
}

TEST (StandInTools, WithTheStandInRootTheStartDeploysThemAndLocalOptimisationIsOffered)
{
    // The platform of the simulated program: the user's folders below a home folder, the
    // program-tools root pointed at the stand-ins.
    TempFolder temp;
    // The lambda holds temp by reference, so temp has to be declared first and outlive the
    // platform. Every variable other than HOME reads as empty, which keeps the real environment
    // out of the test.
    LinuxPlatformInfo platform (
        [&temp] (const char* name)
        { return juce::String (name) == "HOME" ? temp.get().getFullPathName() : juce::String(); });
    ApplicationFolders withoutStandIns (platform);
    EXPECT_EQ (withoutStandIns.getInstalledToolsFolder(), juce::File ("/opt/Korvan/Roomfit"));

    platform.setProgramToolsFolder (sim::StandInTools::findRoot());
    ApplicationFolders folders (platform);
    folders.createApplicationFolders ("4.2.2");

    for (const auto* program : {"roomopt.exe", "lowopt.exe"})
    {
        const auto deployed = folders.getCalibrationFolder().getChildFile (program);
        EXPECT_TRUE (deployed.existsAsFile()) << program;
        // Existing is not enough: access() returns 0 only if this user may execute the copy, so a
        // deployment that lost the execute permission fails here.
        EXPECT_EQ (::access (deployed.getFullPathName().toRawUTF8(), X_OK), 0) << program << " must be startable";
    }

    juce::PropertySet settings;
    RecentFiles recent (folders.getSystemFolder(), settings);
    RecordingSetupSwap swap;
    // JUCE counts months from 0, so 9 is October.
    FixedClock clock (juce::Time (2022, 9, 14, 12, 0, 0, 0, true));
    sim::SimSleeper sleeper;
    // The services are declared before the object using them and are therefore destroyed after it.
    SetupFiles files (
        SetupFiles::Services{swap, recent, clock, sleeper, nullptr, nullptr, "4.2.2", folders.getSetupFilesFolder()});
    CalibrationFolder calibration (folders.getCalibrationFolder(), folders.getInstalledToolsFolder(), files);
    EXPECT_TRUE (calibration.isRoomOptInstalled());
}
} // namespace
