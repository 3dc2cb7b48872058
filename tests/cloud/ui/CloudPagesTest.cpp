#include "cloud/LoginRequest.h"
#include "cloud/ui/CloudLogin.h"
#include "cloud/ui/CloudProgressWindow.h"
#include "cloud/ui/CloudSetupListPage.h"
#include "controller/CloudService.h"
#include "platform/BrowserLauncher.h"
#include "platform/JobRegistry.h"
#include "platform/PlatformInfo.h"
#include "platform/PromptService.h"
#include "support/TemporaryFolder.h"
#include "ui/JobProgressWindow.h"

#include "../CloudServerFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The cloud pages headless, against the stand-in: user "17" with its setups, a setups folder
    with an open setup "Studio", the prompts and the page switches recorded. */
class CloudPagesTest : public CloudServerFixture
{
protected:
    void SetUp() override
    {
        CloudServerFixture::SetUp();
        auto scenario = defaultScenario();
        scenario.addLogin ("ann@example.org", "se&cret #%ü", "L-100", "Ann");
        scenario.setupsByUserId["17"] = juce::StringArray{"a.tyr", "B.TYR", "Studio.tyr", "c.tyr", "d.tyr"};
        server.setScenario (scenario);
        setups = folder.getFile().getChildFile ("Setup Files");
        setups.createDirectory();
        settings = std::make_unique<juce::PropertySet>();
    }

    void TearDown() override
    {
        // Every progress window ended and deleted itself; the page tasks' threads ended.
        waitUntil ([] { return JobProgressWindow::getLiveCount() == 0; });
        CloudServerFixture::TearDown();
    }

    /** services() whose transfers wait ten minutes: only a cancel or a stop ends them. */
    CloudPageServices servicesWithoutTransferTimeOut()
    {
        auto s = services();
        const auto shortAccess = s.storageAccess;
        s.storageAccess = [shortAccess]
        {
            auto a = shortAccess();
            a.transferTimeoutMs = 600000;
            return a;
        };
        return s;
    }

    CloudPageServices services()
    {
        CloudPageServices s;
        s.prompts = &prompts;
        s.browser = browser;
        s.storageAccess = [this]
        {
            CloudStorageAccess a;
            a.http = &http;
            a.backupRoot = server.getUrls().backupRoot;
            a.userId = "17";
            a.loginId = "L-100";
            a.setupsFolder = setups;
            a.listTimeoutMs = a.spaceTimeoutMs = a.transferTimeoutMs = a.deleteTimeoutMs = shortTimeoutMs;
            return a;
        };
        s.attemptLogin =
            [this] (const juce::String& email, const juce::String& password, bool keep, const std::atomic<bool>& cancel)
        {
            keptLogin = keep;
            return cloud().attemptLogin (email, password, keep, &cancel);
        };
        s.completeLogin = [this] (const PendingLogin& login) { return cloud().completeLogin (login); };
        s.openSetupFile = [this] { return setups.getChildFile ("Studio.tyr"); };
        s.makeArchive = [] (const CloudSetupJobs::Stopped&) { return false; };
        s.readSetup = [this] (const juce::File& file, std::function<void (bool read)> done)
        {
            readFiles.add (file.getFullPathName());

            if (holdReads)
                heldRead = std::move (done);
            else
                done (readResult);
        };
        s.showMainView = [this] { ++mainViews; };
        return s;
    }

    /** The program's cloud service on the stand-in, with the settings of the test. */
    CloudService& cloud()
    {
        if (cloudService == nullptr)
        {
            cloudService = std::make_unique<CloudService> (
                http, *settings, platform,
                CloudService::Setup{server.getHostRoot(), server.getHostRoot(), server.getHostRoot(),
                                    CloudTimeouts{shortTimeoutMs, shortTimeoutMs}});
            cloudService->initialise (folder.getFile());
        }

        return *cloudService;
    }

    static void waitUntil (const std::function<bool()>& done)
    {
        // A bound for a broken run, not a measure: the answers come from loopback.
        for (int i = 0; i < 1000 && !done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    void waitForList (const CloudSetupListPage& page)
    {
        waitUntil ([&] { return page.isListed(); });
    }

    juce::String lastMessage() const
    {
        const auto shown = prompts.getShown();
        return shown.empty() ? juce::String() : shown.back().message;
    }

    juce::String lastTitle() const
    {
        const auto shown = prompts.getShown();
        return shown.empty() ? juce::String() : shown.back().title;
    }

    int requestsTo (const juce::String& script) const
    {
        int count = 0;

        for (const auto& path : requestedPaths())
            count += path.endsWith (script) ? 1 : 0;

        return count;
    }

    static void clickLabel (juce::Label& label)
    {
        // The page listens to the label's mouse, as JUCE hands a listener the label's events.
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent up (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                   0.0f, &label, &label, now, {}, now, 1, false);

        if (auto* parent = label.getParentComponent())
            parent->mouseUp (up);
    }

    TemporaryFolder folder;
    juce::File setups;
    std::unique_ptr<juce::PropertySet> settings;
    FolderPlatformInfo platform{folder.getFile()};
    std::unique_ptr<CloudService> cloudService;
    ScriptedPromptService prompts;
    std::shared_ptr<RecordingBrowserLauncher> browser = std::make_shared<RecordingBrowserLauncher>();
    juce::StringArray readFiles;
    bool readResult = true;
    bool holdReads = false;                   // the program's read not answered until the test does
    std::function<void (bool read)> heldRead; // its answer, while held
    bool keptLogin = true;
    int mainViews = 0;
};

TEST_F (CloudPagesTest, OpenPageShowsTheFirstThreeLowerCaseEntriesAndANameClickTicksItsRow)
{
    CloudOpen page (services());
    EXPECT_EQ (page.getWidth(), 600);
    EXPECT_EQ (page.getHeight(), 400);
    EXPECT_TRUE (page.getShownRows().isEmpty()) << "rows appear when the list arrives";
    waitForList (page);

    EXPECT_EQ (page.getShownRows(), juce::StringArray ({"a.tyr", "Studio.tyr", "c.tyr"}));
    EXPECT_EQ (page.getSelectedSetupName(), "SetupNotSelected");

    // Open without a row: the box, and no request beyond the list.
    page.buttonClicked (&page.getConfirmButton());
    EXPECT_EQ (lastTitle(), "Action Required");
    EXPECT_EQ (lastMessage(), "Please select a setup from the Cloud, then press Open.");
    EXPECT_EQ (requestsTo ("setupDownload.php"), 0);

    clickLabel (page.getRowName (1));
    EXPECT_EQ (page.getSelectedSetupName(), "Studio");
    clickLabel (page.getRowName (2));
    EXPECT_EQ (page.getSelectedSetupName(), "c");
    EXPECT_FALSE (page.getRowTick (1).getToggleState()) << "radio group: one row at a time";

    page.buttonClicked (&page.getCancelButton());
    EXPECT_EQ (mainViews, 1);
}

TEST_F (CloudPagesTest, UserSpacePageKeepsTheListedNameAndStartsWithTheCopyOptionOff)
{
    CloudUserSpace page (services());
    waitForList (page);
    EXPECT_FALSE (page.isCopyToLocal());
    EXPECT_EQ (page.getSelectedSetupName(), "SetupNotSelected");

    page.buttonClicked (&page.getConfirmButton());
    EXPECT_EQ (lastMessage(), "Please select one setup to replace.");
    EXPECT_EQ (requestsTo ("deletesetup.php"), 0);

    clickLabel (page.getRowName (0));
    EXPECT_EQ (page.getSelectedSetupName(), "a.tyr");
}

TEST_F (CloudPagesTest, AnUnansweredListLeavesThePageWithoutRows)
{
    server.injectFault (sim::CloudEndpoint::setupList, sim::CloudFault::status500);
    CloudOpen page (services());
    waitForList (page);
    EXPECT_TRUE (page.getShownRows().isEmpty());
}

TEST_F (CloudPagesTest, APageClosedBeforeItsListArrivesTakesNoAnswer)
{
    // The list is asked for and answered late: the page is gone by then.
    server.injectFault (sim::CloudEndpoint::setupList, sim::CloudFault::lateReply);
    {
        CloudOpen page (services());
        ASSERT_TRUE (waitForRequestTo (sim::CloudServer::pathOf (sim::CloudEndpoint::setupList)));
    }
    waitUntil ([] { return !JobRegistry::process().anyRunning(); });
    // The request's job has ended: an answer it handed on would be waiting on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (logs.count ("Cloud setups listed"), 0) << "the closed page took the list";
}

TEST_F (CloudPagesTest, LoginFieldsAreCheckedAfterTrimming)
{
    struct Case
    {
        const char* email;
        const char* password;
        const char* message;
    };

    const Case cases[] = {
        {"  ", " ", "Email Address and Password cannot be empty!"},
        {"", "pw", "Email Address cannot be empty!"},
        {" ann@example.org ", "", "Password cannot be empty!"},
    };

    for (const auto& c : cases)
    {
        CloudLogin page (services());
        page.getEmailEditor().setText (c.email, true);
        page.getPasswordEditor().setText (c.password, true);
        page.buttonClicked (&page.getLoginButton());
        EXPECT_EQ (lastTitle(), "Error") << c.message;
        EXPECT_EQ (lastMessage(), c.message);
        EXPECT_EQ (page.getEmailEditor().getText(), juce::String (c.email).trim());
    }

    EXPECT_EQ (requestsTo ("userlogin.php"), 0);
}

TEST_F (CloudPagesTest, LoginPageHintsShowWhileTheFieldsAreEmptyAndThePasswordIsHidden)
{
    CloudLogin page (services());
    const auto type = [&page] (const juce::String& text)
    {
        page.getEmailEditor().setText (text, true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the change is posted
    };

    EXPECT_TRUE (page.getEmailHint().isVisible());
    type ("a");
    EXPECT_FALSE (page.getEmailHint().isVisible());
    type ("");
    EXPECT_TRUE (page.getEmailHint().isVisible());
    EXPECT_EQ (page.getPasswordEditor().getPasswordCharacter(), (juce::juce_wchar)0x2022);
    EXPECT_TRUE (page.getKeepToggle().getToggleState());

    clickLabel (page.getLink());
    EXPECT_EQ (browser->opened.size(), 1);
}

TEST_F (CloudPagesTest, LoginOutcomesAreShownOnThePage)
{
    struct Case
    {
        const char* password;
        bool keep;
        const char* title;
        const char* message;
        int mainViews;
        const char* reply = nullptr; // the service's reply at status 200, when not its own
    };

    const Case cases[] = {
        {"se&cret #%ü", false, "Logged in", "You are now logged in to the Korvan Cloud.", 1},
        {"wrong", true, "Login failed", "Please check your email address and password and try again.", 0},
        {"se&cret #%ü", true, "Login failed", "The service's reply could not be read", 0, "<html>busy</html>"},
    };

    for (const auto& c : cases)
    {
        mainViews = 0;
        server.clearFaults();
        if (c.reply != nullptr)
            server.scriptReply (sim::CloudEndpoint::login, 200, c.reply);

        CloudLogin page (services());
        page.getEmailEditor().setText (" ann@example.org ", true);
        page.getPasswordEditor().setText (c.password, true);
        page.getKeepToggle().setToggleState (c.keep, juce::dontSendNotification);
        page.buttonClicked (&page.getLoginButton());
        waitUntil ([&] { return !page.isLoggingIn(); });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        EXPECT_EQ (lastTitle(), c.title) << c.password;
        EXPECT_EQ (lastMessage(), c.message);
        EXPECT_EQ (keptLogin, c.keep);
        EXPECT_EQ (mainViews, c.mainViews);
    }

    EXPECT_EQ (settings->getValue ("LoginID"), "L-100");
    EXPECT_EQ (logs.count ("se&cret"), 0) << "no password in the log";
}

/** An archive of "Studio" holding this text as its setup file. */
static std::string studioArchive (const juce::String& setupText)
{
    juce::MemoryOutputStream zip;
    juce::ZipFile::Builder builder;
    // The text's own bytes: never an empty block, whose copy passes a null pointer on.
    builder.addEntry (new juce::MemoryInputStream (setupText.toRawUTF8(), setupText.getNumBytesAsUTF8(), true), 0,
                      "Studio.tyr", juce::Time::getCurrentTime());
    builder.writeToStream (zip, nullptr);
    return {static_cast<const char*> (zip.getData()), zip.getDataSize()};
}

// Leaving the login page while its login runs (Cancel, another page, the language rebuilt) leaves
// the user logged out: the request ends and its answer, even a successful one, takes no effect.
TEST_F (CloudPagesTest, ALoginLeftBeforeItsAnswerStaysLoggedOut)
{
    server.injectFault (sim::CloudEndpoint::login, sim::CloudFault::lateReply);
    {
        CloudLogin page (services());
        page.getEmailEditor().setText ("ann@example.org", true);
        page.getPasswordEditor().setText ("se&cret #%ü", true);
        page.buttonClicked (&page.getLoginButton());
        ASSERT_TRUE (waitForRequestTo (sim::CloudServer::pathOf (sim::CloudEndpoint::login)));
        ASSERT_TRUE (page.isLoggingIn());
    } // the page goes while the service has not answered yet

    // The login's thread has ended (a bound for a hang, not a measure) and the late answer came.
    waitUntil ([] { return !JobRegistry::process().anyRunning(); });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2 * sim::CloudServer::lateReplyMs);

    EXPECT_FALSE (JobRegistry::process().anyRunning());
    EXPECT_EQ (settings->getValue ("LoginID", "none"), "none");
    EXPECT_FALSE (cloud().getAccountState().loggedIn);
    EXPECT_TRUE (prompts.getShown().empty()) << "nothing is said for a page that has gone";
    EXPECT_EQ (requestsTo ("getuserlogininfo.php"), 0) << "no account fetched for a login left";
}

TEST_F (CloudPagesTest, OpenThreadDownloadsReadsAndShowsTheMainView)
{
    // The stand-in keeps an archive of "Studio" for user 17: a complete setup.
    const auto cloudSetup = juce::File (ORV_TEST_DATA_DIR).getChildFile ("setup/golden.tyr").loadFileAsString();
    server.storeSetup ("17", "Studio.tyr", studioArchive (cloudSetup));

    for (const bool readable : {true, false})
    {
        readResult = readable;
        readFiles.clear();
        mainViews = 0;
        (new CloudOpenThread ("Studio", services()))->launchThread();
        waitUntil ([] { return JobProgressWindow::getLiveCount() == 0; });

        EXPECT_EQ (readFiles, juce::StringArray (setups.getChildFile ("Studio.tyr").getFullPathName()));
        EXPECT_EQ (mainViews, readable ? 1 : 0);
        EXPECT_EQ (lastMessage(), readable ? "Setup file downloaded from Korvan Cloud."
                                           : "Could not read the setup downloaded from Cloud!");
        EXPECT_FALSE (setups.getChildFile ("Studio.zip").exists());
    }

    EXPECT_EQ (setups.getChildFile ("Studio.tyr").loadFileAsString(), cloudSetup);
}

// The program reads the downloaded copy on a worker: the window has gone and nothing is said until
// the read has come back; a read that never answers (a quit) shows nothing and opens no view.
TEST_F (CloudPagesTest, OpenThreadTellsTheOutcomeOnceTheReadHasComeBack)
{
    const auto cloudSetup = juce::File (ORV_TEST_DATA_DIR).getChildFile ("setup/golden.tyr").loadFileAsString();
    server.storeSetup ("17", "Studio.tyr", studioArchive (cloudSetup));
    holdReads = true;

    for (const bool readable : {true, false})
    {
        const auto shownBefore = prompts.getShown().size();
        mainViews = 0;
        heldRead = nullptr;
        (new CloudOpenThread ("Studio", services()))->launchThread();
        waitUntil ([] { return JobProgressWindow::getLiveCount() == 0; });
        ASSERT_NE (heldRead, nullptr) << readable;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (prompts.getShown().size(), shownBefore) << readable << ": told before the read came back";
        EXPECT_EQ (mainViews, 0) << readable;

        heldRead (readable);
        EXPECT_EQ (lastMessage(), readable ? "Setup file downloaded from Korvan Cloud."
                                           : "Could not read the setup downloaded from Cloud!");
        EXPECT_EQ (mainViews, readable ? 1 : 0);
    }
}

// A downloaded setup that does not read is refused where it is staged: the local setup of that
// name keeps its bytes and the program is not asked to read anything.
TEST_F (CloudPagesTest, OpenThreadOfAnUnreadableSetupKeepsTheLocalOne)
{
    setups.getChildFile ("Studio.tyr").replaceWithText ("the local setup");
    server.storeSetup ("17", "Studio.tyr", studioArchive (""));
    (new CloudOpenThread ("Studio", services()))->launchThread();
    waitUntil ([] { return JobProgressWindow::getLiveCount() == 0; });

    EXPECT_EQ (lastTitle(), "Open from Cloud error");
    EXPECT_EQ (lastMessage(), "Could not read the setup downloaded from Cloud!");
    EXPECT_TRUE (readFiles.isEmpty());
    EXPECT_EQ (mainViews, 0);
    EXPECT_EQ (setups.getChildFile ("Studio.tyr").loadFileAsString(), "the local setup");
}

TEST_F (CloudPagesTest, ReplaceThreadWithAFailedCopySendsNoDeleteAndTheWindowGoesAtOnceWhenCancelled)
{
    server.injectFault (sim::CloudEndpoint::setupDownload, sim::CloudFault::status500);
    auto s = services();
    s.makeArchive = [this] (const CloudSetupJobs::Stopped&)
    { return setups.getChildFile ("setup.zip").replaceWithText ("archive"); };
    (new CloudReplaceSetupThread ("a.tyr", true, s))->launchThread();
    waitUntil ([] { return JobProgressWindow::getLiveCount() == 0; });

    EXPECT_EQ (lastTitle(), "Error");
    EXPECT_EQ (lastMessage(), "Could not replace the setup file in the Cloud!");
    EXPECT_EQ (requestsTo ("setupDownload.php"), 1);
    EXPECT_EQ (requestsTo ("deletesetup.php"), 0);
    EXPECT_EQ (mainViews, 0);
    EXPECT_FALSE (setups.getChildFile ("setup.zip").exists());
}

// Replace on the open setup's own name with the copy: the box says where the copy from the Cloud
// was kept; the open setup's file is left as it was.
TEST_F (CloudPagesTest, ReplaceThreadTellsWhereTheCopyOfTheOpenSetupsNameWasKept)
{
    auto scenario = defaultScenario();
    scenario.setupsByUserId["17"] = juce::StringArray{"a.tyr", "b.tyr"};
    server.setScenario (scenario);
    const auto cloudSetup = juce::File (ORV_TEST_DATA_DIR).getChildFile ("setup/golden.tyr").loadFileAsString();
    server.storeSetup ("17", "Studio.tyr", studioArchive (cloudSetup));
    setups.getChildFile ("Studio.tyr").replaceWithText ("the open setup");
    auto s = services();
    s.makeArchive = [this] (const CloudSetupJobs::Stopped&)
    {
        const auto archive = studioArchive ("the open setup");
        return setups.getChildFile ("setup.zip").replaceWithData (archive.data(), archive.size());
    };
    (new CloudReplaceSetupThread ("Studio.tyr", true, s))->launchThread();
    waitUntil ([] { return JobProgressWindow::getLiveCount() == 0; });

    EXPECT_EQ (lastMessage(), "Setup file saved to the Korvan Cloud.\nThe setup copied from the Cloud is kept as: "
                              "Studio (Cloud copy)");
    EXPECT_EQ (mainViews, 1);
    EXPECT_EQ (setups.getChildFile ("Studio.tyr").loadFileAsString(), "the open setup");
    EXPECT_EQ (setups.getChildFile ("Studio (Cloud copy).tyr").loadFileAsString(), cloudSetup);
}

// A window still transferring when the program closes is cancelled and waited for: its worker
// ends at once, nothing is shown and no part of the download is left behind. Until then the
// window shows the step under way and its Cancel.
TEST_F (CloudPagesTest, ShutdownCancelsAndWaitsForAWindowStillTransferring)
{
    server.storeSetup ("17", "Studio.tyr", "stored");
    server.injectFault (sim::CloudEndpoint::setupDownload, sim::CloudFault::trickleReply);
    auto s = servicesWithoutTransferTimeOut(); // only a cancel or a stop ends a transfer

    auto* window = new CloudOpenThread ("Studio", s);
    window->launchThread();
    waitUntil ([this] { return requestsTo ("setupDownload.php") == 1; });
    ASSERT_EQ (requestsTo ("setupDownload.php"), 1);
    ASSERT_EQ (JobProgressWindow::getLiveCount(), 1);

    auto& shown = *window->getAlertWindow(); // the window stays while its transfer runs
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * JobProgressWindow::refreshMs);
    EXPECT_EQ (shown.getDescription(), "Open from Cloud. Downloading Studio.tyr from Cloud..."); // title, status
    EXPECT_EQ (shown.getNumButtons(), 1);
    EXPECT_TRUE (shown.isCurrentlyModal());

    JobProgressWindow::shutdownAll();

    EXPECT_EQ (JobProgressWindow::getLiveCount(), 0);
    EXPECT_TRUE (prompts.getShown().empty()) << "no completion box while the program closes";
    EXPECT_EQ (readFiles.size(), 0);
    EXPECT_EQ (setups.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 0)
        << "nothing of the cancelled download remains";
}

// A save, an open or a replace whose transfer waits for a reply that never comes (the service
// silent, the time-out minutes long) ends at once when the program closes: the window is
// cancelled, its worker ends without being killed, nothing is shown and no archive is left behind.
TEST_F (CloudPagesTest, ShutdownEndsATransferWaitingForAReplyThatNeverComes)
{
    server.storeSetup ("17", "Studio.tyr", "stored");

    struct Case
    {
        const char* name;
        sim::CloudEndpoint endpoint;
        std::function<CloudProgressWindow*(const CloudPageServices&)> make;
    };

    const Case cases[] = {
        {"save", sim::CloudEndpoint::setupUpload,
         [] (const CloudPageServices& s) -> CloudProgressWindow* { return new CloudSaveThread (s); }},
        {"open", sim::CloudEndpoint::setupDownload,
         [] (const CloudPageServices& s) -> CloudProgressWindow* { return new CloudOpenThread ("Studio", s); }},
        {"replace, its copy under way", sim::CloudEndpoint::setupDownload,
         [] (const CloudPageServices& s) -> CloudProgressWindow*
         { return new CloudReplaceSetupThread ("Studio.tyr", true, s); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.clearRequestLog();
        server.injectFault (c.endpoint, sim::CloudFault::noAnswer);
        auto s = servicesWithoutTransferTimeOut(); // only a cancel or a stop ends a transfer
        s.makeArchive = [this] (const CloudSetupJobs::Stopped&)
        { return setups.getChildFile ("setup.zip").replaceWithText ("archive"); };

        c.make (s)->launchThread();
        ASSERT_TRUE (waitForRequestTo (sim::CloudServer::pathOf (c.endpoint)));
        ASSERT_EQ (JobProgressWindow::getLiveCount(), 1);

        JobProgressWindow::shutdownAll();

        EXPECT_EQ (JobProgressWindow::getLiveCount(), 0);
        EXPECT_EQ (logs.count ("killing thread by force"), 0);
        EXPECT_TRUE (prompts.getShown().empty());
        EXPECT_EQ (setups.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 0)
            << "no archive remains";
    }
}

// A window's transfer is a job of the program's registry, which is all a quit asks: the quit sees
// it while the service stays silent (the time-out minutes long), and its stop ends the request
// under way. The window's completion then shows nothing (the program is closing), and nothing of
// the transfer remains.
TEST_F (CloudPagesTest, AWindowsTransferIsAJobOfTheRegistryWhoseStopEndsIt)
{
    server.storeSetup ("17", "Studio.tyr", "stored");
    server.injectFault (sim::CloudEndpoint::setupDownload, sim::CloudFault::noAnswer);
    auto s = servicesWithoutTransferTimeOut(); // only a cancel or a stop ends a transfer

    (new CloudOpenThread ("Studio", s))->launchThread();
    ASSERT_TRUE (waitForRequestTo (sim::CloudServer::pathOf (sim::CloudEndpoint::setupDownload)));
    ASSERT_TRUE (JobRegistry::process().getNames().contains ("Open from Cloud"));

    // The job counts until the window's completion begins, on the message thread.
    JobRegistry::process().stopAll();
    waitUntil ([] { return JobProgressWindow::getLiveCount() == 0; });

    EXPECT_EQ (JobProgressWindow::getLiveCount(), 0);
    EXPECT_FALSE (JobRegistry::process().anyRunning());
    EXPECT_TRUE (prompts.getShown().empty()) << "a box during the quit";
    EXPECT_EQ (readFiles.size(), 0);
    EXPECT_EQ (logs.count ("Job started: Open from Cloud"), 1);
    EXPECT_EQ (logs.count ("Job ended: Open from Cloud (Stopped)"), 1);
    EXPECT_EQ (logs.count ("Open from Cloud was stopped by the quit: its result is not shown"), 1);
    EXPECT_EQ (setups.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 0)
        << "nothing of the stopped download remains";
}

// Open from Cloud over a local setup of the name in Setup Files whose file differs from the
// downloaded one asks before anything changes: "Keep and Open" keeps the local setup and its data
// folder under "<name> (Local copy)" and opens the one from the Cloud; Cancel opens nothing and
// changes nothing. The same bytes ask nothing.
TEST_F (CloudPagesTest, OpenThreadAsksBeforeItReplacesADifferingLocalSetup)
{
    const auto downloads = [this]
    {
        int count = 0;

        for (const auto& request : server.getRequestLog())
            count += request.path.endsWith (Utils::setupDownloadScript) ? 1 : 0;

        return count;
    };
    const auto cloudSetup = juce::File (ORV_TEST_DATA_DIR).getChildFile ("setup/golden.tyr").loadFileAsString();
    server.storeSetup ("17", "Studio.tyr", studioArchive (cloudSetup));
    const juce::String question ("The local setup of this name in Setup Files differs from the one in the Cloud. Keep "
                                 "the local setup under another name and open the one from the Cloud?");

    struct Case
    {
        const char* what;
        juce::String local; // the local setup file's text
        bool asks, keep;
        juce::String studioAfter, lastMessage;
        int mainViews;
    };

    const Case cases[] = {
        {"keep and open", "the local setup", true, true, cloudSetup,
         "Setup file downloaded from Korvan Cloud.\nThe local setup is kept as: Studio (Local copy)", 1},
        {"cancel", "the local setup", true, false, "the local setup", question, 0},
        {"the same bytes", cloudSetup, false, false, cloudSetup, "Setup file downloaded from Korvan Cloud.", 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setups.deleteRecursively();
        ASSERT_TRUE (setups.getChildFile ("_Studio/Group_1/local.txt").create().wasOk());
        ASSERT_TRUE (setups.getChildFile ("Studio.tyr").replaceWithText (c.local));
        mainViews = 0;
        readFiles.clear();
        const auto shownBefore = prompts.getShown().size();

        if (c.asks)
            prompts.queueAnswer (c.keep);

        const auto downloadsBefore = downloads();
        (new CloudOpenThread ("Studio", services()))->launchThread();
        waitUntil ([] { return JobProgressWindow::getLiveCount() == 0; }); // the second window too
        waitUntil ([] { return !JobRegistry::process().anyRunning(); });   // and a no's clean-up
        EXPECT_EQ (downloads() - downloadsBefore, 1) << "Keep and Open opens the download it asked about";

        int questions = 0;

        for (auto i = shownBefore; i < prompts.getShown().size(); ++i)
            questions += prompts.getShown()[i].message == question ? 1 : 0;

        EXPECT_EQ (questions, c.asks ? 1 : 0);
        EXPECT_EQ (lastMessage(), c.lastMessage);
        EXPECT_EQ (mainViews, c.mainViews);
        EXPECT_EQ (readFiles.size(), c.mainViews);
        EXPECT_EQ (setups.getChildFile ("Studio.tyr").loadFileAsString(), c.studioAfter);

        const bool kept = c.asks && c.keep;
        EXPECT_EQ (setups.getChildFile ("Studio (Local copy).tyr").existsAsFile(), kept);
        EXPECT_EQ (setups.getChildFile ("_Studio (Local copy)/Group_1/local.txt").existsAsFile(), kept);
        EXPECT_EQ (setups.getChildFile ("_Studio/Group_1/local.txt").existsAsFile(), c.asks && !c.keep)
            << "the local data folder stays only where nothing was opened";

        if (kept)
        {
            EXPECT_EQ (setups.getChildFile ("Studio (Local copy).tyr").loadFileAsString(), c.local);
        }

        EXPECT_EQ (setups.getNumberOfChildFiles (juce::File::findFilesAndDirectories), kept ? 4 : 2)
            << "nothing else remains";
    }
}

// The Cancel of a transfer box ends the transfer under way at once, whatever it waits for, and
// leaves files consistent: an open leaves the setups folder as it was, a save and a replace whose
// delete has not come yet change nothing in the Cloud. Nothing is shown: the user ended it.
TEST_F (CloudPagesTest, TheCancelOfATransferBoxEndsItAndLeavesNothingChanged)
{
    server.storeSetup ("17", "Studio.tyr", "stored");
    const auto stored = server.getStoredSetups ("17");

    struct Case
    {
        const char* name;
        sim::CloudEndpoint endpoint;
        sim::CloudFault fault;
        std::function<CloudProgressWindow*(const CloudPageServices&)> make;
    };

    const Case cases[] = {
        {"open, no answer", sim::CloudEndpoint::setupDownload, sim::CloudFault::noAnswer,
         [] (const CloudPageServices& s) -> CloudProgressWindow* { return new CloudOpenThread ("Studio", s); }},
        {"open, a trickle", sim::CloudEndpoint::setupDownload, sim::CloudFault::trickleReply,
         [] (const CloudPageServices& s) -> CloudProgressWindow* { return new CloudOpenThread ("Studio", s); }},
        {"save", sim::CloudEndpoint::setupUpload, sim::CloudFault::noAnswer,
         [] (const CloudPageServices& s) -> CloudProgressWindow* { return new CloudSaveThread (s); }},
        {"replace, its copy under way", sim::CloudEndpoint::setupDownload, sim::CloudFault::noAnswer,
         [] (const CloudPageServices& s) -> CloudProgressWindow*
         { return new CloudReplaceSetupThread ("Studio.tyr", true, s); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.clearRequestLog();
        server.injectFault (c.endpoint, c.fault);
        auto s = servicesWithoutTransferTimeOut(); // only a cancel ends a transfer
        s.makeArchive = [this] (const CloudSetupJobs::Stopped&)
        { return setups.getChildFile ("setup.zip").replaceWithText ("archive"); };
        const auto cancelled = logs.count ("was cancelled: Stopped");

        auto* window = c.make (s);
        window->launchThread();
        ASSERT_TRUE (waitForRequestTo (sim::CloudServer::pathOf (c.endpoint)));
        ASSERT_EQ (window->getAlertWindow()->getNumButtons(), 1);

        window->getAlertWindow()->triggerButtonClick ("Cancel");
        waitUntil ([] { return JobProgressWindow::getLiveCount() == 0; });

        EXPECT_EQ (JobProgressWindow::getLiveCount(), 0);
        EXPECT_EQ (logs.count ("was cancelled: Stopped"), cancelled + 1);
        EXPECT_TRUE (prompts.getShown().empty());
        EXPECT_EQ (readFiles.size(), 0);
        EXPECT_EQ (mainViews, 0);
        EXPECT_EQ (requestsTo ("deletesetup.php"), 0);
        EXPECT_EQ (server.getStoredSetups ("17"), stored);
        EXPECT_EQ (setups.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 0)
            << "nothing of the transfer remains";
        server.releaseHeld();
    }
}

// A Cancel after the replace's delete ends its upload as well (a Cancel ends a transfer at once);
// the box then says that the setup chosen is gone from the Cloud and the open one did not go up.
TEST_F (CloudPagesTest, ACancelAfterTheReplacesDeleteSaysWhatTheCloudHolds)
{
    auto scenario = defaultScenario();
    scenario.setupsByUserId["17"] = juce::StringArray{"a.tyr", "b.tyr", "c.tyr"};
    server.setScenario (scenario);
    server.injectFault (sim::CloudEndpoint::setupUpload, sim::CloudFault::noAnswer);
    auto s = servicesWithoutTransferTimeOut();
    s.makeArchive = [this] (const CloudSetupJobs::Stopped&)
    { return setups.getChildFile ("setup.zip").replaceWithText ("archive"); };

    auto* window = new CloudReplaceSetupThread ("b.tyr", false, s);
    window->launchThread();
    ASSERT_TRUE (waitForRequestTo (sim::CloudServer::pathOf (sim::CloudEndpoint::setupUpload)));
    window->getAlertWindow()->triggerButtonClick ("Cancel");
    waitUntil ([] { return JobProgressWindow::getLiveCount() == 0; });

    EXPECT_EQ (lastTitle(), "Error");
    EXPECT_EQ (lastMessage(), "Could not replace the setup file in the Cloud!\nThe setup chosen to replace was already "
                              "deleted from the Cloud, but the open setup was not uploaded. Use Save to Cloud to "
                              "upload it.");
    EXPECT_EQ (mainViews, 0);
    EXPECT_EQ (server.getStoredSetups ("17").size(), 2u);
    EXPECT_FALSE (setups.getChildFile ("setup.zip").exists());
    server.releaseHeld();
}

// A download that keeps moving but slower than the floor ends with a message in the user's words;
// the local setup stays as it was.
TEST_F (CloudPagesTest, AnOpenSlowerThanTheFloorEndsWithAClearMessage)
{
    setups.getChildFile ("Studio.tyr").replaceWithText ("the local setup");
    server.storeSetup ("17", "Studio.tyr", "stored");
    server.injectFault (sim::CloudEndpoint::setupDownload, sim::CloudFault::slowReply);
    auto s = servicesWithoutTransferTimeOut(); // the floor, not the stall time-out, ends it
    const auto withoutFloor = s.storageAccess;
    s.storageAccess = [withoutFloor]
    {
        auto a = withoutFloor();
        // Four times the pace of the slow reply, so that no late look at the window lets it pass.
        a.transferFloor = {
            static_cast<int> (4 * sim::CloudServer::trickleBytes * 1000) / sim::CloudServer::slowReplyEveryMs, 500};
        return a;
    };

    (new CloudOpenThread ("Studio", s))->launchThread();
    waitUntil ([] { return JobProgressWindow::getLiveCount() == 0; });

    EXPECT_EQ (lastTitle(), "Open from Cloud error");
    EXPECT_EQ (lastMessage(), "The connection to the Korvan Cloud was too slow, so the transfer was stopped. Please "
                              "check your Internet connection and try again!");
    EXPECT_EQ (logs.count ("Job ended: Open from Cloud (TooSlow)"), 1);
    EXPECT_EQ (setups.getChildFile ("Studio.tyr").loadFileAsString(), "the local setup");
    EXPECT_EQ (setups.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no archive remains";
}
