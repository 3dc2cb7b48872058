// A quit in the first moments after the start: the last used setup has been read, but the
// controller thread puts it in place only after its start-up pause, and until then the open setup
// is the empty one the controller starts with. The shutdown's save must never write that one over
// the user's file, whichever step of the start the quit comes at, and the shutdown's automatic
// standby follows the user's setup.

#include "controller/ControllerInternals.h"
#include "setup/RecentFiles.h"
#include "support/ControllerFixture.h"

namespace
{
/** The setup a file holds, as the writer writes it with a fixed stamp: files that hold the same
    devices, groups and values give the same text. */
juce::String setupIn (const juce::File& file)
{
    juce::FileInputStream in (file);
    SystemSetup setup;

    if (!in.openedOk() || !setup.readFromStream (&in))
        return "(no setup)";

    juce::MemoryOutputStream out;
    const FixedClock clock (juce::Time (2026, 0, 1, 0, 0));
    setup.writeToStream (&out, clock, nullptr);
    return out.toString();
}

class QuitAtStart : public ControllerFixture
{
protected:
    QuitAtStart()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "orv4-test";
        settings = std::make_unique<juce::PropertiesFile> (root.getChildFile ("user.settings"), options);
    }

    ~QuitAtStart() override { controller.reset(); }

    /** The next command the start queued for the controller thread, run as the thread would; false
        when none is left. */
    bool runNextCommand (juce::String& name)
    {
        auto& context = ControllerInternals::context (*controller);
        const ControllerOwner::Turn turn;
        return context.commands.runNext (&name);
    }

    /** The shutdown's part that concerns the setup, in its order: the controller stopped (what
        waits is dropped), the open setup written back to its path, the automatic standby asked
        for and sent from here. */
    void quit()
    {
        controller->stop();
        controller->runWaitingCommands();
        controller->WriteSetup (controller->getSetupPath(), false);
        controller->standbyIfAutomaticShutDown();
        controller->runWaitingCommands();
        controller->getCloud().waitForBackgroundWork (60000); // a bound for a hang, not a measure
    }

    std::unique_ptr<juce::PropertiesFile> settings;
};
} // namespace

TEST_F (QuitAtStart, AQuitAtEveryStepOfTheStartKeepsTheUsersSetupInItsFile)
{
    // The user's setup: 19 devices in a group, set to go into standby when the program ends.
    const auto file = root.getChildFile ("Studio.tyr");
    const auto fixture = juce::File (ORV_TEST_DATA_DIR).getChildFile ("setup/all-models-placed.tyr");
    ASSERT_TRUE (file.replaceWithText (
        fixture.loadFileAsString().replace ("AutomaticShutDown: 0", "AutomaticShutDown: 1"), false, false, "\r\n"));
    settings->setValue (RecentFiles::lastUsedSetupKey, file.getFullPathName());
    const auto users = setupIn (file);
    ASSERT_TRUE (users.contains ("Devices: 19")) << users;
    ASSERT_TRUE (users.contains ("AutomaticShutDown: 1"));
    const std::vector<Bytes> standby{
        {0xFF, 0x3A, 0x03, 0x02}, {0xFF, 0x3A, 0x03, 0x02}, {0xFF, 0x3A, 0x03, 0x00}, {0xFF, 0x3A, 0x03, 0x00}};

    // A quit before the first command of the start ran, after the first, and so on until none is
    // left: the start's steps, the setup's swap among them.
    juce::StringArray stepsSeen;

    for (bool startOver = false; !startOver;)
    {
        network->clearReceivedFrames();
        auto s = services();
        s.userSettings = settings.get();
        create (s);
        controller->initialise (versionText);
        waitForStartupRead();
        ASSERT_TRUE (controller->isSetupLoaded());

        juce::String name, ranLast = "nothing";
        const int steps = stepsSeen.size() + 1;

        for (int i = 0; i < steps; ++i)
        {
            if (!runNextCommand (name))
            {
                startOver = true; // the quit below comes after every step of the start
                break;
            }

            ranLast = name;
        }

        if (!startOver)
            stepsSeen.add (ranLast);

        SCOPED_TRACE ("a quit after " + ranLast.toStdString());
        quit();

        EXPECT_EQ (setupIn (file), users) << "the file keeps every device, group and value";
        EXPECT_EQ (broadcasts (0x3A), standby) << "the user's setup asks for the standby";
        controller.reset();
    }

    EXPECT_TRUE (stepsSeen.contains ("setup swap")) << stepsSeen.joinIntoString (", ");
    EXPECT_GE (stepsSeen.indexOf ("setup swap"), 1) << "a step of the start comes before the swap";
}

// A save asked for while a setup just read waits for its swap writes nothing (it would write the
// setup open before into the new file); once the setup is in place the same save writes it.
TEST_F (QuitAtStart, ASaveWaitsForTheSetupJustReadToBeInPlace)
{
    start();
    place ("Q201A", 0x201A01, 0, 0);
    const auto first = root.getChildFile ("First.tyr");
    ASSERT_TRUE (controller->WriteSetup (first.getFullPathName(), false));
    const auto firstSetup = setupIn (first);

    const auto second = root.getChildFile ("Second.tyr");
    const auto fixture = juce::File (ORV_TEST_DATA_DIR).getChildFile ("setup/all-models-placed.tyr");
    ASSERT_TRUE (fixture.copyFileTo (second));
    const auto secondSetup = setupIn (second);
    ASSERT_NE (firstSetup, secondSetup);

    ASSERT_TRUE (controller->ReadSetup (second.getFullPathName()));
    EXPECT_EQ (controller->getSetupPath(), second.getFullPathName());
    EXPECT_FALSE (controller->WriteSetup (second.getFullPathName(), false)) << "nothing written before the swap";
    EXPECT_EQ (setupIn (second), secondSetup);
    EXPECT_EQ (logs.count ("is not in place yet: nothing is written"), 1);

    runCommands(); // the swap
    EXPECT_TRUE (controller->WriteSetup (second.getFullPathName(), false));
    EXPECT_EQ (setupIn (second), secondSetup);
    EXPECT_EQ (setupIn (first), firstSetup);
}
