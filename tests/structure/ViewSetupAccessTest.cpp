#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
/** The views: the pages, menus and dialogs of every area (a "ui" folder), the settings, control
    and layout parts beside them, and the program's shell. */
bool isView (const std::string& path)
{
    if (path.rfind ("ui/", 0) == 0 || path.find ("/ui/") != std::string::npos)
        return true;

    static const char* const besideThePages[] = {"settings", "control", "layout", "app"};

    return std::any_of (std::begin (besideThePages), std::end (besideThePages),
                        [&path] (const char* folder) { return SourceTree::isIn (path, folder); });
}

/** The calls of the file that walk the live setup or take a device record. */
std::vector<std::string> liveSetupCalls (const SourceFile& file)
{
    return file.placesOfCalls ({"withSetup", "findDeviceBySerialText"}, true);
}
} // namespace

// A view reads the controller's snapshot and posts its changes: it never has a function run on
// the whole live setup (withSetup) nor takes a device record (findDeviceBySerialText). What the
// controller hands a view's action under the lock for one device (withDevice,
// DeviceTarget::withModel) is not looked at here.
TEST (ViewSetupAccess, NoViewRunsWithTheLiveSetupOrTakesADeviceRecord)
{
    size_t views = 0;

    for (const auto& file : SourceTree::read())
    {
        if (!isView (file.path))
            continue;

        ++views;

        for (const auto& place : liveSetupCalls (file))
            ADD_FAILURE() << place;
    }

    EXPECT_GT (views, 50u) << "the views were not found under " << SourceTree::folder().getFullPathName();
}

TEST (ViewSetupAccess, TheCheckFindsEveryCall)
{
    const SourceFile file ("calibration/ui/RoDorComponent.cpp", R"(
        void RoDorComponent::loadFromGroup()
        {
            controller.withSetup ([&] (SystemSetup& setup) { mode = setup.getGridSize(); });
        }

        void RoDorComponent::pressCell (const ControllerSnapshot::Device& device)
        {
            auto* record = controller.findDeviceBySerialText (device.serial);
            controller.withSetup ([] (SystemSetup&) {});
        }

        void RoDorComponent::openEditorFor (const ControllerSnapshot::Device& device)
        {
            auto* record = controller.findDeviceBySerialText (device.serial);
        }
    )");

    const std::vector<std::string> expected{"calibration/ui/RoDorComponent.cpp:4 withSetup",
                                            "calibration/ui/RoDorComponent.cpp:9 findDeviceBySerialText",
                                            "calibration/ui/RoDorComponent.cpp:10 withSetup",
                                            "calibration/ui/RoDorComponent.cpp:15 findDeviceBySerialText"};
    EXPECT_EQ (liveSetupCalls (file), expected);
}

TEST (ViewSetupAccess, TheViewsAreThePagesSettingsAndShell)
{
    for (const auto* path : {"calibration/ui/RoDorComponent.cpp", "ui/PageIds.h", "settings/StoredSwitchReader.cpp",
                             "control/MainViewState.cpp", "app/ui/AppCommands.cpp", "layout/ui/HexTestComponent.cpp"})
        EXPECT_TRUE (isView (path)) << path;

    for (const auto* path : {"controller/ControllerMeasurementTarget.cpp", "setup/SystemSetup.cpp",
                             "calibration/RoomMeasurementRun.cpp", "devices/SpeakerGroup.cpp"})
        EXPECT_FALSE (isView (path)) << path;
}
