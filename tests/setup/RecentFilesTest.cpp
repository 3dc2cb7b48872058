#include "setup/RecentFiles.h"
#include "platform/JobRunner.h"
#include "support/LogCapture.h"
#include "support/StuckFifoRescue.h"
#include "support/TempFolder.h"
#include "support/TurnMessageLoop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
class RecentFilesTest : public ::testing::Test
{
protected:
    RecentFilesTest() { system.createDirectory(); }

    /** A setup file that exists, by number. */
    juce::String setupPath (int n)
    {
        const auto file = temp.child ("setups/s" + juce::String (n) + ".tyr");
        file.create();
        return file.getFullPathName();
    }

    juce::StringArray slots() const
    {
        juce::StringArray result;
        juce::String path;

        for (int i = 0; i < RecentFiles::numSlots && recent.hasRecentFile (i, path); ++i)
            result.add (path);

        return result;
    }

    juce::File listFile() const { return recent.getListFile(); }

    TempFolder temp;
    juce::File system = temp.child ("System");
    juce::PropertySet settings;
    RecentFiles recent{system, settings};
};

TEST_F (RecentFilesTest, AddingMovesToTheTopAndSaves)
{
    for (int n = 9; n >= 0; --n)
        ASSERT_TRUE (recent.addRecentFile (setupPath (n)));

    juce::StringArray expected;
    for (int n = 0; n < 10; ++n)
        expected.add (setupPath (n));
    ASSERT_EQ (slots(), expected);

    // The path in slot 3 moves up; the others keep their order.
    ASSERT_TRUE (recent.addRecentFile (setupPath (3)));
    EXPECT_EQ (slots(), juce::StringArray (setupPath (3), setupPath (0), setupPath (1), setupPath (2), setupPath (4),
                                           setupPath (5), setupPath (6), setupPath (7), setupPath (8), setupPath (9)));

    // A new path on a full list drops the last.
    ASSERT_TRUE (recent.addRecentFile (setupPath (10)));
    EXPECT_EQ (slots().size(), 10);
    EXPECT_EQ (slots()[0], setupPath (10));
    EXPECT_FALSE (slots().contains (setupPath (9)));

    // The file: newest first, CR LF after each line.
    EXPECT_EQ (listFile().loadFileAsString(), slots().joinIntoString ("\r\n") + "\r\n");
}

TEST_F (RecentFilesTest, AListThatIsOnTheDiskAsItStandsIsNotWrittenAgain)
{
    const auto inode = [this]
    {
        struct stat info
        {
        };
        return ::stat (listFile().getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : ino_t{};
    };

    ASSERT_TRUE (recent.addRecentFile (setupPath (1)));
    const auto written = inode();
    ASSERT_TRUE (recent.addRecentFile (setupPath (1))); // every save and open of the same setup
    EXPECT_EQ (inode(), written) << "not replaced";

    listFile().replaceWithText ("changed behind the program's back\r\n");
    ASSERT_TRUE (recent.addRecentFile (setupPath (1)));
    EXPECT_EQ (listFile().loadFileAsString(), setupPath (1) + "\r\n");

    listFile().deleteFile();
    ASSERT_TRUE (recent.addRecentFile (setupPath (1)));
    EXPECT_TRUE (listFile().existsAsFile());
}

TEST_F (RecentFilesTest, AnEmptyPathChangesNothing)
{
    ASSERT_TRUE (recent.addRecentFile (setupPath (1)));
    const auto before = listFile().loadFileAsString();
    EXPECT_FALSE (recent.addRecentFile ({}));
    EXPECT_EQ (listFile().loadFileAsString(), before);
    EXPECT_EQ (slots(), juce::StringArray (setupPath (1)));
}

TEST_F (RecentFilesTest, ThreeEntriesGiveThreeLines)
{
    for (int n = 0; n < 3; ++n)
        recent.addRecentFile (setupPath (n));

    juce::StringArray lines;
    lines.addLines (listFile().loadFileAsString());
    lines.removeEmptyStrings();
    EXPECT_EQ (lines.size(), 3);
}

TEST_F (RecentFilesTest, LoadingKeepsTheFirstTenLinesThatNameFiles)
{
    struct Case
    {
        const char* name;
        std::function<juce::String()> contents;
        bool loaded;
        std::function<juce::StringArray()> expected;
    };

    const Case cases[] = {
        {"twelve lines",
         [this]
         {
             juce::String text;
             for (int n = 0; n < 12; ++n)
                 text << setupPath (n) << "\r\n";
             return text;
         },
         true,
         [this]
         {
             juce::StringArray a;
             for (int n = 0; n < 10; ++n)
                 a.add (setupPath (n));
             return a;
         }},
        {"deleted file and folder named",
         [this]
         {
             return setupPath (1) + "\r\n" + temp.child ("gone.tyr").getFullPathName() + "\r\n" + setupPath (3) +
                    "\r\n" + temp.child ("setups").getFullPathName() + "\r\n" + setupPath (4) + "\r\n";
         },
         true, [this] { return juce::StringArray (setupPath (1), setupPath (3), setupPath (4)); }},
        {"CR-only lines", [this] { return setupPath (1) + "\r" + setupPath (2) + "\r"; }, true,
         [this] { return juce::StringArray (setupPath (1), setupPath (2)); }},
        {"LF-only lines and no last line end", [this] { return setupPath (1) + "\n" + setupPath (2); }, true,
         [this] { return juce::StringArray (setupPath (1), setupPath (2)); }},
        {"relative paths and binary", [] { return juce::String ("s1.tyr\r\n\x01\x02\xc3(\r\n"); }, true,
         [] { return juce::StringArray(); }},
    };

    for (const auto& c : cases)
    {
        RecentFiles fresh (system, settings);
        listFile().replaceWithText (c.contents(), false, false, nullptr);
        EXPECT_EQ (fresh.loadRecentFiles(), c.loaded) << c.name;

        juce::StringArray got;
        juce::String path;
        for (int i = 0; i < RecentFiles::numSlots && fresh.hasRecentFile (i, path); ++i)
            got.add (path);

        EXPECT_EQ (got, c.expected()) << c.name;
    }
}

TEST_F (RecentFilesTest, MissingOrOversizedListsLeaveTheListEmpty)
{
    EXPECT_FALSE (recent.loadRecentFiles());

    // 100 MB of the path: refused without reading it.
    {
        juce::FileOutputStream out (listFile());
        const auto line = setupPath (1) + "\r\n";
        juce::MemoryBlock chunk;
        for (int i = 0; i < 1000; ++i)
            chunk.append (line.toRawUTF8(), line.getNumBytesAsUTF8());
        while (out.getPosition() < 100 * 1000 * 1000)
            out.write (chunk.getData(), chunk.getSize());
    }

    EXPECT_FALSE (recent.loadRecentFiles());
    EXPECT_TRUE (slots().isEmpty());

    // A folder of that name.
    listFile().deleteFile();
    listFile().createDirectory();
    EXPECT_FALSE (recent.loadRecentFiles());
    EXPECT_FALSE (recent.addRecentFile (setupPath (1)));    // not saved ...
    EXPECT_EQ (slots(), juce::StringArray (setupPath (1))); // ... but kept in memory
}

// The program's load reads the list on a worker of the runner and takes it in on the message
// thread: a list slow to read (or naming a file on a share that does not answer) never holds the
// caller. A setup opened meanwhile stays on top of the list that arrives, and is saved with it, not
// over it.
TEST_F (RecentFilesTest, TheProgramsLoadReadsOnAWorkerAndAnOpenMeanwhileStaysOnTop)
{
    listFile().replaceWithText (setupPath (1) + "\r\n" + setupPath (2) + "\r\n", false, false, nullptr);
    const auto listBefore = listFile().loadFileAsString();
    JobRunner runner ("Recent files test", 1);
    juce::WaitableEvent diskAnswers;
    runner.run ("A disk that does not answer yet", [&diskAnswers] (RunnerJob&) { diskAnswers.wait (20000); });

    int loads = 0;
    bool read = false;
    recent.loadRecentFilesOn (runner,
                              [&] (bool listRead)
                              {
                                  ++loads;
                                  read = listRead;
                              });

    EXPECT_TRUE (recent.isLoading());
    EXPECT_TRUE (slots().isEmpty()) << "the list was read on the calling thread";
    EXPECT_TRUE (recent.addRecentFile (setupPath (3)));
    EXPECT_EQ (slots(), juce::StringArray (setupPath (3)));
    EXPECT_EQ (listFile().loadFileAsString(), listBefore) << "saved over the list before it was read";

    diskAnswers.signal();
    ASSERT_TRUE (turnMessageLoopUntil ([&loads] { return loads == 1; }));
    EXPECT_TRUE (read);
    EXPECT_FALSE (recent.isLoading());
    EXPECT_EQ (slots(), juce::StringArray (setupPath (3), setupPath (1), setupPath (2)));
    EXPECT_EQ (listFile().loadFileAsString(), setupPath (3) + "\r\n" + setupPath (1) + "\r\n" + setupPath (2) + "\r\n");

    // A FIFO in the list's place (no writer ever comes) is no list: refused without waiting.
    listFile().deleteFile();
    ASSERT_EQ (::mkfifo (listFile().getFullPathName().toRawUTF8(), 0600), 0);
    {
        StuckFifoRescue rescue (listFile());
        recent.loadRecentFilesOn (runner,
                                  [&] (bool listRead)
                                  {
                                      ++loads;
                                      read = listRead;
                                  });
        ASSERT_TRUE (turnMessageLoopUntil ([&loads] { return loads == 2; }));
        EXPECT_FALSE (rescue.rescued) << "the read waited at the FIFO";
    }

    EXPECT_FALSE (read);
    EXPECT_EQ (slots(), juce::StringArray (setupPath (3), setupPath (1), setupPath (2)));
}

// The program writes the list on a worker of the runner: a list file on a share that does not
// answer never holds the caller. The writes keep their order: the list of the last save is the one
// on the disk, also for saves made while a write waits or runs, and a save once the runner takes no
// more jobs (the shutdown) is written as it is made.
TEST_F (RecentFilesTest, TheProgramsWritesRunOnAWorkerAndTheLastListIsKept)
{
    const auto listOf = [this] (std::initializer_list<int> numbers)
    {
        juce::String text;
        for (const int n : numbers)
            text << setupPath (n) << "\r\n";
        return text;
    };

    JobRunner runner ("Recent files test", 1);
    juce::WaitableEvent diskAnswers;
    runner.run ("A disk that does not answer yet", [&diskAnswers] (RunnerJob&) { diskAnswers.wait (20000); });
    recent.writeOn (runner);

    for (const int n : {1, 2, 3})
        EXPECT_TRUE (recent.addRecentFile (setupPath (n)));

    EXPECT_FALSE (listFile().exists()) << "the list was written on the calling thread";
    diskAnswers.signal();
    ASSERT_TRUE (runner.waitUntilIdle (20000));
    EXPECT_EQ (listFile().loadFileAsString(), listOf ({3, 2, 1}));

    // Saves in quick turn on a runner of several threads: one write at a time, the last list last.
    JobRunner several ("Recent files test, several threads", 4);
    recent.writeOn (several);

    for (int round = 0; round < 40; ++round)
        recent.addRecentFile (setupPath (round % 5));

    ASSERT_TRUE (several.waitUntilIdle (20000));
    EXPECT_EQ (listFile().loadFileAsString(), listOf ({4, 3, 2, 1, 0}));

    several.shutdown();
    EXPECT_TRUE (recent.addRecentFile (setupPath (2)));
    EXPECT_EQ (listFile().loadFileAsString(), listOf ({2, 4, 3, 1, 0})) << "lost to the shutdown";
}

TEST_F (RecentFilesTest, LastUsedSetupLivesInTheSettings)
{
    LogCapture logs;
    juce::String path = "unchanged";
    EXPECT_FALSE (recent.loadLastUsedSetupPath (path));
    EXPECT_EQ (path, "");
    EXPECT_EQ (logs.count ("Get last used setup..."), 1);
    EXPECT_EQ (logs.count ("No last used setup file."), 1);

    EXPECT_TRUE (recent.storeLastUsedSetupPath (setupPath (5)));
    EXPECT_EQ (settings.getValue ("lastUsedSetup"), setupPath (5));
    EXPECT_EQ (slots(), juce::StringArray (setupPath (5)));

    EXPECT_TRUE (recent.loadLastUsedSetupPath (path));
    EXPECT_EQ (path, setupPath (5));
}
} // namespace
