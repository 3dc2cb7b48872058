// The end of a room optimisation: what the user is shown and what is applied.
#include "controller/RoomOptimisationCompletion.h"
#include "devices/SpeakerGroup.h"

#include "support/BusyControllerThread.h"
#include "support/ControllerFixture.h"

#include <optional>

namespace
{
using Status = RoomOptimisationResult::Status;
using Kind = RoomOptimisationOutcome::Kind;

// Gives a test a started controller and one placed loudspeaker whose result files are already on
// disk, so that completing an optimisation is the only step left. Whether it took effect shows in
// the group's calibration status, the model's level and the files copied into the group's folder.
class RoomOptimisationCompletionTest : public ControllerFixture
{
protected:
    RoomOptimisationCompletionTest()
    {
        start();
        device = &placeInGroup ("Q203A", 1001, 1, 0);
        // A marker value: both result files hold level 4, so a level still at exactly -7.0 shows
        // that nothing was applied.
        device->getModel()->setLevel (-7.0, false);
        // The optimiser's result for the one loudspeaker, in both forms.
        calibrationFile ("1001.txt").replaceWithText ("[Time_of_Flight_s] 0.003\r\n[Level_dB] 4\r\n");
        calibrationFile ("toorv.json")
            .replaceWithText (R"({"f": [20, 40], "speaker": [{"uid": "1001", "type": "mon", "level": 4}]})");
    }

    // Reads the active group, so there must be one. Of the two texts filled in, only the status is
    // of use here.
    juce::String calibrationStatus() const
    {
        juce::String text, status;
        controller->getActiveGroup()->getCalibrationTexts (text, status);
        return status;
    }

    // Only the start of the status is compared, so the text may go on after that word.
    bool applied() const { return calibrationStatus().startsWith ("Calibrated"); }

    // Writing the setup also makes its path the open one, which changes how a success is
    // confirmed: a yes or no question instead of a save dialog. The helper returns void because
    // ASSERT needs it, and a failed ASSERT leaves only this function, not the test that called it.
    void openSetup()
    {
        const auto path = root.getChildFile ("Open.tyr").getFullPathName();
        ASSERT_TRUE (controller->WriteSetup (path, false));
        ASSERT_EQ (controller->getSetupPath(), path);
    }

    /** The completion, and the application it queued for the controller thread. */
    RoomOptimisationResult complete (RoomOptimiser optimiser, RoomOptimisationOutcome outcome)
    {
        // Uses the fixture's own prompts, so answers must be queued there before the call.
        return completeWith (prompts, optimiser, outcome);
    }

    /** The result `done` is given (after the application, for results applied). */
    RoomOptimisationResult completeWith (PromptService& answering, RoomOptimiser optimiser,
                                         RoomOptimisationOutcome outcome)
    {
        // The optional keeps "never told" apart from a result that happens to hold default values.
        std::optional<RoomOptimisationResult> told;
        RoomOptimisationCompletion::complete (*controller, answering, optimiser, outcome,
                                              [&told] (const RoomOptimisationResult& r) { told = r; });
        // An applied result is told only while the queued commands run. The callback writes to a
        // local by reference, so the queue has to be worked off before this function returns.
        runCommands();
        EXPECT_TRUE (told.has_value()) << "the ending is told";
        // A missing call has already failed the test above; the default result avoids reading an
        // empty optional.
        return told.value_or (RoomOptimisationResult{});
    }

    // Builds the path only and creates nothing, so a test can ask whether the file was copied.
    juce::File groupResult (const juce::String& name) const
    {
        return controller->getActiveGroupDataFolder().getChildFile (name);
    }

    // Answers and files are queued before the completion runs. A save dialog that finds no file
    // queued counts as cancelled, which two tests below rely on.
    ScriptedPromptService prompts;
    KNetDevice* device = nullptr;
};
} // namespace

TEST_F (RoomOptimisationCompletionTest, FailuresAndCancelsAreShownAndApplyNothing)
{
    // One ending and the single warning it must produce. The title depends on the optimiser, and a
    // failure of the second cloud version without a message gets a title and text of its own.
    struct Case
    {
        RoomOptimiser optimiser;
        RoomOptimisationOutcome outcome;
        Status status;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {RoomOptimiser::local,
         {Kind::failed, "Not enough measurements"},
         Status::failed,
         "Local calibration failed",
         "Not enough measurements"},
        {RoomOptimiser::cloudVersion1,
         {Kind::failed, "Too much noise"},
         Status::failed,
         "Cloud calibration failed",
         "Too much noise"},
        {RoomOptimiser::cloudVersion2,
         {Kind::failed, "Too much noise"},
         Status::failed,
         "RoomFit2 cloud calibration failed",
         "Too much noise"},
        {RoomOptimiser::cloudVersion2,
         {Kind::failed, ""},
         Status::failed,
         "Calibration data missing",
         "Calibration data was not received from the server."},
        {RoomOptimiser::local, {Kind::cancelled, ""}, Status::cancelled, "Progress", "Optimization Aborted!"},
        {RoomOptimiser::cloudVersion2, {Kind::cancelled, ""}, Status::cancelled, "Progress", "Optimization Aborted!"},
    };
    // With a setup open, a mistaken success would ask the yes or no question, which the answer
    // queued below would accept and so apply the results.
    openSetup();

    for (const auto& c : cases)
    {
        // New prompts for each row, so that the count of one covers this row alone and an unused
        // answer is not carried into the next.
        ScriptedPromptService shownPrompts;
        shownPrompts.queueAnswer (true); // a question would be answered with Save
        const auto result = completeWith (shownPrompts, c.optimiser, c.outcome);

        EXPECT_EQ (result.status, c.status) << c.title;
        const auto shown = shownPrompts.getShown();
        ASSERT_EQ (shown.size(), 1u) << c.title;
        EXPECT_EQ (shown[0].icon, PromptService::Icon::warning);
        EXPECT_EQ (shown[0].title, c.title);
        EXPECT_EQ (shown[0].message, c.message);
    }

    // Checked once after the loop: had one of the rows applied anything, its traces would still be
    // here.
    EXPECT_FALSE (applied());
    EXPECT_DOUBLE_EQ (device->getModel()->getLevel(), -7.0);
    EXPECT_FALSE (groupResult ("1001.txt").exists());
}

TEST_F (RoomOptimisationCompletionTest, WithASetupOpenSaveAppliesAndCopiesTheResults)
{
    openSetup();
    prompts.queueAnswer (true);

    const auto result = complete (RoomOptimiser::local, {Kind::succeeded, {}});

    EXPECT_EQ (result.status, Status::applied);
    ASSERT_EQ (prompts.getShown().size(), 1u);
    EXPECT_EQ (prompts.getShown()[0].title, "Calibration Completed");
    EXPECT_EQ (prompts.getShown()[0].message, "Save acoustic settings to the Group preset?");
    EXPECT_TRUE (applied());
    // Checks only that the level moved away from the marker, not the value it reached.
    EXPECT_NE (device->getModel()->getLevel(), -7.0);
    EXPECT_TRUE (groupResult ("1001.txt").existsAsFile());
}

TEST_F (RoomOptimisationCompletionTest, WithASetupOpenCancelLeavesDevicesAndFiles)
{
    openSetup();
    prompts.queueAnswer (false);

    const auto result = complete (RoomOptimiser::cloudVersion2, {Kind::succeeded, {}});

    // The optimiser succeeded and the user declined, which is told apart from a cancelled
    // optimisation.
    EXPECT_EQ (result.status, Status::notApplied);
    EXPECT_FALSE (applied());
    EXPECT_DOUBLE_EQ (device->getModel()->getLevel(), -7.0);
    EXPECT_TRUE (calibrationFile ("toorv.json").existsAsFile()); // the results stay for a later look
}

TEST_F (RoomOptimisationCompletionTest, TheSecondCloudVersionAppliesItsJsonResult)
{
    openSetup();
    prompts.queueAnswer (true);

    EXPECT_EQ (complete (RoomOptimiser::cloudVersion2, {Kind::succeeded, {}}).status, Status::applied);
    EXPECT_TRUE (applied());
    // This route reads the JSON form, so that is the file which must arrive in the group's folder.
    EXPECT_TRUE (groupResult ("toorv.json").existsAsFile());
}

TEST_F (RoomOptimisationCompletionTest, WithoutASetupTheSaveDialogIsTheConfirmation)
{
    // The precondition for the save dialog: with a path set, the yes or no question would be asked
    // instead.
    ASSERT_TRUE (controller->getSetupPath().isEmpty());
    // Chosen without an extension on purpose: "Studio" has to be saved as "Studio.tyr", and that
    // path becomes the open setup.
    const auto chosen = root.getChildFile ("Studio");
    prompts.queueFile (chosen);

    const auto result = complete (RoomOptimiser::local, {Kind::succeeded, {}});

    EXPECT_EQ (result.status, Status::applied);
    EXPECT_EQ (controller->getSetupPath(), chosen.withFileExtension ("tyr").getFullPathName());
    EXPECT_TRUE (chosen.withFileExtension ("tyr").existsAsFile());
    // One prompt in all, so no further question follows the dialog.
    ASSERT_EQ (prompts.getShown().size(), 1u);
    EXPECT_EQ (prompts.getShown()[0].title, "ORV4 - Save As...");
    EXPECT_TRUE (applied());
}

TEST_F (RoomOptimisationCompletionTest, AnInvalidNameIsRefused)
{
    // The local route gives up after the error; the second cloud version asks again.
    for (const auto optimiser : {RoomOptimiser::local, RoomOptimiser::cloudVersion2})
    {
        ScriptedPromptService shownPrompts;
        // The percent sign is among the refused characters. Just one file is queued, so a second
        // dialog finds none and ends as cancelled: local shows dialog and error, the second cloud
        // version dialog, error and dialog.
        shownPrompts.queueFile (root.getChildFile ("50%.tyr"));

        const auto result = completeWith (shownPrompts, optimiser, {Kind::succeeded, {}});

        EXPECT_EQ (result.status, Status::notApplied);
        const auto shown = shownPrompts.getShown();
        // Guards the access to the second entry below.
        ASSERT_GE (shown.size(), 2u);
        EXPECT_EQ (shown[1].title, "Error");
        EXPECT_TRUE (shown[1].message.endsWith ("\\ / : * ? | < > \" # % & { } $ ! ' @ + = `")) << shown[1].message;
        EXPECT_EQ (shown.size(), optimiser == RoomOptimiser::local ? 2u : 3u); // the dialog again, then cancelled
    }

    // The refusals must leave no path behind, or the last part would meet the question instead of
    // the dialog.
    EXPECT_TRUE (controller->getSetupPath().isEmpty());
    EXPECT_FALSE (applied());

    // Asked again, a valid name is taken.
    prompts.queueFile (root.getChildFile ("a#b.tyr"));
    // Taken by the second dialog, after the name with "#" has been refused in the first.
    prompts.queueFile (root.getChildFile ("Studio.tyr"));
    EXPECT_EQ (complete (RoomOptimiser::cloudVersion2, {Kind::succeeded, {}}).status, Status::applied);
    EXPECT_TRUE (root.getChildFile ("Studio.tyr").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("a#b.tyr").exists());
    EXPECT_TRUE (applied());
}

TEST_F (RoomOptimisationCompletionTest, TheResultsAreAppliedOnTheControllerThreadAndThePageToldAfterwards)
{
    openSetup();
    prompts.queueAnswer (true);
    std::vector<RoomOptimisationResult> told;
    auto tell = [&told] (const RoomOptimisationResult& r) { told.push_back (r); };

    // Called directly, because the helper runs the queued commands itself and would hide the
    // moment between queueing and applying.
    RoomOptimisationCompletion::complete (*controller, prompts, RoomOptimiser::local, {Kind::succeeded, {}}, tell);
    EXPECT_TRUE (told.empty()) << "the page is told once the results are in";
    EXPECT_FALSE (applied()) << "nothing is applied on the message thread";

    runCommands();
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].status, Status::applied);
    EXPECT_TRUE (applied());
    EXPECT_TRUE (groupResult ("1001.txt").existsAsFile());

    // No commands are run after this call, so the second entry can only come from within it.
    RoomOptimisationCompletion::complete (*controller, prompts, RoomOptimiser::local, {Kind::cancelled, {}}, tell);
    ASSERT_EQ (told.size(), 2u) << "any other ending is told at once";
    EXPECT_EQ (told[1].status, Status::cancelled);
}

// A page's copy of the results (the phase alignment's and the calibration's way back to the main
// view) reads the active group and copies files: the setup's owner does it, never the message
// thread while the controller thread runs; the page goes on once it is done.
TEST_F (RoomOptimisationCompletionTest, APagesCopyOfTheResultsIsTheOwnersWork)
{
    openSetup();
    auto& context = ControllerInternals::context (*controller);
    // Declared outside the block, since the callback sets it later, when the commands run.
    bool done = false;
    {
        BusyControllerThread busy (context);
        controller->copyRoomFitFiles ([&done] { done = true; });

        EXPECT_FALSE (groupResult ("1001.txt").exists()) << "nothing copied on the message thread";
        EXPECT_FALSE (done);
    }

    runCommands();
    EXPECT_TRUE (groupResult ("1001.txt").existsAsFile());
    EXPECT_TRUE (done);
}

TEST_F (RoomOptimisationCompletionTest, ADialogCancelledAppliesNothing)
{
    // Neither a setup is open nor a file queued, so the save dialog appears and is cancelled. The
    // result is the same as for a declined question.
    const auto result = complete (RoomOptimiser::local, {Kind::succeeded, {}});
    EXPECT_EQ (result.status, Status::notApplied);
    EXPECT_TRUE (controller->getSetupPath().isEmpty());
    EXPECT_FALSE (applied());
}
