/*
 * Drives the application's command target directly with known and unknown ids and checks what each
 * call returns and logs. One application object and one log serve all the cases, so each case
 * measures from the number of lines already logged before it.
 */
#include "app/ui/ORVv4Application.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

// The application object before start-up (no settings, controller or window): what its command
// target does on its own.
TEST (ApplicationCommandTargetTest, EveryPerformLogsItsIdFirstAndUnknownIdsFail)
{
    ORVv4Application app;
    LogCapture log;

    struct Case
    {
        int id;
        bool performed;
        const char* followingLine;
    };

    const Case cases[] = {
        {0, false, nullptr}, {23, false, nullptr},    {-5, false, nullptr},      {3, true, nullptr},
        {19, true, nullptr}, {20, true, "Hiding UI"}, {21, true, "Resuming UI"}, {22, true, "keypress disable called"},
    };

    for (const auto& c : cases)
    {
        const int before = log.getLines().size();
        EXPECT_EQ (app.perform (juce::ApplicationCommandTarget::InvocationInfo (c.id)), c.performed) << c.id;

        const auto lines = log.getLines();
        ASSERT_GT (lines.size(), before) << c.id;
        EXPECT_EQ (lines[before], "Command ID: " + juce::String (c.id) + " triggered");

        if (c.followingLine != nullptr)
        {
            ASSERT_GT (lines.size(), before + 1) << c.id;
            EXPECT_EQ (lines[before + 1], c.followingLine);
        }
        else
        {
            // Ids 3 and 19 are performed and still log nothing but the id line, so a null
            // followingLine does not mean failure: it means exactly one new line.
            EXPECT_EQ (lines.size(), before + 1) << c.id;
        }
    }

    EXPECT_FALSE (app.isUiHidden()) << "no window to hide";

    juce::Array<juce::CommandID> ids;
    app.getAllCommands (ids);
    EXPECT_EQ (ids, (juce::Array<juce::CommandID>{20, 21, 22})) << "no settings: shortcuts off";
}
