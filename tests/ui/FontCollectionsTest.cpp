#include "ui/FontCollections.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

// The collections of the font folders, in their subfolders too, and no single-face file.
TEST (FontCollectionsTest, FindsTheCollectionsOfTheFoldersAndTheirSubfolders)
{
    TemporaryFolder temp;
    const auto fonts = temp.getFile().getChildFile ("fonts");
    ASSERT_TRUE (fonts.getChildFile ("noto").createDirectory());

    for (const auto* name : {"noto/B-Regular.ttc", "A.otc", "Single.ttf", "Single.otf", "notes.txt"})
        ASSERT_TRUE (fonts.getChildFile (name).replaceWithText ("x"));

    const auto found = FontCollections::find (
        {fonts.getFullPathName(), "relative/fonts", temp.getFile().getChildFile ("missing").getFullPathName()});
    ASSERT_EQ (found.size(), 2);
    EXPECT_EQ (found[0], fonts.getChildFile ("A.otc"));
    EXPECT_EQ (found[1], fonts.getChildFile ("noto/B-Regular.ttc"));
}

// Each collection gets a link of a name JUCE reads; a link left pointing elsewhere is replaced, one
// that points right is kept, and a second collection of the same name does not take the first's.
TEST (FontCollectionsTest, LinksEachCollectionUnderANameJuceReads)
{
    TemporaryFolder temp;
    const auto first = temp.getFile().getChildFile ("a/Cjk.ttc");
    const auto second = temp.getFile().getChildFile ("b/Cjk.ttc");
    const auto other = temp.getFile().getChildFile ("a/Other.ttc");

    for (const auto& file : {first, second, other})
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("x"));
    }

    const auto links = temp.getFile().getChildFile ("cache/links");
    ASSERT_TRUE (links.createDirectory());
    ASSERT_TRUE (second.createSymbolicLink (links.getChildFile ("Other.otf"), true)); // left from before

    const auto made = FontCollections::link ({first, other, second}, links);
    ASSERT_EQ (made.size(), 2);
    EXPECT_EQ (made[0].getLinkedTarget(), first);
    EXPECT_EQ (made[0].getFileName(), "Cjk.otf");
    EXPECT_EQ (made[1].getLinkedTarget(), other);
    EXPECT_EQ (made[1].getFileName(), "Other.otf");

    // Again: the same links, nothing made anew.
    EXPECT_EQ (FontCollections::link ({first, other}, links), made);

    // A folder that cannot be made: no links.
    const auto blocked = temp.getFile().getChildFile ("file");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    EXPECT_TRUE (FontCollections::link ({first}, blocked.getChildFile ("links")).isEmpty());
}
