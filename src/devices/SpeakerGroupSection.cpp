// The group's section of the setup file: the group's own lines, then one model section per member.

#include "devices/ModelFactory.h"
#include "devices/SpeakerGroup.h"
#include "devices/sections/SetupField.h"
#include "devices/sections/SetupLevel.h"
#include "devices/sections/SetupText.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

namespace
{
constexpr const char* nodesKey = "Group_Nodes";
constexpr std::string_view endKey{SpeakerGroup::sectionEndKey};
constexpr std::string_view classKey{"Class"};
constexpr const char* delayCompensationKey = "GroupDelayCompensation";
const juce::String blankLine{" "}; // the line after the node count and after the end
constexpr int dashCount = 46;      // the line under the name

// The value of each shelf key ("Group_LP_Shelve:1"): always 1, never read.
const juce::String shelfMarker{"1"};

/** The group sensitivity's format: exactly one decimal ("0.0", "-3.5"). */
juce::String oneDecimal (float value)
{
    constexpr int decimals = 1;
    char buffer[64]; // the largest float has 39 digits
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), static_cast<double> (value),
                                       std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? juce::String (buffer, static_cast<size_t> (result.ptr - buffer)) : "0.0";
}

/** A shelf: its key with the marker, then frequency, gain (comma rule) and sample rate (an
    integer), taken by position whatever their keys (type and Q are not in the file and stay). */
SetupSectionTable::Block shelfBlock (const char* key, FilterSection& shelf)
{
    SetupSectionTable::Block block;
    block.key = key;
    block.lineKeys = {"Frequency", "Gain", "SR"};
    block.firstWritten = block.lastWritten = 1;
    block.numberIsMarker = true;
    block.field = [&shelf] (int, int line)
    {
        if (line == 0)
            return SetupField::decimal (shelf.frequency);

        return line == 1 ? SetupField::decimal (shelf.gain) : SetupField::wholeNumber (shelf.sampleRate);
    };
    return block;
}

SetupSectionTable::Frame groupFrame()
{
    SetupSectionTable::Frame frame;
    frame.endKey = SpeakerGroup::sectionEndKey;
    return frame;
}
} // namespace

//==============================================================================
/** The group's own rows in the order they are written, each bound to a field of one Settings,
    up to the node count; the node count, the members and the end follow in the group's code. */
SetupSectionTable SpeakerGroup::sectionTable (Settings& s, UnreadLevels* unread)
{
    // A preset level that does not read is taken as missing: it keeps its default.
    const auto level = [unread] (float& preset, const char* key)
    {
        return SetupLevel::field (preset,
                                  [unread, key] (const juce::String& text)
                                  {
                                      if (unread != nullptr)
                                          unread->emplace_back (key, text);
                                  });
    };

    SetupSectionTable table (groupFrame());
    table.add ("Group_Name", SetupField::text (s.name))
        .addLine (juce::String::repeatedString ("-", dashCount))
        .add ("Group_Calibrated", SetupField::text (s.calibrationStatus))
        .add ("Calibration_Description", SetupField::text (s.description))
        .add ("RoomFit_Cloud", SetupField::flag (s.roomFitCloud))
        .add ("ReferenceLevelActive", SetupField::flag (s.referenceLevelActive))
        .add ("Loudness_Signal_Level", SetupField::integer (s.loudnessSignalLevel))
        .add ("Loudness_Target_Level", SetupField::integer (s.loudnessTargetLevel))
        .add ("Loudness_Calibrated_Level", SetupField::decimal (s.loudnessCalibratedLevel))
        .add ("VolumePreset1", level (s.volumePreset1, "VolumePreset1"))
        .add ("VolumePreset2", level (s.volumePreset2, "VolumePreset2"))
        .add ("VolumeMute", SetupField::flag (s.mute))
        .add ("VolumeDim", SetupField::flag (s.dim))
        .add ("SubwooferBypass", SetupField::flag (s.subwooferBypass))
        .add ("Video_Delay", SetupField::integer (s.videoDelay))
        // One decimal written; read without the comma rule ("1,5" reads as 1), as older files expect.
        .add ("Group_Sensitivity",
              SetupField::custom ([&s] { return oneDecimal (s.sensitivity); }, [&s] (const juce::String& text)
                                  { s.sensitivity = SetupText::parseDecimalPointOnly (text); }))
        .add ("Group_Microphone_Serial", SetupField::text (s.microphoneSerial))
        .add ("Group_Crossover", SetupField::integer (s.crossoverHz))
        .add ("Group_Crossover_GlobalMode", SetupField::flag (s.crossoverGlobal))
        .add ("Group_BE_XOMin", SetupField::integer (s.bassExtensionMin))
        .add ("Group_BE_XOMax", SetupField::integer (s.bassExtensionMax))
        .add ("Group_BE_Mode", SetupField::integer (s.bassExtensionMode))
        .add (delayCompensationKey, SetupField::integer (s.groupDelayCompensation))
        .add ("Group_RoomProfile", SetupField::integer (s.roomProfile))
        .add ("Group_RoomProfile_MidRange", SetupField::integer (s.roomProfileMidRange))
        .add ("Group_RoomProfile_Strength", SetupField::integer (s.roomProfileStrength))
        .addBlock (shelfBlock ("Group_LP_Shelve", s.lowShelf))
        .addBlock (shelfBlock ("Group_HP_Shelve", s.highShelf))
        .add ("Group_SymmetricalEQ", SetupField::integer (s.symmetricalEQ))
        .add ("Group_Audio", SetupField::integer (s.inputMode));
    return table;
}

//==============================================================================
bool SpeakerGroup::writeSetupSection (juce::OutputStream& stream)
{
    const auto table = sectionTable (settings);
    bool written = table.writeRows (stream);
    written = SetupText::writeLine (stream, juce::String (nodesKey) + ":", juce::String (getNumMembers())) && written;
    written = SetupText::writeLine (stream, blankLine, {}) && written;

    for (auto& member : members)
        written = member->writeSetupSection (stream) && written;

    return table.writeEnd (stream) && written;
}

bool SpeakerGroup::readSetupSection (juce::InputStream& stream)
{
    // Read into a copy; this group changes only when the whole section was there.
    Settings read = settings;
    Members readMembers;
    UnreadLevels unread;
    bool hasNodeList = false;

    if (!readSection (stream, read, readMembers, hasNodeList, unread))
    {
        deleteLastFirst (readMembers);
        return false;
    }

    settings = std::move (read);
    unreadLevels = std::move (unread);

    if (hasNodeList)
    {
        deleteLastFirst (members);
        members = std::move (readMembers);
    }

    return true;
}

std::unique_ptr<SpeakerGroup> SpeakerGroup::readFrom (juce::InputStream& stream, kvnKNetEngine* engineToUse)
{
    auto group = std::make_unique<SpeakerGroup>();
    group->setEngine (engineToUse);

    if (!group->readSetupSection (stream))
        return nullptr;

    group->setLoaded (true);
    return group;
}

bool SpeakerGroup::readSection (juce::InputStream& stream, Settings& read, Members& readMembers, bool& hasNodeList,
                                UnreadLevels& unread)
{
    const auto section = sectionTable (read, &unread);
    SetupText::LineReader line; // its key and value are views, valid until a model section is read
    bool delayCompensationRead = false;
    std::optional<int> declaredMembers;
    int modelSections = 0;
    bool ended = false;

    // The node count is only what the writer wrote: every model section that follows is read
    // (none is allocated for the count), and the section ends at "Group_End" or the stream's end.
    while (line.nextWhileBytesLeft (stream))
    {
        if (line.key == endKey)
        {
            ended = true;
            break;
        }

        if (line.key == nodesKey)
        {
            deleteLastFirst (readMembers);
            hasNodeList = true;
            declaredMembers = SetupText::parseLeadingInt (line.value);
            modelSections = 0;
            continue;
        }

        if (line.key == classKey)
        {
            hasNodeList = true;
            ++modelSections;
            readMember (stream, SetupText::textOfUtf8 (line.value), readMembers);
            continue;
        }

        delayCompensationRead = delayCompensationRead || line.key == delayCompensationKey;

        if (!section.take (line.key, line.value, stream))
        {
            ended = true; // an end line among a shelf's lines
            break;
        }
    }

    if (!ended)
    {
        juce::Logger::writeToLog ("Group \"" + read.name + "\": the section ended before its \"Group_End\" line");
        return false;
    }

    // Files written before the group-delay compensation was stored meant the older mode. This
    // holds however the section ended, also where a node count larger than the sections that
    // followed met the end line: the count decides nothing.
    if (!delayCompensationRead)
        read.groupDelayCompensation = olderFileGroupDelayCompensation;

    if (declaredMembers.has_value() && *declaredMembers != modelSections)
        juce::Logger::writeToLog ("Group \"" + read.name + "\": the node list gives " +
                                  juce::String (*declaredMembers) + " members, " + juce::String (modelSections) +
                                  " model sections followed");

    return true;
}

void SpeakerGroup::readMember (juce::InputStream& stream, const juce::String& className, Members& readMembers)
{
    auto model = ModelFactory::makeByClassName (className);

    if (model->getClassName() != className && !model->getClassName().equalsIgnoreCase (className))
        juce::Logger::writeToLog ("Group: the class \"" + className + "\" is unknown; its device is kept as \"" +
                                  model->getClassName() + "\"");

    model->setEngine (engine);

    // A section cut short leaves no half-read member behind.
    if (model->readSetupSection (stream))
        readMembers.push_back (std::move (model));
    else
        juce::Logger::writeToLog ("Group: the model section of class \"" + className +
                                  "\" ended before its \"Data_End\" line; the member is left out");
}

//==============================================================================
bool SpeakerGroup::writeSetupLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value)
{
    return SetupText::writeLine (stream, key, value);
}

bool SpeakerGroup::readSetupLine (juce::InputStream& stream, juce::String& key, juce::String& value)
{
    return SetupText::readLine (stream, key, value);
}

float SpeakerGroup::parseDecimal (const juce::String& text)
{
    // "inf" and "nan" texts read as 0, and numbers beyond the float range as its largest value: a
    // preset level or loudness value is always a finite number that writes and reads back alike.
    return static_cast<float> (SetupText::parseDecimal (text));
}
