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

/** The calls of the file that run a function on the live setup, on one live device or its model,
    or take a device record. */
std::vector<std::string> liveSetupCalls (const SourceFile& file)
{
    return file.placesOfCalls ({"withSetup", "withDevice", "withModel", "findDeviceBySerialText"}, true);
}

/** "path:line name" without its line: "path name". */
std::string withoutLine (const std::string& place)
{
    const auto colon = place.rfind (':', place.find (' '));
    const auto space = place.find (' ');
    return place.substr (0, colon) + place.substr (space);
}
} // namespace

// A view reads the controller's snapshot or a copy the controller's owner made for it
// (DeviceTarget::read, readModel) and posts its changes: it never has a function run on the whole
// live setup (withSetup) or on one live device and its model (withDevice, withModel), nor takes a
// device record (findDeviceBySerialText). The one place allowed is no read on the message thread:
// the Stored-switch reader's worker asks its question of the controller thread and waits for it
// there. An allowance no place needs any more fails too, so that it is taken out of the list.
TEST (ViewSetupAccess, NoViewRunsWithTheLiveSetupOrTakesADeviceRecord)
{
    const std::set<std::string> allowed{"settings/StoredSwitchReader.cpp withDevice"};
    std::set<std::string> used;
    size_t views = 0;

    for (const auto& file : SourceTree::read())
    {
        if (!isView (file.path))
            continue;

        ++views;

        for (const auto& place : liveSetupCalls (file))
        {
            if (allowed.count (withoutLine (place)) > 0)
                used.insert (withoutLine (place));
            else
                ADD_FAILURE() << place;
        }
    }

    EXPECT_GT (views, 50u) << "the views were not found under " << SourceTree::folder().getFullPathName();

    for (const auto& allowance : allowed)
        EXPECT_EQ (used.count (allowance), 1u) << allowance << " is needed no more: take it out of the list";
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
            controller.withDevice (device.serial, [] (KNetDevice&, SystemSetup&) {});
            target.withModel ([] (DeviceModel&, KNetDevice&, SystemSetup&) {});
            target.read<Copy> (copy, show);
        }
    )");

    const std::vector<std::string> expected{"calibration/ui/RoDorComponent.cpp:4 withSetup",
                                            "calibration/ui/RoDorComponent.cpp:9 findDeviceBySerialText",
                                            "calibration/ui/RoDorComponent.cpp:10 withSetup",
                                            "calibration/ui/RoDorComponent.cpp:15 findDeviceBySerialText",
                                            "calibration/ui/RoDorComponent.cpp:16 withDevice",
                                            "calibration/ui/RoDorComponent.cpp:17 withModel"};
    EXPECT_EQ (liveSetupCalls (file), expected);
    EXPECT_EQ (withoutLine (expected.back()), "calibration/ui/RoDorComponent.cpp withModel");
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
