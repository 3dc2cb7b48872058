#include "settings/ui/DQ901SettingsComponent.h"
#include "settings/ui/MonTKSettingsComponent.h"
#include "settings/ui/SubGen1SettingsComponent.h"
#include "settings/ui/SubGen2SettingsComponent.h"
#include "settings/ui/WooferSettingsComponent.h"

#include "controller/ControllerInternals.h"
#include "settings/ui/DialogFixture.h"
#include "support/BusyControllerThread.h"
#include "support/BusyOwnerTurn.h"
#include "support/LogCapture.h"
#include "ui/BoxLog.h"

#include <functional>
#include <ostream>

namespace
{
/** A settings dialog of one kind: the device it opens on (placed as `model`; a TK monitor is the
    one its subwoofer brings), and what of it comes from a copy read apart from the name. */
struct DialogCase
{
    const char* name;
    const char* model;
    uint32_t uniqueId;
    const char* openedClass; ///< the class of the device the dialog opens on
    /** The rows the dialog fills from a copy of its own, as text, empty before it arrives (none
        beside the frame's). */
    std::function<juce::String (juce::Component&)> ownRows;
};

void PrintTo (const DialogCase& k, std::ostream* out)
{
    *out << k.name;
}

juce::String tkOutput (juce::Component& dialog)
{
    auto& tk = dynamic_cast<MonTKSettingsComponent&> (dialog);
    return tk.getOutputLabel().getText() + tk.getChannelLabel().getText();
}

juce::String wooferPartners (juce::Component& dialog)
{
    auto& box = dynamic_cast<WooferSettingsComponent&> (dialog).getPartnerBox();
    return box.isEnabled() ? box.getItemText (0) : juce::String();
}

juce::TextEditor* nameEditorOf (juce::Component& dialog)
{
    for (auto* child : dialog.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor;

    return nullptr;
}

class SettingsDialogCopyTest : public DialogFixture, public ::testing::WithParamInterface<DialogCase>
{
protected:
    KNetDevice& placeOpened()
    {
        const auto& k = GetParam();
        auto& placed = placeInGroup (k.model, k.uniqueId, 1, 0);

        for (auto* device : controller->copyDeviceList())
            if (device->getClassName() == k.openedClass && device->getModel() != nullptr)
                return *device;

        return placed;
    }

    /** The dialog opened while the controller thread is busy, a command of its own queued that
        renames the device "Right". */
    std::unique_ptr<juce::Component> openWhileBusy (KNetDevice& device)
    {
        device.setName ("Left");
        const auto shown = describe (device);
        std::unique_ptr<juce::Component> dialog;
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        controller->runOnControllerThread ([&device] { device.setName ("Right"); }); // before the dialog
        BusyOwnerTurn change;
        dialog = DeviceSettingsDialogs::create (*controller, shown, cell);
        EXPECT_TRUE (change.release()) << "opening the dialog waited for the owner's turn";
        return dialog;
    }
};
} // namespace

// While the controller thread is busy (another thread's turn, a command of its own queued),
// opening a settings dialog neither waits nor reads the live device and model: it stays disabled
// and shows nothing of the device until the copy made after the commands queued before it
// arrives, and then shows that copy.
TEST_P (SettingsDialogCopyTest, OpeningWhileTheControllerIsBusyShowsTheCopyWhenItArrives)
{
    const auto& k = GetParam();
    startOnline();
    auto& device = placeOpened();
    ASSERT_EQ (device.getClassName(), juce::String (k.openedClass));
    device.getModel()->setGroupOn (true);
    const auto dialog = openWhileBusy (device);
    ASSERT_NE (dialog, nullptr);
    auto* name = nameEditorOf (*dialog);
    ASSERT_NE (name, nullptr);
    EXPECT_FALSE (dialog->isEnabled()) << "enabled before the copy";
    EXPECT_FALSE (name->getText() == "Left" || name->getText() == "Right") << "the name shown before the copy";

    if (k.ownRows != nullptr)
    {
        EXPECT_EQ (k.ownRows (*dialog), "") << "rows shown before their copy";
    }

    runCommands();
    dispatch();
    EXPECT_TRUE (dialog->isEnabled());
    EXPECT_EQ (name->getText(), "Right") << "the copy follows the commands queued before it";
    EXPECT_EQ (device.getName(), "Right") << "showing the copy renamed nothing";

    if (k.ownRows != nullptr)
    {
        EXPECT_NE (k.ownRows (*dialog), "") << "the rows of their own copy";
    }
}

// The box a dialog is shown in logs its controls when it is shown, while the dialog waits for its
// copy (disabled), and again once the dialog takes clicks: a reader of the log, and a window run,
// finds them taking clicks then.
TEST_P (SettingsDialogCopyTest, ItsBoxLogsTheControlsAgainOnceTheyTakeClicks)
{
    startOnline();
    auto& device = placeOpened();
    device.getModel()->setGroupOn (true);
    auto dialog = openWhileBusy (device);
    ASSERT_NE (dialog, nullptr);

    juce::Component box;
    box.setSize (dialog->getWidth(), dialog->getHeight());
    box.addAndMakeVisible (*dialog);
    box.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    box.setVisible (true);
    box.enterModalState (false);
    LogCapture log;
    BoxLog::watch (box, "Device panel Left");
    const juce::String heading = "Controls of the box Device panel Left (";
    EXPECT_EQ (log.count (heading), 1) << "when shown";

    runCommands();
    dispatch();
    EXPECT_TRUE (dialog->isEnabled());
    EXPECT_GE (log.count (heading), 2) << "not logged again once the dialog took clicks";

    box.exitModalState (0);
    box.removeChildComponent (dialog.get());
    dispatch();
}

// Showing a copy sends nothing back: neither the fill nor a subwoofer dialog's later refresh posts
// the name or a group ID it shows. So a value changed after the copy was made stays as changed
// (a write-back would put the shown one back), and only the user's edit of the name renames.
TEST_P (SettingsDialogCopyTest, ShowingACopyWritesNothingBack)
{
    startOnline();
    auto& device = placeOpened();
    device.getModel()->setGroupOn (true);

    const auto setValues = [&device] (const char* name, int groupId)
    {
        const ControllerOwner::Turn state;
        device.setName (name);
        device.getModel()->setCalibrationGroupId (groupId);
        device.getModel()->setSubwooferGroupId (groupId);
    };
    const auto expectValues = [&device] (const char* name, int groupId, const char* what)
    {
        EXPECT_EQ (device.getName(), name) << what;
        EXPECT_EQ (device.getModel()->getCalibrationGroupId(), groupId) << what;
        EXPECT_EQ (device.getModel()->getSubwooferGroupId(), groupId) << what;
    };

    setValues ("Shown", 5);
    const auto dialog = DeviceSettingsDialogs::create (*controller, describe (device), cell);
    ASSERT_NE (dialog, nullptr);
    auto* name = nameEditorOf (*dialog);
    ASSERT_NE (name, nullptr);
    ASSERT_EQ (name->getText(), "Shown") << "without a controller thread the copy is shown at once";
    setValues ("Changed after the fill", 9);
    dispatch();
    expectValues ("Changed after the fill", 9, "the fill wrote back what it showed");

    if (auto* sub = dynamic_cast<SubwooferSettingsBase*> (dialog.get()))
    {
        setValues ("Refreshed", 4);
        sub->refreshFromDevice();
        ASSERT_EQ (name->getText(), "Refreshed");
        ASSERT_EQ (sub->getSubwooferGroupSlider().getValue(), 4.0);
        setValues ("Changed after the refresh", 6);
        dispatch();
        expectValues ("Changed after the refresh", 6, "the refresh wrote back what it showed");
    }

    name->setText ("Typed", true);
    dispatch();
    EXPECT_EQ (device.getName(), "Typed") << "the user's edit renames";
}

INSTANTIATE_TEST_SUITE_P (
    EveryDialog, SettingsDialogCopyTest,
    ::testing::Values (DialogCase{"MonitorGen1", "Q302A", 0x302A01, "TwowayGen1", nullptr},
                       DialogCase{"Monitor", "Q201A", 0x201A01, "TwowayGen2", nullptr},
                       DialogCase{"TkMonitor", "RAZ503I", 0x50F006, "TKMonitorGen1", tkOutput},
                       DialogCase{"WooferExtension", "R602A", 0x602A01, "WooferExtensionGen2", wooferPartners},
                       DialogCase{"SubwooferGen1", "Q502A", 0x502A01, "SubwooferGen1", nullptr},
                       DialogCase{"SubwooferGen2", "Q402A", 0x402A01, "SubwooferGen2", nullptr},
                       DialogCase{"DigitalInterface", "Q901B", 0x901B01, "AesEbuDevGen2", nullptr}),
    [] (const ::testing::TestParamInfo<DialogCase>& c) { return std::string (c.param.name); });
