#include "settings/ui/DeviceSettingsFrame.h"
#include "settings/ui/DeviceSettingsDialogs.h"

#include "controller/ControllerInternals.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "layout/ui/HexTestComponent.h"
#include "settings/ui/SettingsFixture.h"
#include "support/BusyControllerThread.h"
#include "support/BusyOwnerTurn.h"
#include "support/TypedText.h"
#include "ui/TextRoom.h"

namespace
{
class DeviceSettingsFrameTest : public SettingsFixture
{
protected:
    std::unique_ptr<DeviceSettingsFrame> open (KNetDevice& device)
    {
        auto dialog = DeviceSettingsDialogs::create (*controller, describe (device), cell);
        auto* frame = dynamic_cast<DeviceSettingsFrame*> (dialog.get());

        if (frame == nullptr)
            return nullptr;

        dialog.release();
        return std::unique_ptr<DeviceSettingsFrame> (frame);
    }

    void individualCrossover()
    {
        const ControllerOwner::Turn state;
        setup().getActiveGroup()->setCrossoverMode (85, false);
    }

    HexTestComponent cell{1, 0, false};
};
} // namespace

TEST_F (DeviceSettingsFrameTest, DialogByExactClassName)
{
    startOnline();
    auto& gen1 = placeInGroup ("Q302A", 0x302A01, 1, 0);
    auto& gen2 = placeInGroup ("Q201A", 0x201A01, 1, 1);

    auto first = DeviceSettingsDialogs::create (*controller, describe (gen1), cell);
    auto second = DeviceSettingsDialogs::create (*controller, describe (gen2), cell);
    ASSERT_NE (dynamic_cast<MonGen1SettingsComponent*> (first.get()), nullptr);
    ASSERT_NE (dynamic_cast<MonitorSettingsComponent*> (second.get()), nullptr);
    EXPECT_EQ (first->getHeight(), 230);
    EXPECT_EQ (second->getHeight(), 240);
    EXPECT_EQ (second->getWidth(), 300);

    auto unknown = describe (gen2);

    for (const char* className : {"", "UnKnowDevice", "twowaygen2", "TwowayGen2 "})
    {
        unknown.className = className;
        EXPECT_EQ (DeviceSettingsDialogs::create (*controller, unknown, cell), nullptr) << className;
    }
}

// Opening changes nothing and sends nothing: name, membership, channels and crossover stay.
TEST_F (DeviceSettingsFrameTest, OpeningSendsAndChangesNothing)
{
    startOnline();
    auto& device = placeInGroup ("Q201A", 0x201A01, 1, 0);
    device.setName ("Left");
    device.getModel()->setCalibrationGroupId (42);
    network->clearReceivedFrames();

    auto dialog = open (device);
    dispatch(); // the calibration ID's asynchronous notification
    EXPECT_GE (expectTypedNumbersFollowTheRule (*dialog, "monitor dialog"), 1); // the calibration group ID
    EXPECT_TRUE (requests().empty());
    EXPECT_EQ (device.getName(), "Left");
    EXPECT_TRUE (device.getModel()->isGroupOn());
    EXPECT_EQ (device.getModel()->getInputSelect(), 4);
    EXPECT_EQ (device.getModel()->getCalibrationGroupId(), 42) << "stored back unchanged";
    EXPECT_EQ (dialog->getNameEditor().getText(), "Left");
    EXPECT_EQ (dialog->getGroupStatusBox().getSelectedId(), DeviceSettingsFrame::groupOnId);
    EXPECT_TRUE (dialog->getAnalogButton().getToggleState());
    EXPECT_EQ (dialog->getCalibrationGroupSlider().getValue(), 42.0);
}

// "On" stays on (disabled) in a digital group: switching "A" on records mask 5, as input 1's
// channel too, and sends nothing.
TEST_F (DeviceSettingsFrameTest, ChannelTogglesInADigitalGroupRecordTheMask)
{
    startOnline();
    auto& device = placeInGroup ("Q201A", 0x201A01, 1, 0);
    auto& digital = placeInGroup ("Q202A", 0x202A01, 1, 1);
    digital.getModel()->setInputSelect (1, false, false, false, false); // the group plays digital
    network->clearReceivedFrames();

    auto dialog = open (device);
    EXPECT_FALSE (dialog->getAnalogButton().isEnabled());
    EXPECT_TRUE (dialog->getAnalogButton().getToggleState());
    EXPECT_TRUE (dialog->getDigitalAButton().isEnabled());

    click (dialog->getDigitalAButton());
    EXPECT_EQ (device.getModel()->getInputSelect(), 5);
    EXPECT_EQ (device.getModel()->getAesChannel (1), 5);
    EXPECT_TRUE (requests().empty());
}

TEST_F (DeviceSettingsFrameTest, CrossoverItemsSendTheirFrequency)
{
    startOnline();
    auto& device = placeInGroup ("Q201A", 0x201A01, 1, 0);
    individualCrossover();
    auto dialog = open (device);
    auto& box = dialog->getCrossoverBox();
    EXPECT_TRUE (box.isEnabled());
    EXPECT_FALSE (dialog->getGlobalNote().isVisible());
    sim (0x201A01).clearRequestLog();

    box.setSelectedItemIndex (0, juce::sendNotificationSync);
    box.setSelectedItemIndex (1, juce::sendNotificationSync);
    box.setSelectedItemIndex (11, juce::sendNotificationSync);

    juce::StringArray sent;

    for (const auto& r : sim (0x201A01).findRequests ("setCrossover"))
        sent.add (r.fields["hz"].toString());

    EXPECT_EQ (sent, juce::StringArray ({"1", "50", "100"}));
    int stored = 0;
    device.getModel()->getCrossover (stored);
    EXPECT_EQ (stored, 100);
}

// A crossover item longer in the language in use than the box's least width ("Banda completa"): the
// box, alone on its row, grows to show each item whole on one line.
TEST_F (DeviceSettingsFrameTest, CrossoverBoxTakesItsLongestItem)
{
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("\"Full Band\" = \"Banda completa, sin filtro de cruce\"", false));
    startOnline();
    auto& device = placeInGroup ("Q201A", 0x201A01, 1, 0);
    auto dialog = open (device);
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    auto& box = dialog->getCrossoverBox();
    ASSERT_EQ (box.getItemText (0), "Banda completa, sin filtro de cruce");
    EXPECT_GT (box.getWidth(), 140);
    EXPECT_EQ (box.getWidth(), TextRoom::comboBoxWidth (box));
    EXPECT_LE (box.getRight(), dialog->getWidth());
}

TEST_F (DeviceSettingsFrameTest, CrossoverShownByValueAndDisabledWhenGlobal)
{
    startOnline();
    auto& device = placeInGroup ("Q201A", 0x201A01, 1, 0);

    struct Case
    {
        int value;
        int selectedId;
        const char* text;
    };

    for (const auto& k : {Case{1, 1, "Full Band"}, Case{85, 9, "85Hz"}, Case{120, 0, "120Hz"}})
    {
        device.getModel()->setCrossover (k.value, false);
        auto dialog = open (device);
        EXPECT_EQ (dialog->getCrossoverBox().getSelectedId(), k.selectedId) << k.value;
        EXPECT_EQ (dialog->getCrossoverBox().getText(), k.text);
    }

    {
        const ControllerOwner::Turn state;
        setup().getActiveGroup()->setCrossoverMode (85, true);
    }
    auto global = open (device);
    EXPECT_FALSE (global->getCrossoverBox().isEnabled());
    EXPECT_TRUE (global->getGlobalNote().isVisible());
    EXPECT_GE (global->getGlobalNote().getY(), global->getCrossoverBox().getBottom()) << "under the box";
    EXPECT_EQ (global->getGlobalNote().getX(), global->getCrossoverBox().getX());
}

// Each edit renames the device; an emptied editor keeps the last name.
TEST_F (DeviceSettingsFrameTest, NameFollowsEveryNonEmptyEdit)
{
    startOnline();
    auto& device = placeInGroup ("Q201A", 0x201A01, 1, 0);
    device.setName ({});
    auto dialog = open (device);
    auto& editor = dialog->getNameEditor();
    juce::StringArray names;

    for (const char* letter : {"L", "e", "f", "t"})
    {
        editor.insertTextAtCaret (letter);
        dispatch();
        names.add (device.getName());
    }

    EXPECT_EQ (names, juce::StringArray ({"L", "Le", "Lef", "Left"}));

    editor.selectAll();
    editor.insertTextAtCaret ({});
    dispatch();
    EXPECT_EQ (device.getName(), "Left");

    const juce::String odd = "a:b\nc" + juce::String::repeatedString ("x", 10000);
    editor.setText (odd, true);
    dispatch();
    EXPECT_EQ (device.getName(), odd) << "colons, line breaks and long names are kept whole";
}

// A stored ID outside 0 ... 100 shows 0 and stays stored until the slider moves.
TEST_F (DeviceSettingsFrameTest, CalibrationGroupIdOutOfRangeIsKept)
{
    startOnline();
    auto& device = placeInGroup ("Q201A", 0x201A01, 1, 0);

    for (const int stored : {-1, 150})
    {
        device.getModel()->setCalibrationGroupId (stored);
        auto dialog = open (device);
        dispatch();
        EXPECT_EQ (dialog->getCalibrationGroupSlider().getValue(), 0.0);
        EXPECT_EQ (device.getModel()->getCalibrationGroupId(), stored);

        dialog->getCalibrationGroupSlider().setValue (7.0, juce::sendNotificationSync);
        EXPECT_EQ (device.getModel()->getCalibrationGroupId(), 7);
    }
}

// Picking the item that is not shown flips the membership once.
TEST_F (DeviceSettingsFrameTest, GroupStatusFlipsMembership)
{
    startOnline();
    auto& device = placeInGroup ("Q201A", 0x201A01, 1, 0);
    auto dialog = open (device);
    auto& box = dialog->getGroupStatusBox();

    box.setSelectedId (DeviceSettingsFrame::groupOnId, juce::sendNotificationSync);
    EXPECT_TRUE (device.getModel()->isGroupOn()) << "the shown item: nothing";

    box.setSelectedId (DeviceSettingsFrame::groupOffId, juce::sendNotificationSync);
    EXPECT_FALSE (device.getModel()->isGroupOn());
}

// A join that the membership rules refuse leaves the device out, and the dialog says so: a
// second-generation monitor of a model that plays only analog in a digital group, a TK monitor in
// an analog group.
TEST_F (DeviceSettingsFrameTest, ARefusedJoinShowsOff)
{
    startOnline();
    auto& monitor = placeInGroup ("Q201A", 0x201A01, 1, 0);
    auto& digital = placeInGroup ("Q202A", 0x202A01, 1, 1);
    placeInGroup ("RAZ503I", 0x50F006, 0, 0);
    KNetDevice* tk = nullptr;

    for (auto* device : controller->copyDeviceList())
        if (device->getClassName() == "TKMonitorGen1" && device->getModel() != nullptr)
            tk = device;

    ASSERT_NE (tk, nullptr) << "the TK subwoofer brings its monitors";

    struct Case
    {
        const char* name;
        KNetDevice& device;
        int groupInput; // the input select of the device that sets the group's input
    };

    const Case cases[] = {{"Q201A in a digital group", monitor, 1}, {"TK monitor in an analog group", *tk, 4}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        digital.getModel()->setInputSelect (c.groupInput, false, false, false, false);
        c.device.getModel()->setGroupOn (false);
        auto dialog = open (c.device);
        ASSERT_NE (dialog, nullptr);
        ASSERT_EQ (dialog->getGroupStatusBox().getSelectedId(), DeviceSettingsFrame::groupOffId);

        dialog->getGroupStatusBox().setSelectedId (DeviceSettingsFrame::groupOnId, juce::sendNotificationSync);

        EXPECT_FALSE (c.device.getModel()->isGroupOn()) << "refused";
        EXPECT_EQ (dialog->getGroupStatusBox().getSelectedId(), DeviceSettingsFrame::groupOffId)
            << "the dialog shows what the setup holds";
    }
}

// While a supervision cycle or a device sequence has the bus, the membership change waits for the
// controller thread: the box shows the user's pick until then, and what the setup holds after.
TEST_F (DeviceSettingsFrameTest, AMembershipChangeMadeLaterShowsWhatTheSetupHoldsOnceMade)
{
    startOnline();
    auto& monitor = placeInGroup ("Q201A", 0x201A01, 1, 0);
    auto& digital = placeInGroup ("Q202A", 0x202A01, 1, 1);
    digital.getModel()->setInputSelect (1, false, false, false, false); // a digital group refuses the Q201A
    monitor.getModel()->setGroupOn (false);
    auto dialog = open (monitor);
    ASSERT_NE (dialog, nullptr);
    auto& box = dialog->getGroupStatusBox();

    {
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        box.setSelectedId (DeviceSettingsFrame::groupOnId, juce::sendNotificationSync);
    }

    EXPECT_EQ (box.getSelectedId(), DeviceSettingsFrame::groupOnId) << "nothing was made yet";
    runCommands();
    EXPECT_FALSE (monitor.getModel()->isGroupOn()) << "refused";
    EXPECT_EQ (box.getSelectedId(), DeviceSettingsFrame::groupOffId) << "read back once the change was made";
}

// While the setup's owner is busy (another thread's turn), a name typed in the dialog neither
// waits for it nor writes the live device: the rename is posted, and made in its order after
// the commands queued before it.
TEST_F (DeviceSettingsFrameTest, ARenameWhileTheControllerIsBusyIsPostedInOrder)
{
    startOnline();
    auto& device = placeInGroup ("Q201A", 0x201A01, 1, 0);
    device.setName ("Left");
    auto dialog = open (device);
    ASSERT_NE (dialog, nullptr);

    {
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        controller->runOnControllerThread ([&device] { device.setName ("Centre"); }); // before the edit
        BusyOwnerTurn change;
        dialog->getNameEditor().setText ("Right", true);
        dispatch();
        EXPECT_TRUE (change.release()) << "the rename waited for the owner's turn";
    }

    EXPECT_EQ (device.getName(), "Left") << "written on the message thread";
    runCommands();
    EXPECT_EQ (device.getName(), "Right") << "the user's name, made after what was queued before it";
}
