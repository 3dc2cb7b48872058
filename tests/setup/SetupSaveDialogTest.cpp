// The save dialog every page and the File menu give a setup its file with.

#include "setup/SetupSaveDialog.h"
#include "setup/SetupNames.h"
#include "support/ScriptedPrompts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
constexpr const char* replaceQuestion = "A file of this name already exists. Do you want to replace it?";

/** The choice the dialog hands on; the scripted prompts answer inside the call. */
SetupSaveDialog::Choice chooseNow (PromptService& prompts, const juce::String& folder)
{
    std::optional<SetupSaveDialog::Choice> made;
    SetupSaveDialog::choose (prompts, folder, [&made] (SetupSaveDialog::Choice choice) { made = choice; });
    EXPECT_TRUE (made.has_value()) << "no choice handed on";
    return made.value_or (SetupSaveDialog::Choice{});
}

// The chooser asks before it replaces the file named as typed; a name typed without ".tyr" names
// another file, and about that one the dialog asks, once, before it may be replaced.
TEST (SetupSaveDialog, TheFileTheChooserDidNotAskAboutIsReplacedOnlyWhenTheUserSaysSo)
{
    using Outcome = SetupSaveDialog::Choice::Outcome;

    struct Case
    {
        const char* typed; // the name the chooser gives
        bool tyrExists;    // "Room.tyr" lies there already
        int answer;        // the answer to a question: -1 none queued
        bool asked;        // the dialog asked about "Room.tyr"
        Outcome outcome;
    };

    const Case cases[] = {
        {"Room.tyr", true, -1, false, Outcome::chosen}, // the chooser asked already
        {"Room.tyr", false, -1, false, Outcome::chosen},
        {"Room", false, -1, false, Outcome::chosen}, // nothing to replace
        {"Room", true, 1, true, Outcome::chosen},
        {"Room", true, 0, true, Outcome::cancelled},
        {"Room.TYR", true, -1, false, Outcome::chosen}, // the chooser's own file, in any case
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + (c.tyrExists ? " over Room.tyr" : "") + " answer " +
                      juce::String (c.answer));
        TempFolder folder;
        const auto existing = folder.child ("Room.tyr");

        if (c.tyrExists)
        {
            ASSERT_TRUE (existing.replaceWithText ("another setup"));
        }

        ScriptedPrompts prompts;
        prompts.chooseFileAnswer (folder.child (c.typed));

        if (c.answer >= 0)
            prompts.answer (c.answer == 1);

        const auto choice = chooseNow (prompts, folder.get().getFullPathName());

        EXPECT_EQ (choice.outcome, c.outcome);
        ASSERT_EQ (prompts.choosers.size(), 1u);
        EXPECT_EQ (prompts.choosers[0].initial, folder.get());
        EXPECT_EQ (prompts.choosers[0].patterns, "*.tyr");
        EXPECT_TRUE (prompts.choosers[0].save);
        ASSERT_EQ (prompts.questions.size(), c.asked ? 2u : 1u) << "the chooser, then one question at most";

        if (c.asked)
        {
            EXPECT_EQ (prompts.questions[1].title, "ORV4 - Save As...");
            EXPECT_EQ (prompts.questions[1].message, existing.getFullPathName() + "\n" + replaceQuestion);
            EXPECT_EQ (prompts.questions[1].okText, "Yes");
            EXPECT_EQ (prompts.questions[1].cancelText, "No");
        }

        const auto expected = juce::String (c.typed).endsWithIgnoreCase (".tyr") ? folder.child (c.typed) : existing;
        EXPECT_EQ (choice.file.getFullPathName(), c.outcome == Outcome::chosen ? expected.getFullPathName() : "");
        EXPECT_TRUE (prompts.reports.empty());
    }
}

// A name with dots is given ".tyr" all the same, and is checked as the whole name.
TEST (SetupSaveDialog, ADottedNameGetsTheExtensionAndAnInvalidNameIsRefused)
{
    TempFolder folder;
    ScriptedPrompts prompts;
    prompts.chooseFileAnswer (folder.child ("Room 1.2"));
    prompts.chooseFileAnswer (folder.child ("Bad#1.2"));
    prompts.chooseFileAnswer (folder.child ("Room .tyr"));

    const auto dotted = chooseNow (prompts, folder.get().getFullPathName());
    EXPECT_EQ (dotted.outcome, SetupSaveDialog::Choice::chosen);
    EXPECT_EQ (dotted.file.getFullPathName(), folder.child ("Room 1.2.tyr").getFullPathName());

    for (int refused = 0; refused < 2; ++refused)
    {
        EXPECT_EQ (chooseNow (prompts, folder.get().getFullPathName()).outcome, SetupSaveDialog::Choice::invalidName);
        ASSERT_EQ (prompts.reports.size(), static_cast<size_t> (refused + 1));
        EXPECT_EQ (prompts.reports.back().title, "Error");
        EXPECT_EQ (prompts.reports.back().message, Utils::getInvalidSetupNameMessage());
    }

    EXPECT_EQ (chooseNow (prompts, folder.get().getFullPathName()).outcome, SetupSaveDialog::Choice::cancelled)
        << "no file chosen";
}
} // namespace
