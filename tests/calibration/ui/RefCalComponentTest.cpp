/*
 * Exercises the page on which a user picks a loudness standard, starts a level run and confirms or
 * removes the result, together with the run itself. Page tests build the page through a fixture
 * that records the started run and the pages asked for, script the answers to its questions, then
 * read the active group's stored loudness and the setup file. Later tests put the run and its
 * completion on a simulated network and inspect the frames sent. Confirm is applied at paint and
 * several updates arrive as messages, so tests paint before clicking Confirm and let the message
 * loop turn before reading results.
 */
#include "calibration/ui/RefCalComponent.h"

#include "app/ui/PageFactory.h"
#include "calibration/LoudnessStandards.h"
#include "calibration/ReferenceLevelRun.h"
#include "calibration/ui/CalibrationProgressWindow.h"
#include "calibration/ui/ReferenceLevelProgressWindow.h"
#include "controller/ControllerReferenceLevelTarget.h"
#include "devices/DeviceModel.h"
#include "devices/SpeakerGroup.h"
#include "support/ControllerFixture.h"
#include "support/ImmediateJobProgress.h"
#include "support/ScriptedPrompts.h"
#include "support/TypedText.h"
#include "support/UnwritableSetupFile.h"

#include <cmath>

namespace
{
/** The standard loudness page on a controller over a simulated network; the run it starts is
    only recorded. */
class RefCalPageTest : public ControllerFixture
{
protected:
    // Explicit resets fix the order of destruction. The page was given both the controller and the
    // prompts, and left to the members' reverse order the prompts would be destroyed before it.
    ~RefCalPageTest() override
    {
        page.reset();
        controller.reset();
    }

    RefCalComponent& makePage()
    {
        // The old page goes before the new one is built; assigning alone would construct the
        // second page while the first was still alive.
        page.reset();
        RefCalComponent::Options options;
        options.showPage = [this] (const juce::String& id) { shown.push_back (id); };
        // Takes the place of the real launch. Target and success callback are kept so that a test
        // can play the end of the run itself, at the moment it chooses.
        options.startRun = [this] (std::shared_ptr<ReferenceLevelTarget> target, std::function<void()> succeeded)
        {
            runTarget = std::move (target);
            runSucceeded = std::move (succeeded);
            ++runsStarted;
        };
        page = std::make_unique<RefCalComponent> (*controller, prompts, options);
        // Until this has run the box and sliders may not hold the first standard yet, and a test's
        // own choice could be overwritten by it.
        settle();
        return *page;
    }

    /** A click as the user makes it: JUCE delivers it asynchronously, to an enabled button. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        settle();
    }

    /** A paint of the page, which applies its Confirm state. */
    static void paint (RefCalComponent& p)
    {
        // Painting into an off-screen image runs the page's paint code without a window on the
        // screen.
        juce::Image image (juce::Image::RGB, p.getWidth(), p.getHeight(), true);
        juce::Graphics g (image);
        p.paintEntireComponent (g, false);
    }

    /** The page's asynchronous first choice of the standard arrives. */
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    // Needs an active group, since the pointer is dereferenced unchecked. The test that removes
    // the group must not call this or storedLoudness.
    SpeakerGroup& group() const { return *setup().getActiveGroup(); }

    /** The microphone at the adapter at this level below full scale (none: unplugged), as the
        controller reads it in its next supervision step. */
    void hearMicrophone (std::optional<int> dBFS)
    {
        // The value is relative to full scale, and adding 114 gives the sound pressure level: -41
        // is heard as 73 dB, -70 as 44 dB.
        if (dBFS.has_value())
            network->getAdapter().setRemoteMicrophone (sim::SimAdapter::RemoteMicrophone{*dBFS, *dBFS + 6});
        else
            network->getAdapter().setRemoteMicrophone (std::nullopt);

        controller->supervise();
    }

    // getLoudness fills the three fields in place. A calibratedDb of -120 is the mark for a group
    // that is not calibrated.
    ReferenceLevelTarget::Loudness storedLoudness() const
    {
        ReferenceLevelTarget::Loudness l;
        group().getLoudness (l.signalLufs, l.targetSplDb, l.calibratedDb);
        return l;
    }

    // Finds the device in a fresh snapshot by its serial and hands that entry to the page, as a
    // click on its cell would. A device missing from the snapshot is passed over silently, so
    // callers check the layout states or reports afterwards.
    void press (RefCalComponent& p, KNetDevice& device)
    {
        for (const auto& d : controller->makeSnapshot().devices)
            if (d.serial == device.getDisplayModelName())
                p.pressDevice (d);
    }

    std::unique_ptr<RefCalComponent> page;
    ScriptedPrompts prompts;
    std::vector<juce::String> shown;
    // Filled only when a run is started through the page's startRun option; empty until then.
    std::shared_ptr<ReferenceLevelTarget> runTarget;
    std::function<void()> runSucceeded;
    int runsStarted = 0;
};

// Holds the numbers of the standard the page opens on, so it fits only a start with untouched
// sliders. Other values are checked by the bracketed part of the message.
const juce::String question = "The system will automatically calibrate the standard loudness SPL (73dBSPL @-23LUFS. ) "
                              "Place the microphone in the listening position at ear height, and make sure the room "
                              "is quiet when measuring.";
} // namespace

//==============================================================================
TEST_F (RefCalPageTest, OpensOnEbuR128WhateverTheGroupStoredWithConfirmDisabled)
{
    start();
    placeInGroup ("Q201A", 0x2A0001, 1, 0);
    // All three values differ from what the page should show (-23 and 73), so a page that took
    // them over from the group would be noticed.
    group().setLoudness (-20, 85, -31.0f);

    auto& p = makePage();

    EXPECT_GE (expectTypedNumbersFollowTheRule (p, "reference level page"), 2);
    EXPECT_EQ (p.getComponentID(), PageIds::refCal);
    EXPECT_EQ (p.getWidth(), 800);
    EXPECT_EQ (p.getHeight(), 600);
    EXPECT_EQ (p.getStandardBox().getNumItems(), 8);
    EXPECT_EQ (p.getStandardBox().getText(), "EBU R128");
    EXPECT_DOUBLE_EQ (p.getLufsSlider().getValue(), -23.0);
    EXPECT_DOUBLE_EQ (p.getSplSlider().getValue(), 73.0);
    EXPECT_FALSE (p.isConfirmEnabled());
    EXPECT_FALSE (p.getConfirmButton().isEnabled());
    EXPECT_FALSE (p.getHelpButton().isVisible());
    EXPECT_TRUE (p.getStartButton().isEnabled());
    EXPECT_FLOAT_EQ (storedLoudness().calibratedDb, -31.0f) << "opening changes nothing in the group";
    // The device was placed at ring 1, index 0. The assertion stops the test before the next line
    // would dereference a null cell.
    ASSERT_NE (p.getGrid()->getCell (1, 0), nullptr);
    EXPECT_NE (p.getGrid()->getCell (1, 0)->getDevice(), nullptr);
}

TEST_F (RefCalPageTest, EachStandardSetsTheSlidersAndOnlyRemoveEnablesConfirmAtTheNextPaint)
{
    start();
    auto& p = makePage();
    // Index 7 comes twice and is followed by another entry each time (1, then 0), so Confirm is
    // checked after leaving an entry as well as on reaching it.
    for (int i : {4, 6, 7, 1, 7, 0})
    {
        // The synchronous notification runs the page's change handler inside this call, so the
        // sliders can be read straight away.
        p.getStandardBox().setSelectedItemIndex (i, juce::sendNotificationSync);
        const auto& standard = LoudnessStandards::at (i);
        EXPECT_DOUBLE_EQ (p.getLufsSlider().getValue(), standard.lufs) << standard.name;
        EXPECT_DOUBLE_EQ (p.getSplSlider().getValue(), standard.splDb) << standard.name;

        paint (p);
        EXPECT_EQ (p.getConfirmButton().isEnabled(), i == LoudnessStandards::removeIndex) << standard.name;
    }
}

TEST_F (RefCalPageTest, TheSlidersKeepToTheirRanges)
{
    start();
    auto& p = makePage();

    // Values outside the range are clamped, not refused: -40 becomes -30 and 3 becomes 0, while
    // the level slider turns 60 into 70 and 120 into 100.
    p.getLufsSlider().setValue (-40.0);
    EXPECT_DOUBLE_EQ (p.getLufsSlider().getValue(), -30.0);
    p.getLufsSlider().setValue (3.0);
    EXPECT_DOUBLE_EQ (p.getLufsSlider().getValue(), 0.0);
    p.getSplSlider().setValue (60.0);
    EXPECT_DOUBLE_EQ (p.getSplSlider().getValue(), 70.0);
    p.getSplSlider().setValue (120.0);
    EXPECT_DOUBLE_EQ (p.getSplSlider().getValue(), 100.0);
}

TEST_F (RefCalPageTest, StartAsksTheMicrophoneChecksInOrderBeforeTheQuestion)
{
    // One path through the checks: the level heard, the answers given in turn, then the titles of
    // the boxes and questions expected, in order.
    struct Case
    {
        const char* what;
        std::optional<int> microphone; // dBFS; + 114 is the level checked
        std::vector<bool> answers;
        std::vector<juce::String> reports, questions;
        bool started;
    };
    // With 114 added, -90 is 24 dB and ends in a report, -48 is 66 dB and asks whether to go on in
    // spite of noise, and -70 is 44 dB and leads straight to the start question. The exact limits
    // between them are not pinned here.
    const std::vector<Case> cases{
        {"no microphone", std::nullopt, {}, {"Microphone not connected"}, {}, false},
        {"too low", -90, {}, {"Microphone level problem"}, {}, false},
        {"noisy, not going on", -48, {false}, {}, {"High background noise level"}, false},
        {"noisy, going on, then cancelled",
         -48,
         {true, false},
         {},
         {"High background noise level", "Standard Loudness SPL Calibration"},
         false},
        {"quiet, cancelled", -70, {false}, {}, {"Standard Loudness SPL Calibration"}, false},
        {"quiet, started", -70, {true}, {}, {"Standard Loudness SPL Calibration"}, true},
    };

    start();
    placeInGroup ("Q201A", 0x2A0011, 1, 0);

    for (const auto& c : cases)
    {
        // Stored afresh for each case, so that -31 afterwards proves the page wrote nothing and
        // -120 proves that it did.
        group().setLoudness (-20, 85, -31.0f);
        hearMicrophone (c.microphone);
        auto& p = makePage();
        // Assigned in place because the page already refers to this object. It comes after the
        // page is opened, to drop anything said then, and before the answers are queued, which it
        // would drop too.
        prompts = {};
        runsStarted = 0;

        // Answers are queued before the click because the questions are put while the click is
        // being handled.
        for (const bool a : c.answers)
            prompts.answer (a);

        click (p.getStartButton());

        std::vector<juce::String> reports, questions;
        for (const auto& r : prompts.reports)
            reports.push_back (r.title);
        for (const auto& q : prompts.questions)
            questions.push_back (q.title);

        EXPECT_EQ (reports, c.reports) << c.what;
        EXPECT_EQ (questions, c.questions) << c.what;
        EXPECT_EQ (runsStarted, c.started ? 1 : 0) << c.what;

        const auto stored = storedLoudness();
        // Only an agreed start writes to the group: the slider values go in and the old
        // calibration is dropped before the run begins. Each refusal or cancel must leave the
        // former calibration alone.
        if (c.started)
        {
            EXPECT_EQ (stored.signalLufs, -23) << c.what;
            EXPECT_EQ (stored.targetSplDb, 73) << c.what;
            EXPECT_FLOAT_EQ (stored.calibratedDb, -120.0f) << "not calibrated before the run";
            EXPECT_EQ (prompts.questions.back().message, question);
            EXPECT_EQ (prompts.questions.back().okText, "Start");
            EXPECT_EQ (prompts.questions.back().cancelText, "Cancel");
        }
        else
        {
            EXPECT_FLOAT_EQ (stored.calibratedDb, -31.0f) << c.what << ": nothing stored";
        }
    }
}

TEST_F (RefCalPageTest, StartTakesTheSliderValuesAndDoesNothingWithRemoveSelected)
{
    start();
    placeInGroup ("Q201A", 0x2A0021, 1, 0);
    hearMicrophone (-70);
    auto& p = makePage();

    // The entry is chosen before the sliders are moved, since choosing a standard sets both
    // sliders and would undo the values.
    p.getStandardBox().setSelectedItemIndex (LoudnessStandards::userIndex, juce::sendNotificationSync);
    p.getLufsSlider().setValue (-18.0);
    p.getSplSlider().setValue (79.0);
    prompts.answer (true);
    click (p.getStartButton());
    // Stops here if no run was started, as the last question is read below without a check that
    // there is one.
    ASSERT_EQ (runsStarted, 1);
    EXPECT_EQ (storedLoudness().signalLufs, -18);
    EXPECT_EQ (storedLoudness().targetSplDb, 79);
    EXPECT_TRUE (prompts.questions.back().message.contains ("(79dBSPL @-18LUFS. ) "));

    // Clears the first start's question, so an empty list shows that the second click asked
    // nothing. The run count stays at 1 from the first start.
    prompts = {};
    p.getStandardBox().setSelectedItemIndex (LoudnessStandards::removeIndex, juce::sendNotificationSync);
    click (p.getStartButton());
    EXPECT_TRUE (prompts.questions.empty());
    EXPECT_EQ (runsStarted, 1);
}

TEST_F (RefCalPageTest, ASuccessfulRunEnablesConfirmWhichSavesAndShowsTheMainView)
{
    start();
    placeInGroup ("Q201A", 0x2A0031, 1, 0);
    hearMicrophone (-70);
    const auto file = root.getChildFile ("loud.tyr");
    // Writing the setup also gives the controller its setup path, which is where Confirm saves
    // later.
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    auto& p = makePage();
    prompts.answer (true);
    click (p.getStartButton());
    ASSERT_EQ (runsStarted, 1);

    runTarget->storeLoudness ({-23, 73, -30.0f}); // what a run found
    // Plays the end of the run on the recorded target and callback. It copies the level found
    // (-30) to volume preset 1, turns the reference level on and calls the callback, which enables
    // Confirm.
    ReferenceLevelProgressWindow::complete (*runTarget, prompts, false, runSucceeded);
    EXPECT_TRUE (p.isConfirmEnabled());
    EXPECT_EQ (prompts.reports.back().message, "Reference level calibration was successfully completed.");
    EXPECT_EQ (prompts.icons.back(), PromptService::Icon::info);
    EXPECT_FLOAT_EQ (group().getVolumePreset (1), -30.0f);
    EXPECT_TRUE (group().isReferenceLevelActive());

    // With the file gone, its presence after the click can only come from the save made by
    // Confirm.
    file.deleteFile();
    // The page's Confirm flag is already set, but the button itself takes it over only when
    // painted; without this the click would meet a disabled button.
    paint (p);
    click (p.getConfirmButton());
    EXPECT_EQ (shown, std::vector<juce::String>{PageIds::monitorController});
    EXPECT_TRUE (file.existsAsFile()) << "Confirm writes the setup";
}

TEST_F (RefCalPageTest, CancelKeepsTheCalibrationInMemoryAndWritesNothing)
{
    start();
    placeInGroup ("Q201A", 0x2A0041, 1, 0);
    const auto file = root.getChildFile ("kept.tyr");
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    // Read before the loudness changes in memory, so a save made by Cancel would show up as
    // different text.
    const auto written = file.loadFileAsString();
    auto& p = makePage();
    // Stands for a finished run: the group is calibrated in memory while the file still holds the
    // earlier state.
    group().setLoudness (-23, 73, -30.0f);

    click (p.getCancelButton());

    EXPECT_EQ (shown, std::vector<juce::String>{PageIds::monitorController});
    EXPECT_FLOAT_EQ (storedLoudness().calibratedDb, -30.0f);
    EXPECT_EQ (file.loadFileAsString(), written);
}

TEST_F (RefCalPageTest, RemoveCalibrationAsksThenMarksTheGroupNotCalibratedAndSaves)
{
    start();
    placeInGroup ("Q201A", 0x2A0051, 1, 0);
    const auto file = root.getChildFile ("removed.tyr");
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    // Values that differ from the defaults, so the test can tell the removal of the calibration
    // from a reset of all three numbers.
    group().setLoudness (-20, 83, -33.0f);
    auto& p = makePage();
    p.getStandardBox().setSelectedItemIndex (LoudnessStandards::removeIndex, juce::sendNotificationSync);

    // The first pass declines: the question is put, nothing changes in the group and the page
    // stays open. The second pass agrees.
    prompts.answer (false);
    paint (p);
    click (p.getConfirmButton());
    ASSERT_EQ (prompts.questions.size(), 1u);
    EXPECT_EQ (prompts.questions[0].title, "Remove Standard Loudness SPL Calibration");
    EXPECT_EQ (prompts.questions[0].message, "The standard loudness SPL calibration will be removed, are you sure?");
    EXPECT_FLOAT_EQ (storedLoudness().calibratedDb, -33.0f) << "No keeps it";
    EXPECT_TRUE (shown.empty());

    // Removed between the two passes, so that the file found at the end was written by the agreed
    // removal.
    file.deleteFile();
    prompts.answer (true);
    paint (p);
    click (p.getConfirmButton());
    const auto stored = storedLoudness();
    EXPECT_EQ (stored.signalLufs, -20) << "the stored values stay";
    EXPECT_EQ (stored.targetSplDb, 83);
    EXPECT_FLOAT_EQ (stored.calibratedDb, -120.0f);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (shown, std::vector<juce::String>{PageIds::monitorController});
}

TEST_F (RefCalPageTest, WithoutASetupFileConfirmWritesNothingButShowsTheMainView)
{
    start();
    // The precondition of this test: no setup was written or loaded, so there is no path to save
    // to.
    ASSERT_TRUE (controller->getSetupPath().isEmpty());
    auto& p = makePage();
    p.getStandardBox().setSelectedItemIndex (LoudnessStandards::removeIndex, juce::sendNotificationSync);
    prompts.answer (true);

    paint (p);
    click (p.getConfirmButton());

    EXPECT_EQ (shown, std::vector<juce::String>{PageIds::monitorController});
    EXPECT_FLOAT_EQ (storedLoudness().calibratedDb, -120.0f);
}

// A save that fails, at Confirm after a run or at the removal, is said and the page stays.
TEST_F (RefCalPageTest, AFailedSaveIsSaidAndKeepsThePage)
{
    start();
    placeInGroup ("Q201A", 0x2A0061, 1, 0);
    const auto file = root.getChildFile ("loud.tyr");
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    // Made after the setup was written, since that write has to succeed. It lives to the end of
    // the test, so both saves below meet the blocked file.
    const UnwritableSetupFile blocked (file);
    auto& p = makePage();
    const juce::String failed = "The setup could not be saved: " + blocked.path();

    p.setConfirmEnabled (true); // as a successful run leaves it
    paint (p);
    click (p.getConfirmButton());
    ASSERT_FALSE (prompts.reports.empty());
    EXPECT_EQ (prompts.reports.back().title, "Error");
    EXPECT_EQ (prompts.reports.back().message, failed);
    EXPECT_EQ (prompts.icons.back(), PromptService::Icon::warning);
    EXPECT_TRUE (shown.empty());

    // Only the reports are cleared, so the count of one below belongs to the removal's failed save
    // and not to the one after Confirm.
    prompts.reports.clear();
    p.getStandardBox().setSelectedItemIndex (LoudnessStandards::removeIndex, juce::sendNotificationSync);
    prompts.answer (true);
    paint (p);
    click (p.getConfirmButton());
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].message, failed);
    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (blocked.isAsItWas());
    // A failed save leaves the controller on the same setup path.
    EXPECT_EQ (controller->getSetupPath(), file.getFullPathName());
}

TEST_F (RefCalPageTest, ACellClickSolosAMonitorAndRefusesSubwoofersAndWooferExtensions)
{
    start();
    auto& first = placeInGroup ("Q201A", 0x2A0061, 1, 0);
    auto& second = placeInGroup ("Q203A", 0x2A0062, 1, 1);
    auto& sub = placeInGroup ("Q401A", 0x2A0063, 0, 0);
    // A woofer extension sits in ring 1 next to the monitors, so the refusal must come from the
    // kind of device and not from its place in the grid.
    auto& woofer = placeInGroup ("R601A", 0x2A0064, 1, 2);
    auto& p = makePage();

    press (p, second);
    EXPECT_EQ (second.getLayoutState(), "soloed");
    EXPECT_EQ (first.getLayoutState(), "muted");
    EXPECT_TRUE (prompts.reports.empty());

    press (p, first);
    EXPECT_EQ (first.getLayoutState(), "soloed");
    EXPECT_EQ (second.getLayoutState(), "muted") << "the earlier solo is cleared first";

    // Pressing a refused device also ends the solo left by the press before: the first pass starts
    // with one monitor soloed and the other muted, the second with all normal.
    for (auto* refused : {&sub, &woofer})
    {
        prompts = {};
        press (p, *refused);
        ASSERT_EQ (prompts.reports.size(), 1u);
        EXPECT_EQ (prompts.reports[0].title, "Invalid loudspeaker type selected for the calibration");
        EXPECT_EQ (prompts.reports[0].message,
                   "Please select a monitor to calibrate the standard reference level, subwoofers not allowed.");
        EXPECT_EQ (prompts.icons[0], PromptService::Icon::info);

        for (auto* d : {&first, &second, &sub, &woofer})
            EXPECT_EQ (d->getLayoutState(), "normal") << "every member normal again";
    }

    // The word is found wherever it stands in the name and whatever its letter case, as the
    // lower-case and the TK names show.
    for (const auto* name : {"subwoofergen1", "SubwooferGen2", "TKSubwooferGen1", "WooferExtensionGen2"})
        EXPECT_TRUE (RefCalComponent::isRefusedClass (name)) << name;
    for (const auto* name : {"TwowayGen2", "TKMonitorGen1", "AesEbuDevGen2"})
        EXPECT_FALSE (RefCalComponent::isRefusedClass (name)) << name;
}

TEST_F (RefCalPageTest, TheCompletionOfARunShowsEveryMemberNormalAgainOnThePage)
{
    start();
    auto& monitor = placeInGroup ("Q201A", 0x2A0065, 1, 0);
    auto& other = placeInGroup ("Q203A", 0x2A0066, 1, 1);
    auto& p = makePage();
    press (p, monitor);

    // Reads what the page's grid shows, not the device itself. A missing cell or device gives an
    // empty string, which fails the comparison instead of dereferencing null.
    const auto shownState = [&p] (int ring, int index)
    {
        const auto* cell = p.getGrid()->getCell (ring, index);
        return cell != nullptr && cell->getDevice() != nullptr ? cell->getDevice()->layoutState : juce::String();
    };
    // Makes sure the page showed the solo to begin with; otherwise a normal state at the end would
    // prove nothing.
    ASSERT_EQ (shownState (1, 0), "soloed");
    ASSERT_EQ (shownState (1, 1), "muted");

    // The run's completion ends the solo on the controller; the page did nothing itself.
    ControllerReferenceLevelTarget target (*controller);
    // A level other than -120 makes the completion take the run as successful.
    target.storeLoudness ({-23, 73, -30.0f});
    ReferenceLevelProgressWindow::complete (target, prompts, false, {});
    ASSERT_EQ (monitor.getLayoutState(), "normal");
    ASSERT_EQ (other.getLayoutState(), "normal");
    // The devices are normal already; this gives the change time to reach the page's cells through
    // the message loop.
    settle();

    EXPECT_EQ (shownState (1, 0), "normal");
    EXPECT_EQ (shownState (1, 1), "normal");
}

TEST_F (RefCalPageTest, WithoutAnActiveGroupThePageSaysSoAndStartIsDisabled)
{
    start();
    hearMicrophone (-70);
    {
        // Held while the groups are changed and released at the closing brace, before the page is
        // opened.
        const ControllerOwner::Turn state;
        setup().groups().takeGroup (1);
        setup().setActiveGroupNumber (0);
    }

    auto& p = makePage();
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Info");
    EXPECT_EQ (prompts.icons[0], PromptService::Icon::info);
    EXPECT_FALSE (p.getStartButton().isEnabled());

    prompts.answer (true);
    // Called directly because a click on the disabled button would do nothing. The queued yes
    // makes the check strict: if the question were put, it would be agreed to and a run would
    // start.
    p.startCalibration (-23, 73);
    EXPECT_TRUE (prompts.questions.empty());
    EXPECT_EQ (runsStarted, 0);
}

//==============================================================================
// The run against the controller on the simulated network.
TEST_F (RefCalPageTest, TheRunOnTheNetworkSolosTheMonitorPlaysTheNoiseAndStoresTheLevel)
{
    start();
    hearMicrophone (-41); // 73 dB SPL; the first supervision step starts the network afresh
    auto& outside = place ("Q201A", 0x2A0071, 1, 1);
    // A device outside the group, switched off for it. The run must leave it in that state while
    // it mutes the other member.
    outside.getModel()->setGroupOn (false);
    auto& other = placeInGroup ("Q201A", 0x2A0072, 1, 0);
    auto& monitor = placeInGroup ("Q203A", 0x2A0073, 1, 2);
    // The solo decides which monitor is measured: the run has to take this one although another
    // online monitor is in the group too.
    controller->soloDevice (monitor.getDisplayModelName(), false);
    group().setLoudness (-23, 73, -120.0f);
    // Frames up to here come from placing and soloing the devices; counting from this index leaves
    // only those of the run.
    const auto first = requests().size();

    ControllerReferenceLevelTarget target (*controller);
    ReferenceLevelRun run (target);
    ImmediateJobProgress progress;
    // Runs to its end on this thread, so the result and the frames can be read on return.
    run.run (progress);

    const auto result = run.getResult();
    EXPECT_EQ (result.ending, ReferenceLevelRun::Ending::succeeded);
    EXPECT_EQ (result.monitor, monitor.getDisplayModelName());
    EXPECT_FLOAT_EQ (storedLoudness().calibratedDb, -38.0f);
    EXPECT_EQ (monitor.getLayoutState(), "soloed");
    EXPECT_EQ (other.getLayoutState(), "muted");
    EXPECT_EQ (outside.getLayoutState(), "group_off");
    // The run must leave the controller's volume at the bottom, not at the level at which it
    // measured.
    EXPECT_FLOAT_EQ (controller->getVolume(), -120.0f);

    // The monitor's signal state went on and off again around the master level frames.
    const auto all = requests();
    const auto address = static_cast<uint8_t> (monitor.getAddress());
    int signalFrames = 0;
    size_t lastSignal = 0, lastMaster = 0;
    for (size_t i = first; i < all.size(); ++i)
    {
        // The first byte of a frame is compared with the address and the second with the command.
        // The size is tested first, as a shorter frame would be read past its end.
        if (all[i].size() >= 2 && all[i][0] == address && all[i][1] == 0x05)
        {
            ++signalFrames;
            lastSignal = i;
        }
        if (all[i].size() >= 2 && all[i][0] == 0xFF && all[i][1] == 0x1F)
            lastMaster = i;
    }
    // One frame switches the noise on and one switches it off; a third would mean the signal state
    // was sent again in between.
    EXPECT_EQ (signalFrames, 2);
    EXPECT_GT (lastSignal, lastMaster) << "the noise goes off after the last master level";

    // The completion: preset level 1, the reference on, the members normal again.
    ScriptedPrompts completionPrompts;
    ReferenceLevelProgressWindow::complete (target, completionPrompts, false, {});
    EXPECT_FLOAT_EQ (group().getVolumePreset (1), -38.0f);
    EXPECT_TRUE (group().isReferenceLevelActive());
    EXPECT_EQ (monitor.getLayoutState(), "normal");
    EXPECT_EQ (other.getLayoutState(), "normal");
}

TEST_F (RefCalPageTest, TheRunWithoutAnOnlineMonitorFailsWithoutPlaying)
{
    start();
    hearMicrophone (-41);
    // The group is not empty, yet neither member will do: the subwoofer is online but is no
    // monitor, and the monitor is offline.
    placeInGroup ("Q401A", 0x2A0081, 0, 0);
    placeInGroup ("Q201A", 0x2A0082, 1, 0).setOnline (false);
    group().setLoudness (-23, 73, -120.0f);
    const auto first = requests().size();

    ControllerReferenceLevelTarget target (*controller);
    ReferenceLevelRun run (target);
    ImmediateJobProgress progress;
    run.run (progress);

    EXPECT_EQ (run.getResult().ending, ReferenceLevelRun::Ending::noMonitor);
    for (size_t i = first; i < requests().size(); ++i)
        EXPECT_FALSE (requests()[i].size() >= 2 && requests()[i][0] == 0xFF && requests()[i][1] == 0x1F)
            << "no master level";

    ScriptedPrompts completionPrompts;
    // The completion is not handed the run's result. The call looks as it does after a good run,
    // so the failure is told from the target, whose group still holds -120.
    ReferenceLevelProgressWindow::complete (target, completionPrompts, false, {});
    ASSERT_EQ (completionPrompts.reports.size(), 1u);
    EXPECT_EQ (completionPrompts.reports[0].message, "Failed to calibrate!");
    EXPECT_EQ (completionPrompts.icons[0], PromptService::Icon::warning);
}

//==============================================================================
// The run in its progress window, on the window's worker thread.
namespace
{
// Turns the message loop in steps of 10 ms until no progress window is left, for 500 steps or
// about 5 seconds at most. The loop must keep turning while the worker runs, as the window's own
// messages are handled on this thread. It returns without a word if the bound is reached, so the
// window count has to be asserted where that matters.
void runUntilTheWindowIsGone()
{
    // A bound for a broken run, not a measure.
    for (int i = 0; i < 500 && CalibrationProgressWindow::getLiveCount() > 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

TEST_F (RefCalPageTest, TheProgressWindowRunsTheNoiseOnAndOffAndReportsATargetOfZeroAsFailed)
{
    start();
    hearMicrophone (-41);
    auto& monitor = placeInGroup ("Q201A", 0x2A0091, 1, 0);
    // A target of 0 with a microphone at 73 dB: the run gets as far as playing the noise, but must
    // not count as a success.
    group().setLoudness (-23, 0, -120.0f);
    const auto first = requests().size();
    bool succeeded = false;

    // The shared pointer keeps the target alive for the window and its worker. The flag is
    // captured by reference, which holds because the test waits for the window before it leaves.
    ReferenceLevelProgressWindow::launch (std::make_shared<ControllerReferenceLevelTarget> (*controller), prompts,
                                          [&succeeded] { succeeded = true; });
    runUntilTheWindowIsGone();

    // Asserted first, because the reports and frames are final only once the window and its worker
    // have ended.
    ASSERT_EQ (CalibrationProgressWindow::getLiveCount(), 0);
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Reference Level Calibration");
    EXPECT_EQ (prompts.reports[0].message, "Failed to calibrate!");
    EXPECT_EQ (prompts.icons[0], PromptService::Icon::warning);
    EXPECT_FALSE (succeeded);
    EXPECT_EQ (monitor.getLayoutState(), "normal") << "the completion clears the solo";

    int signalFrames = 0;
    const auto all = requests();
    for (size_t i = first; i < all.size(); ++i)
        if (all[i].size() >= 2 && all[i][0] == static_cast<uint8_t> (monitor.getAddress()) && all[i][1] == 0x05)
            ++signalFrames;
    EXPECT_EQ (signalFrames, 2) << "the noise on, and off again";
}

TEST_F (RefCalPageTest, StartOnAGroupWithoutAnOnlineMonitorEndsInTheFailureBox)
{
    start();
    hearMicrophone (-70);
    placeInGroup ("Q401A", 0x2A00A1, 0, 0);
    // Built without options, unlike the fixture's page, so Start opens the real progress window
    // instead of recording the run. As a local it is destroyed before the fixture takes the
    // controller down.
    RefCalComponent refCalPage (*controller, prompts, {});
    settle();
    // A single yes is enough: at 44 dB the room counts as quiet, so only the start question is
    // put.
    prompts.answer (true);

    click (refCalPage.getStartButton());
    runUntilTheWindowIsGone();

    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].message, "Failed to calibrate!");
    // The success callback was not called, so Confirm stays off, and the group keeps the mark for
    // not calibrated.
    EXPECT_FALSE (refCalPage.isConfirmEnabled());
    EXPECT_FLOAT_EQ (storedLoudness().calibratedDb, -120.0f);
}
