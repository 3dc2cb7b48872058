/*
 * Drives a support page, and in the last test its sending thread on its own, against a local
 * server, then checks what reached the server, which boxes were shown and what is left on disk.
 * The fixture gives the page its callbacks and a scripted prompt service, so a file choice is
 * queued beforehand and a shown box is read back afterwards. Requests run as jobs with a progress
 * window; the tests turn the message loop and watch the count of live windows to learn when one
 * has ended. Jobs must be over before the fixture is taken down.
 */
#include "cloud/ui/CloudSupport.h"
#include "cloud/ui/CloudSupportThread.h"
#include "platform/JobRegistry.h"
#include "platform/PromptService.h"
#include "support/StuckFifoRescue.h"
#include "support/TemporaryFolder.h"
#include "support/TurnMessageLoop.h"
#include "ui/JobProgressWindow.h"

#include <sys/stat.h>

#include "../CloudServerFixture.h"

/** The support page headless against the stand-in: user "17" logged in, a setups folder whose
    archive the page's request makes, pictures in a folder of their own. */
class CloudSupportTest : public CloudServerFixture
{
protected:
    void SetUp() override
    {
        CloudServerFixture::SetUp();
        setups = folder.getFile().getChildFile ("Setup Files");
        pictures = folder.getFile().getChildFile ("Pictures");
        setups.createDirectory();
        // The FIFO test calls mkfifo in this folder, which fails if the folder does not exist.
        pictures.createDirectory();
    }

    void TearDown() override
    {
        // Waits first: the callbacks from services() hold this fixture and a pointer to its
        // prompts, so a job still running later could reach members that are gone.
        waitUntilNoRequestRuns();
        CloudServerFixture::TearDown();
    }

    // Builds a new set for each call, with callbacks that work on this fixture's folders and
    // counter. A test may replace a field in its copy, as the stop test does with supportContext,
    // without changing what the next call returns.
    CloudPageServices services()
    {
        CloudPageServices s;
        s.prompts = &prompts;
        s.picturesFolder = pictures;
        // Writes three characters in place of a real archive and returns whether that worked;
        // tests look for setup.zip afterwards to see that it was removed.
        s.makeArchive = [this] (const CloudSetupJobs::Stopped&)
        { return setups.getChildFile ("setup.zip").replaceWithText ("zip"); };
        s.supportContext = [this] { return supportContext (setups); };
        s.showMainView = [this] { ++mainViews; };
        return s;
    }

    // Turns the message loop in steps of 10 ms, at most 1000 times, so about 10 seconds. It
    // returns quietly if a window is still alive then; a test that depends on the end must check
    // the count itself.
    static void waitUntilNoRequestRuns()
    {
        // A bound for a broken run, not a measure: the answers come from loopback.
        for (int i = 0; i < 1000 && JobProgressWindow::getLiveCount() > 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // Encodes a real 8 by 6 picture in memory and writes it under the name as given, so the caller
    // decides the extension and its case.
    juce::File pngPicture (const juce::String& name)
    {
        juce::Image image (juce::Image::RGB, 8, 6, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        const auto file = pictures.getChildFile (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    /** Chooses the file and waits until the page has shown it or said why not. */
    void choose (CloudSupport& page, const juce::File& file)
    {
        // Must come before choosePicture(), which takes its answer from the scripted prompts.
        prompts.queueFile (file);
        page.choosePicture();
        EXPECT_TRUE (turnMessageLoopUntil ([&page] { return !page.isReadingPicture(); }));
    }

    void send (CloudSupport& page, const juce::String& text)
    {
        page.getDescriptionEditor().setText (text, true);
        page.getSendButton().triggerClick();
        // triggerClick() only posts the click. Without this turn of the loop no job would have
        // started yet, and the wait below would see no live window and return at once.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        waitUntilNoRequestRuns();
    }

    juce::String sentField (const juce::String& name) const
    {
        juce::String value;

        // A later request overwrites the value of an earlier one, so after several sends the last
        // one counts.
        for (const auto& request : server.getRequestLog())
            if (request.path.endsWith ("SendRequest.php"))
                value = request.field (name);

        return value;
    }

    // Returns a copy of the boxes shown so far in this test; calling back() on it needs at least
    // one.
    std::vector<ScriptedPromptService::Shown> shown() const { return prompts.getShown(); }

    TemporaryFolder folder;
    juce::File setups, pictures;
    ScriptedPromptService prompts;
    int mainViews = 0;
};

TEST_F (CloudSupportTest, DescriptionTakesAThousandCharactersAndTheHintShowsWhileEmpty)
{
    CloudSupport page (services());
    EXPECT_EQ (page.getCounter().getText(), "0/1000");
    EXPECT_TRUE (page.getHint().isVisible());
    EXPECT_TRUE (page.getAttachToggle().getToggleState());
    EXPECT_FALSE (page.getRemoveButton().isVisible());

    page.getDescriptionEditor().setText (juce::String::repeatedString ("a", 1000), true);
    page.getDescriptionEditor().insertTextAtCaret ("b");
    EXPECT_EQ (page.getDescriptionEditor().getText().length(), 1000);
    // The editor reports changes by a posted message, so the length above can be checked at once
    // but the counter and the hint only after the loop has turned.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (page.getCounter().getText(), "1000/1000");
    EXPECT_FALSE (page.getHint().isVisible());
}

TEST_F (CloudSupportTest, BlankDescriptionIsRefusedAndNothingIsSent)
{
    CloudSupport page (services());
    // Holds nothing but white space, which must count as empty; the page also clears it from the
    // editor.
    send (page, "  \n\t ");

    ASSERT_EQ (shown().size(), 1u);
    EXPECT_EQ (shown()[0].title, "Error");
    EXPECT_EQ (shown()[0].message,
               "Problem description is empty. Describe the problem in the text box and then press send!");
    EXPECT_TRUE (page.getDescriptionEditor().isEmpty());
    EXPECT_TRUE (server.getRequestLog().empty());
}

TEST_F (CloudSupportTest, PicturesAreCheckedWhenChosenAndXTakesThemAway)
{
    CloudSupport page (services());

    const auto tooLarge = pictures.getChildFile ("big.jpg");
    // One byte over the limit is the smallest size to be refused. The bytes are no picture either,
    // so the message expected below also shows that size is reported ahead of unreadable content.
    tooLarge.replaceWithData (std::string (SupportRequest::maxImageBytes + 1, 'x').data(),
                              SupportRequest::maxImageBytes + 1);
    choose (page, tooLarge);
    EXPECT_FALSE (page.isImageAttached());
    EXPECT_EQ (shown().back().message, "Image size is too large, please select a smaller image!");

    const auto unreadable = pictures.getChildFile ("broken.png");
    unreadable.replaceWithText ("no picture");
    choose (page, unreadable);
    EXPECT_FALSE (page.isImageAttached());
    EXPECT_EQ (shown().back().message, "The image could not be read, please select another image!");

    // Chooses the folder itself, which exists but is not a regular file.
    choose (page, pictures);
    EXPECT_FALSE (page.isImageAttached());
    EXPECT_EQ (shown().back().message, "The selected item is not a regular file, please select an image file!");

    // Called directly, because choose() would queue a file.
    page.choosePicture(); // cancelled
    EXPECT_FALSE (page.isImageAttached());

    // The upper-case extension must be accepted like a lower-case one.
    choose (page, pngPicture ("room.PNG"));
    EXPECT_TRUE (page.isImageAttached());
    EXPECT_TRUE (page.getRemoveButton().isVisible() && page.getRemoveButton().isEnabled());
    // Called for its effect, with the result dropped: getAttachment() is read after it, here and
    // after each later change.
    page.getAttachmentMode();
    EXPECT_EQ (page.getAttachment(), "AttachSetupAndImage");

    page.getRemoveButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (page.isImageAttached());
    EXPECT_FALSE (page.getRemoveButton().isVisible());
    page.getAttachmentMode();
    EXPECT_EQ (page.getAttachment(), "AttachSetup");
    // No notification is sent, so the page learns of the change when getAttachmentMode() looks at
    // the toggle.
    page.getAttachToggle().setToggleState (false, juce::dontSendNotification);
    page.getAttachmentMode();
    EXPECT_EQ (page.getAttachment(), "DoNotAttach");
}

// A FIFO chosen as the picture (no writer ever comes) is refused at once with its message: it is
// neither opened on the message thread nor waited for anywhere.
TEST_F (CloudSupportTest, AFifoChosenAsThePictureIsRefusedAtOnce)
{
    CloudSupport page (services());
    const auto fifo = pictures.getChildFile ("p.png");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    {
        StuckFifoRescue rescue (fifo);
        choose (page, fifo);
        // A time-out inside choose() is recorded but does not end the test, so the state is
        // checked again here.
        EXPECT_FALSE (page.isReadingPicture());
        EXPECT_FALSE (rescue.rescued) << "the picture's read waited at the FIFO";
    }

    EXPECT_FALSE (page.isImageAttached());
    ASSERT_FALSE (shown().empty());
    EXPECT_EQ (shown().back().title, "Image Error");
    EXPECT_EQ (shown().back().message, "The selected item is not a regular file, please select an image file!");
}

TEST_F (CloudSupportTest, SentRequestThanksAndShowsTheMainViewAFailedOneKeepsThePage)
{
    CloudSupport page (services());
    choose (page, pngPicture ("room.png"));
    send (page, "  It hums.  ");

    // The spaces around the typed text are gone in the sent field.
    EXPECT_EQ (sentField ("message"), "It hums.");
    EXPECT_EQ (sentField ("attachment"), "AttachSetupAndImage");
    EXPECT_EQ (sentField ("image_with_extension"), "room.png");
    EXPECT_EQ (shown().back().title, "Support Request Sent");
    EXPECT_EQ (shown().back().message,
               "Korvan support team will contact you through this email address:\r\nann@example.org");
    EXPECT_EQ (mainViews, 1);
    // The archive was made for the upload and must not outlive a successful send.
    EXPECT_FALSE (setups.getChildFile ("setup.zip").exists());

    struct Case
    {
        sim::CloudEndpoint endpoint;
        const char* message;
    };

    // The same page is used for both failures, one at each step of sending. The second message can
    // only come if the upload works again, so the first fault must not last into the second case.
    for (const auto& c :
         {Case{sim::CloudEndpoint::supportUpload, "An exception occurred while uploading attachment(s) to the Cloud!"},
          Case{sim::CloudEndpoint::supportRequest,
               "An exception occurred in server while sending your request to Korvan Support Team!"}})
    {
        server.injectFault (c.endpoint, sim::CloudFault::status500);
        send (page, "It still hums.");
        EXPECT_EQ (shown().back().title, "Request Failed");
        EXPECT_EQ (shown().back().message, c.message);
        EXPECT_EQ (mainViews, 1) << "the page stays for another try";
        EXPECT_EQ (page.getDescriptionEditor().getText(), "It still hums.");
    }
}

// A request whose upload waits for a reply that never comes (the service silent, the time-out
// minutes long) ends at once when its job is asked to stop. A quit's stop: the window's completion
// shows nothing (the program is closing). The program closing: the window goes without its
// completion. Either way the worker ends without being killed and the archive of the setup, which
// holds the log, does not remain.
TEST_F (CloudSupportTest, AStopEndsAnUploadWaitingForAReplyThatNeverComes)
{
    struct Case
    {
        const char* name;
        std::function<void()> stop;
        size_t boxes;
    };

    const Case cases[] = {
        {"a quit", [] { JobRegistry::process().stopAll(); }, 0},
        {"the program closing", [] { JobProgressWindow::shutdownAll(); }, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The prompts keep their boxes over both cases, so the number is compared with the one
        // before the case.
        const auto boxesBefore = shown().size();
        // Otherwise the upload logged in the first case would satisfy the second case's wait
        // before its own upload had begun.
        server.clearRequestLog();
        server.injectFault (sim::CloudEndpoint::supportUpload, sim::CloudFault::noAnswer);
        auto s = services();
        s.supportContext = [this]
        {
            auto context = supportContext (setups);
            // Ten minutes, far beyond the roughly 10 seconds that waitUntilNoRequestRuns() allows,
            // so a time-out cannot pass for a working stop.
            context.timeoutMs = 600000; // only a stop ends the upload
            return context;
        };

        (new CloudSupportThread (SupportRequest::attachSetup, "It hums.", {}, s))->launchThread();
        // The stop has to meet an upload already under way, so the test goes on once the server
        // has seen the request. It keeps no pointer to the thread and follows it through the
        // window count and the registry.
        ASSERT_TRUE (waitForRequestTo (sim::CloudServer::pathOf (sim::CloudEndpoint::supportUpload)));
        ASSERT_EQ (JobProgressWindow::getLiveCount(), 1);

        c.stop();
        waitUntilNoRequestRuns();

        EXPECT_EQ (JobProgressWindow::getLiveCount(), 0);
        EXPECT_FALSE (JobRegistry::process().anyRunning());
        ASSERT_EQ (shown().size(), boxesBefore + c.boxes);

        if (c.boxes > 0)
        {
            EXPECT_EQ (shown().back().message, "An exception occurred while uploading attachment(s) to the Cloud!");
        }

        // JUCE logs this text when a thread does not end in the time given and is killed, so a
        // count of 0 shows that the worker left by itself.
        EXPECT_EQ (logs.count ("killing thread by force"), 0);
        EXPECT_FALSE (setups.getChildFile ("setup.zip").exists());
    }
}
