#include "control/ui/AdapterInfoComponent.h"

#include <gtest/gtest.h>

namespace
{
std::shared_ptr<const ControllerSnapshot> adapterSnapshot (bool online, int firmwareStatus, bool busy)
{
    auto snapshot = std::make_shared<ControllerSnapshot>();
    snapshot->adapter.present = true;
    snapshot->adapter.online = online;
    snapshot->adapter.softwareVersionText = "1.4";
    snapshot->adapter.firmwareStatus = firmwareStatus;
    snapshot->adapter.firmwareBusy = busy;
    snapshot->adapter.microphoneSerial = "M-77";
    snapshot->adapter.potentiometerConnected = true;
    snapshot->microphone.present = true;
    return snapshot;
}
} // namespace

// The panel shows the snapshot it is handed, and follows the next one on its refresh.
TEST (AdapterInfoPanelTest, ShowsTheLatestSnapshotsAdapter)
{
    std::shared_ptr<const ControllerSnapshot> latest = adapterSnapshot (true, 1, false);
    int updates = 0;
    AdapterInfoComponent panel ([&latest] { return latest; }, nullptr,
                                [&updates] (FirmwareProgressSink&)
                                {
                                    ++updates;
                                    return true;
                                });

    EXPECT_EQ (panel.getStatusText(), "Status: Online");
    EXPECT_EQ (panel.getFirmwareText(), "Firmware: 1.4 (update available)");
    EXPECT_EQ (panel.getMicrophoneText(), "Microphone: M-77");
    EXPECT_EQ (panel.getPotentiometerText(), "Level potentiometer: connected");
    EXPECT_TRUE (panel.getUpdateButton().isEnabled());

    struct Case
    {
        bool online;
        int firmwareStatus;
        bool busy;
        const char* firmware;
    };

    for (const auto& c :
         {Case{false, 1, false, "Firmware: 1.4 (update available)"},
          Case{true, 1, true, "Firmware: 1.4 (update available)"}, Case{true, 0, false, "Firmware: 1.4 (up to date)"}})
    {
        latest = adapterSnapshot (c.online, c.firmwareStatus, c.busy);
        panel.refresh();
        EXPECT_EQ (panel.getFirmwareText(), c.firmware);
        EXPECT_FALSE (panel.getUpdateButton().isEnabled()) << "offline, busy or up to date: no update offered";
    }

    latest = nullptr; // the page that kept the snapshot is gone
    panel.refresh();
    EXPECT_EQ (panel.getStatusText(), "No adapter");
    EXPECT_FALSE (panel.getUpdateButton().isEnabled());
    EXPECT_EQ (updates, 0);
}
