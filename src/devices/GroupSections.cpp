#include "devices/GroupSections.h"

#include "devices/sections/LineScan.h"
#include "devices/sections/SetupLines.h"
#include "devices/sections/SetupText.h"

#include <cstring>
#include <mutex>

namespace
{
using GroupSections::Groups;

/** Room a group's buffer starts with: a group of a dozen models. */
constexpr size_t expectedGroupSectionBytes = 192 * 1024;

/** The buffers the group sections are formed in, kept from one write to the next: a file of the
    same size is formed again in the memory of the last one, without fresh pages from the system. */
struct KeptBuffers
{
    std::mutex lock;
    std::vector<std::unique_ptr<SetupLines>> buffers;
};

KeptBuffers& keptBuffers()
{
    static KeptBuffers kept;
    return kept;
}

/** Groups read one after the other until there are `count` or one cannot be read. */
void readInTurn (juce::InputStream& stream, int count, kvnKNetEngine* engine, Groups& groups)
{
    while (static_cast<int> (groups.size()) < count)
    {
        auto group = SetupText::hasBytesLeft (stream) ? SpeakerGroup::readFrom (stream, engine) : nullptr;

        if (group == nullptr)
            return;

        groups.push_back (std::move (group));
    }
}

/** One section read on its own: the group (none when it could not be read) and where it ended. */
struct SectionRead
{
    std::unique_ptr<SpeakerGroup> group;
    juce::int64 end = 0;
};

/** Reads the section at each start, on the team. */
std::vector<SectionRead> readEach (const juce::MemoryInputStream& memory, const std::vector<size_t>& starts,
                                   kvnKNetEngine* engine, WorkerTeam& team)
{
    std::vector<SectionRead> sections (starts.size());

    team.run (starts.size(),
              [&] (size_t i)
              {
                  juce::MemoryInputStream section (memory.getData(), memory.getDataSize(), false);
                  section.setPosition (static_cast<juce::int64> (starts[i]));

                  if (SetupText::hasBytesLeft (section))
                      sections[i].group = SpeakerGroup::readFrom (section, engine);

                  sections[i].end = section.getPosition();
              });

    return sections;
}
} // namespace

//==============================================================================
void GroupSections::write (const Groups& groups, SetupLines& file, WorkerTeam& team)
{
    auto& kept = keptBuffers();
    std::unique_lock<std::mutex> hold (kept.lock, std::try_to_lock);

    if (groups.size() < 2 || team.getHelperCount() == 0 || !hold.owns_lock())
    {
        for (const auto& group : groups)
            group->writeSetupSection (file);

        return;
    }

    while (kept.buffers.size() < groups.size())
        kept.buffers.push_back (std::make_unique<SetupLines> (expectedGroupSectionBytes));

    team.run (groups.size(),
              [&] (size_t i)
              {
                  kept.buffers[i]->clear();
                  groups[i]->writeSetupSection (*kept.buffers[i]);
              });

    size_t total = file.size();

    for (size_t i = 0; i < groups.size(); ++i)
        total += kept.buffers[i]->size();

    file.reserve (total);

    for (size_t i = 0; i < groups.size(); ++i)
        file.append (kept.buffers[i]->view());
}

std::vector<size_t> GroupSections::findSectionStarts (std::string_view bytes, size_t from, int count)
{
    std::vector<size_t> starts;

    if (count < 1 || from > bytes.size())
        return starts;

    starts.push_back (from);
    size_t searchFrom = from;

    while (static_cast<int> (starts.size()) < count && searchFrom < bytes.size())
    {
        const auto* found = static_cast<const char*> (
            ::memmem (bytes.data() + searchFrom, bytes.size() - searchFrom, endLine.data(), endLine.size()));

        if (found == nullptr)
            break;

        const auto at = static_cast<size_t> (found - bytes.data());
        searchFrom = at + endLine.size();

        // Only a line that begins with the end line ends a section.
        if (at > starts.back() && bytes[at - 1] != '\n' && bytes[at - 1] != '\r')
            continue;

        starts.push_back (LineScan::scan (bytes.data(), at, bytes.size()).next);
        searchFrom = starts.back();
    }

    return starts;
}

GroupSections::Groups GroupSections::read (juce::InputStream& stream, int count, kvnKNetEngine* engine,
                                           WorkerTeam& team)
{
    Groups groups;
    auto* memory = dynamic_cast<juce::MemoryInputStream*> (&stream);

    if (memory == nullptr || count < 2 || team.getHelperCount() == 0)
    {
        readInTurn (stream, count, engine, groups);
        return groups;
    }

    const std::string_view bytes (static_cast<const char*> (memory->getData()), memory->getDataSize());
    const auto starts = findSectionStarts (bytes, static_cast<size_t> (memory->getPosition()), count);
    auto sections = readEach (*memory, starts, engine, team);

    // Taken in file order while each section starts where the one before it ended.
    auto position = memory->getPosition();

    for (size_t i = 0; i < sections.size() && static_cast<juce::int64> (starts[i]) == position; ++i)
    {
        if (sections[i].group == nullptr)
        {
            memory->setPosition (sections[i].end);
            return groups; // as in turn: the reading ends at the first section that fails
        }

        groups.push_back (std::move (sections[i].group));
        position = sections[i].end;
    }

    memory->setPosition (position);
    readInTurn (stream, count, engine, groups);
    return groups;
}
