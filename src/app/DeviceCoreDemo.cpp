/*
 * Takes devices from discovery to a written setup section and back. Discovery fills the records,
 * the group gets a member for each record in the same order, and the written text is kept so that
 * the group read back can be compared with it. Each step builds on the one before: the members
 * need the records, and the comparison needs both the write and the read.
 */
#include "app/DeviceCoreDemo.h"

#include "devices/DeviceModel.h"
#include "network/kvnKNetEngine.h"
#include "platform/BoundedFileRead.h"
#include "setup/SystemSetup.h"

namespace
{
// A TK output's monitor listens to digital channel A on odd outputs and B on even ones.
constexpr int channelOfOddOutput = 1;
constexpr int channelOfEvenOutput = 2;
} // namespace

DeviceCoreDemo::DeviceCoreDemo (kvnKNetEngine& engineToUse) : engine (engineToUse)
{
    group.setEngine (&engine);
}

int DeviceCoreDemo::discoverAndIdentify()
{
    engine.discoverNodes();

    for (int address = kvnKNetEngine::firstDeviceAddress; address <= kvnKNetEngine::lastDeviceAddress; ++address)
    {
        const auto id = engine.getNodeId (address);

        if (id == 0)
            continue;

        auto record = std::make_unique<KNetDevice>();
        record->setEngine (&engine);

        if (!record->initFromNetwork (id))
            continue; // the record logged why

        record->setAddress (address);
        // Asked before the move below, which leaves record null.
        const bool isTkSubwoofer = record->isTkSubwoofer();
        records.push_back (std::move (record));

        if (isTkSubwoofer)
            addTkChannelRecords (*records.back());
    }

    return static_cast<int> (records.size());
}

// The reference is to the device, not to its slot in records, so it stays good when push_back
// moves the pointers to a larger buffer. Outputs 1, 3, 5 and 7 take input 1, outputs 2, 4, 6 and 8
// take input 2.
void DeviceCoreDemo::addTkChannelRecords (const KNetDevice& subwoofer)
{
    for (int output = 1; output <= tkOutputs; ++output)
    {
        auto channel = std::make_unique<KNetDevice>();
        channel->setEngine (&engine);
        channel->initAsTkMonitor (subwoofer.getSerialNumber());
        channel->setTkOutput (output);
        channel->setTkChannelInput (output % 2 != 0 ? channelOfOddOutput : channelOfEvenOutput);
        channel->setAddress (subwoofer.getAddress());
        records.push_back (std::move (channel));
    }
}

void DeviceCoreDemo::buildAndActivateGroup()
{
    for (auto& record : records)
    {
        group.addModelForDevice (*record);
        // Relies on the call above having appended this record's member as the last one of the
        // group.
        auto& member = *group.getMember (group.getNumMembers() - 1);
        member.setAddress (record->getAddress());
        record->setModel (&member);
    }
}

void DeviceCoreDemo::sendAllSettings()
{
    for (int i = 0; i < group.getNumMembers(); ++i)
        group.getMember (i)->sendAllSettings();
}

bool DeviceCoreDemo::writeSection (const juce::File& file)
{
    writtenText = sectionText (group);
    juce::FileOutputStream out (file);

    // JUCE opens an existing file at its end, so the position goes back to 0 and the old content
    // is cut off before writing.
    if (!out.openedOk() || !out.setPosition (0) || !out.truncate().wasOk())
    {
        juce::Logger::writeToLog ("Cannot write the group section to " + file.getFullPathName());
        return false;
    }

    out.write (writtenText.toRawUTF8(), writtenText.getNumBytesAsUTF8());
    out.flush();

    if (out.getStatus().failed())
    {
        juce::Logger::writeToLog ("Writing " + file.getFullPathName() +
                                  " failed: " + out.getStatus().getErrorMessage());
        return false;
    }

    return true;
}

bool DeviceCoreDemo::readSectionBack (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (BoundedFileRead::readFile (file, static_cast<size_t> (SystemSetup::maxStreamBytes), bytes) !=
        BoundedFileRead::Outcome::ok)
    {
        juce::Logger::writeToLog ("Cannot open " + file.getFullPathName());
        return false;
    }

    // The stream reads the block in place without a copy, so bytes must outlive it.
    juce::MemoryInputStream in (bytes, false);
    reread = SpeakerGroup::readFrom (in, &engine);
    return reread != nullptr;
}

DeviceCoreDemo::Comparison DeviceCoreDemo::compareRereadWithWritten()
{
    Comparison result;

    if (reread == nullptr)
    {
        // Nothing read back counts as one difference, so that isEqual() is false.
        result.differingLines = 1;
        result.firstDifference = "nothing was read back";
        return result;
    }

    const auto written = juce::StringArray::fromLines (writtenText);
    const auto again = juce::StringArray::fromLines (sectionText (*reread));

    for (int i = 0; i < std::max (written.size(), again.size()); ++i)
    {
        if (written[i] == again[i])
            continue;

        if (result.differingLines++ == 0)
            result.firstDifference =
                "line " + juce::String (i + 1) + ": \"" + written[i] + "\" read back as \"" + again[i] + "\"";
    }

    return result;
}

juce::String DeviceCoreDemo::sectionText (SpeakerGroup& g)
{
    juce::MemoryOutputStream out;
    g.writeSetupSection (out);
    return out.toUTF8();
}
