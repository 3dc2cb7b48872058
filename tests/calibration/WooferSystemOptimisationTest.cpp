// The woofer-system optimisation: the progress file as the window shows it, the local optimiser
// stand-in run to its results (or its failures, which import nothing) and the end's questions.
#include "calibration/OptimiserProcess.h"
#include "calibration/WooferSystemExchange.h"
#include "calibration/WooferSystemOptimisationEnd.h"
#include "calibration/WooferSystemProgressFile.h"
#include "devices/SpeakerGroup.h"
#include "devices/results/RoomFit2Result.h"

#include "support/CalibrationDevices.h"
#include "support/DecidedEnd.h"
#include "support/FifoWriter.h"
#include "support/Recordings.h"
#include "support/ScriptedPrompts.h"
#include "support/TempFolder.h"
#include "support/WooferSystemOptimisationTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using Result = WooferSystemOptimisation::Result;
using Kind = WooferSystemOptimisationEnd::Outcome::Kind;

//==============================================================================
struct ProgressRow
{
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    juce::String text;
    juce::String status;
    // Without a value the bar is to be left as it is, which differs from 0.0, an empty bar.
    std::optional<double> progress;
};

// CurrentStep decides whether a step is shown at all: missing, empty or null gives
// "Initializing...", while 0 counts as a step. Other missing keys read as empty text or zero.
// StepPercent is divided by 100 and held within 0 and 1, so 40 gives 0.4, 150 gives 1 and -5 gives
// 0. What is no finite number gives no bar value but keeps the status line; 1e999 is too large for
// a double and becomes infinity. The 100000 open brackets must be refused without using up the
// stack.
const ProgressRow progressRows[] = {
    {"StepTwoOfFive", R"({"CurrentStep": 2, "TotalSteps": 5, "StepString": "Filters", "StepPercent": 40})",
     "Step  2/5 : Filters", 0.4},
    {"StepThreeOfSeven", R"({"CurrentStep": 3, "TotalSteps": 7, "StepString": "Filters", "StepPercent": 50})",
     "Step  3/7 : Filters", 0.5},
    {"StepZeroIsShown", R"({"CurrentStep": 0, "TotalSteps": 4, "StepString": "Start", "StepPercent": 0})",
     "Step  0/4 : Start", 0.0},
    {"NumbersAsText", R"({"CurrentStep": "1", "TotalSteps": "2", "StepString": "A", "StepPercent": "25"})",
     "Step  1/2 : A", 0.25},
    {"MissingKeysReadEmptyOrZero", R"({"CurrentStep": 1})", "Step  1/ : ", 0.0},
    {"PercentAboveAHundredIsFull", R"({"CurrentStep": 1, "TotalSteps": 1, "StepString": "A", "StepPercent": 150})",
     "Step  1/1 : A", 1.0},
    {"NegativePercentIsEmpty", R"({"CurrentStep": 1, "TotalSteps": 1, "StepString": "A", "StepPercent": -5})",
     "Step  1/1 : A", 0.0},
    {"PercentNaNLeavesTheBar", R"({"CurrentStep": 1, "TotalSteps": 1, "StepString": "A", "StepPercent": "NaN"})",
     "Step  1/1 : A", std::nullopt},
    {"PercentInfinityLeavesTheBar", R"({"CurrentStep": 1, "TotalSteps": 1, "StepString": "A", "StepPercent": 1e999})",
     "Step  1/1 : A", std::nullopt},
    {"PercentTextLeavesTheBar", R"({"CurrentStep": 1, "TotalSteps": 1, "StepString": "A", "StepPercent": "half"})",
     "Step  1/1 : A", std::nullopt},
    {"EmptyCurrentStep", R"({"CurrentStep": "", "TotalSteps": 5, "StepPercent": 40})", "Initializing...", std::nullopt},
    {"NullCurrentStep", R"({"CurrentStep": null, "StepPercent": 40})", "Initializing...", std::nullopt},
    {"EmptyFile", "", "Initializing...", std::nullopt},
    {"NotJson", "CurrentStep=2", "Initializing...", std::nullopt},
    {"HalfWritten", R"({"CurrentStep": 2, "TotalSteps": 5, "StepStr)", "Initializing...", std::nullopt},
    {"AnArray", R"([{"CurrentStep": 2}])", "Initializing...", std::nullopt},
    {"DeeplyNested", juce::String::repeatedString ("[", 100000), "Initializing...", std::nullopt},
};

class ProgressFile : public testing::TestWithParam<ProgressRow>
{
};

TEST_P (ProgressFile, GivesTheStatusLineAndTheBar)
{
    const auto& row = GetParam();
    TempFolder folder;
    ASSERT_TRUE (folder[WooferSystemProgressFile::fileName].replaceWithText (row.text));

    const auto readout = WooferSystemProgressFile::read (folder.get());
    EXPECT_EQ (readout.status, row.status);
    // Has to stop the test on a mismatch, because the comparison below dereferences both
    // optionals.
    ASSERT_EQ (readout.progress.has_value(), row.progress.has_value());
    if (row.progress.has_value())
    {
        EXPECT_DOUBLE_EQ (*readout.progress, *row.progress);
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, ProgressFile, testing::ValuesIn (progressRows),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

// Read once, whole: a FIFO in the progress file's place is never opened (no writer waiting at it
// is woken, and the progress window does not wait for one).
TEST (ProgressFileAbsent, AFifoInItsPlaceIsNotOpened)
{
    TempFolder folder;
    // Opening a FIFO for writing waits until a reader opens it, so a writer that is still waiting
    // proves that read() left it alone.
    FifoWriter waiting (folder[WooferSystemProgressFile::fileName]);
    ASSERT_TRUE (waiting.wasMade());

    EXPECT_EQ (WooferSystemProgressFile::read (folder.get()).status, "Initializing...");
    EXPECT_FALSE (waiting.release()) << "the FIFO was opened";
}

TEST (ProgressFileAbsent, AMissingOrOversizedFileShowsInitializing)
{
    TempFolder folder;
    EXPECT_EQ (WooferSystemProgressFile::read (folder.get()).status, "Initializing...");
    EXPECT_EQ (WooferSystemProgressFile::read (folder["no such folder"]).status, "Initializing...");

    // The text is sound JSON with a step and a percentage, so only its length can be the reason
    // for the refusal: the run of x alone reaches the limit and the keys go beyond it.
    const auto padded = R"({"CurrentStep": 1, "StepPercent": 10, "StepString": ")" +
                        juce::String::repeatedString ("x", WooferSystemProgressFile::maxFileBytes) + "\"}";
    ASSERT_TRUE (folder[WooferSystemProgressFile::fileName].replaceWithText (padded));
    const auto readout = WooferSystemProgressFile::read (folder.get());
    EXPECT_EQ (readout.status, "Initializing...");
    EXPECT_FALSE (readout.progress.has_value());
}

//==============================================================================
const juce::File toolsFolder{ORV_SIM_TOOLS_DIR};
// Both serials also stand as plain text in the scripts, file names and reasons further down, such
// as 5001_WS.txt and 2001_Main.txt, so a change here has to be made there too.
constexpr int64_t wooferSerial = 5001;
constexpr int64_t monitorSerial = 2001;

/** A monitor and its woofer extension in a calibration folder with the job and the three
    recordings of mode 0, the optimiser stand-in deployed; the results import into the two
    devices when the end reads them. */
class LocalOptimisation : public testing::Test
{
public: // the failure rows set the fixture up
    LocalOptimisation()
    {
        group.setBassExtensionRange (0, 150, 250);
        monitor = &devices.add ("Q203A", monitorSerial);
        woofer = &devices.add ("R601A", wooferSerial);
        // This link makes the two devices a pair, for the job file as well as for the import.
        woofer->getModel()->setPhaseCalibratedWith (juce::String (monitorSerial));
        for (auto* device : {monitor, woofer})
            device->setOnline (true);

        // The target only records its calls; this hook adds the real import, so that
        // settingsText() can show whether results reached the devices.
        target->onRead = [this]
        { WooferSystemExchange::readBassWeldResults (devices.list(), group, folder.get(), nullptr, {}); };
        // With a setup path the end goes straight to its question; without one it would first ask
        // where to save the setup.
        target->setupPath = folder["studio.tyr"].getFullPathName();
    }

    // Stands here and not in the constructor because the ASSERT macros return from the function,
    // which a constructor does not allow.
    void SetUp() override
    {
        WooferSystemExchange::LevelsBySerial levels;
        WooferSystemExchange::FlagsBySerial measured;
        const auto copies = WooferSystemExchange::copyDevices (devices.list());
        WooferSystemExchange::Job configJob{
            copies, WooferSystemExchange::BassExtension::of (group), "123456", levels, measured, folder.get()};
        ASSERT_TRUE (WooferSystemExchange::writeBassWeldConfig (configJob));

        const Recordings::Signal wooferSignal{0, 20000.0, 2000.0, 45.0, 8000.0};
        ASSERT_TRUE (Recordings::write (folder[juce::String (wooferSerial) + "_0F0.wav"], wooferSignal));
        ASSERT_TRUE (Recordings::write (folder[juce::String (wooferSerial) + "_0B0.wav"], wooferSignal));
        ASSERT_TRUE (Recordings::write (folder[juce::String (monitorSerial) + "_0X0.wav"], Recordings::Signal{}));

        deploy (toolsFolder.getChildFile (OptimiserProcess::wooferOptimiserFileName));
        // Taken last, once the devices are fully set up, so that any later difference comes from
        // an import.
        before = settingsText();
    }

    // Copies under the one name the run looks for and replaces what was deployed before, so a test
    // can swap the optimiser after SetUp(). A failed copy is reported, but ends only this helper.
    void deploy (const juce::File& program)
    {
        ASSERT_TRUE (program.copyFileTo (folder[OptimiserProcess::wooferOptimiserFileName]));
    }

    /** A shell script in place of the optimiser: it runs in its own folder. */
    void deployScript (const juce::String& body)
    {
        // The change of folder lets the bodies use plain file names that land in the calibration
        // folder. The line ending is given because the default adds a carriage return, which the
        // shell would take as part of the #! line and the commands.
        const auto script = folder["script.sh"];
        ASSERT_TRUE (
            script.replaceWithText ("#!/bin/sh\ncd \"$(dirname \"$0\")\"\n" + body + "\n", false, false, "\n"));
        deploy (script);
    }

    void script (const juce::String& text) { ASSERT_TRUE (folder["sim-optimiser.cfg"].replaceWithText (text)); }

    // The pair names the woofer extension first and the monitor second; this order decides which
    // serial is looked for as _WS.txt and which as _Main.txt.
    WooferSystemOptimisation::Settings settings() const
    {
        return {WooferSystemOptimisation::Route::local,
                2,
                0,
                folder.get(),
                {{juce::String (wooferSerial), juce::String (monitorSerial)}}};
    }

    // Runs to the end on the calling thread. The job is kept in the fixture because finish() and
    // the failure reason need it afterwards.
    Result run()
    {
        job = std::make_unique<WooferSystemOptimisation> (settings(), target);
        job->run (progress);
        return job->getResult();
    }

    // Needs a job that has run. The answer is put in place first, since the end asks its question
    // during the call; after a failure it stays unused.
    WooferSystemOptimisationEnd::Outcome finish (bool answer = true)
    {
        prompts.answer (answer);
        return DecidedEnd::finish (*job, false, prompts);
    }

    /** Both devices' settings as their setup sections hold them. */
    juce::String settingsText()
    {
        // The text serves only for comparison with an earlier one, so the order of the devices
        // matters just in being the same each time.
        juce::MemoryOutputStream out;
        for (auto* device : {woofer, monitor})
            device->getModel()->writeSetupSection (out);
        return out.toString();
    }

    int monitorCrossover()
    {
        int mode = 0, crossover = 0;
        monitor->getModel()->getBassExtension (mode, crossover);
        return crossover;
    }

    // Checks a failed end from both sides: one message with the job's own reason and no question,
    // and neither a call to the target nor a changed setting. The cloud title is used for the
    // local route as well.
    void expectNothingImported (const WooferSystemOptimisationEnd::Outcome& outcome)
    {
        EXPECT_EQ (outcome.kind, Kind::failed);
        ASSERT_EQ (prompts.reports.size(), 1u);
        EXPECT_EQ (prompts.reports[0].title, "Cloud calibration failed");
        EXPECT_EQ (prompts.reports[0].message, job->getFailureReason());
        EXPECT_TRUE (prompts.questions.empty());
        EXPECT_TRUE (target->getCalls().isEmpty());
        EXPECT_EQ (settingsText(), before);
    }

    TempFolder folder;
    CalibrationDevices devices;
    SpeakerGroup group;
    KNetDevice* monitor = nullptr;
    KNetDevice* woofer = nullptr;
    // Shared with the job, while the fixture keeps its own pointer to read the calls once the run
    // is over.
    std::shared_ptr<RecordingWooferSystemTarget> target = std::make_shared<RecordingWooferSystemTarget>();
    std::unique_ptr<WooferSystemOptimisation> job;
    RecordingJobProgress progress;
    ScriptedPrompts prompts;
    juce::String before;
};

TEST_F (LocalOptimisation, TheOptimisersResultsGoIntoTheWooferExtensionAndItsMonitor)
{
    ASSERT_EQ (run(), Result::succeeded) << job->getFailureReason();

    const auto statuses = progress.getStatuses();
    ASSERT_FALSE (statuses.isEmpty());
    EXPECT_EQ (statuses[0], "Optimizing... ");
    // The last progress file must still be shown although the optimiser has ended by then, so the
    // window does not stop at an earlier step.
    EXPECT_EQ (statuses[statuses.size() - 1], "Step  1/1 : Done");
    ASSERT_FALSE (progress.getValues().empty());
    EXPECT_DOUBLE_EQ (progress.getValues().back(), 1.0);

    const auto outcome = finish (true);
    EXPECT_EQ (outcome.kind, Kind::applied);
    ASSERT_EQ (prompts.questions.size(), 1u);
    EXPECT_EQ (prompts.questions[0].title, "Calibration Completed");
    EXPECT_EQ (prompts.questions[0].message, "Save acoustic settings to the Group preset?");
    // Importing comes before the copying of files, and both come only after the question was
    // answered with yes.
    EXPECT_EQ (target->getCalls(), juce::StringArray ({"readBassWeldResults", "copyRoomFitFiles"}));

    juce::FileInputStream stream (folder[juce::String (monitorSerial) + "_Main.txt"]);
    const auto result = RoomFit2Result::read (stream);
    ASSERT_TRUE (result.isReadable);
    EXPECT_EQ (monitorCrossover(), result.crossoverHz);
    EXPECT_NE (settingsText(), before);
}

TEST_F (LocalOptimisation, ResultsKeptOutByTheUserAreNotImported)
{
    ASSERT_EQ (run(), Result::succeeded) << job->getFailureReason();
    // The run has succeeded and its files lie in the folder; the answer alone keeps them out of
    // the devices.
    EXPECT_EQ (finish (false).kind, Kind::notApplied);
    EXPECT_TRUE (target->getCalls().isEmpty());
    EXPECT_EQ (settingsText(), before);
}

struct FailureRow
{
    const char* name;
    // Called after SetUp(), so it finds a complete folder and breaks one thing in it.
    std::function<void (LocalOptimisation&)> setUp;
    juce::String reason; // contained in the reason shown
};

const juce::String validResult = R"({"XO_to_main": 180, "filtergroups": []})";

class LocalFailures : public LocalOptimisation, public testing::WithParamInterface<FailureRow>
{
};

const FailureRow failureRows[] = {
    {"OptimiserReportsAnError", [] (auto& f) { f.script ("fault=fail\nmessage=Recording 5001_0F0.wav is silent"); },
     "Recording 5001_0F0.wav is silent"},
    {"OptimiserStopsHalfway", [] (auto& f) { f.script ("fault=halfway"); }, "exit code 3"},
    {"OptimiserCrashes", [] (auto& f) { f.script ("fault=crash"); }, "crashed"},
    {"NoOptimiser", [] (auto& f) { f.folder[OptimiserProcess::wooferOptimiserFileName].deleteFile(); },
     "could not be started"},
    {"ExitsWithoutResultsWhileOldOnesLie",
     [] (auto& f)
     {
         // The script writes nothing, and the two readable results are there before the start.
         // They must not pass for results of this run, so the reason names the first missing file.
         f.deployScript ("exit 0");
         f.folder["5001_WS.txt"].replaceWithText (validResult);
         f.folder["2001_Main.txt"].replaceWithText (validResult);
     },
     "5001_WS.txt"},
    {"CutWooferResult",
     [] (auto& f)
     {
         // The file breaks off inside a key. The monitor's result is complete, so the reason has
         // to name the woofer extension's file.
         f.deployScript (R"(printf '{"XO_to_main": 180, "filtergr' > 5001_WS.txt
printf '{"XO_to_main": 180}' > 2001_Main.txt)");
     },
     "5001_WS.txt"},
    {"CutMonitorResult",
     [] (auto& f)
     {
         // The other way round: a good first result must not end the check before the monitor's
         // file is read.
         f.deployScript (R"(printf '{"XO_to_main": 180}' > 5001_WS.txt
printf '{"XO_to' > 2001_Main.txt)");
     },
     "2001_Main.txt"},
    {"ErrorFileBesideGoodResults",
     [] (auto& f)
     {
         // Both results could be read, yet the text of error.txt decides and becomes the reason.
         f.deployScript (R"(printf '{"XO_to_main": 180}' > 5001_WS.txt
printf '{"XO_to_main": 180}' > 2001_Main.txt
printf 'Crossover out of range' > error.txt)");
     },
     "Crossover out of range"},
};

TEST_P (LocalFailures, ShowTheReasonAndImportNothing)
{
    // Runs before run(), because the job starts whatever program lies in the folder at that
    // moment.
    GetParam().setUp (*this);
    ASSERT_EQ (run(), Result::failed);
    EXPECT_TRUE (job->getFailureReason().contains (GetParam().reason)) << job->getFailureReason();
    expectNothingImported (finish (true));
}

INSTANTIATE_TEST_SUITE_P (Rows, LocalFailures, testing::ValuesIn (failureRows),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (LocalOptimisation, ACancelKillsAHangingOptimiserAndImportsNothing)
{
    script ("fault=hang");
    // The job is built here and not through run(), which would block this thread until the end and
    // leave nobody to cancel.
    job = std::make_unique<WooferSystemOptimisation> (settings(), target);
    std::thread worker ([this] { job->run (progress); });

    // The optimiser hangs after its first progress file; a bound for a broken run, not a measure.
    const auto progressFile = folder[WooferSystemProgressFile::fileName];
    // Waiting for the file makes sure that the cancel meets a running optimiser and not one still
    // to be started. At 5 ms a turn, 3000 turns give up after about 15 seconds.
    for (int i = 0; i < 3000 && !progressFile.existsAsFile(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    job->cancel();
    // Returns only if the cancel really ends the hanging program. The result is read after it,
    // when the worker no longer changes the job.
    worker.join();

    // Tells a real start from a loop that merely ran out of turns.
    EXPECT_TRUE (progressFile.existsAsFile());
    EXPECT_EQ (job->getResult(), Result::cancelled);
    // Called without a scripted answer, since a cancelled job reports and asks nothing.
    const auto outcome = DecidedEnd::finish (*job, false, prompts);
    EXPECT_EQ (outcome.kind, Kind::cancelled);
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Progress Window");
    EXPECT_EQ (prompts.reports[0].message, "You pressed cancel!");
    EXPECT_TRUE (target->getCalls().isEmpty());
    EXPECT_EQ (settingsText(), before);
}

TEST_F (LocalOptimisation, TheProgressFileIsShownWhileTheOptimiserWorks)
{
    // The optimiser reports its first step and goes on only once the test has seen it shown.
    deployScript (
        R"(printf '{"CurrentStep": 1, "TotalSteps": 2, "StepString": "Filters", "StepPercent": 50}' > lowopt_progress.txt
while [ ! -f go ]; do sleep 0.02; done
printf '{"XO_to_main": 180}' > 5001_WS.txt
printf '{"XO_to_main": 180}' > 2001_Main.txt)");
    // The worker is needed because this thread has to watch the statuses and create the file the
    // script waits for; run() would wait for ever.
    job = std::make_unique<WooferSystemOptimisation> (settings(), target);
    std::thread worker ([this] { job->run (progress); });

    // A bound for a broken run, not a measure.
    for (int i = 0; i < 2000 && !progress.getStatuses().contains ("Step  1/2 : Filters"); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    // Only an EXPECT, so that a failure still reaches the lines below: the script must get its
    // file and the thread must be joined before it is destroyed.
    EXPECT_TRUE (progress.getStatuses().contains ("Step  1/2 : Filters"));
    ASSERT_TRUE (folder["go"].create());
    worker.join();

    EXPECT_EQ (job->getResult(), Result::succeeded) << job->getFailureReason();
    const auto values = progress.getValues();
    // The 50 percent arrive as 0.5, which a double holds exactly. The value is looked for in the
    // whole list, as others may follow it.
    EXPECT_NE (std::find (values.begin(), values.end(), 0.5), values.end());
}

TEST_F (LocalOptimisation, TheWindowsStopEndsTheRunToo)
{
    script ("fault=hang");
    // Stopped before the start and without a call to cancel(): the job has to ask the progress
    // object itself, or the hanging optimiser would keep run() from returning.
    progress.stop();
    EXPECT_EQ (run(), Result::cancelled);
}

//==============================================================================
class OptimisationEnd : public testing::Test
{
protected:
    // Hands a result straight to the end, with no job and no optimiser, so its questions and calls
    // can be tested alone. The target has no setup path unless a test sets one.
    WooferSystemOptimisationEnd::Outcome finish (Result result, const juce::String& reason = {})
    {
        return DecidedEnd::finish (result, reason, false, target, prompts);
    }

    TempFolder folder;
    RecordingWooferSystemTarget target;
    ScriptedPrompts prompts;
};

TEST_F (OptimisationEnd, WithoutASetupFileTheSetupIsSavedBeforeTheResultsAreApplied)
{
    target.setupFilesFolder = folder.get();
    // Chosen without an ending; the expected call below shows that ".tyr" is added.
    prompts.chooseFileAnswer (folder["Studio"]);

    EXPECT_EQ (finish (Result::succeeded).kind, Kind::applied);
    ASSERT_EQ (prompts.choosers.size(), 1u);
    EXPECT_EQ (prompts.questions[0].title, "ORV4 - Save As...");
    EXPECT_EQ (prompts.choosers[0].initial, folder.get());
    EXPECT_EQ (prompts.choosers[0].patterns, "*.tyr");
    EXPECT_TRUE (prompts.choosers[0].save);
    // The order counts: the setup is written before the results change the devices, and the files
    // are copied last.
    EXPECT_EQ (target.getCalls().joinIntoString ("|"),
               "writeSetup " + folder["Studio.tyr"].getFullPathName() + "|readBassWeldResults|copyRoomFitFiles");
}

TEST_F (OptimisationEnd, NoFileAnInvalidNameOrAFailedSaveLeaveTheResultsOut)
{
    // No answer has been scripted, which the prompts treat as a closed chooser. That ends quietly,
    // without a message.
    EXPECT_EQ (finish (Result::succeeded).kind, Kind::notApplied); // the chooser cancelled
    EXPECT_TRUE (prompts.reports.empty());

    // The # makes the name invalid, so the user is told and no attempt to write is made.
    prompts.chooseFileAnswer (folder["Stu#dio.tyr"]);
    EXPECT_EQ (finish (Result::succeeded).kind, Kind::notApplied);
    ASSERT_EQ (prompts.reports.size(), 1u);
    EXPECT_EQ (prompts.reports[0].title, "Error");
    EXPECT_TRUE (prompts.reports[0].message.startsWith ("Setup name contains invalid charaters"));
    EXPECT_TRUE (prompts.reports[0].message.contains ("\n"));

    // The name is good now and the write itself fails. Reports add up over the three steps, so
    // this one stands at index 1.
    target.setupWritable = false;
    prompts.chooseFileAnswer (folder["Studio.tyr"]);
    EXPECT_EQ (finish (Result::succeeded).kind, Kind::notApplied);
    ASSERT_EQ (prompts.reports.size(), 2u);
    EXPECT_EQ (prompts.reports[1].title, "Error");

    // One call after three tries: only the last got as far as writing, and none went on to read
    // results.
    EXPECT_EQ (target.getCalls(), juce::StringArray ("writeSetup " + folder["Studio.tyr"].getFullPathName()));
}

TEST_F (OptimisationEnd, AFailureShowsItsReasonUnderTheCloudTitleAndACancelSaysSo)
{
    target.setupPath = "/a/b.tyr";
    EXPECT_EQ (finish (Result::failed, "No result").kind, Kind::failed);
    // The third argument marks the window as cancelled and wins over a result that says succeeded.
    EXPECT_EQ (DecidedEnd::finish (Result::succeeded, {}, true, target, prompts).kind, Kind::cancelled);
    EXPECT_EQ (finish (Result::cancelled).kind, Kind::cancelled);

    ASSERT_EQ (prompts.reports.size(), 3u);
    EXPECT_EQ (prompts.reports[0].title, "Cloud calibration failed");
    EXPECT_EQ (prompts.reports[0].message, "No result");
    EXPECT_EQ (prompts.icons[0], PromptService::Icon::warning);
    // The two cancels, one from the window and one from the result, must give the same message.
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ (prompts.reports[i].title, "Progress Window");
        EXPECT_EQ (prompts.reports[i].message, "You pressed cancel!");
    }
    EXPECT_TRUE (prompts.questions.empty());
    EXPECT_TRUE (target.getCalls().isEmpty());
}
} // namespace
