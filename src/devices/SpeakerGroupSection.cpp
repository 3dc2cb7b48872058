// The group's section of the setup file: the group's own lines, then one model section per member.

#include "devices/ModelFactory.h"
#include "devices/SetupField.h"
#include "devices/SetupText.h"
#include "devices/SpeakerGroup.h"

#include <array>
#include <charconv>
#include <optional>

namespace
{
const juce::String nodesKey{"Group_Nodes"};
const juce::String endKey{"Group_End"};
const juce::String classKey{"Class"};
const juce::String delayCompensationKey{"GroupDelayCompensation"};
const juce::String blankLine{" "};                                    // the line after the node count and after the end
const juce::String dashLine = juce::String::repeatedString ("-", 46); // the line under the name

// The value of each shelf key ("Group_LP_Shelve:1"): always 1, never read.
const juce::String shelfMarker{"1"};

// The three lines of a shelf block, in order: frequency, gain (comma rule) and sample rate (an integer).
const std::array<juce::String, 3> shelfLineKeys{"Frequency", "Gain", "SR"};

std::array<SetupField, 3> shelfFields (FilterSection& shelf)
{
    return {SetupField::decimal (shelf.frequency), SetupField::decimal (shelf.gain),
            SetupField::wholeNumber (shelf.sampleRate)};
}

/** The group sensitivity's format: exactly one decimal ("0.0", "-3.5"). */
juce::String oneDecimal (float value)
{
    constexpr int decimals = 1;
    char buffer[64]; // the largest float has 39 digits
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), static_cast<double> (value),
                                       std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? juce::String (buffer, static_cast<size_t> (result.ptr - buffer)) : "0.0";
}

void writeKeyLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value)
{
    SetupText::writeLine (stream, key + ":", value);
}
} // namespace

//==============================================================================
/** The group's own rows in the order they are written, each bound to a field of one Settings:
    a value row (key and field), the dash line, or a shelf block (the key, then three lines taken
    by position). */
class SpeakerGroup::Section
{
public:
    explicit Section (Settings& s)
    {
        value ("Group_Name", SetupField::text (s.name));
        rows.push_back ({dashLine, std::nullopt, nullptr});
        value ("Group_Calibrated", SetupField::text (s.calibrationStatus));
        value ("Calibration_Description", SetupField::text (s.description));
        value ("RoomFit_Cloud", SetupField::flag (s.roomFitCloud));
        value ("ReferenceLevelActive", SetupField::flag (s.referenceLevelActive));
        value ("Loudness_Signal_Level", SetupField::integer (s.loudnessSignalLevel));
        value ("Loudness_Target_Level", SetupField::integer (s.loudnessTargetLevel));
        value ("Loudness_Calibrated_Level", SetupField::decimal (s.loudnessCalibratedLevel));
        value ("VolumePreset1", SetupField::decimal (s.volumePreset1));
        value ("VolumePreset2", SetupField::decimal (s.volumePreset2));
        value ("VolumeMute", SetupField::flag (s.mute));
        value ("VolumeDim", SetupField::flag (s.dim));
        value ("SubwooferBypass", SetupField::flag (s.subwooferBypass));
        value ("Video_Delay", SetupField::integer (s.videoDelay));
        // One decimal written; read without the comma rule ("1,5" reads as 1), as older files expect.
        value ("Group_Sensitivity",
               SetupField::custom ([&s] { return oneDecimal (s.sensitivity); }, [&s] (const juce::String& text)
                                   { s.sensitivity = SetupText::parseDecimalPointOnly (text); }));
        value ("Group_Microphone_Serial", SetupField::text (s.microphoneSerial));
        value ("Group_Crossover", SetupField::integer (s.crossoverHz));
        value ("Group_Crossover_GlobalMode", SetupField::flag (s.crossoverGlobal));
        value ("Group_BE_XOMin", SetupField::integer (s.bassExtensionMin));
        value ("Group_BE_XOMax", SetupField::integer (s.bassExtensionMax));
        value ("Group_BE_Mode", SetupField::integer (s.bassExtensionMode));
        value (delayCompensationKey, SetupField::integer (s.groupDelayCompensation));
        value ("Group_RoomProfile", SetupField::integer (s.roomProfile));
        value ("Group_RoomProfile_MidRange", SetupField::integer (s.roomProfileMidRange));
        value ("Group_RoomProfile_Strength", SetupField::integer (s.roomProfileStrength));
        rows.push_back ({"Group_LP_Shelve", std::nullopt, &s.lowShelf});
        rows.push_back ({"Group_HP_Shelve", std::nullopt, &s.highShelf});
        value ("Group_SymmetricalEQ", SetupField::integer (s.symmetricalEQ));
        value ("Group_Audio", SetupField::integer (s.inputMode));
    }

    /** The rows up to the node count. */
    void write (juce::OutputStream& stream) const
    {
        for (const auto& row : rows)
        {
            if (row.field.has_value())
            {
                writeKeyLine (stream, row.key, row.field->write());
            }
            else if (row.shelf != nullptr)
            {
                writeKeyLine (stream, row.key, shelfMarker);
                const auto fields = shelfFields (*row.shelf);

                for (size_t line = 0; line < fields.size(); ++line)
                    writeKeyLine (stream, shelfLineKeys[line], fields[line].write());
            }
            else
            {
                SetupText::writeLine (stream, row.key, {});
            }
        }
    }

    /** Takes a line of one of the rows (a shelf key also takes the three lines after it); other
        keys change nothing. False when an end line was met among a shelf's lines: the block was
        cut short, and the section ends there rather than run into what follows it. */
    bool read (const juce::String& key, const juce::String& value, juce::InputStream& stream) const
    {
        const auto* row = find (key);

        if (row == nullptr)
            return true;

        if (row->field.has_value())
        {
            row->field->read (value);
            return true;
        }

        return row->shelf == nullptr || readShelfLines (*row->shelf, stream);
    }

private:
    struct Row
    {
        juce::String key;
        std::optional<SetupField> field;
        FilterSection* shelf = nullptr;
    };

    void value (const juce::String& key, SetupField field) { rows.push_back ({key, std::move (field), nullptr}); }

    const Row* find (const juce::String& key) const
    {
        for (const auto& row : rows)
            if (row.key == key)
                return &row;

        return nullptr;
    }

    static bool readShelfLines (FilterSection& shelf, juce::InputStream& stream)
    {
        // Taken by position whatever their keys (type and Q are not in the file and stay).
        const auto fields = shelfFields (shelf);
        juce::String key, value;

        for (const auto& field : fields)
        {
            if (!SetupText::hasBytesLeft (stream) || !SetupText::readLine (stream, key, value))
                return true;

            if (key == endKey)
                return false;

            field.read (value);
        }

        return true;
    }

    std::vector<Row> rows;
};

//==============================================================================
bool SpeakerGroup::writeSetupSection (juce::OutputStream& stream)
{
    Section (settings).write (stream);
    writeKeyLine (stream, nodesKey, juce::String (getNumMembers()));
    SetupText::writeLine (stream, blankLine, {});

    for (auto& member : members)
        member->writeSetupSection (stream);

    writeKeyLine (stream, endKey, {});
    SetupText::writeLine (stream, blankLine, {});
    return true;
}

bool SpeakerGroup::readSetupSection (juce::InputStream& stream)
{
    // Read into a copy; this group changes only when the whole section was there.
    Settings read = settings;
    Members readMembers;
    bool hasNodeList = false;

    if (!readSection (stream, read, readMembers, hasNodeList))
    {
        deleteLastFirst (readMembers);
        return false;
    }

    settings = std::move (read);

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
    return group->readSetupSection (stream) ? std::move (group) : nullptr;
}

bool SpeakerGroup::readSection (juce::InputStream& stream, Settings& read, Members& readMembers, bool& hasNodeList)
{
    const Section section (read);
    juce::String key, value;
    bool delayCompensationRead = false;
    std::optional<int> declaredMembers;
    int modelSections = 0;
    bool ended = false;

    // The node count is only what the writer wrote: every model section that follows is read
    // (none is allocated for the count), and the section ends at "Group_End" or the stream's end.
    while (SetupText::hasBytesLeft (stream) && SetupText::readLine (stream, key, value))
    {
        if (key == endKey)
        {
            ended = true;
            break;
        }

        if (key == nodesKey)
        {
            deleteLastFirst (readMembers);
            hasNodeList = true;
            declaredMembers = SetupText::parseLeadingInt (value);
            modelSections = 0;
            continue;
        }

        if (key == classKey)
        {
            hasNodeList = true;
            ++modelSections;
            readMember (stream, value, readMembers);
            continue;
        }

        delayCompensationRead = delayCompensationRead || key == delayCompensationKey;

        if (!section.read (key, value, stream))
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

    if (!model->getClassName().equalsIgnoreCase (className))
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
