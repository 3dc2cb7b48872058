// The woofer-system optimisation on the controller: the optimiser stand-in in the controller's
// calibration folder, its results read into the woofer extension and its monitor through the
// controller and the folder copied into the group's data folder.
#include "calibration/OptimiserProcess.h"
#include "calibration/WooferSystemOptimisationEnd.h"
#include "controller/ControllerWooferSystemTarget.h"
#include "devices/results/RoomFit2Result.h"

#include "support/ControllerFixture.h"
#include "support/Recordings.h"
#include "support/ScriptedPrompts.h"
#include "support/WooferSystemOptimisationTesting.h"

namespace
{
// The calibration files are named after these numbers in decimal, such as 5001_0F0.wav and
// 2001_Main.txt, so a change here has to be made in the file names below too.
constexpr uint32_t monitorSerial = 2001;
constexpr uint32_t wooferSerial = 5001;

// Keeps a controller with a monitor and its woofer extension in one group, and the target through
// which a job reaches them. The job is a member because its result, failure reason and target are
// still needed after run has returned, when the end of the optimisation is handled.
class WooferSystemOptimisationRun : public ControllerFixture
{
protected:
    WooferSystemOptimisationRun()
    {
        start();
        target = std::make_shared<ControllerWooferSystemTarget> (*controller);
        monitor = &placeInGroup ("Q203A", monitorSerial, 1, 0);
        woofer = &placeInGroup ("R601A", wooferSerial, 1, 1);
        // The pair is stored as the monitor's serial number in text form, the same text that run
        // puts into the job's settings.
        woofer->getModel()->setPhaseCalibratedWith (juce::String (monitorSerial));
    }

    // Fills the calibration folder with what a local run needs: the configuration, two recordings
    // of the woofer, one of the monitor, and the optimiser program. An ASSERT that fails in here
    // ends this method alone, not the test that called it.
    void prepareFolder()
    {
        ASSERT_TRUE (controller->writeBassWeldConfig());
        const Recordings::Signal wooferSignal{0, 20000.0, 2000.0, 45.0, 8000.0};
        ASSERT_TRUE (Recordings::write (calibrationFile ("5001_0F0.wav"), wooferSignal));
        ASSERT_TRUE (Recordings::write (calibrationFile ("5001_0B0.wav"), wooferSignal));
        ASSERT_TRUE (Recordings::write (calibrationFile ("2001_0X0.wav"), Recordings::Signal{}));
        ASSERT_TRUE (juce::File (ORV_SIM_TOOLS_DIR)
                         .getChildFile (OptimiserProcess::wooferOptimiserFileName)
                         .copyFileTo (calibrationFile (OptimiserProcess::wooferOptimiserFileName)));
    }

    // Runs a new job on the local route and returns its result. In the pair, the woofer comes
    // first and the monitor second.
    WooferSystemOptimisation::Result run()
    {
        WooferSystemOptimisation::Settings settings{WooferSystemOptimisation::Route::local,
                                                    2,
                                                    0,
                                                    juce::File (controller->getCalibrationFolder()),
                                                    {{juce::String (wooferSerial), juce::String (monitorSerial)}}};
        // The job gets the shared pointer, so the fixture's target is the one the job works on. A
        // second call replaces the job of the first.
        job = std::make_unique<WooferSystemOptimisation> (settings, target);
        job->run (progress);
        return job->getResult();
    }

    // Looks in the active group's data folder, not in the calibration folder where the optimiser's
    // results are read from, so it tells whether the copying has been done.
    bool dataFolderHas (const juce::String& name) const
    {
        return controller->getActiveGroupDataFolder().getChildFile (name).existsAsFile();
    }

    // Writes the setup sections of both models one after the other. Comparing two such texts shows
    // a change in whatever setting the sections carry, without naming each one.
    juce::String settingsText()
    {
        juce::MemoryOutputStream out;
        for (auto* device : {woofer, monitor})
            device->getModel()->writeSetupSection (out);
        return out.toString();
    }

    KNetDevice* monitor = nullptr;
    KNetDevice* woofer = nullptr;
    std::shared_ptr<ControllerWooferSystemTarget> target;
    std::unique_ptr<WooferSystemOptimisation> job;
    RecordingJobProgress progress;
    ScriptedPrompts prompts;
};

// The results and the resend of every setting take seconds on the bus: they are applied on the
// controller thread (here: its queued commands, run by the test), never on the message thread,
// and the page is told once they are in.
TEST_F (WooferSystemOptimisationRun, ANewSetupIsSavedThenTheResultsGoIntoBothDevicesAndTheDataFolder)
{
    prepareFolder();
    // Taken before the run, so the comparison after finish also covers the run itself: neither may
    // touch the models.
    const auto before = settingsText();
    ASSERT_EQ (run(), WooferSystemOptimisation::Result::succeeded) << job->getFailureReason();

    // The setup has no file yet, so finish has to ask for one. The answer must be waiting in the
    // prompts before finish is called.
    ASSERT_TRUE (controller->getSetupPath().isEmpty());
    const auto setupFile = juce::File (controller->getSetupFilesFolder()).getChildFile ("Studio.tyr");
    prompts.chooseFileAnswer (setupFile);
    // Counted after the run, so that only what finish sends can make a difference.
    const auto requestsBefore = requests().size();
    std::vector<WooferSystemOptimisationEnd::Outcome> told;

    // When this returns, the setup is saved and the rest is merely queued: the models, the bus,
    // the data folder and the callback are checked to be untouched until the commands run.
    WooferSystemOptimisationEnd::finish (job->getResult(), job->getFailureReason(), false, job->getTarget(), prompts,
                                         [&told] (const auto& outcome) { told.push_back (outcome); });
    ASSERT_EQ (prompts.choosers.size(), 1u);
    EXPECT_EQ (prompts.choosers[0].initial, juce::File (controller->getSetupFilesFolder()));
    EXPECT_TRUE (setupFile.existsAsFile());

    EXPECT_EQ (settingsText(), before) << "nothing imported on the message thread";
    EXPECT_EQ (requests().size(), requestsBefore) << "nothing sent from the message thread";
    EXPECT_FALSE (dataFolderHas ("5001_WS.txt"));
    EXPECT_TRUE (told.empty()) << "the page is told only once the results are in";

    // The import, the sending, the copying and the callback all happen within this call.
    runCommands();
    ASSERT_EQ (told.size(), 1u);
    EXPECT_TRUE (told[0].isApplied());
    EXPECT_GT (requests().size(), requestsBefore);

    juce::FileInputStream stream (calibrationFile ("2001_Main.txt"));
    const auto result = RoomFit2Result::read (stream);
    ASSERT_TRUE (result.isReadable);
    // getBassExtension fills both arguments; the crossover is the one compared.
    int mode = 0, crossover = 0;
    monitor->getModel()->getBassExtension (mode, crossover);
    EXPECT_EQ (crossover, result.crossoverHz);
    EXPECT_NE (settingsText(), before);

    EXPECT_TRUE (dataFolderHas ("5001_WS.txt")) << controller->getActiveGroupDataFolder().getFullPathName();
    EXPECT_TRUE (dataFolderHas ("2001_Main.txt"));
}

TEST_F (WooferSystemOptimisationRun, TheCloudContextNamesTheControllersServiceAndFolder)
{
    const auto context = target->makeCloudContext();
    // Compared by address, here and for the platform: the context has to point at the controller's
    // own objects, not at others like them.
    EXPECT_EQ (context.http, &controller->getHttpClient());
    EXPECT_EQ (context.calibrationRoot, controller->getRoomCalibrationRoot());
    EXPECT_TRUE (context.calibrationRoot.endsWith ("CloudRoomfit/"));
    EXPECT_EQ (context.calibrationFolder, juce::File (controller->getCalibrationFolder()));
    EXPECT_EQ (context.platform, &controller->getPlatform());
    EXPECT_FALSE (context.sendVelda());
    EXPECT_FALSE (target->checkCloudServer (JobStop())); // the fixture's cloud is unreachable
}
} // namespace
