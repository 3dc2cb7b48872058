#pragma once

/** The ids of the pages the main component switches between. A page built by the factory carries
    its id as its component id; the main control view is also named by it. */
namespace PageIds
{
constexpr const char* monitorController = "MonitorController"; ///< the main control view
constexpr const char* createLayout = "CreateLayout";           ///< the layout wizard on a new layout
constexpr const char* openLayout = "OpenLayout";               ///< the layout wizard on the open setup
constexpr const char* editGroup = "EditGroup";
constexpr const char* calibrate = "RoomFit"; ///< the room calibration page
constexpr const char* syncTune = "SyncTune";
constexpr const char* roDor = "BassWeld";
constexpr const char* refCal = "RefCal";
constexpr const char* cloudSupport = "CloudSupport";
constexpr const char* cloudLogin = "CloudLogin";
constexpr const char* cloudOpen = "CloudOpen";
constexpr const char* cloudUserSpace = "CloudUserSpace";
} // namespace PageIds
