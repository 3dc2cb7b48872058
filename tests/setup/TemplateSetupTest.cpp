// The template setup copied into the setup-files folder and opened.

#include "setup/TemplateSetup.h"
#include "support/SetupFilesFixture.h"

#include <gtest/gtest.h>

namespace
{
class TemplateSetupTest : public ::testing::Test, public SetupFilesFixture
{
protected:
    juce::File templateFile() const { return folders.getTemplateFolder().getChildFile ("template.tyr"); }

    /** Writes a template of these groups with a calibration file of its first group. */
    void writeTemplate (const juce::StringArray& groups, const std::string& calibration)
    {
        // The list needs at least one name, since groups[0] becomes the folder of the calibration
        // file.
        auto setup = makeSetup ({"Q201A", "Q401A"}, groups);
        juce::MemoryOutputStream out;
        ASSERT_TRUE (setup->writeToStream (&out, clock, nullptr));
        writeBytes (templateFile(), out.toString().toStdString());
        writeBytes (folders.getTemplateFolder().getChildFile ("_template/" + groups[0] + "/1001.tt"), calibration);
    }

    // Base classes are constructed before members, so folders and files exist by the time they are
    // passed in here.
    TemplateSetup templates{folders.getTemplateFolder(), folders.getSetupFilesFolder(), files};
};

TEST_F (TemplateSetupTest, ImportedTwiceTheSecondReplacesTheCopyAndRefreshesItsData)
{
    writeTemplate ({"Stereo"}, "first");
    ASSERT_TRUE (templates.importTemplateSetup());

    const auto copy = setupFile ("SetupFromTemplate.tyr");
    EXPECT_EQ (files.getCurrentSetupPath(), copy);
    EXPECT_EQ (swap.open->getGroupName (1), "Stereo");
    EXPECT_EQ (bytesOf (setupFile ("_SetupFromTemplate/Stereo/1001.tt")), "first");
    EXPECT_EQ (logs.getLines()[0], "Importingting a templete setup");
    EXPECT_EQ (logs.count ("\tDuplicating data folder: " +
                           folders.getTemplateFolder().getChildFile ("_template").getFullPathName() + " to " +
                           setupFile ("_SetupFromTemplate").getFullPathName()),
               1);

    // This file lies only beside the copy, so finding it after the second import shows that the
    // data folder is written over and not emptied first.
    writeBytes (setupFile ("_SetupFromTemplate/Stereo/mine.tt"), "mine");
    // Both the group list and the calibration bytes change, so a stale setup and a stale data
    // folder would each be noticed.
    writeTemplate ({"Stereo", "Movie"}, "second");
    ASSERT_TRUE (templates.importTemplateSetup());
    EXPECT_EQ (swap.open->getGroupCount(), 2);
    EXPECT_EQ (bytesOf (copy), bytesOf (templateFile()));
    EXPECT_EQ (bytesOf (setupFile ("_SetupFromTemplate/Stereo/1001.tt")), "second");
    EXPECT_EQ (bytesOf (setupFile ("_SetupFromTemplate/Stereo/mine.tt")), "mine"); // other files stay
}

TEST_F (TemplateSetupTest, ASaveAfterTheImportWritesTheCopyNotTheTemplate)
{
    writeTemplate ({"Stereo"}, "calibration");
    // Taken before the import, so a change made to the template by the import itself would show as
    // well as one made by the save.
    const auto templateBytes = bytesOf (templateFile());
    ASSERT_TRUE (templates.importTemplateSetup());

    swap.open->setActiveGroupName ("Renamed");
    ASSERT_TRUE (files.writeBackToCurrentPath (*swap.open));
    EXPECT_EQ (bytesOf (templateFile()), templateBytes);
    EXPECT_NE (bytesOf (setupFile ("SetupFromTemplate.tyr")).find ("Renamed"), std::string::npos);
}

TEST_F (TemplateSetupTest, NoUsableTemplateKeepsTheOpenSetupAndAnEarlierCopy)
{
    writeTemplate ({"Stereo"}, "first");
    ASSERT_TRUE (templates.importTemplateSetup());
    // Compared by address below: after a failed import this very object is still open, not an
    // equal one loaded anew.
    auto* open = swap.open.get();
    const auto copyBytes = bytesOf (setupFile ("SetupFromTemplate.tyr"));

    struct Case
    {
        const char* name;
        std::function<void()> make;
        const char* logLine;
    };

    // The loop has already deleted the template when make runs, so the first case only confirms
    // that it is gone. A folder of the template's name counts as no file and logs the same line.
    // The damaged file announces two devices and then ends, so it fails while being read.
    const Case cases[] = {
        {"missing", [this] { EXPECT_FALSE (templates.hasTemplate()); }, "File doesn't exists."},
        {"a folder", [this] { templateFile().createDirectory(); }, "File doesn't exists."},
        {"damaged", [this] { writeBytes (templateFile(), "Magic: ORV4_v2\r\nDevices: 2\r\n"); },
         "\t### Template reading FAILED! ### "},
    };

    for (const auto& c : cases)
    {
        templateFile().deleteRecursively();
        c.make();
        // The first two cases share a log line, so the check is for one more than before and not
        // for a total of one.
        const int before = logs.count (c.logLine);
        EXPECT_FALSE (templates.importTemplateSetup()) << c.name;
        EXPECT_EQ (logs.count (c.logLine), before + 1) << c.name;
        EXPECT_EQ (swap.open.get(), open) << c.name;
        EXPECT_EQ (bytesOf (setupFile ("SetupFromTemplate.tyr")), copyBytes) << c.name;
    }
}
} // namespace
