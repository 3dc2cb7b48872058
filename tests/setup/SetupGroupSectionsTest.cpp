// The group sections at the end of a setup file, read in order until the header's count or the
// first that cannot be read.

#include "platform/Clock.h"
#include "setup/SystemSetup.h"
#include "support/SetupBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/** Nine devices of different models and seven groups that differ in name, in their members'
    levels and in which members play. */
std::unique_ptr<SystemSetup> sevenGroups()
{
    auto setup = std::make_unique<SystemSetup>();
    setup->setVersion ("4.2.2");
    SetupBuilder::fill (*setup, {"Q201A", "Q401A", "Q203A", "Q302A", "Q305A", "Q207A", "Q502A", "R601A", "Q901A"},
                        {"Group 1", "Group 2", "Group 3", "Group 4", "Group 5", "Group 6", "Group 7"});

    for (int g = 1; g <= setup->getGroupCount(); ++g)
    {
        auto* group = setup->groups().getGroup (g);

        for (int m = 0; m < group->getNumMembers(); ++m)
        {
            group->getMember (m)->setGroupSensitivity (static_cast<float> (g) - 0.25f * static_cast<float> (m));
            group->getMember (m)->setGroupOn ((g + m) % 3 != 0);
        }
    }

    return setup;
}

std::string written (SystemSetup& setup)
{
    FixedClock clock (juce::Time (2022, 9, 14, 12, 0, 0, 0, true));
    juce::MemoryOutputStream out;
    EXPECT_TRUE (setup.writeToStream (&out, clock, nullptr));
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

/** The group sections of a file: from the first to the end. */
std::string groupPart (const std::string& file)
{
    return file.substr (file.find ("Group_Name:"));
}

void replaceAll (std::string& text, const std::string& from, const std::string& to)
{
    for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
        text.replace (at, from.size(), to);
}
} // namespace

TEST (SetupGroupSections, GroupsAreReadInOrderUpToTheFirstThatCannotBeRead)
{
    const auto file = written (*sevenGroups());
    const auto groups = groupPart (file);
    const auto upToGroup = [&groups] (int g)
    { return groups.substr (0, groups.find ("Group_Name:Group " + std::to_string (g))); };

    std::string unixLines = file;
    replaceAll (unixLines, "\r\n", "\n");

    // An end line inside the third group's first model section, which that model reads past.
    std::string decoy = file;
    const auto insideModel = decoy.find ("\r\n", decoy.find ("Class:", decoy.find ("Group_Name:Group 3"))) + 2;
    decoy.insert (insideModel, "Group_End: \r\n");

    // End lines that do not start their line.
    std::string indented = file;
    replaceAll (indented, "\r\nGroup_End:", "\r\n Group_End:");

    std::string fewerCounted = file, moreCounted = file;
    replaceAll (fewerCounted, "Groups: 7\r\n", "Groups: 4\r\n");
    replaceAll (moreCounted, "Groups: 7\r\n", "Groups: 9\r\n");

    const struct
    {
        const char* name;
        std::string bytes;
        bool complete;
        std::string groupsRead; // as written again
    } cases[] = {
        {"whole file", file, true, groups},
        {"line feeds alone", unixLines, true, groups},
        {"an end line inside a model section", decoy, true, groups},
        {"end lines after a blank", indented, true, groups},
        {"fewer counted than there are", fewerCounted, false, upToGroup (5)},
        {"more counted than there are", moreCounted, false, groups},
        {"cut inside the fifth group", file.substr (0, file.find ("Group_Name:Group 5") + 200), false, upToGroup (5)},
        {"cut after the sixth end line", file.substr (0, file.find ("Group_Name:Group 7")), false, upToGroup (7)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SystemSetup setup;
        setup.setVersion ("4.2.2");
        juce::MemoryInputStream in (c.bytes.data(), c.bytes.size(), false);
        EXPECT_EQ (setup.readFromStream (&in), c.complete);
        ASSERT_GT (setup.getGroupCount(), 0);
        EXPECT_EQ (groupPart (written (setup)), c.groupsRead);
    }
}
