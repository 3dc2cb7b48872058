/*
 * Tests the group settings page against a real controller on a simulated network, with scripted
 * dialogs and a recording window opener. Most tests call start(), place devices, change the active
 * group and then open the page with makePage(), since the page fills its controls on opening.
 * Control changes are sent synchronously, so their effects on the group, the subwoofer and the
 * request log can be checked on the next line. mark() sets a position in that log, and sentSince()
 * and countSince() look at what came after it. Work meant for the controller thread may wait in a
 * queue until runCommands(), and several tests hold it there to see what the page does meanwhile.
 */
#include "layout/ui/EditGroupComponent.h"

#include "app/ui/PageFactory.h"
#include "controller/ControllerInternals.h"
#include "controller/GroupSettingsOperations.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "setup/GroupFolder.h"
#include "setup/SetupFiles.h"
#include "setup/SetupNames.h"
#include "sim/RequestDecoder.h"
#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"
#include "support/RecordingWindowOpener.h"
#include "support/ScriptedPrompts.h"
#include "support/TypedText.h"

#include <cmath>
#include <limits>
#include <set>

namespace
{
/** The group settings page on a controller over a simulated network. */
class GroupPageTest : public ControllerFixture
{
protected:
    // The page holds references to the controller, the prompts and the window opener. It is
    // declared before the latter two, so the implicit order would destroy them first; hence the
    // explicit reset, page before controller.
    ~GroupPageTest() override
    {
        page.reset();
        controller.reset();
    }

    EditGroupComponent& makePage()
    {
        // The old page goes before the new one is built, so two pages never work on the controller
        // at once. References from an earlier call are dead afterwards.
        page.reset();
        EditGroupComponent::Options options;
        options.windows = &windows;
        // Requested pages are noted by their id, and the main page as "main", so a test can
        // compare the whole sequence.
        options.showPage = [this] (const juce::String& id) { shown.push_back (id); };
        options.showMainPage = [this] { shown.push_back ("main"); };
        page = std::make_unique<EditGroupComponent> (*controller, prompts, options);
        page->setSize (900, 650);
        return *page;
    }

    // Dereferences without a check: usable only while the setup has an active group.
    SpeakerGroup& group() const { return *setup().getActiveGroup(); }

    struct Opened
    {
        EditGroupComponent& page;
        KNetDevice& monitor;
        KNetDevice& subwoofer;
    };

    /** The page on a group of a Q201A at (1, 0) without bass management, a Q401A placed outside
        it at (0, 0). */
    Opened openWithSubwooferOutside()
    {
        start();
        auto& monitor = placeInGroup ("Q201A", 0x20B0A1, 1, 0);
        auto& sub = place ("Q401A", 0x20B0A2, 0, 0);
        // Placed on the grid but not a member, so a later Ctrl+click on it is a real joining.
        sub.getModel()->setGroupOn (false);
        // 1 is the crossover value that stands for no bass management; set before the page opens
        // so that the page starts from it.
        group().setCrossoverMode (1, true);
        auto& p = makePage();
        // Runs now what the page put off on opening, so the tests start from a settled page.
        p.runPendingBassManagement();
        return {p, monitor, sub};
    }

    /** Requests from now on: mark() then sentSince(). */
    void mark() { marked = requests().size(); }

    /** The decoded requests of this name sent since mark(), with their address. */
    std::vector<std::pair<int, sim::DecodedRequest>> sentSince (const juce::String& name) const
    {
        std::vector<std::pair<int, sim::DecodedRequest>> found;
        const auto all = requests();

        for (size_t i = marked; i < all.size(); ++i)
        {
            const auto& r = all[i];

            // A request needs an address and an opcode; anything shorter would be read past its
            // end below.
            if (r.size() < 2)
                continue;

            sim::SimRequest request;
            // Byte 0 is the address, byte 1 the opcode and the rest the payload: a request of five
            // bytes gives a payload of three. The payload is empty when there are just two.
            request.address = r[0];
            request.opcode = r[1];
            request.payload.assign (r.begin() + 2, r.end());
            auto decoded = sim::RequestDecoder::decode (request);

            if (decoded.name == name)
                found.emplace_back (r[0], decoded);
        }

        return found;
    }

    size_t countSince() const { return requests().size() - marked; }

    // Null when nothing has been reported yet, so tests assert on it before reading the title
    // where that is in doubt. The pointer goes into the list of reports: fetch it again after each
    // action.
    const ScriptedPrompts::Asked* lastReport() const
    {
        return prompts.reports.empty() ? nullptr : &prompts.reports.back();
    }

    std::unique_ptr<EditGroupComponent> page;
    ScriptedPrompts prompts;
    RecordingWindowOpener windows;
    std::vector<juce::String> shown;
    size_t marked = 0;
};

//==============================================================================
TEST_F (GroupPageTest, OpensOnTheActiveGroupAtStepTwoWithTheCellsOfEveryPlacedDevice)
{
    start();
    placeInGroup ("Q201A", 0x20B001, 1, 0);
    auto& outside = place ("Q201A", 0x20B002, 1, 1); // placed, not in the group
    group().setName ("Mix");
    group().setVideoDelay (3);
    group().setSensitivity (-12.5f);

    auto& p = makePage();
    EXPECT_GE (expectTypedNumbersFollowTheRule (p, "group page"), 2); // delay, sensitivity
    EXPECT_EQ (p.getComponentID(), PageIds::editGroup);
    EXPECT_EQ (p.getStepList().getStep(), 2);
    EXPECT_EQ (p.getNameEditor().getText(), "Mix");
    EXPECT_DOUBLE_EQ (p.getDelaySlider().getValue(), 3.0);
    EXPECT_NEAR (p.getSensitivitySlider().getValue(), -12.5, 1.0e-6);
    EXPECT_EQ (p.getBassManagementBox().getText(), "Global");
    EXPECT_EQ (p.getCrossoverBox().getText(), "85Hz");
    EXPECT_TRUE (p.getCrossoverBox().isVisible());
    EXPECT_FALSE (p.getIndividualLabel().isVisible());
    EXPECT_FALSE (p.getCancelButton().isVisible()) << "no setup file is open";
    EXPECT_EQ (p.getGrid()->getIndexOfChildComponent (nullptr), -1);
    // Index 0 is the back of JUCE's child order, so the grid cannot cover the controls.
    EXPECT_EQ (p.getIndexOfChildComponent (p.getGrid()), 0) << "the grid lies behind the other children";

    auto* cell = p.getGrid()->getCell (1, 1);
    ASSERT_NE (cell, nullptr);
    ASSERT_NE (cell->getDevice(), nullptr) << "a device outside the group is shown too";
    EXPECT_EQ (cell->getSerial(), outside.getDisplayModelName());
}

TEST_F (GroupPageTest, TheCrossoverListSetsTheGroupCrossoverAndIndividualSendsNothing)
{
    start();
    auto& sub = placeInGroup ("Q401A", 0x20B011, 0, 0);
    placeInGroup ("Q201A", 0x20B012, 1, 0);
    auto& p = makePage();
    p.runPendingBassManagement();

    mark();
    // With the synchronous notification the page's handler has finished when the call returns.
    p.getCrossoverBox().setText ("80Hz", juce::sendNotificationSync);
    int hz = 0;
    bool global = false;
    group().getCrossoverMode (hz, global);
    EXPECT_EQ (hz, 80);
    EXPECT_TRUE (global);
    int reported = 0;
    // Reads back the subwoofer's own value, to see that the choice went beyond the group's
    // setting.
    sub.getModel()->getCrossover (reported);
    EXPECT_EQ (reported, 80);
    EXPECT_GT (countSince(), 0u);

    mark();
    p.getBassManagementBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (countSince(), 0u) << "Individual sends nothing";
    group().getCrossoverMode (hz, global);
    EXPECT_FALSE (global);
    EXPECT_FALSE (p.getCrossoverBox().isVisible());
    EXPECT_TRUE (p.getIndividualLabel().isVisible());

    mark();
    // The hidden list kept its 80 Hz while Individual was chosen, and that is the value that comes
    // back, not a default.
    p.getBassManagementBox().setSelectedId (1, juce::sendNotificationSync);
    group().getCrossoverMode (hz, global);
    EXPECT_TRUE (global);
    EXPECT_EQ (hz, 80);
    EXPECT_GT (countSince(), 0u) << "Global applies the selected crossover again";
}

TEST_F (GroupPageTest, AStoredCrossoverOutsideTheListLeavesItEmptyAndGlobalSendsTheNearestListValue)
{
    start();
    auto& sub = placeInGroup ("Q401A", 0x20B021, 0, 0);

    struct Case
    {
        int storedHz, sentHz;
    };
    // 47 Hz is sent as 50, 500 as 100 and 0 as 1, while 52 is sent unchanged although the list
    // shows no selection for it either.
    const Case cases[] = {{47, 50}, {500, 100}, {0, 1}, {52, 52}};

    for (const auto& c : cases)
    {
        group().setCrossoverMode (c.storedHz, true); // as a hand-edited file leaves it
        // The round before left its own value in the subwoofer; 85 makes sure that the value read
        // at the end was sent in this round.
        sub.getModel()->setCrossover (85, false);    // the subwoofer keeps its own
        auto& p = makePage();
        EXPECT_EQ (p.getCrossoverBox().getSelectedItemIndex(), -1) << c.storedHz;

        // The box already stands on Global, and JUCE does not notify for a selection that stays
        // the same, so the way back to Global leads over Individual.
        p.getBassManagementBox().setSelectedId (2, juce::sendNotificationSync);
        p.getBassManagementBox().setSelectedId (1, juce::sendNotificationSync);
        int hz = 0;
        bool global = false;
        group().getCrossoverMode (hz, global);
        EXPECT_EQ (hz, c.sentHz) << c.storedHz;
        EXPECT_TRUE (global);
        int reported = 0;
        sub.getModel()->getCrossover (reported);
        EXPECT_EQ (reported, c.sentHz) << c.storedHz;
    }
}

TEST_F (GroupPageTest, TheDelayMaximumIsTheMembersHeadroomAndAStoredDelayAboveItStaysStored)
{
    start();
    placeInGroup ("Q201A", 0x20B031, 1, 0);
    placeInGroup ("Q401A", 0x20B032, 0, 0);
    const int maximum = setup().getMinimumDelayHeadroom();
    // 25 ms more than the members allow. The slider shows its maximum, but opening the page must
    // not write that back into the group.
    group().setVideoDelay (maximum + 25);

    auto& p = makePage();
    EXPECT_DOUBLE_EQ (p.getDelaySlider().getMaximum(), static_cast<double> (maximum));
    EXPECT_DOUBLE_EQ (p.getDelaySlider().getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (p.getDelaySlider().getValue(), static_cast<double> (maximum));
    EXPECT_EQ (group().getVideoDelay(), maximum + 25) << "kept until the slider moves";

    p.getDelaySlider().setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (group().getVideoDelay(), 2);
}

TEST_F (GroupPageTest, TheSensitivitySliderSetsEveryMemberAndSendsTheirStoredLevelsAgain)
{
    start();
    auto& a = placeInGroup ("Q201A", 0x20B041, 1, 0);
    auto& b = placeInGroup ("Q201A", 0x20B042, 1, 1);
    auto& p = makePage();

    mark();
    p.getSensitivitySlider().setValue (-20.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (group().getSensitivity(), -20.0f);

    std::set<int> addresses;

    // A monitor may get several such requests; the set reduces them to the addresses reached.
    for (const auto& [address, request] : sentSince ("setLevelGain"))
        addresses.insert (address);

    EXPECT_EQ (addresses.count (a.getAddress()), 1u);
    EXPECT_EQ (addresses.count (b.getAddress()), 1u);
}

TEST_F (GroupPageTest, HandEditedValuesShowTheNearestValidStateAndSendNothingOutOfRange)
{
    start();
    placeInGroup ("Q207B", 0x20B051, 1, 0);
    // Values as a setup file could hold them, outside what the controls offer: -80 dB is shown as
    // -60, input mode 7 as Analog, and compensation 0 as no selection with the text "ON".
    group().setSensitivity (-80.0f);
    group().setInputMode (7);
    group().setGroupDelayCompensation (0);

    mark();
    auto& p = makePage();
    EXPECT_DOUBLE_EQ (p.getSensitivitySlider().getValue(), -60.0);
    EXPECT_EQ (p.getInputBox().getText(), "Analog");
    EXPECT_EQ (p.getPhaseLinearityBox().getSelectedId(), 0);
    EXPECT_EQ (p.getPhaseLinearityBox().getTextWhenNothingSelected(), "ON") << "shown when nothing is selected";
    EXPECT_TRUE (sentSince ("setGroupDelayCompensation").empty()) << "mode 0 is not sent again";

    // NaN compares false with any limit, so clamping by comparison would let it through; the
    // slider must show 0 instead.
    group().setSensitivity (std::numeric_limits<float>::quiet_NaN());
    auto& again = makePage();
    EXPECT_DOUBLE_EQ (again.getSensitivitySlider().getValue(), 0.0);
}

TEST_F (GroupPageTest, TheInputListIsEnabledByAQ210AAndDigitalSendsMembershipAndRouting)
{
    start();
    auto& monitor = placeInGroup ("Q201A", 0x20B061, 1, 0);
    // Without digital channels a Q201A gives no reason to enable the list.
    monitor.getModel()->setAesChannels (0, 0, 0, 0, false, false);
    auto& first = makePage();
    EXPECT_FALSE (first.getInputBox().isEnabled());
    EXPECT_EQ (first.getInputBox().getText(), "Analog") << "disabled, it still shows the mode";

    monitor.getModel()->setAesChannels (2, 0, 0, 0, false, false);
    EXPECT_TRUE (makePage().getInputBox().isEnabled()) << "a digital channel on input 1";
    // Taken back, so that in the next step the Q210A is the one reason for the enabled list.
    monitor.getModel()->setAesChannels (0, 0, 0, 0, false, false);

    auto& q210 = placeInGroup ("Q210A", 0x20B062, 1, 1);
    // Without digital channels as well: it is the model that enables the list here.
    q210.getModel()->setAesChannels (0, 0, 0, 0, false, false);
    auto& p = makePage();
    ASSERT_TRUE (p.getInputBox().isEnabled()) << "a Q210A";

    mark();
    // Item ids are not the stored modes: id 2, digital, stores mode 1, and id 1, analog, stores
    // mode 4.
    p.getInputBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (group().getInputMode(), 1);
    EXPECT_EQ (setup().getGroupInputType(), 1);
    EXPECT_GT (countSince(), 0u);
    EXPECT_TRUE (q210.isGroupOn()) << "the Q210A plays digitally";

    p.getInputBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (group().getInputMode(), 4);
}

TEST_F (GroupPageTest, PhaseLinearityIsResentOnOpeningAndItsChangeWarnsByTheCountingRule)
{
    start();
    auto& a = placeInGroup ("Q207B", 0x20B071, 1, 0);
    auto& b = placeInGroup ("Q207B", 0x20B072, 1, 1);
    group().setGroupDelayCompensation (2);

    // Marked before the page exists, because the requests looked for are sent while it opens.
    mark();
    auto& p = makePage();
    EXPECT_TRUE (p.getPhaseLinearityBox().isEnabled());
    EXPECT_TRUE (p.getPhaseLinearityLabel().isEnabled());
    EXPECT_EQ (p.getPhaseLinearityBox().getText(), "ON");
    std::set<int> resent;

    for (const auto& [address, request] : sentSince ("setGroupDelayCompensation"))
        if (static_cast<int> (request["mode"]) == 2)
            resent.insert (address);

    EXPECT_EQ (resent, (std::set<int>{a.getAddress(), b.getAddress()}));

    // Each row must choose the item that is not selected, or the box would not notify: it starts
    // on ON (id 1), goes to 2, back to 1, and to 2 again after the loop.
    struct Case
    {
        const char* what;
        const char* status;
        int choose;
        bool warned;
    };
    const Case cases[] = {{"never calibrated", "Not calibrated!", 2, false},
                          {"calibrated, two of them only", "Calibrated 2026-12-01", 1, false}};

    for (const auto& c : cases)
    {
        group().setCalibrationTexts ("by", c.status);
        const auto before = prompts.reports.size();
        mark();
        p.getPhaseLinearityBox().setSelectedId (c.choose, juce::sendNotificationSync);
        // Id and mode run crosswise: id 1, ON, is mode 2, and id 2 is mode 1.
        const int mode = c.choose == 1 ? 2 : 1;
        int stored = 0;
        group().getGroupDelayCompensation (stored);
        EXPECT_EQ (stored, mode) << c.what;
        // One request for each of the two members.
        EXPECT_EQ (sentSince ("setGroupDelayCompensation").size(), 2u) << c.what;
        EXPECT_EQ (prompts.reports.size() > before, c.warned) << c.what;
    }

    // With a calibrated status, two members bring no warning and three do. The page stays open, so
    // the count has to be taken when the box changes, not when the page opened.
    placeInGroup ("Q207B", 0x20B073, 1, 2); // a third one
    p.getPhaseLinearityBox().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->title, "Phase linearity changed");
    EXPECT_EQ (lastReport()->message, "Phase linearity has been changed and calibrations must be run again.");
}

TEST_F (GroupPageTest, PhaseLinearityStaysDisabledShowingOnWithoutTheModelsThatOfferIt)
{
    start();
    placeInGroup ("Q201A", 0x20B081, 1, 0);
    // The model that offers the setting is present but outside the group, which must not be enough
    // to enable the box.
    placeInGroup ("Q207B", 0x20B082, 1, 1).getModel()->setGroupOn (false); // not in the group
    // Mode 1 is the one that is not ON when the box is in use; disabled, the box reads "ON"
    // regardless, and nothing is sent.
    group().setGroupDelayCompensation (1);
    mark();
    auto& p = makePage();
    EXPECT_FALSE (p.getPhaseLinearityBox().isEnabled());
    EXPECT_FALSE (p.getPhaseLinearityLabel().isEnabled());
    EXPECT_EQ (p.getPhaseLinearityBox().getText(), "ON");
    EXPECT_TRUE (sentSince ("setGroupDelayCompensation").empty());
}

TEST_F (GroupPageTest, TheNameCheckRefusesBadNamesAndTakenOnesAndNeverRenamesTheGroup)
{
    start();
    controller->getGroups().addGroup();
    // Adding the group is a command for the controller thread; the new group can be named once the
    // command has run.
    runCommands();
    ASSERT_EQ (setup().getGroupCount(), 2);
    setup().groups().getGroup (1)->setName ("Studio");
    const auto current = group().getName();
    auto& p = makePage();

    // A bad name is reported as "Error" and stays in the editor, trimmed; a taken one is reported
    // as "Info" and gives way to the current name. An accepted name stays as typed, spaces
    // included, and "STUDIO" counts as "Studio".
    struct Case
    {
        juce::String typed;
        const char* title; // nullptr: accepted
        juce::String shownAfter;
    };
    std::vector<Case> cases = {
        {"", "Error", ""},
        {"   ", "Error", ""},
        {"  Mix  ", nullptr, "  Mix  "},
        {juce::CharPointer_UTF8 ("\xe3\x82\xb9\xe3\x82\xbf\xe3\x82\xb8\xe3\x82\xaa"), nullptr,
         juce::CharPointer_UTF8 ("\xe3\x82\xb9\xe3\x82\xbf\xe3\x82\xb8\xe3\x82\xaa")},
        {"Studio", "Info", current},
        {"STUDIO", "Info", current},
    };

    // One case for each forbidden character: for a slash the typed text is "A/b " with a trailing
    // space, and "A/b" must remain.
    for (const auto* c = Utils::invalidSetupNameCharacters; *c != 0; ++c)
    {
        const auto name = juce::String ("A") + juce::String::charToString (static_cast<juce::juce_wchar> (*c)) + "b ";
        cases.push_back ({name, "Error", name.trim()});
    }

    for (const auto& c : cases)
    {
        // False suppresses the notification, so the check runs through renameGroup() alone.
        p.getNameEditor().setText (c.typed, false);
        const auto reports = prompts.reports.size();
        bool accepted = false;
        // No command is waiting here, so the callback comes before renameGroup() returns and the
        // local flag can be read at once.
        p.renameGroup ([&accepted] { accepted = true; });
        EXPECT_EQ (accepted, c.title == nullptr) << c.typed;
        EXPECT_EQ (p.getNameEditor().getText(), c.shownAfter) << c.typed;
        EXPECT_EQ (group().getName(), current) << "the check never renames: " << c.typed;

        if (c.title == nullptr)
        {
            EXPECT_EQ (prompts.reports.size(), reports) << c.typed;
            continue;
        }

        ASSERT_EQ (prompts.reports.size(), reports + 1) << c.typed;
        EXPECT_EQ (lastReport()->title, c.title) << c.typed;
    }

    // The first report belongs to the empty name and the last one to a forbidden character; both
    // carry the same sentence, followed by the list of characters.
    EXPECT_EQ (prompts.reports.front().message,
               "Group name contains invalid charaters, please type in a name without special characters.\n" +
                   Utils::getInvalidSetupNameCharactersText());
    EXPECT_EQ (lastReport()->message.upToFirstOccurrenceOf ("\n", false, false),
               "Group name contains invalid charaters, please type in a name without special characters.");

    p.getNameEditor().setText ("Studio", false);
    p.renameGroup();
    EXPECT_EQ (lastReport()->message, "Group name exists, please type in an unique name.");

    p.getNameEditor().clear();
    // Inserted as typing would insert it, since the limit of 30 is the editor's: the 31st
    // character is dropped.
    p.getNameEditor().insertTextAtCaret (juce::String::repeatedString ("x", 31));
    EXPECT_EQ (p.getNameEditor().getText().length(), 30) << "30 characters at most";
}

TEST_F (GroupPageTest, ConfirmGroupAsksSavesAndMovesOnAsEachSituationWants)
{
    start();
    auto& sub = placeInGroup ("Q401A", 0x20B091, 0, 0);
    placeInGroup ("Q201A", 0x20B092, 1, 0);
    // Full band means no bass management for a group with a subwoofer, which is what Confirm Group
    // asks about.
    sub.getModel()->setCrossover (1, false); // full band
    ASSERT_TRUE (setup().hasFullBandSubwoofer());
    ASSERT_FALSE (setup().isBassManagementActive());

    const auto folder = juce::File (controller->getSetupFilesFolder());
    const auto saved = folder.getChildFile ("My Room.tyr");

    // One press of Confirm Group and what must follow. The rows share one page and one setup, so
    // each starts where the one before ended: name, crossover and setup path carry over.
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        juce::String typed;
        std::vector<bool> answers;
        juce::File chosen;    // none: the dialog is cancelled
        const char* question; // the modal question asked, or nullptr
        bool dialog;          // the save dialog opened
        const char* report;   // the title of the last report, or nullptr
        const char* page;     // the page asked for, or nullptr
        juce::String groupNameAfter;
    };

    // The first two rows meet the full-band question; the third sets 85 Hz, so it is not asked
    // again. A cancelled dialog keeps the new name "Mix" but stays on the page. The fifth row
    // saves, which gives the setup a path, and so the last one needs no dialog.
    const Case cases[] = {
        {"full band, answered No", {}, "Mix", {false}, {}, "Confirm Bass Management", false, nullptr, nullptr, "Group"},
        {"full band, Yes, invalid name",
         {},
         "Mi/x",
         {true},
         {},
         "Confirm Bass Management",
         false,
         "Error",
         nullptr,
         "Group"},
        {"crossover set, dialog cancelled",
         [&] { sub.getModel()->setCrossover (85, false); },
         " Mix ",
         {},
         {},
         nullptr,
         true,
         nullptr,
         nullptr,
         "Mix"},
        {"file name with #",
         {},
         "Mix",
         {},
         folder.getChildFile ("bad#name.tyr"),
         nullptr,
         true,
         "Error",
         nullptr,
         "Mix"},
        {"valid file", {}, "Mix", {}, saved, nullptr, true, nullptr, PageIds::calibrate, "Mix"},
        {"with a setup path", {}, "Mastering", {}, {}, nullptr, false, nullptr, PageIds::calibrate, "Mastering"},
    };

    auto& p = makePage();
    // Stored before the saving row, to see that the level is requested from the controller once
    // the setup is saved.
    setup().setVolume (-33.0f);

    for (const auto& c : cases)
    {
        // An empty std::function would throw if called.
        if (c.prepare)
            c.prepare();

        for (bool a : c.answers)
            prompts.answer (a);

        // A default-constructed File stands for a cancelled dialog, for which no answer is queued.
        if (c.chosen != juce::File())
            prompts.chooseFileAnswer (c.chosen);

        const auto questions = prompts.questions.size();
        const auto choosers = prompts.choosers.size();
        const auto reports = prompts.reports.size();
        shown.clear();
        p.getNameEditor().setText (c.typed, false);
        // The file's text before the press, to prove further down that the last row leaves it
        // untouched.
        const auto savedBefore = saved.existsAsFile() ? saved.loadFileAsString() : juce::String();
        p.confirmGroup();

        // The save dialog is recorded among the questions as well as among the choosers, so a row
        // with both would add two.
        const size_t asked = (c.question != nullptr ? 1u : 0u) + (c.dialog ? 1u : 0u);
        ASSERT_EQ (prompts.questions.size(), questions + asked) << c.what;

        if (c.question != nullptr)
        {
            // The index of the first question added by this press.
            EXPECT_EQ (prompts.questions[questions].title, c.question) << c.what;
            EXPECT_EQ (prompts.questions[questions].okText, "Yes");
            EXPECT_EQ (prompts.questions[questions].cancelText, "No");
        }

        ASSERT_EQ (prompts.choosers.size(), choosers + (c.dialog ? 1u : 0u)) << c.what;

        if (c.dialog)
        {
            EXPECT_EQ (prompts.questions.back().title, "ORV4 - Save As...");
            EXPECT_EQ (prompts.choosers.back().initial, folder);
            EXPECT_EQ (prompts.choosers.back().patterns, "*.tyr");
            EXPECT_TRUE (prompts.choosers.back().save);
        }

        if (c.report != nullptr)
        {
            ASSERT_GT (prompts.reports.size(), reports) << c.what;
            EXPECT_EQ (lastReport()->title, c.report) << c.what;
        }
        else
        {
            EXPECT_EQ (prompts.reports.size(), reports) << c.what;
        }

        EXPECT_EQ (shown, c.page != nullptr ? std::vector<juce::String>{c.page} : std::vector<juce::String>{})
            << c.what;
        EXPECT_EQ (group().getName(), c.groupNameAfter) << c.what;

        if (juce::String (c.what) == "file name with #")
        {
            EXPECT_FALSE (folder.getChildFile ("bad#name.tyr").exists());
        }

        if (juce::String (c.what) == "valid file")
        {
            ASSERT_TRUE (saved.existsAsFile());
            EXPECT_EQ (controller->getSetupPath(), saved.getFullPathName());
            EXPECT_FLOAT_EQ (controller->getVolume(), -33.0f) << "the stored level is requested";
            EXPECT_TRUE (saved.loadFileAsString().contains ("Mix"));
        }

        if (juce::String (c.what) == "with a setup path")
        {
            EXPECT_EQ (saved.loadFileAsString(), savedBefore) << "nothing is written here";
        }
    }
}

// The name is the controller thread's change: while a command waits before it, Confirm Group
// leaves the group's name and the page as they are; the next page, or the first save's dialog,
// comes once the name is in the group.
TEST_F (GroupPageTest, ConfirmGroupMovesOnOnceTheNameIsInTheGroup)
{
    start();
    placeInGroup ("Q201A", 0x20B0B1, 1, 0);
    // With a crossover set, no question about bass management comes between the press and the save
    // dialog.
    group().setCrossoverMode (85, true);

    auto& p = makePage();
    p.getNameEditor().setText ("Mix", false);
    // An empty command at the head of the queue: the name change must line up behind it until
    // runCommands().
    controller->runOnControllerThread ([] {});
    p.confirmGroup();

    EXPECT_EQ (group().getName(), "Group");
    EXPECT_TRUE (prompts.choosers.empty()) << "no save dialog before the name is in the group";
    runCommands();
    EXPECT_EQ (group().getName(), "Mix");
    EXPECT_EQ (prompts.choosers.size(), 1u) << "a setup never saved is saved first";

    const auto file = juce::File (controller->getSetupFilesFolder()).getChildFile ("Named.tyr");
    // Gives the setup a path, so that the second press leads to the next page instead of the save
    // dialog.
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    p.getNameEditor().setText ("Desk", false);
    controller->runOnControllerThread ([] {});
    p.confirmGroup();

    EXPECT_EQ (group().getName(), "Mix");
    EXPECT_TRUE (shown.empty()) << "the next page waits for the name";
    runCommands();
    EXPECT_EQ (group().getName(), "Desk");
    EXPECT_EQ (shown, std::vector<juce::String>{PageIds::calibrate});
}

// The name check copies the group's data folder and writes the setup: the controller thread's
// work. While a command waits before it, the message thread writes nothing and the page waits;
// the refusal or the next step comes once the check ran.
TEST_F (GroupPageTest, TheNameCheckWritesNothingOnTheMessageThread)
{
    start();
    placeInGroup ("Q201A", 0x20B0B1, 1, 0);
    controller->getGroups().addGroup();
    runCommands();
    setup().groups().getGroup (1)->setName ("Studio");
    const auto file = juce::File (controller->getSetupFilesFolder()).getChildFile ("Named.tyr");
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    // Captures the setup file by reference and gives the data folder of a group by its name, next
    // to nothing else of the setup.
    const auto folderOf = [&file] (const juce::String& name)
    { return GroupFolder::of (SetupFiles::getDataFolderOfSetupFile (file), name); };
    ASSERT_TRUE (folderOf (group().getName()).createDirectory());
    // A file with known content, to recognise the copy in the renamed group's folder.
    ASSERT_TRUE (folderOf (group().getName()).getChildFile ("roomfit.txt").replaceWithText ("fit"));
    // Deleted while the controller keeps its path: when the file exists again, the name check has
    // written it.
    ASSERT_TRUE (file.deleteFile());
    auto& p = makePage();

    p.getNameEditor().setText ("Mix", false);
    // Occupies the queue, so whatever appears on disk before runCommands() was done by the calling
    // thread.
    controller->runOnControllerThread ([] {});
    bool accepted = false;
    p.renameGroup ([&accepted] { accepted = true; });

    EXPECT_FALSE (folderOf ("Mix").exists()) << "copied on the message thread";
    EXPECT_FALSE (file.exists()) << "written on the message thread";
    EXPECT_FALSE (accepted);
    runCommands();
    EXPECT_TRUE (accepted);
    EXPECT_EQ (folderOf ("Mix").getChildFile ("roomfit.txt").loadFileAsString(), "fit");
    EXPECT_TRUE (file.exists()) << "the setup written by the check";

    p.getNameEditor().setText ("Studio", false);
    // The same for a taken name: the refusal too must wait for the check.
    controller->runOnControllerThread ([] {});
    const auto reports = prompts.reports.size();
    accepted = false;
    p.renameGroup ([&accepted] { accepted = true; });
    EXPECT_EQ (prompts.reports.size(), reports) << "refused before the check ran";
    runCommands();
    EXPECT_FALSE (accepted);
    ASSERT_EQ (prompts.reports.size(), reports + 1);
    EXPECT_EQ (lastReport()->message, "Group name exists, please type in an unique name.");
    // A refused name is replaced by the group's current one.
    EXPECT_EQ (p.getNameEditor().getText(), group().getName());
}

// The page shows and decides by the snapshot it is given (the controller's latest), never by the
// setup the controller thread may be changing: here a snapshot that disagrees with it.
TEST_F (GroupPageTest, ThePageReadsTheGroupFromTheSnapshot)
{
    start();
    placeInGroup ("Q201A", 0x20B0C1, 1, 0).getModel()->setAesChannels (0, 0, 0, 0, false, false);
    group().setCrossoverMode (85, true);
    group().setVideoDelay (2);
    auto held = controller->makeSnapshot();
    // Group numbers start at 1 and the vector at 0, hence the minus one.
    auto& shownGroup = held.groups.at (static_cast<size_t> (held.activeGroupNumber - 1));
    // Makes sure that the setup really says otherwise, or the enabled input list below would prove
    // nothing.
    ASSERT_FALSE (held.groupRules.inputSelectable);
    // The setup holds 85 Hz and 2 ms; the held copy says 100 Hz, 4 ms and a maximum of 6 ms.
    // Whichever the page shows tells where it read.
    shownGroup.crossoverHz = 100;
    shownGroup.systemDelayMs = 4;
    held.groupRules.delayMaximumMs = 6;
    held.groupRules.inputSelectable = true;
    // The source hands out the same altered copy each time, whatever happens to the controller's
    // setup.
    SnapshotPublisher snapshots (SnapshotPublisher::Source ([held] { return held; }, {}));

    EditGroupComponent::Options options;
    options.windows = &windows;
    options.snapshots = &snapshots;
    // Built here and not by makePage(), which passes no publisher in its options.
    page = std::make_unique<EditGroupComponent> (*controller, prompts, options);
    page->runPendingBassManagement();

    EXPECT_EQ (page->getCrossoverBox().getText(), "100Hz");
    EXPECT_DOUBLE_EQ (page->getDelaySlider().getMaximum(), 6.0);
    EXPECT_DOUBLE_EQ (page->getDelaySlider().getValue(), 4.0);
    EXPECT_TRUE (page->getInputBox().isEnabled());
    // The publisher is a local of this test and would be gone before the fixture's destructor
    // runs, so the page must go first.
    page.reset();
}

TEST_F (GroupPageTest, PreviousAndCancelLeaveThePage)
{
    start();
    auto& p = makePage();
    // The handler is called directly, so Cancel can be tried although it is hidden while no setup
    // file is open.
    p.buttonClicked (&p.getPreviousButton());
    p.buttonClicked (&p.getCancelButton());
    EXPECT_EQ (shown, (std::vector<juce::String>{PageIds::createLayout, "main"}));
}

TEST_F (GroupPageTest, CtrlClickTogglesMembershipAndAPlainClickOpensTheSettings)
{
    auto [p, monitor, sub] = openWithSubwooferOutside();

    auto* monitorCell = p.getGrid()->getCell (1, 0);
    ASSERT_NE (monitorCell, nullptr);
    // The second argument says whether Ctrl is held.
    p.pressCell (*monitorCell, true);
    EXPECT_FALSE (monitor.isGroupOn());
    EXPECT_FALSE (monitorCell->getDevice()->inGroup) << "the cells are refreshed";
    p.pressCell (*monitorCell, true);
    EXPECT_TRUE (monitor.isGroupOn());

    // A subwoofer joining a group without bass management brings 85 Hz, and the page shows it.
    auto* subCell = p.getGrid()->getCell (0, 0);
    ASSERT_NE (subCell, nullptr);
    p.pressCell (*subCell, true);
    EXPECT_TRUE (sub.isGroupOn());
    int hz = 0;
    bool global = false;
    group().getCrossoverMode (hz, global);
    EXPECT_EQ (hz, 85);
    EXPECT_EQ (p.getCrossoverBox().getText(), "85Hz");

    p.pressCell (*monitorCell, false);
    EXPECT_EQ (windows.opened, (std::vector<juce::String>{"settings " + monitor.getDisplayModelName()}));
    EXPECT_TRUE (monitor.isGroupOn()) << "a plain click changes nothing";
}

/** While a supervision cycle or a device sequence has the bus, a Ctrl+click is handed to the
    controller thread: the page shows the membership and the subwoofer's 85 Hz once it was made,
    not before. */
TEST_F (GroupPageTest, AMembershipChangeMadeLaterShowsOnceItWasMade)
{
    const auto opened = openWithSubwooferOutside();
    auto& p = opened.page;
    auto& sub = opened.subwoofer;
    auto* subCell = p.getGrid()->getCell (0, 0);
    ASSERT_NE (subCell, nullptr);

    {
        // Holds the controller's step in another thread until the end of this block, so the press
        // can do no more than queue the change.
        BusyControllerThread cycle (ControllerInternals::context (*controller));
        p.pressCell (*subCell, true);
        EXPECT_FALSE (sub.isGroupOn()) << "made while another thread had the step";
    }

    // The page must not show 85 Hz ahead of a change that is still queued.
    EXPECT_NE (p.getCrossoverBox().getText(), "85Hz");
    runCommands();
    EXPECT_TRUE (sub.isGroupOn());
    EXPECT_EQ (p.getCrossoverBox().getText(), "85Hz") << "the page read the group back after the change";
    // Fetched again instead of reusing subCell, since the page refreshed its grid in between.
    ASSERT_NE (p.getGrid()->getCell (0, 0), nullptr);
    EXPECT_TRUE (p.getGrid()->getCell (0, 0)->getDevice()->inGroup) << "the cells are refreshed after the change";
}

TEST_F (GroupPageTest, WithoutAnActiveGroupThePageSaysSoAndItsControlsAreDisabled)
{
    start();
    {
        // The turn is held while the group and the active number change together; the block ends
        // it before the page opens.
        const ControllerOwner::Turn state;
        setup().groups().takeGroup (1);
        // Numbers start at 1, so 0 means that no group is active.
        setup().setActiveGroupNumber (0);
    }

    auto& p = makePage();
    ASSERT_NE (lastReport(), nullptr);
    EXPECT_EQ (lastReport()->title, "Info");
    EXPECT_FALSE (p.getConfirmButton().isEnabled());
    EXPECT_FALSE (p.getNameEditor().isEnabled());
    // Called directly, past the disabled button and slider: neither may touch a group that does
    // not exist.
    p.confirmGroup();
    p.getSensitivitySlider().setValue (-5.0, juce::sendNotificationSync);
    EXPECT_TRUE (shown.empty());
}
} // namespace
