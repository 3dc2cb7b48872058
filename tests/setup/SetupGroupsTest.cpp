/*
 * Checks the rules for group names and for the active group in a setup held in memory. Group
 * numbers count from 1, and 0 passed to getGroupName stands for the active group, which is how the
 * tests see what a rename or a removal left behind.
 */
#include "setup/SystemSetup.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
/** A setup with one group of each name, the given one active. */
void addGroups (SystemSetup& setup, std::initializer_list<const char*> names, int active)
{
    for (const auto* name : names)
        setup.groups().appendGroup (std::make_unique<SpeakerGroup>())->setName (name);

    // Set only after the loop, so that the number names a group that is already there.
    setup.setActiveGroupNumber (active);
}

TEST (SetupGroups, RefusesANameAnotherGroupBearsInAnyCase)
{
    SystemSetup setup;
    addGroups (setup, {"Studio", "Live"}, 2);
    const auto& groups = setup.groups();

    struct Case
    {
        const char* name;
        int number;
        bool taken;
    };

    // The number is that of the group asking: "studio" is taken for group 2 because group 1 bears
    // it, while "STUDIO" is group 1's own name.
    for (const auto& c : {Case{"studio", 2, true}, Case{"STUDIO", 1, false}, Case{"Live", 2, false},
                          Case{"live", 1, true}, Case{"Mix", 1, false}})
        EXPECT_EQ (groups.isNameTakenByOtherGroup (c.name, c.number), c.taken) << c.name << " " << c.number;

    juce::String own ("live");
    EXPECT_EQ (setup.resetNewNameIfTaken (own), 0) << "the active group's own name";
    EXPECT_EQ (own, "live");

    juce::String taken ("studio");
    EXPECT_EQ (setup.resetNewNameIfTaken (taken), -1);
    EXPECT_EQ (taken, "Live") << "a taken name falls back to the active group's";
}

TEST (SetupGroups, ANewGroupTakesTheFirstFreeNumberedName)
{
    SystemSetup setup;
    addGroups (setup, {"Group", "Group_3", "copy"}, 3);

    // Group_1 and Group_2 are free too, but the search does not start there: with the third of
    // three groups active it passes the taken Group_3 and gives Group_4.
    setup.nameNewGroup();

    EXPECT_EQ (setup.getGroupName (0), "Group_4") << "Group_3 is another group's";
}

TEST (SetupGroups, RemovingTheActiveGroupActivatesTheNextOrTheLast)
{
    SystemSetup setup;
    addGroups (setup, {"A", "B", "C"}, 1);

    setup.removeActiveGroup();
    EXPECT_EQ (setup.getGroupCount(), 2);
    EXPECT_EQ (setup.getActiveGroupNumber(), 1);
    EXPECT_EQ (setup.getGroupName (0), "B");

    // The list is now B, C. Removing C as number 2 leaves no next group, so the number drops to 1.
    setup.setActiveGroupNumber (2);
    setup.removeActiveGroup();
    EXPECT_EQ (setup.getActiveGroupNumber(), 1);
    EXPECT_EQ (setup.getGroupName (0), "B");
    EXPECT_EQ (setup.groups().getGroup (2), nullptr);
}
} // namespace
