#pragma once

#include "devices/SpeakerGroup.h"
#include "platform/WorkerTeam.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string_view>
#include <vector>

class kvnKNetEngine;
class SetupLines;

/** The group sections that follow one another at the end of a setup file, written and read on
    several threads at once.

    The groups' model sections are most of a large file, and each group section is formed and read
    on its own. Written, every section is formed in a buffer of its own and the buffers are joined
    in file order. Read from a file held in memory, the sections are found by their end
    lines and read at once; a section read so is taken only when it ended exactly where the next
    one was found, as reading them in turn would have it, and from the first that did not, the rest
    are read in turn. Both give exactly the bytes and groups of the work done one after the other.
*/
namespace GroupSections
{
using Groups = std::vector<std::unique_ptr<SpeakerGroup>>;

/** The line that ends a group section, as the group writes it: its key and the separator. */
inline constexpr std::string_view endLine{"Group_End:"};
static_assert (endLine.substr (0, endLine.size() - 1) == SpeakerGroup::sectionEndKey && endLine.back() == ':');

/** Appends the sections of the groups to the file, in order. */
void write (const Groups& groups, SetupLines& file, WorkerTeam& team = WorkerTeam::forSetupSections());

/** Up to `count` groups in file order; fewer when a section could not be read (the groups before
    it). The stream is left after the last section read. */
Groups read (juce::InputStream& stream, int count, kvnKNetEngine* engine,
             WorkerTeam& team = WorkerTeam::forSetupSections());

/** Where each of at most `count` sections starts in the bytes, the first at `from`: every further
    one starts after a line that begins with endLine. */
std::vector<size_t> findSectionStarts (std::string_view bytes, size_t from, int count);
} // namespace GroupSections
