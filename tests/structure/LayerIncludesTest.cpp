#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
/** The part of src/ a path lies in: its top folder, or "<top>/ui" for the pages of an area
    ("cloud/ui/CloudLogin.h" lies in "cloud/ui", "cloud/CloudAccount.h" in "cloud"). */
std::string partOf (const std::string& path)
{
    const auto slash = path.find ('/');

    if (slash == std::string::npos)
        return {};

    const auto top = path.substr (0, slash);
    const auto rest = path.substr (slash + 1);
    return rest.rfind ("ui/", 0) == 0 ? top + "/ui" : top;
}

/** A floor of src/: the parts its files lie in, and the parts below it that they may include (their
    own always). */
struct Floor
{
    std::vector<std::string> parts;
    std::vector<std::string> mayInclude;

    bool has (const std::string& part) const { return std::find (parts.begin(), parts.end(), part) != parts.end(); }

    bool mayUse (const std::string& part) const
    {
        return has (part) || std::find (mayInclude.begin(), mayInclude.end(), part) != mayInclude.end();
    }
};

/** The includes of the file that name a part of src/ the floor may not use. */
std::vector<std::string> includesFromAbove (const SourceFile& file, const Floor& floor)
{
    std::vector<std::string> found;

    for (const auto& include : file.includes)
    {
        const auto part = partOf (include);

        if (part.empty())
            continue; // beside the file, or generated

        if (!floor.mayUse (part))
            found.push_back (file.path + " includes " + include);
    }

    return found;
}

/** The floor's includes from above; a part without files is reported as such. */
std::vector<std::string> includesFromAbove (const Floor& floor)
{
    std::vector<std::string> found;
    std::map<std::string, size_t> files;

    for (const auto& file : SourceTree::read())
    {
        if (!floor.has (partOf (file.path)))
            continue;

        ++files[partOf (file.path)];

        for (const auto& place : includesFromAbove (file, floor))
            found.push_back (place);
    }

    for (const auto& part : floor.parts)
        if (files[part] == 0)
            found.push_back ("no file in src/" + part);

    return found;
}

/** The floors from the bottom up; each may include the ones below it. */
const std::vector<std::string> platform{"platform"};
const std::vector<std::string> network{"platform", "network"};
const std::vector<std::string> firmware{"platform", "network", "firmware"};
const std::vector<std::string> devices{"platform", "network", "firmware", "devices"};
const std::vector<std::string> setup{"platform", "network", "firmware", "devices", "setup"};
const std::vector<std::string> cloud{"platform", "network", "firmware", "devices", "setup", "cloud"};
const std::vector<std::string> calibration{"platform", "network", "firmware",   "devices",
                                           "setup",    "cloud",   "calibration"};
const std::vector<std::string> controller{"platform", "network", "firmware",    "devices",
                                          "setup",    "cloud",   "calibration", "controller"};
const std::vector<std::string> pages{"layout",   "layout/ui",   "control",        "control/ui",
                                     "settings", "settings/ui", "calibration/ui", "cloud/ui"};
const std::vector<std::string> sharedGui{"ui", "resources"};

std::vector<std::string> join (std::initializer_list<std::vector<std::string>> lists)
{
    std::vector<std::string> all;

    for (const auto& list : lists)
        all.insert (all.end(), list.begin(), list.end());

    return all;
}

void expectNoneFromAbove (const Floor& floor)
{
    for (const auto& place : includesFromAbove (floor))
        ADD_FAILURE() << place;
}
} // namespace

// Dependencies run one way, from the platform up to the program's shell: each floor knows only
// the floors below it.
TEST (LayerIncludes, ThePlatformIncludesNothingOfTheProgram)
{
    expectNoneFromAbove (Floor{{"platform"}, {}});
}

TEST (LayerIncludes, TheNetworkIncludesNothingFromTheLayersAboveIt)
{
    expectNoneFromAbove (Floor{{"network"}, platform});
}

TEST (LayerIncludes, TheFirmwareIncludesOnlyTheNetworkAndThePlatform)
{
    expectNoneFromAbove (Floor{{"firmware"}, network});
}

TEST (LayerIncludes, TheDevicesIncludeNoSetupAndNothingAboveIt)
{
    expectNoneFromAbove (Floor{{"devices"}, firmware});
}

// The setup document and its files know the devices, never the controller that runs them.
TEST (LayerIncludes, TheSetupIncludesNoControllerAndNoPage)
{
    expectNoneFromAbove (Floor{{"setup"}, devices});
}

TEST (LayerIncludes, TheCloudLogicIncludesNoCalibrationControllerOrPage)
{
    expectNoneFromAbove (Floor{{"cloud"}, setup});
}

TEST (LayerIncludes, TheCalibrationLogicIncludesNoControllerAndNoPage)
{
    expectNoneFromAbove (Floor{{"calibration"}, cloud});
}

// The controller sees the knob and the MIDI controller through faces made where the program is
// put together, and knows no page.
TEST (LayerIncludes, TheControllerIncludesNoPageAndNoShell)
{
    expectNoneFromAbove (Floor{{"controller"}, calibration});
}

// The pages reach the main window through PageNavigation and the ids of PageIds: none includes
// the shell.
TEST (LayerIncludes, ThePagesIncludeNothingOfTheShell)
{
    expectNoneFromAbove (Floor{pages, join ({controller, sharedGui})});
}

// The shared GUI parts serve every page and the shell: they know none of them.
TEST (LayerIncludes, TheSharedGuiPartsIncludeNoPageAndNoShell)
{
    expectNoneFromAbove (Floor{{"ui"}, {"platform", "resources"}});
}

// The shell puts the program together from every floor, and from the simulator for the demo.
TEST (LayerIncludes, TheShellIncludesOnlyTheProgramAndItsSimulator)
{
    expectNoneFromAbove (Floor{{"app", "app/ui"}, join ({controller, pages, sharedGui, {"sim"}})});
}

TEST (LayerIncludes, TheCheckFindsAnIncludeFromAbove)
{
    const SourceFile file ("network/Example.h", R"(
        #include "network/KNetFrame.h"
        #include "platform/Clock.h"
        #include "firmware/FirmwareUpdaterGen2.h"
        #include <juce_core/juce_core.h>
    )");

    const auto found = includesFromAbove (file, Floor{{"network"}, platform});

    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0], "network/Example.h includes firmware/FirmwareUpdaterGen2.h");
}

TEST (LayerIncludes, TheCheckTellsAnAreasPagesFromItsLogic)
{
    const SourceFile file ("cloud/CloudExample.cpp", R"(
        #include "cloud/CloudAccount.h"
        #include "cloud/ui/CloudLogin.h"
        #include "setup/SetupFiles.h"
    )");

    const auto found = includesFromAbove (file, Floor{{"cloud"}, setup});

    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0], "cloud/CloudExample.cpp includes cloud/ui/CloudLogin.h");
}
