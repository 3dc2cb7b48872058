#include "settings/ui/DeviceControlComponent.h"

#include "app/ui/Language.h"
#include "controller/ControllerInternals.h"
#include "controller/SnapshotPublisher.h"
#include "devices/DeviceModel.h"
#include "settings/ui/SettingsFixture.h"
#include "support/BusyControllerThread.h"
#include "support/BusyOwnerTurn.h"

namespace
{
class DeviceInfoPanelTest : public SettingsFixture
{
protected:
    DeviceControlComponent& open (KNetDevice& device)
    {
        if (publisher == nullptr)
            publisher = std::make_unique<SnapshotPublisher> (*controller);

        DeviceControlComponent::Services s;
        s.controller = controller.get();
        s.snapshots = publisher.get();
        s.confirmFirmwareUpdate = [this] (const juce::String& serial) { confirmed.add (serial); };
        panels.push_back (std::make_unique<DeviceControlComponent> (std::move (s), describe (device), nullptr));
        return *panels.back();
    }

    /** A supervision step for the device: its ping and status records; then the snapshot anew and
        one tick of the panel, with its Stored-switch read answered. */
    void tick (DeviceControlComponent& panel, KNetDevice* polled = nullptr)
    {
        if (polled != nullptr)
        {
            const ControllerOwner::Turn state;
            polled->checkOnline();
            polled->parseStatusReply();
        }

        publisher->refresh();
        panel.timerCallback();
        panel.getStoredSwitchReader().waitUntilIdle (5000);
        dispatch();
    }

    juce::String levels (DeviceControlComponent& panel)
    {
        return panel.getInputLevelLabel().getText() + "/" + panel.getOutputLevelLabel().getText() + " " +
               panel.getTemperatureLabel().getText();
    }

    std::unique_ptr<SnapshotPublisher> publisher;
    std::vector<std::unique_ptr<DeviceControlComponent>> panels;
    juce::StringArray confirmed;
};
} // namespace

TEST_F (DeviceInfoPanelTest, LiveRowsByClassAndStatusPrecedence)
{
    startOnline();
    auto& gen1 = placeInGroup ("Q302A", 0x302A01, 1, 0);
    auto& gen2 = placeInGroup ("Q204A", 0x204A01, 1, 1);
    auto& first = open (gen1);
    auto& second = open (gen2);
    EXPECT_EQ (first.getWidth(), 250);
    EXPECT_EQ (first.getHeight(), 475);
    EXPECT_EQ (levels (first), "-20/-10 50") << "the initial texts before the first tick";

    tick (first, &gen1);
    EXPECT_EQ (levels (first), "N/A/N/A N/A") << "a first-generation monitor reports no levels";

    auto& status = sim (0x204A01).getStatus();
    status.setLevelRecord (0x41, 42);
    status.setLevelRecord (0x42, -18);
    status.setLevelRecord (0x43, -12);
    status.setClipped (true);
    status.setProtection (true);
    tick (second, &gen2);
    EXPECT_EQ (levels (second), "-18/-12 42");
    EXPECT_EQ (second.getStatusLabel().getText(), "Clipped!") << "clipping before protection";

    status.setClipped (false);
    tick (second, &gen2);
    EXPECT_EQ (second.getStatusLabel().getText(), "Protection On!");

    status.setProtection (false);
    tick (second, &gen2);
    EXPECT_EQ (second.getStatusLabel().getText(), "normal") << "the layout state as the record holds it";
}

TEST_F (DeviceInfoPanelTest, StoredSwitchRowReadOnTheWorker)
{
    startOnline();
    auto& withSwitch = placeInGroup ("Q204A", 0x204A01, 1, 0);
    auto& without = placeInGroup ("Q201A", 0x201A01, 1, 1);
    auto& on = open (withSwitch);
    auto& none = open (without);

    tick (on);
    EXPECT_EQ (on.getStoredSwitchLabel().getText(), "Off");
    sim (0x204A01).getStatus().setStoredSwitchOn (true);
    tick (on);
    EXPECT_EQ (on.getStoredSwitchLabel().getText(), "On");
    tick (none);
    EXPECT_EQ (none.getStoredSwitchLabel().getText(), "N/A");
}

// "S" solos the device (and turns "M" off); "S" again, both off, clears every group member; "M"
// while "S" is on turns "S" off and mutes the device.
TEST_F (DeviceInfoPanelTest, SoloAndMuteButtons)
{
    startOnline();
    auto& a = placeInGroup ("Q201A", 0x201A01, 1, 0);
    auto& b = placeInGroup ("Q202A", 0x202A01, 1, 1);
    auto& panel = open (a);
    const auto states = [&] { return a.getLayoutState() + " " + b.getLayoutState(); };

    click (panel.getSoloButton());
    EXPECT_EQ (states(), "soloed muted");
    EXPECT_FALSE (panel.getMuteButton().getToggleState());

    click (panel.getSoloButton());
    EXPECT_EQ (states(), "normal normal") << "both off clears the whole group";

    click (panel.getSoloButton());
    click (panel.getMuteButton());
    EXPECT_FALSE (panel.getSoloButton().getToggleState());
    EXPECT_TRUE (panel.getMuteButton().getToggleState());
    EXPECT_EQ (a.getLayoutState(), "muted");

    a.setLayoutState (DeviceStateCode::soloed);
    auto& reopened = open (a);
    EXPECT_TRUE (reopened.getSoloButton().getToggleState()) << "a soloed device opens with S on";
    EXPECT_FALSE (reopened.getMuteButton().getToggleState());
}

TEST_F (DeviceInfoPanelTest, ConstructionRows)
{
    startOnline();
    auto& monitor = placeInGroup ("Q201A", 0x201A01, 1, 0);
    monitor.getModel()->setInputSelect (5, false, false, false, false);
    monitor.setName ("Left");
    auto& panel = open (monitor);

    EXPECT_EQ (panel.getValueText ("Model:"), "Q201A");
    EXPECT_EQ (panel.getValueText ("ID:"), juce::String (0x201A01));
    EXPECT_EQ (panel.getValueText ("Input(s) in Use:"), "Analog + Dig.A");
    EXPECT_EQ (panel.getValueText ("Flatness (%):"), "N/A") << "no ratings for this class";
    EXPECT_EQ (panel.getValueText ("Mode:"), "N/A");
    EXPECT_EQ (panel.getCrossoverCaption().getText(), "Bass Management (Hz):");
    EXPECT_EQ (panel.getInfo().name, "Left");
}

// In another language the values that say nothing is known ("N/A") are translated like the
// captions; the inputs in use, the crossover, the layout state and the Stored switch stay as the
// device and its record name them.
TEST_F (DeviceInfoPanelTest, ValuesAreTranslatedButTheDevicesOwnWords)
{
    startOnline();
    auto& gen1 = placeInGroup ("Q302A", 0x302A01, 1, 0);
    gen1.getModel()->setInputSelect (4, false, false, false, false);
    ASSERT_TRUE (Utils::ApplyLanguage ("German"));
    auto& panel = open (gen1);
    tick (panel, &gen1);

    EXPECT_EQ (levels (panel), "k. A./k. A. k. A.");
    EXPECT_EQ (panel.getValueText ("Flatness (%):"), "k. A.");
    EXPECT_EQ (panel.getValueText ("Correlated (%):"), "k. A.");
    EXPECT_EQ (panel.getValueText ("Mode:"), "k. A.");
    EXPECT_EQ (panel.getValueText ("Input(s) in Use:"), "Analog");
    EXPECT_EQ (panel.getStatusLabel().getText(), "normal");
    EXPECT_EQ (panel.getStoredSwitchLabel().getText(), "Off");
    Utils::ApplyLanguage ("");
}

// A woofer extension of model "R602A" shows its mode and crossover under "WS Crossover (Hz):"; one
// of another model keeps the bass-management row. A monitor paired both ways with an in-group
// R602A shows its own bass extension; with the extension out of the group it does not.
TEST_F (DeviceInfoPanelTest, WooferSystemRows)
{
    startOnline();
    auto& r602 = placeInGroup ("R602A", 0x602A01, 1, 0);
    auto& r601 = placeInGroup ("R601A", 0x601A01, 1, 1);
    auto& monitor = placeInGroup ("Q203A", 0x203A01, 1, 2);

    r602.getModel()->setBassExtensionMode (2, false);
    auto& own = open (r602);
    EXPECT_EQ (own.getCrossoverCaption().getText(), "WS Crossover (Hz):");
    EXPECT_EQ (own.getValueText ("Mode:"), "Directivity back");

    auto& other = open (r601);
    EXPECT_EQ (other.getCrossoverCaption().getText(), "Bass Management (Hz):");
    EXPECT_EQ (other.getValueText ("Mode:"), "N/A");

    monitor.getModel()->setPhaseCalibratedWith (r602.getModel()->getSerialText());
    r602.getModel()->setPhaseCalibratedWith (monitor.getUniqueIdText());
    auto& paired = open (monitor);
    EXPECT_EQ (paired.getCrossoverCaption().getText(), "WS Crossover (Hz):");
    EXPECT_EQ (paired.getValueText ("Mode:"), "Complementary") << "the monitor's own mode";

    r602.getModel()->setGroupOn (false);
    auto& outOfGroup = open (monitor);
    EXPECT_EQ (outOfGroup.getCrossoverCaption().getText(), "Bass Management (Hz):");
    EXPECT_EQ (outOfGroup.getValueText ("Mode:"), "N/A");
}

// The update button follows the firmware status; pressing it hands the device to the main view's
// confirmation after the box is gone.
TEST_F (DeviceInfoPanelTest, FirmwareButton)
{
    startOnline();
    auto& gen2 = placeInGroup ("Q201A", 0x201A01, 1, 0);
    auto& tkless = placeInGroup ("Q502A", 0x502A01, 1, 1);
    auto& panel = open (gen2);
    const auto status = panel.getInfo().firmwareStatus;

    if (status == 0 || status == 1)
    {
        EXPECT_TRUE (panel.getUpdateButton().isEnabled());
        EXPECT_EQ (panel.getUpdateButton().getButtonText(), status == 0 ? "Up-to-date" : "update");
        click (panel.getUpdateButton());
        EXPECT_EQ (confirmed, juce::StringArray ({gen2.getDisplayModelName()}));
    }

    auto& noUpdate = open (tkless);
    EXPECT_EQ (noUpdate.getInfo().firmwareStatus, -1);
    EXPECT_FALSE (noUpdate.getUpdateButton().isEnabled());
    EXPECT_EQ (noUpdate.getUpdateButton().getButtonText(), "update");
}

// The panel's copy of the device is made by the setup's owner, which sends the bass-management
// filter itself (the panel sends nothing), and the crossover row shows it once sent.
TEST_F (DeviceInfoPanelTest, TheBassManagementFilterGoesOutFromTheSetupsOwner)
{
    startOnline();
    auto& monitor = placeInGroup ("Q201A", 0x201A01, 1, 0);
    ASSERT_FALSE (monitor.isBassManagementFilterSent());
    int framesUnderLock = 0, frames = 0;
    network->setFrameObserver (
        [&] (const sim::SimNetwork::ReceivedFrame&)
        {
            ++frames;
            framesUnderLock += !ownsSetup() ? 1 : 0;
        });

    auto& panel = open (monitor);
    network->setFrameObserver ({});

    EXPECT_GT (frames, 0) << "the filter was never sent";
    EXPECT_EQ (framesUnderLock, 0) << "the panel sent on the bus itself";
    EXPECT_TRUE (monitor.isBassManagementFilterSent());
    EXPECT_NE (panel.getValueText ("Bass Management (Hz):"), "N/A") << "the row was not read again";
}

// A woofer system's crossover row, and that of a monitor paired with one, shows the woofer-system
// crossover, never "N/A": the bass-management filter goes out by the device's own state all the
// same.
TEST_F (DeviceInfoPanelTest, TheBassManagementFilterGoesOutAlsoForWooferSystemRows)
{
    startOnline();
    auto& extension = placeInGroup ("R602A", 0x602A01, 1, 0);
    auto& monitor = placeInGroup ("Q203A", 0x203A01, 1, 1);
    monitor.getModel()->setPhaseCalibratedWith (extension.getModel()->getSerialText());
    extension.getModel()->setPhaseCalibratedWith (monitor.getUniqueIdText());

    for (auto* device : {&extension, &monitor})
    {
        ASSERT_FALSE (device->isBassManagementFilterSent()) << device->getModelName();
        auto& panel = open (*device);

        EXPECT_EQ (panel.getCrossoverCaption().getText(), "WS Crossover (Hz):") << device->getModelName();
        EXPECT_TRUE (device->isBassManagementFilterSent()) << device->getModelName() << ": the filter never went out";
    }
}

TEST_F (DeviceInfoPanelTest, DeviceWithoutModelShowsNotAvailableAndSendsNothing)
{
    startOnline();
    auto& device = placeInGroup ("Q201A", 0x201A01, 1, 0);
    auto shown = describe (device);
    shown.serial = "12345"; // no such device any more
    publisher = std::make_unique<SnapshotPublisher> (*controller);
    DeviceControlComponent::Services s;
    s.controller = controller.get();
    s.snapshots = publisher.get();
    network->clearReceivedFrames();
    DeviceControlComponent panel (std::move (s), shown, nullptr);
    panel.timerCallback();
    panel.getStoredSwitchReader().waitUntilIdle (5000);
    dispatch();

    EXPECT_EQ (panel.getValueText ("Input(s) in Use:"), "N/A");
    EXPECT_EQ (panel.getStoredSwitchLabel().getText(), "N/A");
    EXPECT_TRUE (requests().empty());
}

// While the controller thread is busy (another thread's turn, a command of its own queued),
// opening the panel neither waits nor reads the live device: its rows come from a copy made after
// the commands queued before it, shown when it arrives.
TEST_F (DeviceInfoPanelTest, OpeningWhileTheControllerIsBusyShowsTheCopyWhenItArrives)
{
    startOnline();
    auto& monitor = placeInGroup ("Q201A", 0x201A01, 1, 0);
    monitor.setName ("Left");
    publisher = std::make_unique<SnapshotPublisher> (*controller);
    DeviceControlComponent::Services s;
    s.controller = controller.get();
    s.snapshots = publisher.get();
    const auto shown = describe (monitor);
    std::unique_ptr<DeviceControlComponent> panel;

    {
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        controller->runOnControllerThread ([&monitor] { monitor.setName ("Right"); }); // before the panel
        BusyOwnerTurn change;
        panel = std::make_unique<DeviceControlComponent> (std::move (s), shown, nullptr);
        EXPECT_TRUE (change.release()) << "opening the panel waited for the owner's turn";
    }

    EXPECT_EQ (panel->getValueText ("Input(s) in Use:"), "N/A") << "nothing shown before the copy";
    EXPECT_FALSE (panel->getUpdateButton().isEnabled());

    runCommands();
    dispatch();
    EXPECT_EQ (panel->getInfo().name, "Right") << "the copy follows the commands queued before it";
    EXPECT_EQ (panel->getValueText ("Model:"), "Q201A");
    EXPECT_TRUE (monitor.isBassManagementFilterSent()) << "asked by the copy, sent by the owner";
}
