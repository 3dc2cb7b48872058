/*
 * Checks where the program keeps its log and settings, what it does with settings it cannot read
 * or write, and how a second start reaches the one already running. The tests work on real files
 * below a temporary root that serves as HOME, found through a LinuxPlatformInfo with an
 * environment of its own. A settings test puts a file in place, builds an AppFiles::Settings on
 * it, lets that go out of scope and then looks at the disk, the captured log or a second Settings.
 * The scopes matter: values not yet saved reach the file when the object ends.
 */
#include "app/AppFiles.h"
#include "app/SingleInstance.h"
#include "app/ui/MainWindow.h"
#include "support/FifoWriter.h"
#include "support/FilePermissionsObeyed.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// root is declared before platform because the environment lambda reads it through this.
// createTempFile only picks an unused name, so the constructor's body has to make the folder
// itself.
class AppFilesTest : public ::testing::Test
{
protected:
    AppFilesTest()
        : root (juce::File::createTempFile ("orv-app")),
          platform (
              [this] (const char* name)
              {
                  // Two variables are answered and other names give an empty string, so the
                  // environment of whoever runs the tests does not leak in, and the expected paths
                  // are the ones derived from HOME.
                  const juce::String key (name);
                  if (key == "HOME")
                      return root.getFullPathName();
                  if (key == "XDG_CONFIG_DIRS")
                      return root.getChildFile ("etc/xdg").getFullPathName();
                  return juce::String();
              })
    {
        root.createDirectory();
    }

    ~AppFilesTest() override { root.deleteRecursively(); }

    juce::File root;
    LinuxPlatformInfo platform;
};
} // namespace

TEST_F (AppFilesTest, FilesFollowTheXdgConventions)
{
    EXPECT_EQ (AppFiles::logFile (platform), root.getChildFile (".local/state/Korvan/orv4.log"));
    EXPECT_EQ (AppFiles::userSettingsFile (platform), root.getChildFile (".config/Korvan/ORVv4.cfg"));
    EXPECT_EQ (AppFiles::commonSettingsFile (platform), root.getChildFile ("etc/xdg/Korvan/ORVv4.cfg"));
    EXPECT_EQ (platform.getDocumentsFolder(), root.getChildFile ("Documents"));

    // The file is written after platform was built and the next call already follows it, so the
    // answer is not fixed at construction. Dokumente is returned although nobody created it,
    // unlike a pictures folder, which has to exist. Desktop is not named in the file and keeps its
    // usual place under HOME.
    root.getChildFile (".config").createDirectory();
    root.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ (platform.getDocumentsFolder(), root.getChildFile ("Dokumente"));
    EXPECT_EQ (platform.getDesktopFolder(), root.getChildFile ("Desktop"));
}

// The picture chooser starts in the pictures folder the user directories name, and in the home
// folder while there is none: never in a folder that does not exist.
TEST_F (AppFilesTest, PicturesAreLookedForInTheUsersPicturesFolderOrAtHome)
{
    EXPECT_EQ (platform.getPicturesFolder(), root) << "no user directories";

    root.getChildFile (".config").createDirectory();
    const auto dirs = root.getChildFile (".config/user-dirs.dirs");
    dirs.replaceWithText ("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ (platform.getPicturesFolder(), root) << "named, but not there";

    root.getChildFile ("Bilder").createDirectory();
    EXPECT_EQ (platform.getPicturesFolder(), root.getChildFile ("Bilder"));

    // The file still exists but no longer names a pictures folder, while a folder called Pictures
    // now does exist. The answer has to go back to root all the same.
    dirs.replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    root.getChildFile ("Pictures").createDirectory();
    EXPECT_EQ (platform.getPicturesFolder(), root) << "a folder the user directories do not name is not guessed";
}

TEST_F (AppFilesTest, LongLogIsCutToItsLastMillionBytes)
{
    const auto file = AppFiles::logFile (platform);
    file.getParentDirectory().createDirectory();
    std::string big;
    // paddedLeft pads to four digits only, so the lines grow with the number: 10,000 lines of 10
    // bytes, 90,000 of 11 and 20,000 of 12 make 1,330,000 bytes in big.
    for (int i = 0; i < 120000; ++i)
        big += "line " + juce::String (i).paddedLeft ('0', 4).toStdString() + "\n"; // 10 to 12 bytes a line

    file.replaceWithText (juce::String (big));
    const auto lastLine = juce::String ("line 119999");
    {
        // The logger is destroyed before the file is read back, so that what it wrote is on disk
        // and the file is no longer held open.
        auto logger = AppFiles::openLog (file);
    }
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains (lastLine));
    EXPECT_FALSE (text.contains ("line 0000\n")) << "the head was cut";
    // The 200 bytes above the limit leave room for the starting lines, which the logger adds after
    // the cut.
    EXPECT_LT (file.getSize(), AppFiles::maxInitialLogBytes + 200);
    EXPECT_TRUE (text.contains ("ORV4 starting..."));
}

TEST_F (AppFilesTest, UnwritableLogFolderDoesNotStopTheStart)
{
    // A plain file named .local keeps any folder from being made below it, so the log file cannot
    // be created. openLog must still hand back a logger, because callers use it without a check,
    // and writing to it must do no harm.
    root.getChildFile (".local").replaceWithText ("a file where the folder should be");
    auto logger = AppFiles::openLog (AppFiles::logFile (platform));
    ASSERT_NE (logger, nullptr);
    logger->logMessage ("goes nowhere");
}

TEST_F (AppFilesTest, CreatedIsStampedOnFirstStartOnlyAndCommonFileIsTheFallback)
{
    const auto common = AppFiles::commonSettingsFile (platform);
    common.getParentDirectory().createDirectory();
    {
        // PropertiesFile writes its pending changes in its destructor, so the common file is on
        // disk once this scope closes.
        juce::PropertiesFile file (common, AppFiles::settingsOptions());
        file.setValue ("theme", "light");
    }
    {
        AppFiles::Settings settings (AppFiles::userSettingsFile (platform), common);
        EXPECT_FALSE (settings.userFileExisted());
        EXPECT_EQ (settings.getCommonFile(), common);
        EXPECT_EQ (settings.getUserSettings().getValue ("theme"), "light") << "read through the fallback";
        // Months count from 0 in juce::Time, so the 9 here is October and the stamp reads
        // 14.10.22. No save is called: the end of the scope writes the user file, which is why the
        // next Settings finds it existing.
        settings.getUserSettings().setValue ("created", AppFiles::createdStamp (juce::Time (2022, 9, 14, 9, 5, 3)));
    }
    AppFiles::Settings again (AppFiles::userSettingsFile (platform), common);
    EXPECT_TRUE (again.userFileExisted());
    EXPECT_EQ (again.getUserSettings().getValue ("created"), "14.10.22 09:05:03");
}

TEST_F (AppFilesTest, CorruptSettingsGiveDefaults)
{
    const auto file = AppFiles::userSettingsFile (platform);
    file.getParentDirectory().createDirectory();
    // The text breaks off inside a tag. Both getters must then give back the default passed to
    // them, as they would for a key that was never set.
    file.replaceWithText ("<PROPERTIES><VALUE name=");
    AppFiles::Settings settings (file, AppFiles::commonSettingsFile (platform));
    EXPECT_FALSE (settings.getUserSettings().getBoolValue ("keyboardshortcutsenabled", false));
    EXPECT_EQ (settings.getUserSettings().getValue ("theme", "dark"), "dark");
}

namespace
{
/** Settings text nested that many elements deep inside the settings' own element. */
std::string nestedSettings (int depth)
{
    // depth counts the elements below PROPERTIES, which is a level of its own: a depth of 16 gives
    // a document 17 levels deep, the first that is refused.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>";

    for (int i = 0; i < depth; ++i)
        text += "<VALUE>";

    for (int i = 0; i < depth; ++i)
        text += "</VALUE>";

    return text + "</PROPERTIES>\n";
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    // The bytes go to disk as they are, without text conversion, because some cases hold invalid
    // UTF-8 or a zero byte. Deleting and creating first means that an empty case still leaves an
    // existing file of size 0.
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    file.create();

    if (!bytes.empty()) // replaceWithData deletes the file for no bytes
        file.replaceWithData (bytes.data(), bytes.size());
}
} // namespace

// JUCE's XML reader calls itself once per element: a settings file nested 50,000 deep overflowed
// the stack at every start. It is set aside unread, with a line in the log; the start goes on with
// the defaults, and the next save writes a fresh file. An all-users file of that kind is left out.
TEST_F (AppFilesTest, ASettingsFileNestedTooDeepIsSetAsideAndTheDefaultsApply)
{
    // Has to exist before the first Settings, since the lines about unreadable files are logged
    // while that is being built.
    LogCapture logs;
    const auto user = AppFiles::userSettingsFile (platform);
    const auto common = AppFiles::commonSettingsFile (platform);
    const auto deep = nestedSettings (50000);
    writeBytes (user, deep);
    writeBytes (common, deep);

    {
        // Neither file can be used, so the theme comes from the default given. userFileExisted is
        // false because the deep file has been moved away, which makes this look like a first
        // start.
        AppFiles::Settings settings (user, common);
        EXPECT_FALSE (settings.userFileExisted());
        EXPECT_EQ (settings.getUserSettings().getValue ("theme", "dark"), "dark");
        settings.getUserSettings().setValue ("theme", "light");
    }

    const auto aside = user.getSiblingFile ("ORVv4.cfg.unreadable");
    EXPECT_EQ (aside.getSize(), static_cast<juce::int64> (deep.size())) << "kept as it was";
    // Both counts are taken before next is built, because the common file is still in its place
    // and next meets it again.
    EXPECT_EQ (logs.count ("Settings file " + user.getFullPathName() +
                           " does not read (its elements are nested deeper than 16): set aside as " +
                           aside.getFullPathName() + ", defaults used"),
               1);
    EXPECT_EQ (logs.count ("Settings file " + common.getFullPathName() +
                           " does not read (its elements are nested deeper than 16): not used"),
               1);
    EXPECT_EQ (common.getSize(), static_cast<juce::int64> (deep.size())) << "not ours to move";

    // The user file now holds what the first Settings wrote at the end of its scope, so it reads
    // normally, even with the deep common file still beside it.
    AppFiles::Settings next (user, common);
    EXPECT_TRUE (next.userFileExisted());
    EXPECT_EQ (next.getUserSettings().getValue ("theme"), "light");
}

// What is no settings file of ours is read by no reader of JUCE's: each is set aside with its
// reason, and what the user had set aside before is kept beside it.
TEST_F (AppFilesTest, SettingsThatDoNotReadAreSetAsideWithTheirReason)
{
    LogCapture logs;
    const auto user = AppFiles::userSettingsFile (platform);

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* reason;
    };

    // The entity a is defined as two references to itself, so a reader that expanded it would
    // never finish. The refusal rests on the DOCTYPE alone, before anything is expanded.
    const std::string entities = "<?xml version=\"1.0\"?>\n<!DOCTYPE PROPERTIES [<!ENTITY a \"&a;&a;\">]>\n"
                                 "<PROPERTIES><VALUE name=\"theme\" val=\"&a;\"/></PROPERTIES>\n";
    // The binary case passes its length, 8, because the last byte is zero and a plain C string
    // would end before it. Its 0x8b is a continuation byte with no lead byte before it, and 0xff
    // occurs nowhere in UTF-8, so both texts fail the same check.
    const Case cases[] = {
        {"cut short", "<PROPERTIES><VALUE name=", "it holds no settings"},
        {"another document", "<?xml version=\"1.0\"?><OTHER/>", "it holds no settings"},
        {"empty", "", "it holds no settings"},
        {"entities defined through each other", entities, "it holds a document type declaration"},
        {"binary and compressed", std::string ("CPRP\x1f\x8b\x08\x00", 8), "it is no UTF-8 text"},
        {"not UTF-8", "<PROPERTIES><VALUE name=\"theme\" val=\"\xff\"/></PROPERTIES>", "it is no UTF-8 text"},
        {"17 deep", nestedSettings (16), "its elements are nested deeper than 16"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeBytes (user, c.bytes);
        const auto line = juce::String ("does not read (") + c.reason + "): set aside as ";
        // Three cases share the reason about holding no settings, and the log keeps growing over
        // the loop. Each round therefore compares with the count just before it instead of
        // expecting 1.
        const int before = logs.count (line);

        {
            AppFiles::Settings settings (user, {});
            EXPECT_EQ (settings.getUserSettings().getValue ("theme", "dark"), "dark");
        }

        EXPECT_EQ (logs.count (line), before + 1);
        // Nothing was set in this Settings, so its end writes no fresh file and the moved one
        // leaves the place empty.
        EXPECT_FALSE (user.exists());
    }

    // The wildcard also finds asides whose names had to differ from the first. Seven cases must
    // leave seven files; fewer would mean that a later one overwrote an earlier one.
    auto kept = user.getParentDirectory().findChildFiles (juce::File::findFiles, false, "ORVv4*.unreadable");
    EXPECT_EQ (kept.size(), static_cast<int> (std::size (cases))) << "none set aside replaces another";

    // A FIFO is set aside without being opened (the start would wait for a writer), and so is a
    // file larger than any settings of ours.
    user.deleteFile();
    {
        FifoWriter fifo (user);
        ASSERT_TRUE (fifo.wasMade());
        AppFiles::Settings settings (user, {});
        EXPECT_FALSE (fifo.release()) << "the FIFO was opened";
    }
    EXPECT_EQ (logs.count ("does not read (it is no regular file): set aside as "), 1);

    user.deleteFile();
    // The two tags add 25 bytes to maxSettingsBytes spaces, which puts the file just over the
    // limit while it stays well-formed. So its size is what gets it refused.
    writeBytes (user, "<PROPERTIES>" + std::string (AppFiles::maxSettingsBytes, ' ') + "</PROPERTIES>");
    AppFiles::Settings large (user, {});
    EXPECT_EQ (logs.count ("does not read (it is larger than 4194304 bytes): set aside as "), 1);

    // Settings as the program writes them read as they are.
    large.getUserSettings().setValue ("theme", "light");
    // large is still alive when good reads the file, so the value has to be saved explicitly here
    // and cannot wait for the destructor.
    ASSERT_TRUE (large.save());
    AppFiles::Settings good (user, {});
    EXPECT_EQ (good.getUserSettings().getValue ("theme"), "light");
    // The seven cases, the FIFO and the large file make nine lines. A tenth would mean that the
    // program's own output was refused.
    EXPECT_EQ (logs.count ("does not read"), static_cast<int> (std::size (cases)) + 2);
}

TEST_F (AppFilesTest, HiddenWindowKeepsTheStoredGeometry)
{
    juce::PropertiesFile settings (root.getChildFile ("window.cfg"), AppFiles::settingsOptions());
    settings.setValue ("Window_X", 11);
    settings.setValue ("Window_Width", 640);
    // With false the bounds passed in are ignored and the stored 11 and 640 survive. The second
    // call passes the same bounds with true, which shows that the flag alone decides.
    MainWindow::storeGeometry (&settings, false, {30, 40, 700, 500});
    EXPECT_EQ (settings.getIntValue ("Window_X"), 11);
    EXPECT_EQ (settings.getIntValue ("Window_Width"), 640);

    MainWindow::storeGeometry (&settings, true, {30, 40, 700, 500});
    EXPECT_EQ (settings.getIntValue ("Window_X"), 30);
    EXPECT_EQ (settings.getIntValue ("Window_Height"), 500);
}

TEST_F (AppFilesTest, SecondInstancePassesItsCommandLine)
{
    const auto runtime = root.getChildFile ("run");
    // The event and line are declared before first because its callback refers to both: locals are
    // destroyed in reverse order, so first goes while they still exist. The callback sets line
    // before it signals, and the test reads line after the wait, so the two never touch it at
    // once.
    juce::WaitableEvent received;
    juce::String line;
    SingleInstance first (runtime);
    ASSERT_TRUE (first.becomeFirst (
        [&] (const juce::String& text)
        {
            line = text;
            received.signal();
        }));

    SingleInstance second (runtime);
    // The second object must be turned away before it passes anything on. Its own callback is
    // empty, since the text has to arrive at the first one.
    EXPECT_FALSE (second.becomeFirst ([] (const juce::String&) {}));
    EXPECT_TRUE (second.passToFirst ("--sim demo.json"));
    EXPECT_TRUE (received.wait (5000));
    EXPECT_EQ (line, "--sim demo.json");
}

namespace
{
/** What a run killed without cleaning up leaves: a bound socket file that nobody listens on. */
void leaveStaleSocket (const juce::File& socketFile)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (fd, 0);
    // Zeroing the whole address also ends the path: string::copy below writes no terminator, and
    // the length check before it is strict so that at least one zero byte remains.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = socketFile.getFullPathName().toStdString();
    ASSERT_LT (path.size(), sizeof (address.sun_path));
    path.copy (address.sun_path, path.size());
    // bind creates the socket file and closing the descriptor does not remove it. As listen is
    // never called, a later connection to the file is refused.
    EXPECT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ::close (fd);
}
} // namespace

TEST_F (AppFilesTest, AStartAfterAnEarlierRunInTheSameFolderIsFoundByTheNextStart)
{
    // Both rounds first run an instance that ends properly, and they use separate folders so that
    // neither sees the other's socket. The killed round then puts a dead socket file back, which
    // the next becomeFirst has to replace instead of taking it for a running program.
    for (const bool killed : {false, true})
    {
        const auto runtime = root.getChildFile (killed ? "run-killed" : "run-quit");
        const auto socketFile = runtime.getChildFile ("orv4.sock");

        {
            SingleInstance earlier (runtime);
            ASSERT_TRUE (earlier.becomeFirst ([] (const juce::String&) {}));
            EXPECT_TRUE (socketFile.exists());
        }

        EXPECT_FALSE (socketFile.exists()) << "a run that quits takes its socket with it";

        if (killed)
            leaveStaleSocket (socketFile);

        juce::WaitableEvent received;
        juce::String line;
        SingleInstance running (runtime);
        ASSERT_TRUE (running.becomeFirst (
            [&] (const juce::String& text)
            {
                line = text;
                received.signal();
            }));

        // Becoming first is not enough after a stale file: the new instance must also be reachable
        // at the same path, or a further start would find nobody to pass its command line to.
        SingleInstance next (runtime);
        EXPECT_FALSE (next.becomeFirst ([] (const juce::String&) {}));
        ASSERT_TRUE (next.passToFirst ("--sim")) << (killed ? "after a killed run" : "after a run that quit");
        EXPECT_TRUE (received.wait (5000));
        EXPECT_EQ (line, "--sim");
    }
}

// A settings file that is a symbolic link (a dotfile manager's) keeps being one: the settings go to
// the file it leads to, through a link given as an absolute or a relative path or through a second
// link; the link stays and no other file is left beside the linked one.
TEST_F (AppFilesTest, SettingsAreWrittenThroughASymbolicLinkToItsTarget)
{
    const auto user = AppFiles::userSettingsFile (platform);
    const auto dotfiles = root.getChildFile ("dotfiles");

    struct Case
    {
        const char* name;
        const char* linkText; // what the user file's link holds
        const char* hop;      // a link between, in the dotfiles folder, leading to the file ("": none)
    };

    const Case cases[] = {
        {"absolute", "", ""},
        {"relative", "../../dotfiles/korvan.cfg", ""},
        {"through a second link", "", "hop.cfg"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both folders are emptied for each case, because the counts of files at the end of the
        // loop would otherwise include leftovers of the case before.
        dotfiles.deleteRecursively();
        user.getParentDirectory().deleteRecursively();
        ASSERT_TRUE (dotfiles.createDirectory());
        ASSERT_TRUE (user.getParentDirectory().createDirectory());
        const auto linked = dotfiles.getChildFile ("korvan.cfg");
        {
            juce::PropertiesFile file (linked, AppFiles::settingsOptions());
            file.setValue ("theme", "light");
        }

        auto leadsTo = linked.getFullPathName();

        if (juce::String (c.hop).isNotEmpty())
        {
            // createSymbolicLink makes the link at its argument, leading to the file it is called
            // on. The chain is then the user file, hop.cfg, korvan.cfg, and a save that follows
            // one link only would replace hop.cfg by a file.
            ASSERT_TRUE (linked.createSymbolicLink (dotfiles.getChildFile (c.hop), true));
            leadsTo = dotfiles.getChildFile (c.hop).getFullPathName();
        }

        // A relative text counts from the folder of the link, not from the working directory: from
        // .config/Korvan, two steps up lead to root and from there into dotfiles. The system call
        // below stores this text unchanged, so it can be compared exactly afterwards.
        const auto linkText = juce::String (c.linkText).isNotEmpty() ? juce::String (c.linkText) : leadsTo;
        ASSERT_EQ (::symlink (linkText.toRawUTF8(), user.getFullPathName().toRawUTF8()), 0);

        {
            AppFiles::Settings settings (user, {});
            EXPECT_TRUE (settings.userFileExisted());
            EXPECT_EQ (settings.getUserSettings().getValue ("theme"), "light") << "read through the link";
            settings.getUserSettings().setValue ("theme", "dark");
            EXPECT_TRUE (settings.save());
            EXPECT_TRUE (settings.whyUnsaved().isEmpty());
        }

        EXPECT_TRUE (user.isSymbolicLink()) << "the link was replaced by a file";
        EXPECT_EQ (user.getNativeLinkedTarget(), linkText);
        juce::PropertiesFile written (linked, AppFiles::settingsOptions());
        EXPECT_EQ (written.getValue ("theme"), "dark") << "the linked file did not get the settings";
        // With a hop the folder holds korvan.cfg and hop.cfg, otherwise korvan.cfg alone. One more
        // would be a temporary file left behind by the save.
        EXPECT_EQ (dotfiles.getNumberOfChildFiles (juce::File::findFilesAndDirectories), c.hop[0] != 0 ? 2 : 1);
        EXPECT_EQ (user.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

// Settings that cannot be written are said once, in the log with the reason and by the notice,
// never dropped without a word: a config folder that is a file, or that cannot be written, seen at
// the start; a folder that goes while the program runs, seen by the save that fails.
class UnwritableSettingsTest : public AppFilesTest
{
protected:
    // At most one of the two functions is set, and an empty one is skipped. With both empty, the
    // test has prepared the folder itself before the check.
    struct Case
    {
        const char* name;
        std::function<void()> beforeTheStart, whileItRuns;
        const char* reason;
    };

    // Runs before the base destructor, which could not delete root while a read-only folder with
    // contents is inside it.
    ~UnwritableSettingsTest() override { free(); }

    void free()
    {
        // Write permission comes back first, because entries cannot be removed from a read-only
        // folder. The path may be a folder or a file at this point, and each needs its own way of
        // deletion.
        folder.setReadOnly (false);
        folder.isDirectory() ? (void)folder.deleteRecursively() : (void)folder.deleteFile();
    }

    void makeFolderAFile()
    {
        free();
        folder.create(); // its parent made, the file empty
        folder.replaceWithText ("not a folder");
    }

    /** A start with the case's folder, two saves, and the end: one line, one notice, no file. */
    void expectSaidOnce (const Case& c)
    {
        const auto line = "Settings file " + user.getFullPathName() + " cannot be written (its folder " +
                          folder.getFullPathName() + " " + c.reason + "): the settings are not saved";
        const int before = logs.count (line);
        int notices = 0;
        {
            AppFiles::Settings settings (user, {});

            // The notice can be asked for at two moments. Here the callback is registered while
            // all is well and must be called by the save that fails. Without whileItRuns it is
            // registered only after the failures, further down, and must then be called for a
            // problem already known.
            if (c.whileItRuns != nullptr)
            {
                settings.tellUnsavedTo ([&notices] { ++notices; });
                EXPECT_EQ (notices, 0) << "nothing to say yet";
                c.whileItRuns();
            }

            // Two different values make sure that there is something to write both times. The
            // second failure must add neither a line nor a notice.
            for (const char* theme : {"light", "dark"})
            {
                settings.getUserSettings().setValue ("theme", theme);
                EXPECT_FALSE (settings.save());
            }

            EXPECT_TRUE (settings.whyUnsaved().contains (c.reason)) << settings.whyUnsaved();
            settings.tellUnsavedTo ([&notices] { ++notices; });
        }

        // Counted after the scope has closed, so a last attempt to write when the object ends is
        // covered as well.
        EXPECT_EQ (logs.count (line), before + 1) << "said once, with the reason";
        EXPECT_EQ (notices, 1) << "the notice given once";
        EXPECT_FALSE (user.exists());
    }

    LogCapture logs;
    // Initialised in the order of declaration: user needs platform from the base class, and folder
    // needs user.
    const juce::File user = AppFiles::userSettingsFile (platform);
    const juce::File folder = user.getParentDirectory();
};

TEST_F (UnwritableSettingsTest, SettingsThatCannotBeWrittenAreSaidOnce)
{
    const Case cases[] = {
        {"the folder is a file", [this] { makeFolderAFile(); }, nullptr, "is a file"},
        {"the folder goes while it runs", nullptr, [this] { makeFolderAFile(); }, "is a file"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        free();

        if (c.beforeTheStart != nullptr)
            c.beforeTheStart();

        expectSaidOnce (c);
    }
}

TEST_F (UnwritableSettingsTest, SettingsInAReadOnlyFolderAreSaidOnce)
{
    // The superuser normally writes into read-only folders, and the save would then succeed. The
    // object has to live until the check is over.
    FilePermissionsObeyed obeyed; // the superuser too
    ASSERT_TRUE (obeyed.isObeyed());
    folder.createDirectory();
    folder.setReadOnly (true);

    expectSaidOnce ({"the folder is read-only", nullptr, nullptr, "cannot be written"});
}
