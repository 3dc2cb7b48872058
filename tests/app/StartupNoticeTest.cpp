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
// Adds a settings file in the fixture's root folder and a start that goes through it. The
// controller belongs to the base fixture, so a test that starts more than once resets it between
// two starts.
class StartupNoticeTest : public ControllerFixture
{
protected:
    // Only names the file inside the fixture's root folder, so the tests never touch a user's real
    // settings.
    StartupNoticeTest() : settings (root.getChildFile ("settings.cfg"), juce::PropertiesFile::Options()) {}

    /** The controller started as the program starts it, on the stored last used setup; what the
        start then tells the user. */
    std::vector<ScriptedPromptService::Shown> startOn (const juce::String& stored)
    {
        // An empty path leaves the key alone; in a test that has set nothing before, that is the
        // start without any last used setup.
        if (stored.isNotEmpty())
            settings.setValue (RecentFiles::lastUsedSetupKey, stored);

        // Constructed before start() hands the same settings object to the controller, so the
        // notice is given the settings as the previous run left them.
        const StartupNotice notice (settings);
        auto s = services();
        s.userSettings = &settings;
        start (s);

        // The box comes through the message loop: right after the call nothing may be shown, and
        // the 20 ms of dispatching bring it up. Without that run the list would be empty for every
        // caller, and the tests that expect no box would pass without proving anything.
        ScriptedPromptService prompts;
        notice.tellOnceTheWindowIsUp (prompts, controller->isSetupLoaded(), controller->getSetupReadDamage());
        EXPECT_TRUE (prompts.getShown().empty()) << "told only once the window is up";
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return prompts.getShown();
    }

    /** A complete setup file written by the setup writer. */
    juce::File goodSetup (const juce::StringArray& models = {"Q201A"})
    {
        SystemSetup setup;
        setup.setVersion (versionText);
        SetupBuilder::fill (setup, models, {"Stereo"});
        const auto file = root.getChildFile ("Good.tyr");
        // JUCE opens an existing file for appending. Going back to position 0 and truncating makes
        // a second call in the same test replace Good.tyr instead of adding a second setup behind
        // the first. The stream is flushed when it is destroyed at the return, so callers read the
        // complete file.
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        // The time is fixed so that the written setup does not depend on when the test runs.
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
    // Cuts the text just before the line that closes the header, so the file begins like a setup
    // but never gets to its devices or groups.
    damaged.replaceWithText (text.substring (0, text.indexOf ("Header_End")));

    const auto shown = startOn (damaged.getFullPathName());

    EXPECT_FALSE (controller->isSetupLoaded());
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].icon, PromptService::Icon::warning);
    EXPECT_EQ (shown[0].title, "Setup not opened");
    EXPECT_TRUE (shown[0].message.contains (damaged.getFullPathName())) << shown[0].message;
    EXPECT_TRUE (shown[0].message.contains ("no complete setup")) << shown[0].message;
    // Telling about the file must not change it: it still holds exactly the cut text.
    EXPECT_EQ (damaged.loadFileAsString(), text.substring (0, text.indexOf ("Header_End")));
}

TEST_F (StartupNoticeTest, ASetupThatIsGoneIsToldAsGone)
{
    // The path is only stored, the file is never created. The message has to differ from the one
    // for a damaged file.
    const auto gone = root.getChildFile ("Gone.tyr");
    const auto shown = startOn (gone.getFullPathName());

    ASSERT_EQ (shown.size(), 1u);
    EXPECT_TRUE (shown[0].message.contains (gone.getFullPathName()));
    EXPECT_TRUE (shown[0].message.contains ("no longer there")) << shown[0].message;
}

TEST_F (StartupNoticeTest, ASetupWhoseCountsDisagreeWithItsSectionsIsRefusedSayingWhy)
{
    // "1e999" reads as 1: the second device's section would be taken as lines of the group.
    const auto text = goodSetup ({"Q201A", "Q401A"}).loadFileAsString();
    const auto damaged = root.getChildFile ("Counts.tyr");
    // The pattern takes in the line end, so it fits only a count of exactly 2. If it were not
    // found, replace() would hand back the whole, good text and the refusal expected below would
    // not come.
    damaged.replaceWithText (text.replace ("Devices: 2\r\n", "Devices: 1e999\r\n"));
    const auto before = damaged.loadFileAsString();

    const auto shown = startOn (damaged.getFullPathName());

    EXPECT_FALSE (controller->isSetupLoaded());
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Setup not opened");
    EXPECT_TRUE (shown[0].message.contains ("The header counts 1 devices; the file holds 2 device sections."))
        << shown[0].message;

    // The quit writes nothing: the new setup has no file.
    EXPECT_TRUE (controller->WriteSetup (controller->getSetupPath(), false));
    EXPECT_EQ (damaged.loadFileAsString(), before);
}

TEST_F (StartupNoticeTest, ASetupWithANulEvery97BytesIsRefusedSayingWhichSectionsDoNotAgree)
{
    // Nineteen devices: each NUL that takes a section's first or last line would lose a device.
    juce::MemoryBlock bytes;
    // Handled as raw bytes throughout, because a juce::String ends at the first NUL. Only the copy
    // in memory is changed, not the test data.
    ASSERT_TRUE (juce::File (ORV_TEST_DATA_DIR).getChildFile ("setup/all-models-placed.tyr").loadFileAsData (bytes));

    // Index 96 is the 97th byte; the next ones hit are 193 and 290, and so on to the end, wherever
    // they fall in a line.
    for (size_t i = 96; i < bytes.getSize(); i += 97)
        bytes[i] = 0;

    const auto damaged = root.getChildFile ("Nul.tyr");
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto shown = startOn (damaged.getFullPathName());

    EXPECT_FALSE (controller->isSetupLoaded());
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Setup not opened");
    EXPECT_TRUE (shown[0].message.contains ("device sections")) << shown[0].message;

    EXPECT_TRUE (controller->WriteSetup (controller->getSetupPath(), false));
    juce::MemoryBlock after;
    ASSERT_TRUE (damaged.loadFileAsData (after));
    EXPECT_EQ (after, bytes) << "the file stays as it is";
}

/** A last used setup whose level does not read opens without it, never at 0 dB, with a box; the
    shutdown's write-back leaves the file as it is. */
TEST_F (StartupNoticeTest, ASetupReadInPartIsOpenedWithABoxAndNotWrittenBack)
{
    const auto text = goodSetup().loadFileAsString();

    // Four spellings that must not pass for a level: nothing, a word, a hexadecimal number and one
    // with an exponent.
    for (const char* value : {"", "abc", "0x7fffffff", "1e20"})
    {
        SCOPED_TRACE (value);
        const auto damaged = root.getChildFile ("Level.tyr");
        damaged.replaceWithText (text.replace ("Volume: -90\r\n", "Volume: " + juce::String (value) + "\r\n"));
        const auto before = damaged.loadFileAsString();
        // Drops the frames of the pass before, so that the check of the broadcasts below sees only
        // those of this start.
        network->clearReceivedFrames();

        const auto shown = startOn (damaged.getFullPathName());

        EXPECT_TRUE (controller->isSetupLoaded());
        EXPECT_EQ (controller->getSetupPath(), damaged.getFullPathName());
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].title, "Setup opened in part");
        EXPECT_TRUE (shown[0].message.contains (damaged.getFullPathName())) << shown[0].message;
        EXPECT_TRUE (shown[0].message.contains ("\"Volume\"")) << shown[0].message;
        EXPECT_TRUE (shown[0].message.contains ("it is taken as missing")) << shown[0].message;
        EXPECT_TRUE (shown[0].message.contains ("Level.tyr.damaged")) << shown[0].message;

        // Nothing louder than off: the level that played at start (the network held off).
        EXPECT_FLOAT_EQ (controller->getVolume(), MainController::offLevelDb);
        // The level is put together from three bytes, highest first: 00 00 08 gives 8 and passes,
        // 00 01 00 gives 256 and fails. Without any such broadcast the loop has nothing to check,
        // which is fine here: silence is not too loud.
        for (const auto& frame : broadcasts (0x1F))
            EXPECT_LE ((frame[2] << 16) | (frame[3] << 8) | frame[4], 0x08) << "a level above the mute was sent";

        // The shutdown's write-back: the file stays; the user's save keeps the original beside it.
        EXPECT_TRUE (controller->WriteSetup (controller->getSetupPath(), false));
        EXPECT_EQ (damaged.loadFileAsString(), before);
        // Unlike the write-back above, a save the user asks for does replace the file. The
        // unreadable original must then be found under the name with ".damaged" added.
        ASSERT_TRUE (controller->saveSetup (controller->getSetupPath(), false));
        EXPECT_EQ (root.getChildFile ("Level.tyr.damaged").loadFileAsString(), before);
        // The good file had -90; the level that could not be read is now saved as off, -130.
        EXPECT_TRUE (damaged.loadFileAsString().contains ("Volume: -130\r\n"));

        // Every pass uses the same two file names. A copy left here could satisfy the next pass's
        // check, and the controller has to go before startOn() starts another.
        root.getChildFile ("Level.tyr.damaged").deleteFile();
        controller.reset();
    }
}

TEST_F (StartupNoticeTest, AnOpenedSetupOrNoneStoredTellsNothing)
{
    // Nothing stored comes first, while the settings still lack the key; the second start then
    // stores a good setup.
    EXPECT_TRUE (startOn ({}).empty());
    controller.reset();

    EXPECT_TRUE (startOn (goodSetup().getFullPathName()).empty());
    EXPECT_TRUE (controller->isSetupLoaded());
}

//==============================================================================
std::atomic<int> endedBy{0};

// Takes the place of ending the process, so the test lives on and can see which signal came. It
// runs inside the signal handler, hence the plain store to an atomic and nothing more.
void recordEnd (int signal)
{
    endedBy = signal;
}

TEST (QuitSignals, ASignalDuringTheStartEndsAtOnceAfterItGoesThroughTheShutdown)
{
    endedBy = 0;
    {
        // The inner scope destroys the object before the handlers are looked at again. The quit
        // callback is empty because no message loop runs in this test.
        QuitSignals signals ([] {}, recordEnd);
        // raise() returns only after the handler has run, so the result can be checked on the next
        // line.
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
    // sigaction() with a null new action only reads the current one. A handler still installed
    // here would outlive the object it serves.
    EXPECT_EQ (current.sa_handler, SIG_DFL);
}

TEST (QuitSignals, OnceStartedEachSignalQuitsInTheMessageLoopsNextTurn)
{
    int quits = 0;
    QuitSignals signals ([&quits] { ++quits; }, recordEnd);
    signals.startFinished();
    // A limit of 0 ms gives the loop a single short turn, enough to deliver a quit that is already
    // waiting.
    const auto oneTurn = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); };

    oneTurn();
    EXPECT_EQ (quits, 0);

    std::raise (SIGINT);
    std::raise (SIGINT); // two before the loop reads: one quit
    oneTurn();
    EXPECT_EQ (quits, 1);

    // The turn before used up the first request, so a later signal counts as a new one.
    std::raise (SIGTERM);
    oneTurn();
    EXPECT_EQ (quits, 2);
}

TEST (QuitSignals, EveryQuitSignalIsHandledAndQuitsOnceStarted)
{
    // An interrupt (Ctrl+C), a termination (a session's end) and a hang-up (the terminal closing).
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        int quits = 0;
        endedBy = 0;
        {
            QuitSignals signals ([&quits] { ++quits; }, recordEnd);
            struct sigaction installed
            {
            };
            ::sigaction (signal, nullptr, &installed);
            // Has to be an ASSERT and stand before the raise: with the default action the signal
            // would end the whole test program, whereas the ASSERT leaves the test first.
            ASSERT_NE (installed.sa_handler, SIG_DFL) << "signal " << signal << " would end the program unsaved";

            signals.startFinished();
            std::raise (signal);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
            EXPECT_EQ (quits, 1) << "signal " << signal;
            EXPECT_EQ (endedBy.load(), 0) << "signal " << signal;
        }

        struct sigaction after
        {
        };
        ::sigaction (signal, nullptr, &after);
        // Checked for each signal, and it also lets the next pass begin with the default actions.
        EXPECT_EQ (after.sa_handler, SIG_DFL) << "signal " << signal;
    }
}
} // namespace
