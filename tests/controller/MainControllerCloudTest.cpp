#include "cloud/CurlHttpClient.h"
#include "controller/CloudService.h"
#include "sim/cloud/CloudServer.h"
#include "support/ControllerFixture.h"
#include "support/WatchedHttpClient.h"

#include <chrono>
#include <thread>

namespace
{
/** A controller whose cloud roots point at the stand-in, with a user settings file of its own. */
class MainControllerCloudTest : public ControllerFixture
{
protected:
    static constexpr int shortTimeoutMs = 300;
    static constexpr int minuteMs = 60000;

    static sim::CloudScenario baseScenario()
    {
        sim::CloudScenario scenario;
        scenario.addAccount ("L-100", "17", "Ann Example", "ann@example.org");
        scenario.userIdsByUserName["tester"] = "42";
        scenario.setupsByUserId["17"] = juce::StringArray{"a.tyr", "b.tyr"};
        scenario.microphoneSerials.add ("204481");
        return scenario;
    }

    void SetUp() override
    {
        server.setScenario (baseScenario());
        ASSERT_TRUE (server.start());

        juce::PropertiesFile::Options options;
        options.applicationName = "ORVv4";
        options.filenameSuffix = "cfg";
        settings = std::make_unique<juce::PropertiesFile> (root.getChildFile ("settings.cfg"), options);
    }

    void TearDown() override
    {
        controller.reset();
        server.stop();
    }

    /** The services of a controller on the stand-in, the login id stored. */
    MainController::Services servicesOnServer (const juce::String& storedLoginId, HttpClient& client,
                                               int timeoutMs = shortTimeoutMs)
    {
        settings->setValue ("LoginID", storedLoginId);
        auto s = services();
        s.http = &client;
        s.productionHostRoot = server.getHostRoot();
        s.userSettings = settings.get();
        s.cloudTimeouts = CloudTimeouts{timeoutMs, timeoutMs};
        return s;
    }

    MainController& startOnServer (const juce::String& storedLoginId)
    {
        return start (servicesOnServer (storedLoginId, realHttp));
    }

    juce::StringArray requestedPaths() const
    {
        juce::StringArray paths;
        for (const auto& request : server.getRequestLog())
            paths.add (request.path.fromLastOccurrenceOf ("/", false, false));
        return paths;
    }

    void waitForRequestTo (const juce::String& path) const
    {
        while (!requestedPaths().contains (path.fromLastOccurrenceOf ("/", false, false)))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    sim::CloudServer server;
    CurlHttpClient realHttp;
    std::unique_ptr<juce::PropertiesFile> settings;
};
} // namespace

TEST_F (MainControllerCloudTest, StartupLogsInWithTheStoredIdAndTheOperationsReachTheService)
{
    auto& c = startOnServer ("L-100");

    EXPECT_TRUE (c.getCloud().getAccountState().loggedIn);
    EXPECT_EQ (c.getLoginState(), "loggedin");
    EXPECT_EQ (c.getCloud().getAccountState().loginId, "L-100");
    EXPECT_EQ (c.getCloud().getAccountState().userId, "17");
    EXPECT_EQ (c.getCloud().getAccountState().userName, "Ann Example");
    EXPECT_EQ (c.getCloud().getAccountState().emailAddress, "ann@example.org");
    EXPECT_TRUE (c.getStayLoggedIn());
    EXPECT_EQ (c.getCloud().getUrls().serviceRoot, server.getHostRoot() + "KorvanCloud/CloudServices/1.2/");

    EXPECT_EQ (c.openCloudSetup(), "a.tyr***b.tyr");
    EXPECT_TRUE (c.checkCloudServer());
    EXPECT_EQ (c.locateMicrophoneFile ("cloud", "204481"), "MicFoundInCloud");
    EXPECT_EQ (c.getCloud().getMicrophoneSerial(), "204481");
    EXPECT_EQ (c.locateMicrophoneFile ("cloud", "99"), "NotFoundInCloud");
    EXPECT_EQ (c.getCloud().getMicrophoneSerial(), "000001");

    // Start-up: the account query, no entry of a user without account (the account was found).
    EXPECT_EQ (requestedPaths()[0], "getuserlogininfo.php");
    EXPECT_FALSE (requestedPaths().contains ("DbInsertUser_nonlogged.php"));
}

TEST_F (MainControllerCloudTest, WithoutStoredIdTheComputersUserIsEnteredAndLoggingOutIsSeenOnRefresh)
{
    auto& c = startOnServer ({});

    EXPECT_FALSE (c.getCloud().getAccountState().loggedIn);
    EXPECT_EQ (c.getLoginState(), "nonlogged");
    EXPECT_EQ (c.getCloud().getAccountState().userName, "tester");
    EXPECT_EQ (c.getCloud().getAccountState().userId, "42");
    // The entry of the computer's user, then the microphone file missing at start-up is downloaded.
    EXPECT_EQ (requestedPaths(), juce::StringArray ("DbInsertUser_nonlogged.php", "micDownload.php"));

    settings->setValue ("LoginID", "L-100");
    c.updateLoginState();
    EXPECT_TRUE (c.getCloud().getAccountState().loggedIn);

    settings->setValue ("LoginID", "");
    c.updateLoginState();
    EXPECT_FALSE (c.getCloud().getAccountState().loggedIn);
    EXPECT_EQ (c.getCloud().getAccountState().loginId, "");
}

TEST_F (MainControllerCloudTest, ServerGoneGivesTheReplyWordsAndLogLines)
{
    auto& c = startOnServer ("L-100");
    server.stop();

    EXPECT_FALSE (c.checkCloudServer());
    EXPECT_EQ (c.openCloudSetup(), "");
    EXPECT_EQ (c.getUserLoginInfo ("L-100"), "NoUserData");
    EXPECT_EQ (c.insertNonLoggedUser ("tester"), "NoResponse");
    EXPECT_EQ (c.locateMicrophoneFile ("cloud", "204481"), "NoValue");
    EXPECT_GE (logs.count ("Using URL " + server.getHostRoot() + " failed!"), 1);
}

TEST_F (MainControllerCloudTest, MicrophoneCorrectionReachesTheAdapterNode)
{
    auto& c = startOnServer ({});
    juce::String text;
    for (int i = 0; i < 10; ++i)
        text << "header\r\n";
    text << "20 a b c 3\r\n1000 a b c 0.75\r\n";
    const juce::File microphones (c.getDocument().getFolders().getMicrophonesFolder().getFullPathName());
    ASSERT_TRUE (microphones.getChildFile ("KorvanQ801A123456.txt").replaceWithText (text));

    c.checkMicrophoneFile ("123456");
    EXPECT_DOUBLE_EQ (c.getAdapterNode()->getMicrophoneOffset (1), 0.75);
    EXPECT_EQ (c.getCloud().getMicrophoneSerial(), "123456");

    c.checkMicrophoneFile ("../x"); // names no file: nothing read, offset kept
    EXPECT_DOUBLE_EQ (c.getAdapterNode()->getMicrophoneOffset (1), 0.75);
}

// The flag is only ever cleared by a login: one for this run only, then one to keep, still ends
// with the logout at shutdown; a login that keeps from the start does not.
TEST_F (MainControllerCloudTest, ALoginForThisRunOnlyStaysSoAfterALaterKeptLogin)
{
    auto scenario = baseScenario();
    scenario.addLogin ("ann@example.org", "p&w #ü", "L-100", "Ann");
    server.setScenario (scenario);
    auto& cloud = startOnServer ("").getCloud();
    EXPECT_FALSE (cloud.logsOutAtShutdown());

    EXPECT_EQ (cloud.login ("ann@example.org", "p&w #ü", true), "LoginOK");
    EXPECT_EQ (settings->getValue ("LoginID"), "L-100");
    EXPECT_FALSE (cloud.logsOutAtShutdown());

    EXPECT_EQ (cloud.login ("ann@example.org", "p&w #ü", false), "LoginOK");
    EXPECT_TRUE (cloud.logsOutAtShutdown());
    EXPECT_EQ (cloud.login ("ann@example.org", "p&w #ü", true), "LoginOK");
    EXPECT_TRUE (cloud.logsOutAtShutdown());

    EXPECT_EQ (cloud.login ("ann@example.org", "wrong", true), "WrongCredential");
}

TEST_F (MainControllerCloudTest, ALoginWhoseAccountCannotBeFetchedIsALoginIdProblemAndKeepsTheId)
{
    auto scenario = baseScenario();
    scenario.addLogin ("bob@example.org", "pw", "L-404", "Bob"); // no account behind the id
    server.setScenario (scenario);
    auto& cloud = startOnServer ("").getCloud();

    EXPECT_EQ (cloud.login ("bob@example.org", "pw", true), CloudService::loginIdProblem);
    EXPECT_EQ (settings->getValue ("LoginID"), "L-404") << "the next refresh tries it again";
    EXPECT_FALSE (cloud.getAccountState().loggedIn);
}

// The start-up's cloud check on a host that never answers: the window's thread and the
// controller's command queue go on at once; the check waits on the cloud's own worker, and the
// controller's deletion ends it.
TEST_F (MainControllerCloudTest, TheStartupCheckOnASilentHostHoldsNeitherTheWindowNorTheCommandQueue)
{
    for (const auto endpoint : {sim::CloudEndpoint::accountQuery, sim::CloudEndpoint::nonLoggedUser})
        server.injectFault (endpoint, sim::CloudFault::noAnswer, sim::CloudServer::everyTime);

    WatchedHttpClient watched (realHttp);
    create (servicesOnServer ("L-100", watched, minuteMs)); // only the shutdown ends these requests
    controller->initialise (versionText);
    runCommands();

    EXPECT_EQ (watched.onMessageThread(), 0);
    waitForRequestTo (sim::CloudServer::pathOf (sim::CloudEndpoint::accountQuery));
    EXPECT_FALSE (controller->getCloud().waitForBackgroundWork (0)) << "the check still waits for the host";
    EXPECT_EQ (controller->getLoginState(), "");

    controller.reset();
    EXPECT_EQ (logs.count ("killing thread by force"), 0);
}

// Logging out is local: nobody is logged in at once, and the account of the computer's user is
// asked for on the cloud's worker, not on the window's thread.
TEST_F (MainControllerCloudTest, LoggingOutOnASilentHostIsAtOnceAndAsksTheHostElsewhere)
{
    WatchedHttpClient watched (realHttp);
    auto& c = start (servicesOnServer ("L-100", watched, minuteMs));
    ASSERT_TRUE (c.isLoggedIn());
    server.injectFault (sim::CloudEndpoint::nonLoggedUser, sim::CloudFault::noAnswer, sim::CloudServer::everyTime);
    const auto before = watched.onMessageThread();

    EXPECT_TRUE (c.getCloud().logOut());

    EXPECT_EQ (watched.onMessageThread(), before);
    EXPECT_FALSE (c.isLoggedIn());
    EXPECT_EQ (c.getLoginState(), "nonlogged");
    EXPECT_EQ (c.getCloud().getAccountState().userId, "") << "no id of the account logged out of";
    EXPECT_EQ (settings->getValue ("LoginID", "absent"), "");
    waitForRequestTo (sim::CloudServer::pathOf (sim::CloudEndpoint::nonLoggedUser));
}
