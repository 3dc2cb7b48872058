// The two room optimisation windows on the simulated network: the optimiser stand-in and the
// loopback cloud, the message loop run by the test.
#include "calibration/FlatResponse.h"
#include "calibration/ui/CalibrationProgressWindow.h"
#include "calibration/ui/OptimizationProgressWindow.h"
#include "calibration/ui/RoDorOptimizationProgressWindow.h"
#include "calibration/ui/RoomFit2ProgressWindow.h"
#include "cloud/CloudCalibrationClients.h"
#include "cloud/CurlHttpClient.h"
#include "devices/SpeakerGroup.h"
#include "sim/cloud/CloudServer.h"
#include "sim/cloud/LoopbackHttpClient.h"

#include "support/ControllerFixture.h"
#include "support/Recordings.h"
#include "support/WooferSystemOptimisationTesting.h"

#include <optional>
#include <thread>

namespace
{
const juce::File toolsFolder{ORV_SIM_TOOLS_DIR};

// Pumps the message loop in slices of 10 ms and asks done() before each one, so the bound is about
// 1500 x 10 ms = 15 s plus the time spent in done() itself. Running out of slices is not reported,
// so a caller has to check its condition again afterwards. done() runs on the calling thread, many
// times over, and may do work of its own, such as runCommands().
void runUntil (const std::function<bool()>& done)
{
    // A bound for a broken run, not a measure.
    for (int i = 0; i < 1500 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// Holds a controller with the loudspeakers 1001 and 1002 in one group and a written setup. A test
// prepares the input files, launches a window with launchOf() and pumps the loop until the
// window's callback has filled result.
class OptimizationWindows : public ControllerFixture
{
protected:
    OptimizationWindows()
    {
        start();
        placeInGroup ("Q203A", 1001, 1, 0);
        placeInGroup ("Q203A", 1002, 1, 1);
        const auto path = root.getChildFile ("Open.tyr").getFullPathName();
        controller->WriteSetup (path, false);
    }

    ~OptimizationWindows() override
    {
        // A launched window holds plain pointers to the controller and to prompts, and a callback
        // that captures this fixture. Those members are destroyed right after this body, so the
        // live windows have to be gone first, also when a test stopped early at a failed
        // assertion.
        runUntil ([] { return CalibrationProgressWindow::getLiveCount() == 0; });
    }

    // Lays out what a local run reads: the program, its job list, one recording for each
    // loudspeaker and the script of its behaviour. The function returns void because the ASSERT
    // macros need that; a failed one leaves this helper but does not by itself end the calling
    // test.
    void prepareLocalJob (const juce::String& faultScript)
    {
        ASSERT_TRUE (toolsFolder.getChildFile ("roomopt.exe").copyFileTo (calibrationFile ("roomopt.exe")));
        // The rows below are appended, so a list left from before would add its rows to this job.
        calibrationFile ("roomopt.txt").deleteFile();

        for (const auto* uid : {"1001", "1002"})
        {
            const auto line =
                juce::String (uid) + ".wav\tQ203A\t0001\t0001\t123456\t" + uid + ".gtd\t0\tQ203A_Name\t\r\n";
            // Each row goes in twice, which gives four rows for the two loudspeakers. The nullptr
            // keeps the row's own \r\n as it stands.
            calibrationFile ("roomopt.txt").appendText (line + line, false, false, nullptr);
            ASSERT_TRUE (Recordings::write (calibrationFile (juce::String (uid) + ".wav"), Recordings::Signal{}));
        }

        // The script is plain key=value lines; "fault=fail\nmessage=..." gives two of them.
        calibrationFile ("sim-optimiser.cfg").replaceWithText (faultScript);
    }

    RoomOptimisationLaunch launchOf (RoomOptimiser optimiser)
    {
        // These are the defaults for the fixture's own group, two loudspeakers at one position. A
        // test with a smaller job changes the fields on the returned copy before it launches.
        RoomOptimisationLaunch launch;
        launch.controller = controller.get();
        launch.prompts = &prompts;
        launch.optimiser = optimiser;
        launch.loudspeakerCount = 2;
        launch.positions = 1;
        // The result is copied, since the reference need not outlive the call. This assignment is
        // what the tests' waits look for.
        launch.done = [this] (const RoomOptimisationResult& r) { result = r; };
        return launch;
    }

    bool groupCalibrated() const
    {
        // Only the start of the status text is compared, so anything that follows the word does
        // not matter.
        juce::String text, status;
        controller->getActiveGroup()->getCalibrationTexts (text, status);
        return status.startsWith ("Calibrated");
    }

    /** A cloud client's context on the stand-in for the logged-in user "17". */
    CloudCalibrationContext cloudContextOn (const sim::CloudServer& server, HttpClient& client)
    {
        // The context keeps a pointer to the client, so the client has to outlive the run that
        // uses it.
        CloudCalibrationContext c;
        c.http = &client;
        c.calibrationRoot = server.getUrls().roomCalibrationRoot;
        c.geolocationRoot = server.getHostRoot();
        c.calibrationFolder = juce::File (controller->getCalibrationFolder());
        c.platform = &platform;
        c.account = []
        {
            // The identifiers have to match the account that the test adds to the server's
            // scenario, here "L-100" and "17".
            CloudAccountState account;
            account.loginState = "loggedin";
            account.loginId = "L-100";
            account.userId = "17";
            account.userName = "Ann Example";
            return account;
        };
        // A refresh changes nothing: the account stays the one given above for the whole run.
        c.refreshAccount = [] (JobStop) {};
        c.readMacSetting = [] { return juce::String ("02AB03CD04EF"); };
        c.storeMac = [] (const juce::String&) {};
        c.sendVelda = [] { return false; };
        return c;
    }

    ScriptedPromptService prompts;
    // Empty until a window reports its end, so "no outcome yet" differs from every status. Check
    // has_value() before reading through it.
    std::optional<RoomOptimisationResult> result;
};
} // namespace

TEST_F (OptimizationWindows, ALocalRunEndsWithTheResultsAppliedAfterSave)
{
    prepareLocalJob ("");
    // Queued before the launch, because a prompt can come up while the loop is being pumped and
    // there is no later point to answer it.
    prompts.queueAnswer (true);

    ASSERT_TRUE (OptimizationProgressWindow::launch (launchOf (RoomOptimiser::local)));
    runUntil (
        [this]
        {
            runCommands(); // the results' application, queued for the controller thread
            return result.has_value();
        });

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, RoomOptimisationResult::Status::applied) << result->message;
    EXPECT_TRUE (groupCalibrated());
    // The second loudspeaker's file shows that the run went past the first one and that its output
    // reached the group's own folder.
    EXPECT_TRUE (controller->getActiveGroupDataFolder().getChildFile ("1002.txt").existsAsFile());
}

TEST_F (OptimizationWindows, TheGraphShowsTheInterimResultAndACancelEndsTheOptimiser)
{
    prepareLocalJob ("fault=hang");

    ASSERT_TRUE (OptimizationProgressWindow::launch (launchOf (RoomOptimiser::local)));
    auto* view = OptimizationProgressWindow::getRunning();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getWidth(), 400);
    EXPECT_EQ (view->getHeight(), 200);
    // The curve has no points before the first interim read, so the points counted further down
    // can only come from those reads.
    EXPECT_TRUE (view->getGraph().getCurve (FrequencyGraphComponent::measurementName).points.empty());

    // The interim reads start only once the optimiser has put out its first file.
    runUntil ([this] { return calibrationFile ("1001.txt").existsAsFile(); });
    auto& commands = ControllerInternals::context (*controller).commands;
    juce::String status;
    runUntil (
        [&]
        {
            // Handed to the controller thread, one read at a time: nothing is read or shown on the
            // message thread meanwhile.
            const auto shownBefore = view->getInterimStatus();
            // Each pass asks twice. If the queue holds n commands after the first request, it must
            // still hold n after the second, and the status shown must not have changed by then.
            view->requestInterimResult();
            const auto waiting = commands.size();
            view->requestInterimResult();
            EXPECT_TRUE (view->isReadUnderWay());
            EXPECT_EQ (commands.size(), waiting) << "a second read while one is under way";
            EXPECT_EQ (view->getInterimStatus(), shownBefore) << "read on the message thread";

            // The queued read runs on a thread of its own, as in the program. join() blocks the
            // message thread meanwhile, so the posted answer can arrive only in the wait that
            // follows.
            std::thread controllerThread ([this] { runCommands(); });
            controllerThread.join();
            runUntil ([&] { return !view->isReadUnderWay(); }); // the answer, posted back

            status = view->getInterimStatus();
            return status.endsWith ("(2/2)"); // the second loudspeaker, half written: the program hangs there
        });
    // Checked again after the loop, since runUntil() also returns when its bound is used up.
    EXPECT_TRUE (status.startsWith ("Optimizing ")) << status;
    EXPECT_TRUE (status.endsWith ("(2/2)")) << status;
    EXPECT_EQ (view->getGraph().getCurve (FrequencyGraphComponent::measurementName).points.size(),
               static_cast<size_t> (FlatResponse::numRows / 2)); // the cut row left out

    // The user's Cancel: the dialog leaves its modal state.
    auto* alert = view->findParentComponentOfClass<juce::AlertWindow>();
    ASSERT_NE (alert, nullptr);
    // This only starts the ending; the window and its worker finish while the loop below is
    // pumped.
    alert->exitModalState (0);
    runUntil (
        [this]
        {
            runCommands(); // the results' application, queued for the controller thread
            return result.has_value();
        });

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, RoomOptimisationResult::Status::cancelled);
    // back() on an empty list is undefined, hence the assertion first.
    ASSERT_FALSE (prompts.getShown().empty());
    EXPECT_EQ (prompts.getShown().back().message, "Optimization Aborted!");
    EXPECT_FALSE (groupCalibrated());
    EXPECT_EQ (OptimizationProgressWindow::getRunning(), nullptr);
}

TEST_F (OptimizationWindows, AFailingOptimiserIsReportedWithItsText)
{
    // The second line's text has to come back unchanged as the result's message, while the title
    // is the program's own.
    prepareLocalJob ("fault=fail\nmessage=Optimization failed: bad recordings");

    ASSERT_TRUE (OptimizationProgressWindow::launch (launchOf (RoomOptimiser::local)));
    runUntil (
        [this]
        {
            runCommands(); // the results' application, queued for the controller thread
            return result.has_value();
        });

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, RoomOptimisationResult::Status::failed);
    EXPECT_EQ (result->title, "Local calibration failed");
    EXPECT_EQ (result->message, "Optimization failed: bad recordings");
    EXPECT_FALSE (groupCalibrated());
}

TEST_F (OptimizationWindows, TheCloudWindowRunsOnTheLoopbackServiceAndShowsItsDescription)
{
    // The account matches the one cloudContextOn() reports as logged in.
    sim::CloudScenario scenario;
    scenario.addAccount ("L-100", "17", "Ann Example", "ann@example.org");
    sim::CloudServer server (scenario);
    ASSERT_TRUE (server.start());
    // The launch's cloudContext captures this client and the server by reference, so the run has
    // to be over before the test body ends.
    sim::LoopbackHttpClient loopbackHttp;
    // The job names loudspeaker 1001 alone, which is why one recording is written and
    // loudspeakerCount goes from 2 to 1 below.
    calibrationFile ("toroomfit.json").replaceWithText (R"({"setupname": "a.tyr", "nmultipoint": 0, "speakers": [
                {"uid": "1001", "type": "mon", "model": "Q606A", "levelsweep": 0.0}]})");
    Recordings::write (calibrationFile ("1001.wav"), Recordings::Signal{});
    prompts.queueAnswer (true);

    auto launch = launchOf (RoomOptimiser::cloudVersion2);
    launch.loudspeakerCount = 1;
    launch.sleeper = &sleeper;
    launch.cloudContext = [&] { return cloudContextOn (server, loopbackHttp); };

    ASSERT_TRUE (RoomFit2ProgressWindow::launch (launch));
    ASSERT_NE (RoomFit2ProgressWindow::getRunning(), nullptr);

    runUntil (
        [this]
        {
            runCommands(); // the results' application, queued for the controller thread
            return result.has_value();
        });
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, RoomOptimisationResult::Status::applied) << result->title << ": " << result->message;
    EXPECT_TRUE (groupCalibrated());
    server.stop();
}

//==============================================================================
namespace
{
/** The three cloud optimisation windows against the loopback service, whose run request never
    gets an answer (as a long calibration in the cloud), reached by the program's own HTTP client. */
class CloudWindowCancel : public OptimizationWindows
{
protected:
    // Sets up the service and the input files for whichever of the windows a test launches, all
    // for the single loudspeaker 1001.
    CloudWindowCancel()
    {
        sim::CloudScenario scenario;
        scenario.addAccount ("L-100", "17", "Ann Example", "ann@example.org");
        server.setScenario (scenario);
        server.start();

        calibrationFile ("roomopt.txt")
            .replaceWithText ("1001.wav\tQ203A\t0001\t0001\t123456\t1001.gtd\t0\tQ203A_Name\t\r\n");
        calibrationFile ("toroomfit.json").replaceWithText (R"({"setupname": "a.tyr", "nmultipoint": 0, "speakers": [
                {"uid": "1001", "type": "mon", "model": "Q203A", "levelsweep": 0.0}]})");
        calibrationFile ("lowopt_config.txt").replaceWithText ("{}");
        Recordings::write (calibrationFile ("1001.wav"), Recordings::Signal{});

        // With the run request held open no run can finish by itself, so a test's window ends
        // through its Cancel.
        sim::CloudCalibrationService::RunScript held;
        held.holdOpen = true;
        server.calibration().setRunScript (held);
    }

    ~CloudWindowCancel() override { server.stop(); }

    CloudCalibrationContext cloudContext() { return cloudContextOn (server, http); }

    int requestsTo (const juce::String& script) const
    {
        int count = 0;
        // The slash makes the whole file name count: a script whose name merely ends in the same
        // letters is not taken for it.
        for (const auto& request : server.getRequestLog())
            count += request.path.endsWith ("/" + script) ? 1 : 0;
        return count;
    }

    /** Waits for the run request to reach the service, then presses the window's Cancel. */
    void cancelOnceRunning (const juce::String& runScript)
    {
        // The count has to be exactly one. A second run request would keep this condition false
        // until the bound is used up, and the assertion then fails.
        runUntil ([&] { return requestsTo (runScript) == 1; });
        ASSERT_EQ (requestsTo (runScript), 1);

        // The cast gives null both when nothing is modal and when the modal component is of
        // another kind.
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (alert, nullptr);
        alert->exitModalState (0); // the user's Cancel
    }

    /** What every cancelled run leaves: the window gone within its stop time-out (never ended by
        force), the session ended on the service, the client and its timers gone. */
    void expectEndedCleanly (CloudClientSlot& slot)
    {
        // Nothing is pumped here, so all of this must already hold when the caller has seen the
        // outcome.
        EXPECT_EQ (CalibrationProgressWindow::getLiveCount(), 0);
        // JUCE logs this text when a thread outlasts its stop time-out and is killed.
        EXPECT_EQ (logs.count ("killing thread by force"), 0);
        // Exactly one: a session left open fails the check, and so does one ended twice. The log
        // must therefore cover a single run.
        EXPECT_EQ (requestsTo ("sessiondestroy.php"), 1);
        EXPECT_TRUE (slot.isEmpty());
    }

    sim::CloudServer server;
    CurlHttpClient http;
};
} // namespace

TEST_F (CloudWindowCancel, TheRoomWindowsEndWithinTheirStopTimeWhileTheRunNeverAnswers)
{
    // One row for each room window: the policy names the run script to wait for, and the slot is
    // where the client must be gone afterwards.
    struct Case
    {
        const char* name;
        RoomOptimiser optimiser;
        const CloudCalibrationPolicy& policy;
        CloudClientSlot& slot;
    };

    const Case cases[] = {
        {"first version", RoomOptimiser::cloudVersion1, CloudCalibrationPolicy::roomFit(), CloudRoomfit::current},
        {"second version", RoomOptimiser::cloudVersion2, CloudCalibrationPolicy::roomFit2(), CloudRoomFit2::current},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The checks expect exactly one request of a kind, so the first case's requests must not
        // be counted in the second.
        server.clearRequestLog();
        sim::CloudCalibrationService::RunScript held;
        held.holdOpen = true;
        server.calibration().setRunScript (held);
        // Without this the second case's wait would end at once on the first case's result.
        result.reset();

        auto launch = launchOf (c.optimiser);
        launch.loudspeakerCount = 1;
        launch.cloudContext = [this] { return cloudContext(); };
        ASSERT_TRUE (c.optimiser == RoomOptimiser::cloudVersion1 ? OptimizationProgressWindow::launch (launch)
                                                                 : RoomFit2ProgressWindow::launch (launch));

        cancelOnceRunning (c.policy.runScript);
        // No runCommands() here, unlike the waits for applied results: a cancelled cloud run has
        // to report its end without a turn of the controller thread.
        runUntil ([this] { return result.has_value(); });

        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->status, RoomOptimisationResult::Status::cancelled);
        expectEndedCleanly (c.slot);
        // Taken once, so that begin() and end() below belong to the same container.
        const auto statuses = server.getRequestLog();
        EXPECT_TRUE (std::any_of (statuses.begin(), statuses.end(),
                                  [] (const sim::CloudRequestRecord& r)
                                  { return r.field ("current_status") == "CalCanceled"; }));
    }
}

TEST_F (CloudWindowCancel, TheWooferSystemWindowEndsWithinItsStopTimeWhileTheRunNeverAnswers)
{
    auto target = std::make_shared<RecordingWooferSystemTarget>();
    // This window gets its cloud context from the target, not from a launch structure as the room
    // windows do.
    target->context = [this] { return cloudContext(); };
    RoDorOptimizationProgressWindow::Request request;
    request.controller = controller.get();
    request.prompts = &prompts;
    request.useLocalOptimiser = false;
    request.measurementCount = 2;
    request.calibrationFolder = juce::File (controller->getCalibrationFolder());
    request.pairs = {{"5001", "2001"}};
    // The callback writes here by reference, so the variable is declared before the launch and has
    // to outlive the run.
    std::optional<WooferSystemOptimisationEnd::Outcome> outcome;

    ASSERT_TRUE (RoDorOptimizationProgressWindow::launch (
        request, target, [&] (const WooferSystemOptimisationEnd::Outcome& o) { outcome = o; }));
    cancelOnceRunning (CloudCalibrationPolicy::bassWeld().runScript);
    runUntil ([&] { return outcome.has_value(); });

    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (outcome->kind, WooferSystemOptimisationEnd::Outcome::Kind::cancelled);
    expectEndedCleanly (CloudBassWeld::current);
}

// The host goes silent as the user cancels: the cancel word and the session's end are still sent,
// each waited for briefly, and the window ends within its stop time-out all the same.
TEST_F (CloudWindowCancel, ACancelStillEndsWithinTheStopTimeWhenTheHostFallsSilent)
{
    auto launch = launchOf (RoomOptimiser::cloudVersion2);
    launch.loudspeakerCount = 1;
    launch.cloudContext = [this] { return cloudContext(); };
    ASSERT_TRUE (RoomFit2ProgressWindow::launch (launch));

    // The run has to be under way before the host falls silent, so that the silence meets only the
    // requests made by the cancel. The same wait inside cancelOnceRunning() is then met at once.
    runUntil ([&] { return requestsTo (CloudCalibrationPolicy::roomFit2().runScript) == 1; });
    server.calibration().fallSilent ("DbUpdateStatus.php");
    server.calibration().fallSilent ("sessiondestroy.php");
    cancelOnceRunning (CloudCalibrationPolicy::roomFit2().runScript);
    runUntil ([this] { return result.has_value(); });

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->status, RoomOptimisationResult::Status::cancelled);
    // The log counts requests that arrived, answered or not. The unanswered end of the session
    // therefore still counts as one, and a repeated attempt would fail the check.
    expectEndedCleanly (CloudRoomFit2::current);
}
