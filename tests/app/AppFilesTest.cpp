#include "app/AppFiles.h"
#include "app/SingleInstance.h"
#include "app/ui/MainWindow.h"

#include <gtest/gtest.h>

namespace
{
class AppFilesTest : public ::testing::Test
{
protected:
    AppFilesTest()
        : root (juce::File::createTempFile ("orv-app")),
          platform (
              [this] (const char* name)
              {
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

    root.getChildFile (".config").createDirectory();
    root.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ (platform.getDocumentsFolder(), root.getChildFile ("Dokumente"));
    EXPECT_EQ (platform.getDesktopFolder(), root.getChildFile ("Desktop"));
}

TEST_F (AppFilesTest, LongLogIsCutToItsLastMillionBytes)
{
    const auto file = AppFiles::logFile (platform);
    file.getParentDirectory().createDirectory();
    std::string big;
    for (int i = 0; i < 120000; ++i)
        big += "line " + juce::String (i).paddedLeft ('0', 4).toStdString() + "\n"; // 10 to 12 bytes a line

    file.replaceWithText (juce::String (big));
    const auto lastLine = juce::String ("line 119999");
    {
        auto logger = AppFiles::openLog (file);
    }
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains (lastLine));
    EXPECT_FALSE (text.contains ("line 0000\n")) << "the head was cut";
    EXPECT_LT (file.getSize(), AppFiles::maxInitialLogBytes + 200);
    EXPECT_TRUE (text.contains ("ORV4 starting..."));
}

TEST_F (AppFilesTest, UnwritableLogFolderDoesNotStopTheStart)
{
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
        juce::PropertiesFile file (common, AppFiles::settingsOptions());
        file.setValue ("theme", "light");
    }
    {
        AppFiles::Settings settings (AppFiles::userSettingsFile (platform), common);
        EXPECT_FALSE (settings.userFileExisted());
        EXPECT_EQ (settings.getCommonFile(), common);
        EXPECT_EQ (settings.getUserSettings().getValue ("theme"), "light") << "read through the fallback";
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
    file.replaceWithText ("<PROPERTIES><VALUE name=");
    AppFiles::Settings settings (file, AppFiles::commonSettingsFile (platform));
    EXPECT_FALSE (settings.getUserSettings().getBoolValue ("keyboardshortcutsenabled", false));
    EXPECT_EQ (settings.getUserSettings().getValue ("theme", "dark"), "dark");
}

TEST_F (AppFilesTest, HiddenWindowKeepsTheStoredGeometry)
{
    juce::PropertiesFile settings (root.getChildFile ("window.cfg"), AppFiles::settingsOptions());
    settings.setValue ("Window_X", 11);
    settings.setValue ("Window_Width", 640);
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
    EXPECT_FALSE (second.becomeFirst ([] (const juce::String&) {}));
    EXPECT_TRUE (second.passToFirst ("--sim demo.json"));
    EXPECT_TRUE (received.wait (5000));
    EXPECT_EQ (line, "--sim demo.json");
}
