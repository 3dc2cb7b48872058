// The setup's last write as the program goes (the shutdown, a display that went): after the
// controller thread's stop, with the group the user asked for last.

#include "app/SetupAtExit.h"
#include "support/ControllerFixture.h"

#include <gtest/gtest.h>

namespace
{
class SetupAtExitTest : public ControllerFixture
{
protected:
    /** The "Active_Group" the file names. */
    static int activeGroupIn (const juce::File& file)
    {
        for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
            if (line.startsWith ("Active_Group:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

        return 0;
    }
};
} // namespace

// A group activation asked for but still waiting when the program goes is dropped by the stop:
// the file names that group all the same, so that the next start activates it.
TEST_F (SetupAtExitTest, TheFileNamesTheGroupAskedForLast)
{
    start();
    placeInGroup ("Q201A", 0x10A001, 1, 0);
    controller->addGroup();
    runCommands();
    controller->activateGroup (1, false);
    runCommands();
    const auto file = root.getChildFile ("Studio.tyr");
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    ASSERT_EQ (activeGroupIn (file), 1);

    controller->activateGroup (2, false); // waits, and is dropped by the stop

    EXPECT_TRUE (SetupAtExit::write (*controller));
    EXPECT_EQ (activeGroupIn (file), 2);
    EXPECT_EQ (controller->getActiveGroupNumber(), 2);
}

// A write that fails as the program goes has no one left to tell: the log says which file was not
// written (here a folder has taken the setup file's place).
TEST_F (SetupAtExitTest, AFailedWriteIsLogged)
{
    start();
    placeInGroup ("Q201A", 0x10A001, 1, 0);
    const auto file = root.getChildFile ("Studio.tyr");
    ASSERT_TRUE (controller->WriteSetup (file.getFullPathName(), false));
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());

    EXPECT_FALSE (SetupAtExit::write (*controller));
    EXPECT_EQ (logs.count ("Setup at exit: not written to " + file.getFullPathName()), 1);
}
