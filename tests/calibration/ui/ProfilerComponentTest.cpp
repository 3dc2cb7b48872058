#include "calibration/ui/ProfilerComponent.h"

#include "ui/Utils.h"

#include "controller/MainController.h"
#include "controller/Supervision.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "platform/PromptService.h"
#include "support/ControllerFixture.h"

namespace
{
/** The presets dialog on a controller with two second-generation monitors in the active group. */
class ProfilerTest : public ControllerFixture
{
protected:
    ProfilerTest()
    {
        start();
        addModel ("Q201A", 201);
        addModel ("Q203A", 203);
        discoverAndSync();

        for (auto* d : controller->copyDeviceList())
            if (auto* m = d->getModel())
                m->setGroupOn (true);

        setupFile = root.getChildFile ("presets.tyr");
        EXPECT_TRUE (controller->WriteSetup (setupFile.getFullPathName(), false));
        group = controller->getActiveGroup();
    }

    ~ProfilerTest() override
    {
        dialog.reset();
        controller.reset();
    }

    /** The dialog opened, and the controller thread's turn after: its copy of the group shown. */
    ProfilerComponent& open()
    {
        make();
        runCommands();
        return *dialog;
    }

    /** The dialog made on the message thread, nothing run on the controller thread yet. */
    ProfilerComponent& make()
    {
        ProfilerComponent::Options options;
        options.closeWindow = [] (ProfilerComponent&) {};
        options.afterLeave = [this] { ++leaves; };
        dialog = std::make_unique<ProfilerComponent> (*controller, prompts, options);
        return *dialog;
    }

    /** A preset chosen as the user chooses it, and the controller thread's turn after. */
    void choose (int index)
    {
        dialog->getPresetCombo().setSelectedItemIndex (index, juce::sendNotificationSync);
        runCommands();
    }

    /** A control moved as the user moves it, and the controller thread's turn after. */
    void move (juce::Slider& slider, double value)
    {
        slider.setValue (value, juce::sendNotificationSync);
        runCommands();
    }

    FilterSection shelf (bool high)
    {
        FilterSection low, hi;
        group->getShelves (low, hi);
        return high ? hi : low;
    }

    DeviceModel& member (uint32_t id)
    {
        for (auto* d : controller->copyDeviceList())
            if (d->getSerialNumber() == id)
                return *d->getModel();

        ADD_FAILURE() << id;
        return *controller->copyDeviceList().front()->getModel();
    }

    ScriptedPromptService prompts;
    juce::File setupFile;
    SpeakerGroup* group = nullptr;
    std::unique_ptr<ProfilerComponent> dialog;
    int leaves = 0;

    /** A click as the user makes it: the button's handler runs from the message loop; then the
        controller thread's turn. */
    void click (juce::Button& button)
    {
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        runCommands();
    }

    /** Opened from the menu, and the controller thread's turn after. */
    void openFromMenu()
    {
        ProfilerComponent::open (*controller, prompts, {});
        runCommands();
    }
};
} // namespace

TEST_F (ProfilerTest, ModifiedXCurveSetsTheHighShelfAndThePreviewShowsBothShelves)
{
    const auto lowBefore = shelf (false);
    const auto highQBefore = shelf (true).q;
    open();
    const int sendsBefore = controller->acousticSettingsChanged.getSendCount();

    choose (4);

    EXPECT_EQ (group->getProfilePreset(), 4);
    EXPECT_EQ (shelf (true).frequency, 8000.0);
    EXPECT_EQ (shelf (true).gain, -14.0);
    EXPECT_EQ (shelf (true).q, highQBefore);
    EXPECT_EQ (shelf (false).gain, 0.0);
    EXPECT_EQ (shelf (false).frequency, lowBefore.frequency);
    EXPECT_FLOAT_EQ (static_cast<DeviceModel&> (member (203)).getHighShelf (0).gainDb, -14.0f) << "members at once";
    EXPECT_EQ (controller->acousticSettingsChanged.getSendCount(), sendsBefore + 1);

    const auto& points = dialog->getGraph().getCurve ("Filter Sum").points;
    ASSERT_EQ (points.size(), 544u);
    EXPECT_LT (points.back().y, -10.0f);
    EXPECT_EQ (dialog->getGraph().getDrawnCurves().size(), 1u);
}

TEST_F (ProfilerTest, ManualChangesNoShelfAndARowMoveSwitchesToManual)
{
    open();
    choose (1);
    const auto high = shelf (true);
    choose (5);
    EXPECT_EQ (shelf (true).gain, high.gain);
    EXPECT_EQ (shelf (true).frequency, high.frequency);

    choose (1);
    auto& lowRow = dialog->getFilterColumn().getRow (0);
    EXPECT_EQ (lowRow.getLabelText(), "Low Shelf 1+");
    EXPECT_FALSE (dialog->getFilterColumn().isQHeadingVisible());
    move (lowRow.getGainSlider(), 2.0);

    EXPECT_EQ (dialog->getPresetCombo().getSelectedItemIndex(), 5);
    EXPECT_EQ (dialog->getPresetChoice(), 5);
    EXPECT_EQ (group->getProfilePreset(), 1) << "the stored index changes at Confirm";
    EXPECT_EQ (shelf (false).gain, 2.0);
    EXPECT_EQ (lowRow.getGainSlider().getValue(), 2.0);
    EXPECT_FLOAT_EQ (static_cast<DeviceModel&> (member (201)).getLowShelf (0).gainDb, 2.0f);
}

TEST_F (ProfilerTest, CancelRestoresThePresetTheShelvesAndTheMembers)
{
    group->applyProfilePreset (2);
    const auto low = shelf (false), high = shelf (true);
    const auto memberHigh = static_cast<DeviceModel&> (member (201)).getHighShelf (0);
    const auto written = setupFile.getLastModificationTime();
    open();
    choose (4);
    choose (3);
    move (dialog->getFilterColumn().getRow (1).getGainSlider(), 1.0);

    network->findDevice (201)->clearRequestLog();
    click (dialog->getCancelButton());

    EXPECT_EQ (group->getProfilePreset(), 2);
    EXPECT_EQ (shelf (false).gain, low.gain);
    EXPECT_EQ (shelf (true).gain, high.gain);
    EXPECT_EQ (shelf (true).frequency, high.frequency);
    EXPECT_FLOAT_EQ (static_cast<DeviceModel&> (member (201)).getHighShelf (0).gainDb, memberHigh.gainDb);
    EXPECT_GT (network->findDevice (201)->getRequestLog().size(), 0u) << "the members send their settings again";
    EXPECT_EQ (setupFile.getLastModificationTime(), written);
    EXPECT_EQ (leaves, 1);

    dialog.reset();
    runCommands();
    EXPECT_EQ (leaves, 1) << "once";
}

TEST_F (ProfilerTest, ConfirmWritesTheSetupWithTheLastChoice)
{
    open();
    choose (1);
    choose (3);
    click (dialog->getConfirmButton());
    EXPECT_EQ (group->getProfilePreset(), 3);
    juce::StringArray lines;
    lines.addLines (setupFile.loadFileAsString());
    int stored = -1;

    for (const auto& line : lines)
        if (line.startsWith ("Group_RoomProfile:"))
            stored = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

    EXPECT_EQ (stored, 3);
}

TEST_F (ProfilerTest, AStoredSixShowsSelectPresetAndCancelKeepsIt)
{
    group->setProfilePreset (6);
    open();
    EXPECT_EQ (dialog->getPresetCombo().getSelectedItemIndex(), -1);
    EXPECT_EQ (dialog->getPresetCombo().getText(), "");
    EXPECT_EQ (dialog->getPresetCombo().getTextWhenNothingSelected(), "Select Preset");
    choose (2);
    dialog->windowClosing();
    runCommands();
    EXPECT_EQ (group->getProfilePreset(), 6);

    // Preset 9 from a hand-edited setup: nothing selected, nothing non-finite previewed.
    dialog.reset();
    group->setProfilePreset (9);
    open();
    EXPECT_EQ (dialog->getPresetCombo().getSelectedItemIndex(), -1);

    for (const auto& p : dialog->getGraph().getCurve ("Filter Sum").points)
        ASSERT_TRUE (std::isfinite (p.y));
}

TEST_F (ProfilerTest, Layout)
{
    open();
    dialog->setSize (800, 600);
    EXPECT_EQ (dialog->getGraph().getBounds(), juce::Rectangle<int> (0, 0, 800, 300));
    // As wide as the presets' longest name needs, growing to the left.
    EXPECT_EQ (dialog->getPresetCombo().getBounds(), juce::Rectangle<int> (574, 371, 221, 24));
    EXPECT_EQ (dialog->getFilterColumn().getWidth(), 700);
    EXPECT_EQ (dialog->getFilterColumn().getHeight(), 24 + 2 * 35);
}

TEST_F (ProfilerTest, TheOpenerShowsOneWindowAndWarnsOfAPresetWithFlatShelves)
{
    FilterSection low, high;
    group->getShelves (low, high);
    low.gain = 0.0;
    high.gain = 0.0;
    group->applyShelves (low, high);
    group->setProfilePreset (1);

    ProfilerComponent::open (*controller, prompts, {});
    EXPECT_EQ (prompts.getShown().size(), 0u) << "the warning waits for the dialog's copy";
    EXPECT_EQ (controller->getSupervision().runQueuedCommands(), 1) << "the group read once, by the opening";
    openFromMenu();

    int dialogs = 0;

    for (auto* window : Utils::GetOpenWindows())
        if (window != nullptr && dynamic_cast<ProfilerComponent*> (window->getContentComponent()) != nullptr)
            ++dialogs;

    EXPECT_EQ (dialogs, 1);
    int warnings = 0;

    for (const auto& shown : prompts.getShown())
        if (shown.title == "Tonecaft Version Warning")
        {
            ++warnings;
            EXPECT_EQ (shown.icon, PromptService::Icon::warning);
        }

    EXPECT_EQ (warnings, 2) << "the opener warns at every opening";

    // Closed with every extra window (a group change): as Cancel.
    Utils::DeleteAllWindows();
    runCommands();
    EXPECT_EQ (group->getProfilePreset(), 1);

    // Shelves that are not flat give no warning.
    const auto before = prompts.getShown().size();
    group->applyProfilePreset (2);
    openFromMenu();
    EXPECT_EQ (prompts.getShown().size(), before);
    Utils::DeleteAllWindows();
}

TEST_F (ProfilerTest, ChosenAgainWhileOpenItComesForwardAndCancelStillRestoresEverything)
{
    const auto high = shelf (true);
    const auto memberHigh = static_cast<DeviceModel&> (member (201)).getHighShelf (0);
    openFromMenu();
    ASSERT_EQ (Utils::GetOpenWindows().size(), 1);
    auto* first = dynamic_cast<ProfilerComponent*> (Utils::GetOpenWindows()[0]->getContentComponent());
    ASSERT_NE (first, nullptr);
    first->getPresetCombo().setSelectedItemIndex (4, juce::sendNotificationSync); // Modified X-Curve
    runCommands();
    ASSERT_FLOAT_EQ (static_cast<DeviceModel&> (member (201)).getHighShelf (0).gainDb, -14.0f);
    network->findDevice (201)->clearRequestLog();

    openFromMenu(); // chosen again from the menu
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    ASSERT_EQ (Utils::GetOpenWindows().size(), 1);
    EXPECT_EQ (Utils::GetOpenWindows()[0]->getContentComponent(), first) << "the open one, brought forward";
    EXPECT_EQ (network->findDevice (201)->getRequestLog().size(), 0u) << "nothing built, nothing undone";
    EXPECT_EQ (group->getProfilePreset(), 4);
    EXPECT_FLOAT_EQ (static_cast<DeviceModel&> (member (201)).getHighShelf (0).gainDb, -14.0f);

    click (first->getCancelButton());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    runCommands();

    EXPECT_TRUE (Utils::GetOpenWindows().isEmpty());
    EXPECT_EQ (group->getProfilePreset(), 0);
    EXPECT_EQ (shelf (true).gain, high.gain);
    EXPECT_EQ (shelf (true).frequency, high.frequency);
    EXPECT_FLOAT_EQ (static_cast<DeviceModel&> (member (201)).getHighShelf (0).gainDb, memberHigh.gainDb)
        << "the member's settings of the first opening come back";
    EXPECT_FLOAT_EQ (static_cast<DeviceModel&> (member (201)).getHighShelf (0).frequencyHz, memberHigh.frequencyHz);
}

// Tonecraft asked for while the controller thread has thirty group activations to run: the
// window is made at once, disabled, without waiting for them or touching the group, and shows the
// group active after them once they ran.
TEST_F (ProfilerTest, OpenedWhileThirtyActivationsWaitItShowsAtOnceAndGetsItsCopyAfterThem)
{
    group->setProfilePreset (3);
    controller->addGroup();
    runCommands();
    ASSERT_EQ (controller->getActiveGroupNumber(), 2);
    controller->getActiveGroup()->setProfilePreset (4);

    for (int i = 0; i < 30; ++i)
        controller->activateGroup (i % 2 == 0 ? 2 : 1, false); // the last one: group 1

    make();
    (void)dialog->createComponentSnapshot (dialog->getLocalBounds());

    EXPECT_EQ (controller->getActiveGroupNumber(), 2) << "none of the activations ran";
    EXPECT_FALSE (dialog->hasGroup());
    EXPECT_FALSE (dialog->isEnabled()) << "nothing to change before the copy is there";

    runCommands();

    EXPECT_EQ (controller->getActiveGroupNumber(), 1);
    EXPECT_TRUE (dialog->hasGroup());
    EXPECT_TRUE (dialog->isEnabled());
    EXPECT_EQ (dialog->getPresetChoice(), 3) << "the group active after the activations";
    EXPECT_EQ (dialog->getPresetCombo().getSelectedItemIndex(), 3);
    EXPECT_EQ (dialog->getFilterColumn().getNumRows(), 2);
}

// A preset chosen: posted, the group unchanged on the message thread; applied to the group and
// its members in the controller thread's turn, and the preview follows then. A group activated
// meanwhile: the dialog's later steps are dropped, the other group keeps its own preset.
TEST_F (ProfilerTest, AChoiceIsPostedAndActsOnlyOnTheGroupItOpenedWith)
{
    open();
    const auto highAtOpen = shelf (true);
    dialog->getPresetCombo().setSelectedItemIndex (4, juce::sendNotificationSync); // Modified X-Curve

    EXPECT_EQ (group->getProfilePreset(), 0) << "nothing changed on the message thread";
    EXPECT_EQ (shelf (true).gain, highAtOpen.gain);

    runCommands();

    EXPECT_EQ (group->getProfilePreset(), 4);
    EXPECT_FLOAT_EQ (static_cast<DeviceModel&> (member (203)).getHighShelf (0).gainDb, -14.0f);
    FilterSection shown;
    ASSERT_TRUE (dialog->readGroupShelf (FilterSection::highShelf, shown));
    EXPECT_EQ (shown.gain, -14.0) << "the preview follows once the step ran";

    controller->addGroup();
    runCommands();
    auto* other = controller->getActiveGroup();
    ASSERT_NE (other, group);
    const int otherPreset = other->getProfilePreset();
    choose (2);
    click (dialog->getCancelButton());
    EXPECT_EQ (other->getProfilePreset(), otherPreset);
    EXPECT_GE (logs.count ("Tonecraft: the group it opened with is no longer active: nothing changed."), 2);
}

// Two moves of a shelf row posted before the controller thread's turn: their steps and completions
// run in order, and the first one's shelves, which come back after the second move, put nothing
// older back under the user's hand.
TEST_F (ProfilerTest, AnEarlierStepsShelvesNeverOverwriteALaterMove)
{
    open();
    auto& lowRow = dialog->getFilterColumn().getRow (0);
    const auto shownLowGain = [&]
    {
        (void)dialog->createComponentSnapshot (dialog->getLocalBounds()); // the row paints, reading the copy
        FilterSection shown;
        EXPECT_TRUE (dialog->readGroupShelf (FilterSection::lowShelf, shown));
        EXPECT_DOUBLE_EQ (lowRow.getGainSlider().getValue(), shown.gain);
        return shown.gain;
    };

    lowRow.getGainSlider().setValue (-2.0, juce::sendNotificationSync);
    lowRow.getGainSlider().setValue (-5.0, juce::sendNotificationSync);
    ASSERT_TRUE (controller->getSupervision().runNextCommand()); // the first move, and its completion
    EXPECT_EQ (shelf (false).gain, -2.0) << "the first move made";
    EXPECT_EQ (shownLowGain(), -5.0) << "the row keeps the last move";

    runCommands();
    EXPECT_EQ (shelf (false).gain, -5.0);
    EXPECT_EQ (shownLowGain(), -5.0);
}

// Confirmed after another group became active: the dialog's step is dropped, and the setup, which
// is not the one the dialog changed, is not written; the main view is still told.
TEST_F (ProfilerTest, ADroppedConfirmWritesNoSetup)
{
    open();
    choose (3);
    controller->addGroup();
    runCommands();
    const auto written = setupFile.loadFileAsString();

    click (dialog->getConfirmButton());

    EXPECT_GE (logs.count ("Tonecraft: the group it opened with is no longer active: nothing changed."), 1);
    EXPECT_EQ (setupFile.loadFileAsString(), written) << "nothing written";
    EXPECT_EQ (leaves, 1) << "afterLeave still runs";
}
