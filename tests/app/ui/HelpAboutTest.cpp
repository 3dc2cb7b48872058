/*
 * Checks the About page, the help page, the tooltip and the splash picture with the outside world
 * handed in. The version check asks a loopback server, the browser records what it is told to
 * open, and the tooltip reads its mouse and clock through lambdas. Clicks and version answers
 * arrive through the message loop, so the tests run it before they look at the result.
 */
#include "app/ui/HelpComponent.h"
#include "app/ui/ORVAbout.h"
#include "app/ui/ORVTooltip.h"
#include "app/ui/SplashPicture.h"

#include "../../cloud/CloudServerFixture.h"
#include "support/ScriptedPrompts.h"

#include <cstring>

namespace
{
/** Runs the message loop until the About page's check answered (the loopback answers at once). */
void waitForVersionLine (const ORVAbout& about)
{
    // At most 200 rounds of 10 ms, about 2 seconds: a check that never finishes makes the caller's
    // expectation fail instead of hanging the run.
    for (int i = 0; i < 200 && !about.isVersionCheckDone(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

/** A video area that plays, to tell the loaded case apart. */
class PlayingVideo final : public HelpVideoPlayer
{
public:
    juce::Result load (const juce::File& video) override
    {
        loaded = video;
        return juce::Result::ok();
    }
    bool isVideoOpen() const override { return true; }
    void play() override { playing = true; }

    juce::File loaded;
    bool playing = false;
};
} // namespace

class AboutTest : public CloudServerFixture
{
protected:
    /** The stand-in's check, counting how often it is asked. */
    VersionLine::Check countedCheck()
    {
        // The address is read once, when the check is made, and the lambda keeps its own copy of
        // that check. The count goes through this, so the fixture has to outlive the page that
        // asks.
        auto check = ORVAbout::cloudCheck (server.getUrls().roomCalibrationRoot);
        return [this, check] (JobStop cancel)
        {
            ++checks;
            return check (cancel);
        };
    }

    std::atomic<int> checks{0};
    std::shared_ptr<RecordingBrowserLauncher> browser = std::make_shared<RecordingBrowserLauncher>();
};

TEST_F (AboutTest, NoConnectionAfterExactlyTwoChecks)
{
    // Stopped before the page exists, so that even the first check finds no server. The label is
    // read before the message loop has run and therefore still shows the bare version.
    server.stop();
    ORVAbout about (countedCheck(), browser);
    EXPECT_EQ (about.getVersionLabel().getText(), "ORV Version: 4.2.2") << "the window does not wait";
    waitForVersionLine (about);
    EXPECT_EQ (about.getVersionLabel().getText(), "ORV Version: 4.2.2 (No cloud connection)");
    EXPECT_EQ (checks.load(), 2);
}

TEST_F (AboutTest, NewerAndEqualVersionsFromTheService)
{
    auto scenario = defaultScenario();
    scenario.newestVersion = "4.2.3";
    server.setScenario (scenario);
    {
        ORVAbout about (countedCheck(), browser);
        waitForVersionLine (about);
        EXPECT_EQ (about.getVersionLabel().getText(), "ORV Version: 4.2.2 (Update available)");
        EXPECT_EQ (checks.load(), 1);
    }

    checks = 0;
    scenario.newestVersion = "4.2.2";
    server.setScenario (scenario);
    ORVAbout about (countedCheck(), browser);
    waitForVersionLine (about);
    EXPECT_EQ (about.getVersionLabel().getText(), "ORV Version: 4.2.2 (Up-to-date)");
    // An equal version is asked for twice, while a newer one settles the matter at once: 1 check
    // for 4.2.3 above, 2 for 4.2.2 here. Without the reset to 0 the first page's check would be
    // counted too.
    EXPECT_EQ (checks.load(), 2);
}

TEST_F (AboutTest, AGarbledReplyIsNoAnswerAndClosingEarlyIsSafe)
{
    // The fault holds for every request: if it garbled one reply alone, a second check could get a
    // proper version and hide the case.
    server.injectFault (sim::CloudEndpoint::newestVersion, sim::CloudFault::binaryReply, sim::CloudServer::everyTime);
    {
        ORVAbout about (countedCheck(), browser);
        waitForVersionLine (about);
        EXPECT_EQ (about.getVersionLabel().getText(), "ORV Version: 4.2.2 (No cloud connection)");
    }

    // Closed before the answer: the answer is dropped, nothing touches the deleted page.
    auto about = std::make_unique<ORVAbout> ([] (JobStop) { return juce::String(); }, browser);
    // The page goes before the message loop has run. The 20 ms afterwards give a late answer the
    // chance to arrive within this test, where it would do its harm visibly.
    about.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST_F (AboutTest, TheLinkOpensTheProductPage)
{
    ORVAbout about ([] (JobStop) { return juce::String ("no"); }, browser);
    EXPECT_EQ (about.getWidth(), 484);
    EXPECT_EQ (about.getHeight(), 438);
    EXPECT_EQ (about.getNameLabel().getText(), "Korvan Loudspeaker Manager");
    EXPECT_EQ (about.getLinkLabel().getBounds(), juce::Rectangle<int> (0, 304, 484, 24));

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    auto& link = about.getLinkLabel();
    // This event and onPage below differ only in the component they name, both at position zero:
    // that component decides whether the page underlines the link and opens it.
    const juce::MouseEvent onLink (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &link, &link, now, {}, now, 1, false);
    about.mouseEnter (onLink);
    EXPECT_TRUE (link.getFont().isUnderlined());
    about.mouseExit (onLink);
    EXPECT_TRUE (link.getFont().isUnderlined()) << "the underline stays until the mouse enters elsewhere";
    about.mouseUp (onLink);
    EXPECT_EQ (browser->opened, juce::StringArray (ORVAbout::productPage));

    const juce::MouseEvent onPage (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &about, &about, now, {}, now, 1,
                                   false);
    about.mouseEnter (onPage);
    EXPECT_FALSE (link.getFont().isUnderlined());
    EXPECT_EQ (link.getFont().getHeight(), 16.0f);
    about.mouseUp (onPage);
    EXPECT_EQ (browser->opened.size(), 1);
    waitForVersionLine (about);
}

TEST (HelpComponentTest, VideoTopicsReplaceTheAreaAndReportWhenNoVideoPlays)
{
    ScriptedPromptService prompts;
    HelpComponent help (prompts, juce::File ("/nonexistent/help"));
    EXPECT_EQ (help.getHelpText().getText(), HelpComponent::storingText);
    EXPECT_EQ (help.getTopicButton ("BassWeld").getBounds(), juce::Rectangle<int> (0, 408, 150, 32));
    EXPECT_EQ (help.getCloseButton().getBounds(), juce::Rectangle<int> (645, 512, 150, 32));

    help.getCloseButton().triggerClick();
    help.getTopicButton ("Placement").triggerClick();
    // triggerClick only posts the click. Without this run of the loop, the expectations that
    // nothing happens would hold before the buttons had been handled at all.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (help.getVideoArea(), nullptr);
    EXPECT_TRUE (prompts.getShown().empty()) << "Close and the text topics do nothing";

    help.getTopicButton ("Layout").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto* first = help.getVideoArea();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (200, 104, 528, 360));
    ASSERT_EQ (prompts.getShown().size(), 1u);
    EXPECT_EQ (prompts.getShown()[0].title, "Couldn't load the file!");
    EXPECT_EQ (prompts.getShown()[0].icon, PromptService::Icon::warning);

    help.getTopicButton ("Group").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // The second topic's area takes the place of the first; one left behind would make 11. The
    // pointer first is not used again from here on.
    EXPECT_EQ (help.getNumChildComponents(), 10) << "eight buttons, the text and one video area";

    help.setSize (1000, 700);
    // Close keeps its distance from the right and bottom edges: 1000 - 155 = 845 and 700 - 88 =
    // 612.
    EXPECT_EQ (help.getCloseButton().getBounds(), juce::Rectangle<int> (845, 612, 150, 32));
    EXPECT_EQ (help.getTopicButton ("Placement").getBounds(), juce::Rectangle<int> (200, 132, 150, 32));
}

TEST (HelpComponentTest, AVideoThatLoadsPlays)
{
    ScriptedPromptService prompts;
    PlayingVideo* made = nullptr;
    HelpComponent help (prompts, juce::File ("/videos"),
                        [&made]
                        {
                            // Ownership passes to the page with the return; made only observes the
                            // area and may be read as long as help lives and keeps it.
                            auto video = std::make_unique<PlayingVideo>();
                            made = video.get();
                            return video;
                        });
    help.getTopicButton ("Group").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_NE (made, nullptr);
    EXPECT_TRUE (made->playing);
    EXPECT_EQ (made->loaded, juce::File ("/videos").getChildFile (HelpComponent::groupVideoName));
    EXPECT_TRUE (prompts.getShown().empty());
}

TEST (ORVTooltipTest, ShowsAndHidesThroughTheInjectedMouseAndClock)
{
    juce::PropertySet settings;
    juce::uint32 now = 5000;
    juce::Label target;
    target.setTooltip ("Mute");
    ORVTooltip::Mouse mouse{&target, {100.0f, 100.0f}, 0, 0};

    ORVTooltip::Providers providers;
    providers.clock = [&now] { return now; };
    providers.mouse = [&mouse] { return mouse; };
    providers.tipFor = [] (juce::Component& c)
    {
        auto* client = dynamic_cast<juce::TooltipClient*> (&c);
        return client != nullptr ? client->getTooltip() : juce::String();
    };
    ORVTooltip tip (settings, providers);

    // The first poll only takes note of the component under the mouse. The tip shows at 5000 + 701
    // = 5701 and is gone at 5701 + 8001 = 13702, just past its 8 seconds.
    tip.poll();
    EXPECT_FALSE (tip.isVisible());
    now += 701;
    tip.poll();
    EXPECT_TRUE (tip.isVisible());
    now += 8001;
    tip.poll();
    EXPECT_FALSE (tip.isVisible()) << "hidden after 8 s";

    // The setting changes after the tip was made and takes effect at the next poll. Taking the
    // mouse away and back starts a new hover, so the tip stays hidden because of the setting and
    // not because the old one had run out.
    settings.setValue ("EnableTooltips", false);
    mouse.component = nullptr;
    tip.poll();
    EXPECT_FALSE (tip.areTipsEnabled());
    mouse.component = &target;
    now += 2000;
    tip.poll();
    now += 2000;
    tip.poll();
    EXPECT_FALSE (tip.isVisible()) << "tooltips switched off";
}

// The splash is drawn before the user's language is put in place: a word of it in a table would show
// in English at every start, whatever the language. Its picture is the same under any table.
TEST (SplashPictureTest, IsTheSameUnderAnyLanguage)
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    const auto english = SplashPicture::make();
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("language: Test\n\"Version \" = \"Versio \"\n\"ORV4\" = \"XYZ\"\n", false));
    const auto translated = SplashPicture::make();
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    const juce::Image::BitmapData a (english, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (translated, juce::Image::BitmapData::readOnly);
    // A line stride counts the bytes from one row to the next, so height times stride covers the
    // whole bitmap. The sizes must agree first, or memcmp would read past the end of the smaller
    // one.
    ASSERT_EQ (a.height * a.lineStride, b.height * b.lineStride);
    EXPECT_EQ (0, std::memcmp (a.data, b.data, static_cast<size_t> (a.height * a.lineStride)));
}
