// Feeds arbitrary bytes to the group section reader, with the model sections of its members: nothing
// may crash, read out of bounds or hang. A failed read leaves the group it read into as it was; a
// group read writes a section that reads back, and after one write writing and reading change
// nothing. The group's own operations and its copies work on whatever was read.
#include "devices/SpeakerGroup.h"
#include "fuzz/common/FuzzChecks.h"

#include <cmath>
#include <cstdint>

namespace
{
juce::MemoryBlock writeSection (SpeakerGroup& group)
{
    juce::MemoryOutputStream out;
    FuzzChecks::check (group.writeSetupSection (out));
    return out.getMemoryBlock();
}

std::unique_ptr<SpeakerGroup> readSection (const void* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    return SpeakerGroup::readFrom (in, nullptr);
}

/** A group with a member, as a setup holds it before a section is read into it. */
const juce::MemoryBlock& existingSection()
{
    static const juce::MemoryBlock section = []
    {
        const char text[] = "Group_Name:Existing\r\nGroup_Nodes:1\r\nClass:TwowayGen2\r\nSerial:7\r\n"
                            "Level_Sensitivity:-3\r\nData_End:\r\nGroup_End:\r\n";
        auto group = readSection (text, sizeof (text) - 1);
        FuzzChecks::check (group != nullptr);
        return writeSection (*group);
    }();
    return section;
}

void useGroup (SpeakerGroup& group)
{
    for (const auto& shelf : group.getShelfFilters())
        FuzzChecks::check (std::isfinite (shelf.getMagnitudeDb (1000.0f)));

    group.getEffectiveInputMode();
    group.getMinDelayHeadroom();

    int hz = 0;
    bool global = false;
    group.getCrossoverMode (hz, global);
    group.setCrossoverMode (hz, true);
    group.applyProfilePreset (group.resolveProfilePreset());
    group.setSensitivity (group.getSensitivity());

    for (int i = 0; i < group.getNumMembers(); ++i)
        FuzzChecks::checkValuesAndFilters (*group.getMember (i));

    for (const bool copyCalibration : {false, true})
    {
        SpeakerGroup copy (group, copyCalibration);
        FuzzChecks::check (copy.getNumMembers() == group.getNumMembers());
        writeSection (copy);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzChecks::silenceLog();

    // Into a group that holds something: unchanged unless the section was read to its end.
    const auto& before = existingSection();
    auto target = readSection (before.getData(), before.getSize());
    juce::MemoryInputStream in (data, size, false);

    if (!target->readSetupSection (in))
        FuzzChecks::check (writeSection (*target) == before);

    auto group = readSection (data, size);

    if (group == nullptr)
        return 0;

    const auto first = writeSection (*group);
    auto once = readSection (first.getData(), first.getSize());
    FuzzChecks::check (once != nullptr && once->getNumMembers() == group->getNumMembers());

    const auto second = writeSection (*once);
    auto twice = readSection (second.getData(), second.getSize());
    FuzzChecks::check (twice != nullptr && writeSection (*twice) == second);

    useGroup (*group);
    return 0;
}
