// What the start tells the user about a last used setup it could not open, and the start's rule
// for quit signals.

#include "app/StartupNotice.h"
#include "app/QuitSignals.h"
#include "setup/RecentFiles.h"
#include "support/ControllerFixture.h"
#include "support/SetupBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace
{
class StartupNoticeTest : public ControllerFixture
{
protected:
    StartupNoticeTest() : settings (root.getChildFile ("settings.cfg"), juce::PropertiesFile::Options()) {}

    /** The controller started as the program starts it, on the stored last used setup; what the
        start then tells the user. */
    std::vector<ScriptedPromptService::Shown> startOn (const juce::String& stored)
    {
        if (stored.isNotEmpty())
            settings.setValue (RecentFiles::lastUsedSetupKey, stored);

        const StartupNotice notice (settings);
        auto s = services();
        s.userSettings = &settings;
        start (s);

        ScriptedPromptService prompts;
        notice.tellOnceTheWindowIsUp (prompts, controller->isSetupLoaded());
        EXPECT_TRUE (prompts.getShown().empty()) << "told only once the window is up";
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return prompts.getShown();
    }

    /** A complete setup file written by the setup writer. */
    juce::File goodSetup()
    {
        SystemSetup setup;
        setup.setVersion (versionText);
        SetupBuilder::fill (setup, {"Q201A"}, {"Stereo"});
        const auto file = root.getChildFile ("Good.tyr");
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        EXPECT_TRUE (setup.writeToStream (&out, FixedClock (juce::Time (2022, 9, 14, 12, 0, 0, 0, true)), nullptr));
        return file;
    }

    juce::PropertiesFile settings;
};

TEST_F (StartupNoticeTest, ADamagedLastUsedSetupIsToldNamingTheFile)
{
    const auto good = goodSetup();
    const auto damaged = root.getChildFile ("Damaged.tyr");
    const auto text = good.loadFileAsString();
    damaged.replaceWithText (text.substring (0, text.indexOf ("Header_End")));

    const auto shown = startOn (damaged.getFullPathName());

    EXPECT_FALSE (controller->isSetupLoaded());
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].icon, PromptService::Icon::warning);
    EXPECT_EQ (shown[0].title, "Setup not opened");
    EXPECT_TRUE (shown[0].message.contains (damaged.getFullPathName())) << shown[0].message;
    EXPECT_TRUE (shown[0].message.contains ("no complete setup")) << shown[0].message;
    EXPECT_EQ (damaged.loadFileAsString(), text.substring (0, text.indexOf ("Header_End")));
}

TEST_F (StartupNoticeTest, ASetupThatIsGoneIsToldAsGone)
{
    const auto gone = root.getChildFile ("Gone.tyr");
    const auto shown = startOn (gone.getFullPathName());

    ASSERT_EQ (shown.size(), 1u);
    EXPECT_TRUE (shown[0].message.contains (gone.getFullPathName()));
    EXPECT_TRUE (shown[0].message.contains ("no longer there")) << shown[0].message;
}

TEST_F (StartupNoticeTest, AnOpenedSetupOrNoneStoredTellsNothing)
{
    EXPECT_TRUE (startOn ({}).empty());
    controller.reset();

    EXPECT_TRUE (startOn (goodSetup().getFullPathName()).empty());
    EXPECT_TRUE (controller->isSetupLoaded());
}

//==============================================================================
std::atomic<int> endedBy{0};

void recordEnd (int signal)
{
    endedBy = signal;
}

TEST (QuitSignals, ASignalDuringTheStartEndsAtOnceAfterItGoesThroughTheShutdown)
{
    endedBy = 0;
    {
        QuitSignals signals ([] {}, recordEnd);
        std::raise (SIGTERM);
        EXPECT_EQ (endedBy.load(), SIGTERM) << "during the start no message loop would see a flag";

        endedBy = 0;
        signals.startFinished();
        std::raise (SIGTERM);
        EXPECT_EQ (endedBy.load(), 0) << "once started, the flag for the shutdown";
    }

    // The handlers are gone with it.
    struct sigaction current
    {
    };
    ::sigaction (SIGTERM, nullptr, &current);
    EXPECT_EQ (current.sa_handler, SIG_DFL);
}

TEST (QuitSignals, OnceStartedEachSignalQuitsInTheMessageLoopsNextTurn)
{
    int quits = 0;
    QuitSignals signals ([&quits] { ++quits; }, recordEnd);
    signals.startFinished();
    const auto oneTurn = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); };

    oneTurn();
    EXPECT_EQ (quits, 0);

    std::raise (SIGINT);
    std::raise (SIGINT); // two before the loop reads: one quit
    oneTurn();
    EXPECT_EQ (quits, 1);

    std::raise (SIGTERM);
    oneTurn();
    EXPECT_EQ (quits, 2);
}
} // namespace
