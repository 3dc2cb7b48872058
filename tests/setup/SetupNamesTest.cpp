// Setup names and the folders group names become.

#include "setup/SetupNames.h"
#include "setup/GroupFolder.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
const char* const forbidden[] = {"\\", "/", ":", "*", "?", "|", "<", ">", "\"", "#", "%",
                                 "&",  "{", "}", "$", "!", "'", "@", "+", "=",  "`"};

TEST (SetupNames, EachForbiddenCharacterIsRefusedAnywhereInTheName)
{
    // Pins the size of the list, so that an entry dropped from it fails here instead of silently
    // going unchecked.
    ASSERT_EQ (std::size (forbidden), 21u);

    for (const auto* c : forbidden)
    {
        // Tried alone, at the end, at the start and in the middle, since a check of the ends only
        // would let "Stu#dio" through.
        const auto character = juce::String (c);
        EXPECT_FALSE (Utils::IsValidSetupName (character)) << c;
        EXPECT_FALSE (Utils::IsValidSetupName ("Studio" + character)) << c;
        EXPECT_FALSE (Utils::IsValidSetupName (character + "Studio")) << c;
        EXPECT_FALSE (Utils::IsValidSetupName ("Stu" + character + "dio")) << c;
    }
}

TEST (SetupNames, BlanksOnlyInsideAndTheAllowedPunctuation)
{
    struct Case
    {
        const char* name;
        bool valid;
    };

    // A tab or line feed at either end counts as a blank and refuses the name, while two blanks in
    // a row inside it are fine. The names are handed over as UTF-8 because of "Räume", which is
    // not plain ASCII.
    for (const auto& c :
         {Case{"", false}, Case{" ", false}, Case{"Studio ", false}, Case{" Studio", false}, Case{"Studio\t", false},
          Case{"\nStudio", false}, Case{"Studio A", true}, Case{"My  big room 2", true}, Case{"_", true},
          Case{".", true}, Case{"-", true}, Case{"room_1.v2-final", true}, Case{"Räume", true}})
        EXPECT_EQ (Utils::IsValidSetupName (juce::CharPointer_UTF8 (c.name)), c.valid) << '"' << c.name << '"';
}

TEST (SetupNames, DisplayTextListsTheCharactersSeparatedByBlanks)
{
    // The text keeps the order of the list above, and the message is a sentence, a line feed and
    // that same text, so a change to the characters shows in both.
    EXPECT_EQ (Utils::getInvalidSetupNameCharactersText(), "\\ / : * ? | < > \" # % & { } $ ! ' @ + = `");
    EXPECT_EQ (Utils::getInvalidSetupNameMessage(),
               "Setup name contains invalid charaters, please type in a name without special characters.\n"
               "\\ / : * ? | < > \" # % & { } $ ! ' @ + = `");
}

// A setup's name is its file's name without ".tyr", whatever dots it holds: the file of "Room 1.2"
// is "Room 1.2.tyr" and its data folder "_Room 1.2", never "_Room 1" (which "Room 1.3" would share).
TEST (SetupFileName, ANameIsTheFileNameWithoutTyrAndItsDataFolderIsNamedFromTheWholeName)
{
    struct Case
    {
        const char* file;
        const char* name;
        const char* withExtension;
        const char* dataFolder;
    };

    // One ".tyr" at most comes off the end, in any case: "Room.tyr.tyr" is named "Room.tyr". The
    // extension is added only where it is lacking, so "my.setup.TYR" keeps its spelling and "v2."
    // becomes "v2..tyr".
    const Case cases[] = {
        {"/s/Studio.tyr", "Studio", "/s/Studio.tyr", "/s/_Studio"},
        {"/s/Studio", "Studio", "/s/Studio.tyr", "/s/_Studio"},
        {"/s/Room 1.2", "Room 1.2", "/s/Room 1.2.tyr", "/s/_Room 1.2"},
        {"/s/Room 1.2.tyr", "Room 1.2", "/s/Room 1.2.tyr", "/s/_Room 1.2"},
        {"/s/Room 1.3", "Room 1.3", "/s/Room 1.3.tyr", "/s/_Room 1.3"},
        {"/s/my.setup.TYR", "my.setup", "/s/my.setup.TYR", "/s/_my.setup"},
        {"/s/notes.txt", "notes.txt", "/s/notes.txt.tyr", "/s/_notes.txt"},
        {"/s/Room.tyr.tyr", "Room.tyr", "/s/Room.tyr.tyr", "/s/_Room.tyr"},
        {"/s/v2.", "v2.", "/s/v2..tyr", "/s/_v2."},
    };

    for (const auto& c : cases)
    {
        const juce::File file (c.file);
        EXPECT_EQ (SetupFileName::nameOf (file), c.name) << c.file;
        EXPECT_EQ (SetupFileName::withExtension (file).getFullPathName(), c.withExtension) << c.file;
        EXPECT_EQ (SetupFileName::dataFolderOf (file).getFullPathName(), c.dataFolder) << c.file;
    }

    // No file stays no file: neither ".tyr" nor "_" is put on an empty path.
    EXPECT_EQ (SetupFileName::withExtension ({}), juce::File());
    EXPECT_EQ (SetupFileName::dataFolderOf ({}), juce::File());
}

//==============================================================================
TEST (GroupFolder, OnlyValidNamesGiveAFolderDirectlyInTheDataFolder)
{
    const juce::File data ("/s/_Studio");
    LogCapture logs;

    // "." is a valid setup name in the test above, but as a folder it would be the data folder
    // itself, and ".." its parent. The last name fails by its length alone.
    for (const auto& name : {juce::String(), juce::String (" "), juce::String ("."), juce::String (".."),
                             juce::String ("a/b"), juce::String ("..\\x"), juce::String ("../x"),
                             juce::String ("Group "), juce::String::repeatedString ("g", 300)})
    {
        EXPECT_FALSE (GroupFolder::hasFolder (name)) << name;
        EXPECT_EQ (GroupFolder::of (data, name), juce::File()) << name;
    }

    // Nine names, each passed to both calls, give nine lines in the log, so a refusal is logged
    // once and not twice.
    EXPECT_EQ (logs.count ("gives no data folder"), 9);
    EXPECT_EQ (GroupFolder::of (data, "Group_1"), juce::File ("/s/_Studio/Group_1"));
    // Three dots are an ordinary name, unlike one or two.
    EXPECT_EQ (GroupFolder::of (data, "..."), juce::File ("/s/_Studio/..."));
    // A name of 255 characters is still accepted whole, where the one of 300 above is refused.
    EXPECT_EQ (GroupFolder::of (data, juce::String::repeatedString ("g", 255)).getFileName().length(), 255);
    EXPECT_EQ (GroupFolder::of ({}, "Group_1"), juce::File());
}

TEST (GroupFolder, ALinkInPlaceOfTheFolderIsNotUsedAndDeletesFollowNoLink)
{
    TempFolder temp;
    LogCapture logs;
    const auto data = temp.child ("_Studio");
    const auto outside = temp.child ("outside");
    // Creating the file also creates the folder above it; the same holds for "a.tt" below, which
    // brings the group's folder into being.
    outside.getChildFile ("keep.tt").create();
    data.createDirectory();
    // The object is the target and the argument is the link to be made: "Linked" in the data
    // folder points at "outside".
    ASSERT_TRUE (outside.createSymbolicLink (data.getChildFile ("Linked"), true));

    // "Linked" is a valid name, so it is where the link leads that refuses it.
    EXPECT_EQ (GroupFolder::of (data, "Linked"), juce::File());
    EXPECT_EQ (logs.count ("leads out of"), 1);

    // A link inside a group's folder is removed, never what it points at.
    const auto group = data.getChildFile ("Group");
    group.getChildFile ("a.tt").create();
    ASSERT_TRUE (outside.createSymbolicLink (group.getChildFile ("link"), true));
    ASSERT_EQ (GroupFolder::of (data, "Group"), group);
    EXPECT_TRUE (GroupFolder::deleteTree (group));
    EXPECT_FALSE (group.exists());
    EXPECT_TRUE (outside.getChildFile ("keep.tt").existsAsFile());

    // Here the link itself is what gets deleted; following it would take "keep.tt" along.
    EXPECT_TRUE (GroupFolder::deleteTree (data.getChildFile ("Linked")));
    EXPECT_TRUE (outside.getChildFile ("keep.tt").existsAsFile());
    // An empty path is reported as a failure, not as nothing left to delete.
    EXPECT_FALSE (GroupFolder::deleteTree ({}));
}
} // namespace
