/*
 * Holds GroupSections to one rule: sharing the work among a WorkerTeam must give what one thread
 * gives in turn. The fixture writes seven groups without workers, and that text is the reference
 * for the others. Writing is compared byte by byte. Reading is compared by writing the groups
 * again and by the place where the stream was left, for whole texts as well as cut and altered
 * ones.
 */
#include "devices/GroupSections.h"
#include "devices/sections/SetupLines.h"
#include "support/SetupBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Models of several classes give sections of different kinds, so the sections of a group are not
// all alike.
const char* const modelNumbers[] = {"Q201A", "Q401A", "Q203A", "Q302A", "Q305A", "Q207A", "Q502A", "R601A", "Q901A"};

/** Groups of a model for each of nine devices of different models; the groups differ in name,
    in their members' levels and in which members play. */
GroupSections::Groups makeGroups (int count)
{
    // The devices live only as long as this function, while the groups built from them are
    // returned and written later.
    std::vector<std::unique_ptr<KNetDevice>> devices;

    for (int i = 0; i < static_cast<int> (std::size (modelNumbers)); ++i)
        devices.push_back (SetupBuilder::record (modelNumbers[i], 1001 + i, i));

    GroupSections::Groups groups;

    for (int g = 0; g < count; ++g)
    {
        auto group = std::make_unique<SpeakerGroup>();
        group->setName ("Group " + juce::String (g + 1));

        for (auto& device : devices)
            group->addModelForDevice (*device);

        for (int m = 0; m < group->getNumMembers(); ++m)
        {
            // The level rises by 1 with the group and falls by 0.25 with the member: member 3 of
            // the third group gets 2 - 0.75 = 1.25. In that way a group or member put in the wrong
            // place changes the text.
            group->getMember (m)->setGroupSensitivity (static_cast<float> (g) - 0.25f * static_cast<float> (m));
            // Every third member is off, shifted by one from group to group: members 0, 3 and 6 in
            // the first group, 2, 5 and 8 in the second.
            group->getMember (m)->setGroupOn ((g + m) % 3 != 0);
        }

        groups.push_back (std::move (group));
    }

    return groups;
}

std::string written (const GroupSections::Groups& groups, WorkerTeam& team)
{
    // The header line puts the groups at an offset above zero, so a position counted from the
    // wrong origin shows up.
    SetupLines file;
    file.append ("Header_End: \r\n");
    GroupSections::write (groups, file, team);
    return std::string (file.view());
}

/** What a read gave: the groups written again, their number and where the stream was left. */
struct ReadBack
{
    std::string groups;
    size_t count = 0;
    juce::int64 position = 0;

    bool operator== (const ReadBack& other) const
    {
        return groups == other.groups && count == other.count && position == other.position;
    }
};

// The stream reads the caller's bytes without copying them, so they must outlive it. The groups
// are written again without workers, which leaves reading as the only step that can differ.
ReadBack readBack (const std::string& bytes, size_t from, int count, WorkerTeam& team)
{
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    stream.setPosition (static_cast<juce::int64> (from));
    const auto groups = GroupSections::read (stream, count, nullptr, team);
    WorkerTeam alone (0);
    SetupLines again;
    GroupSections::write (groups, again, alone);
    return {std::string (again.view()), groups.size(), stream.getPosition()};
}

void replaceAll (std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contained the pattern
    // would not be replaced again. The pattern must not be empty, since an empty one is found at
    // every place.
    for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
        text.replace (at, from.size(), to);
}

class GroupSectionsTest : public ::testing::Test
{
protected:
    // The order of these members matters, as each is initialised from those above it: file needs
    // groups and alone, and groupsStart needs file.
    WorkerTeam alone{0};
    WorkerTeam team{3};
    const GroupSections::Groups groups = makeGroups (7);
    const std::string file = written (groups, alone);
    const size_t groupsStart = file.find ("Group_Name");
};
} // namespace

TEST_F (GroupSectionsTest, ATeamWritesTheBytesOfTheGroupsWrittenInTurn)
{
    for (int run = 0; run < 3; ++run) // the team's kept buffers are used again
        EXPECT_EQ (written (groups, team), file) << "run " << run;

    // A single group leaves a team of three with fewer groups than workers.
    EXPECT_EQ (written (makeGroups (1), team), written (makeGroups (1), alone));
}

TEST_F (GroupSectionsTest, EverySectionStartFoundIsWhereReadingInTurnEndsTheSectionBefore)
{
    // Offsets count from the start of the whole text, like stream positions, so the two compare
    // directly. Reading group g leaves the stream where group g + 1 must start.
    ASSERT_NE (groupsStart, std::string::npos);
    const auto starts = GroupSections::findSectionStarts (file, groupsStart, 7);
    ASSERT_EQ (starts.size(), 7u);

    juce::MemoryInputStream stream (file.data(), file.size(), false);
    stream.setPosition (static_cast<juce::int64> (groupsStart));

    for (size_t g = 0; g < starts.size(); ++g)
    {
        EXPECT_EQ (static_cast<size_t> (stream.getPosition()), starts[g]) << "group " << g;
        ASSERT_NE (SpeakerGroup::readFrom (stream, nullptr), nullptr);
    }

    EXPECT_EQ (GroupSections::findSectionStarts (file, groupsStart, 3).size(), 3u) << "no more than asked for";
}

// Each file is read in turn and by the team: the groups, their number and the stream's place after
// them must agree, also where the end lines are not where a group's reading ends.
TEST_F (GroupSectionsTest, ATeamReadsWhatReadingInTurnReads)
{
    std::string unixLines = file;
    replaceAll (unixLines, "\r\n", "\n");

    // An end line inside the third group's first model section, which that model reads past.
    std::string decoy = file;
    // The false end line goes in right after the line break, at the start of a line, where a
    // search for end lines finds it. The text then has eight of them for seven groups.
    const auto third = decoy.find ("Group_Name:Group 3");
    const auto insideModel = decoy.find ("\r\n", decoy.find ("Class:", third)) + 2;
    decoy.insert (insideModel, "Group_End: \r\n");

    // An end line that does not start its line.
    std::string indented = file;
    replaceAll (indented, "\r\nGroup_End:", "\r\n Group_End:");

    const struct
    {
        const char* name;
        std::string bytes;
        int count;
    } cases[] = {
        {"whole file", file, 7},
        {"fewer asked for than there are", file, 4},
        {"more asked for than there are", file, 9},
        {"line feeds alone", unixLines, 7},
        {"an end line inside a model section", decoy, 7},
        {"end lines after a blank", indented, 7},
        {"cut inside the fifth group", file.substr (0, file.find ("Group_Name:Group 5") + 200), 7},
        {"cut after the sixth end line", file.substr (0, file.find ("Group_Name:Group 7")), 7},
    };

    // Reading in turn is the measure even for damaged text; the test does not say how many groups
    // a cut text should yield. The check for more than zero keeps two empty results from passing
    // as equal.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto inTurn = readBack (c.bytes, groupsStart, c.count, alone);
        EXPECT_GT (inTurn.count, 0u);
        EXPECT_TRUE (readBack (c.bytes, groupsStart, c.count, team) == inTurn);
    }

    EXPECT_EQ (readBack (file, groupsStart, 7, team).groups, file.substr (groupsStart)) << "the file read back";
}

TEST_F (GroupSectionsTest, AStreamNotInMemoryIsReadInTurn)
{
    // Serves the same bytes through a stream class of its own, so the reader cannot treat it as a
    // JUCE memory stream and take the text from there.
    struct Unsized final : public juce::InputStream
    {
        explicit Unsized (const std::string& b) : bytes (b) {}
        juce::int64 getTotalLength() override { return static_cast<juce::int64> (bytes.size()); }
        bool isExhausted() override { return position >= bytes.size(); }
        int read (void* buffer, int wanted) override
        {
            const auto n = std::min (static_cast<size_t> (wanted), bytes.size() - position);
            std::memcpy (buffer, bytes.data() + position, n);
            position += n;
            return static_cast<int> (n);
        }
        juce::int64 getPosition() override { return static_cast<juce::int64> (position); }
        // The position is held to the end of the bytes, which keeps the subtraction in read() from
        // wrapping below zero.
        bool setPosition (juce::int64 p) override
        {
            position = std::min (static_cast<size_t> (p), bytes.size());
            return true;
        }

        // Only a reference, so the text must outlive the stream; here it belongs to the fixture.
        const std::string& bytes;
        size_t position = 0;
    } stream (file);

    stream.setPosition (static_cast<juce::int64> (groupsStart));
    EXPECT_EQ (GroupSections::read (stream, 7, nullptr, team).size(), 7u);
}
