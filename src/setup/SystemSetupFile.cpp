// The setup file: banner, header and the device and group sections (SystemSetup's file half).

#include "setup/SystemSetup.h"

#include "devices/SpeakerGroup.h"
#include "devices/sections/SetupBytes.h"
#include "devices/sections/SetupField.h"
#include "devices/sections/SetupLevel.h"
#include "devices/sections/SetupNumber.h"
#include "devices/sections/SetupSectionTable.h"
#include "devices/sections/SetupText.h"
#include "network/KNetAdapterNode.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace
{
/** The "Magic" value this program writes. */
constexpr const char* currentMagic = "ORV4_v2";

constexpr int bannerDashes = 50;
const juce::String spacerKey{" "}; // a line holding one blank

/** The key that ends the header (without colon and blank). */
constexpr const char* headerEndKey = "Header_End";

/** The first lines of the sections: a device's and a group's key with its colon. */
constexpr std::string_view deviceSectionKey{"Model:"};
constexpr std::string_view groupSectionKey{"Group_Name:"};

const juce::String stampPrefix{"Calibrated "};

/** About what one device's section takes: the banner, header and devices are formed in a buffer
    of this size for every device (and one more) in one go. */
constexpr size_t expectedDeviceSectionBytes = 1024;

/** One header line: its key (without ": "), the field it writes and reads, and whether it is
    read back. A row without key is a spacer line. */
struct HeaderRow
{
    const char* key;
    std::optional<SetupField> field;
    bool isRead = true;
};

//==============================================================================
/** A header real: the setup file's decimal rule (a comma is a point), rounded to single
    precision. A value that is not a finite single-precision number ("nan", "inf", "1e999")
    counts as missing: nothing. Text without a number reads as 0, as the file always had it. */
std::optional<double> headerReal (const juce::String& value)
{
    const auto number = SetupNumber::readDecimal (value.toRawUTF8(), SetupNumber::Point::pointOrComma);

    if (number.outOfRange)
        return std::nullopt;

    return static_cast<double> (static_cast<float> (number.value.value_or (0.0)));
}

template <typename Real> SetupField realField (Real& field)
{
    return SetupField::custom ([&field] { return SetupText::formatDecimal (static_cast<double> (field)); },
                               [&field] (const juce::String& value)
                               {
                                   if (const auto real = headerReal (value))
                                       field = static_cast<Real> (*real);
                               });
}

/** What the header gives beside the settings: the two counts, whether "Volume" read as a level,
    and the levels that did not read (key and text). */
struct HeaderReading
{
    int devices = 0;
    int groups = 0;
    bool volumeRead = false;
    std::vector<std::pair<juce::String, juce::String>> unreadLevels;
};

/** A level of the header, written from `level`: read by the level rule and handed to `take`; one
    that does not read is taken as missing (the setting keeps its default) and noted. */
SetupField headerLevel (const float& level, const char* key, HeaderReading& reading, std::function<void (float)> take)
{
    return SetupField::customBytes ([&level] (SetupBytes& lines)
                                    { SetupText::appendDecimal (lines, static_cast<double> (level)); },
                                    [key, &reading, take = std::move (take)] (std::string_view text)
                                    {
                                        if (const auto value = SetupLevel::read (text))
                                            take (*value);
                                        else
                                            reading.unreadLevels.emplace_back (key, SetupText::textOfUtf8 (text));
                                    });
}

/** The header in written order. Reading fills the settings and the reading record. */
std::vector<HeaderRow> headerRows (SystemSetup& setup, HeaderReading& reading)
{
    auto& s = setup.getSettings();

    return {
        {"Magic", SetupField::custom ([] { return juce::String (currentMagic); },
                                      [&s] (const juce::String& value) { s.magic = value; })},
        {"ORV_Version", SetupField::text (s.orvVersion), false}, // the reader's own version counts
        {"Adapter_SW_Version", SetupField::text (s.adapterSoftwareVersion)},
        {"Setup_Name", SetupField::text (s.setupName)},
        {"RoomWidth", realField (s.roomWidth)},
        {"RoomLenght", realField (s.roomLength)},
        {"RoomHeight", realField (s.roomHeight)},
        {"Created", SetupField::text (s.created)},
        {"Modified", SetupField::text (s.modified)},
        {nullptr, std::nullopt},
        {"GridSize", SetupField::integer (s.gridSize)},
        {"ORVTheme", SetupField::text (s.theme)},
        {"Devices", SetupField::integer (reading.devices)},
        {"MicReferenceLevel", SetupField::integer (s.micReferenceLevel)},
        {"LEDOFF", SetupField::integer (s.ledOff)},
        {"Volume", headerLevel (s.volume, "Volume", reading,
                                [&s, &reading] (float dB)
                                {
                                    s.volume = dB;
                                    reading.volumeRead = true;
                                })},
        // Kept inside -60 to 0 dB as every other way of setting it.
        {"Volume_Max_Limit", headerLevel (s.volumeMaxLimit, "Volume_Max_Limit", reading,
                                          [&setup] (float dB) { setup.setVolumeMaxLimit (dB); })},
        {"PowerMateKnopEnabled", SetupField::flag (s.powerMateEnabled)},
        {"LevelPanelEnabled", SetupField::flag (s.levelPanelEnabled)},
        {"AutomaticPowerUp", SetupField::flag (s.automaticPowerUp)},
        {"AutomaticShutDown", SetupField::flag (s.automaticShutDown)},
        {"ShowInfoType", SetupField::integer (s.showInfoType)},
        {"StartupLevel", realField (s.startupLevel)},
        {"SystemSensitivity", realField (s.systemSensitivity)},
        {"ZDTDelay", SetupField::integer (s.zdtDelay)},
        {"ZDTSensitivity", SetupField::integer (s.zdtSensitivity)},
        {"LEDDisable", SetupField::integer (s.ledDisable)},
        {"InputMode", SetupField::integer (s.inputMode)},
        {"Groups", SetupField::integer (reading.groups)},
        {"Active_Group", SetupField::integer (s.activeGroup)},
    };
}

/** The header as a setup-section table: "Key: value" lines, "Header_End: " and a line holding one
    blank. Reading fills the settings and the reading record. */
SetupSectionTable headerTable (SystemSetup& setup, HeaderReading& reading)
{
    SetupSectionTable::Frame frame;
    frame.endKey = headerEndKey;
    frame.separator = " ";
    SetupSectionTable table (frame);

    for (auto& row : headerRows (setup, reading))
    {
        if (row.key == nullptr)
            table.addLine (spacerKey);
        else if (row.isRead)
            table.add (row.key, std::move (*row.field));
        else
            table.addWriteOnly (row.key, std::move (*row.field));
    }

    return table;
}

//==============================================================================
/** The text with "%1", "%2" ... replaced by the values, in one pass: a value that holds such a
    mark (a group's name, a damaged value) stays as it is. */
juce::String withValues (const juce::String& text, const juce::StringArray& values)
{
    juce::String result;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const int index = c == '%' && *p >= '1' && *p <= '9' ? static_cast<int> (*p - '1') : -1;

        if (index >= 0 && index < values.size())
        {
            result << values[index];
            ++p;
        }
        else
            result << juce::String::charToString (c);
    }

    return result;
}

/** What a line's reading drops before its key: white space other than a line end, and NUL bytes. */
bool isBeforeKey (char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\0';
}

/** The number of lines of the bytes that begin with the key (a section's first line). */
int countSectionStarts (std::string_view bytes, std::string_view key)
{
    int count = 0;
    size_t from = 0;

    while (from < bytes.size())
    {
        const auto* found =
            static_cast<const char*> (::memmem (bytes.data() + from, bytes.size() - from, key.data(), key.size()));

        if (found == nullptr)
            break;

        auto at = static_cast<size_t> (found - bytes.data());
        from = at + key.size();

        while (at > 0 && isBeforeKey (bytes[at - 1]))
            --at;

        if (at == 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r')
            ++count;
    }

    return count;
}

//==============================================================================
bool writeBanner (juce::OutputStream& stream)
{
    const auto dashes = juce::String::repeatedString ("-", bannerDashes);
    bool written = true;

    for (const auto& line : {dashes, spacerKey, juce::String ("ORV generated file."),
                             juce::String ("DO NOT EDIT MANUALLY !"), spacerKey, dashes, spacerKey})
        written = SystemSetup::writeLine (stream, line, {}) && written;

    return written;
}

/** "Calibrated " and the date of the clock's day ("Calibrated 14 Oct 2022"; the month's name
    passes through the translation lookup). */
juce::String stampText (const Clock& clock)
{
    return stampPrefix + clock.now().toString (true, false);
}

/** A byte-order mark at the start is skipped (files saved by an editor); the stream is left at
    its first line otherwise. */
void skipByteOrderMark (juce::InputStream& stream)
{
    static constexpr unsigned char bom[] = {0xEF, 0xBB, 0xBF};
    const auto start = stream.getPosition();
    unsigned char head[sizeof (bom)] = {};

    if (stream.read (head, sizeof (head)) != static_cast<int> (sizeof (head)) ||
        std::memcmp (head, bom, sizeof (bom)) != 0)
        stream.setPosition (start);
}

/** Points every device at its model in the group (first model of equal serial text), gives the
    model the device's address and the engine, and a device on the grid its state in the group
    ("normal" or "groupoff"). The devices read from a file have no address yet, so nothing is
    sent; the supervision binds them to the network when they answer. Each
    model takes the first device of its serial text that has no model yet, looked up by text: the
    whole binding costs as much as reading the file, however many devices and models it holds. */
void bindDevicesToGroup (SystemSetup& setup, SpeakerGroup& group)
{
    auto* engine = setup.getEngine();
    group.setEngine (engine);

    std::map<juce::String, std::deque<KNetDevice*>> unboundBySerialText;

    for (int d = 0; d < setup.getNumDevices(); ++d)
        if (auto* device = setup.getDevice (d); device->getModel() == nullptr)
            unboundBySerialText[device->getDisplayModelName()].push_back (device);

    for (int m = 0; m < group.getNumMembers(); ++m)
    {
        auto* model = group.getMember (m);
        model->setEngine (engine);
        const auto found = unboundBySerialText.find (model->getSerialText());

        if (found == unboundBySerialText.end() || found->second.empty())
            continue;

        auto* device = found->second.front();
        found->second.pop_front();
        device->setModel (model);
        model->setAddress (device->getAddress());

        // A device on the grid shows from the start whether it plays in the group (as a group's
        // activation leaves it); one off the grid stays "notplaced". Nothing is sent.
        if (device->getRing() >= 0)
            device->storeLayoutState (model->isGroupOn() ? DeviceStateCode::normal : DeviceStateCode::groupOff);
    }
}
} // namespace

//==============================================================================
bool SystemSetup::writeLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value)
{
    return SetupText::writeLine (stream, key, value);
}

bool SystemSetup::readLine (juce::InputStream& stream, juce::String& key, juce::String& value)
{
    // One line reader for the whole file. Unlike the first form of this file's rules, a NUL byte
    // does not end a line: the reader drops it, as every section reader does.
    return SetupText::readLine (stream, key, value);
}

bool SystemSetup::writeToStream (juce::OutputStream* stream, const Clock& clock, const KNetAdapterNode* adapter)
{
    if (stream == nullptr)
        return false;

    const auto stamp = stampText (clock);

    if (settings.created.isEmpty())
        settings.created = stamp;

    settings.modified = stamp;

    if (adapter != nullptr && adapter->isOnline())
        settings.adapterSoftwareVersion = adapter->getSoftwareVersionText();

    HeaderReading counts;
    counts.devices = getNumDevices();
    counts.groups = getGroupCount();

    // The whole file is formed in one buffer, every section in place, and handed to the stream in
    // one write.
    SetupBytes file (static_cast<size_t> (counts.devices + 1) * expectedDeviceSectionBytes);
    writeBanner (file);
    headerTable (*this, counts).write (file);

    for (auto& device : devices)
        device->writeSetupSection (file);

    for (int g = 1; g <= setupGroups.getCount(); ++g)
        setupGroups.getGroup (g)->writeSetupSection (file);

    return stream->write (file.view().data(), file.size());
}

bool SystemSetup::readFromStream (juce::InputStream* stream)
{
    if (stream == nullptr)
        return false;

    juce::Logger::writeToLog ("\tReading ORVSetup.");
    readDamage.clear();
    storedLevelRead = false;

    // Read from memory: the sections are counted in the bytes. A setup file is read into memory by its callers; any
    // other stream is copied.
    juce::MemoryBlock copied;
    std::unique_ptr<juce::MemoryInputStream> ownStream;
    auto* memory = dynamic_cast<juce::MemoryInputStream*> (stream);

    if (memory == nullptr)
    {
        stream->readIntoMemoryBlock (copied, maxStreamBytes);
        ownStream = std::make_unique<juce::MemoryInputStream> (copied, false);
        memory = ownStream.get();
    }

    auto& in = *memory;
    skipByteOrderMark (in);

    HeaderReading header;
    const bool headerEnded = headerTable (*this, header).read (in);
    const auto sectionsStart = static_cast<size_t> (in.getPosition());
    storedLevelRead = header.volumeRead;

    for (const auto& [key, text] : header.unreadLevels)
        noteUnreadLevel (key, text, {});

    // The counts say how many sections follow; they never read past the end of the stream.
    juce::Logger::writeToLog ("\tCreating device objects:" + juce::String (header.devices));
    int devicesRead = 0;

    for (int round = 0; round < header.devices && SetupText::hasBytesLeft (in); ++round)
    {
        auto device = std::make_unique<KNetDevice>();

        if (device->readSetupSection (in))
        {
            ++devicesRead;
            device->setEngine (engine);
            addDevice (std::move (device));
        }
    }

    const auto devicesEnd = static_cast<size_t> (in.getPosition());
    juce::Logger::writeToLog ("\tCreating group objects:" + juce::String (header.groups));
    bool groupFailed = false;

    // In order, until one cannot be read: the groups before it stay.
    for (int round = 0; round < header.groups; ++round)
    {
        auto group = SetupText::hasBytesLeft (in) ? SpeakerGroup::readFrom (in, engine) : nullptr;

        if (group == nullptr)
        {
            groupFailed = true;
            break;
        }

        for (const auto& [key, text] : group->getUnreadLevels())
            noteUnreadLevel (key, text, group->getName());

        setupGroups.appendGroup (std::move (group));
    }

    // The sections the file holds, counted by their first lines, agree with the header and with
    // what was read: otherwise a count or a section's first or last line was damaged, and what it
    // cost cannot be told.
    const std::string_view bytes (static_cast<const char*> (in.getData()), in.getDataSize());
    const auto devicePart = bytes.substr (0, devicesEnd).substr (std::min (sectionsStart, devicesEnd));
    const bool sectionsAgree =
        !headerEnded || sectionsAgreeWithCounts (bytes.substr (std::min (sectionsStart, bytes.size())), devicePart,
                                                 header.devices, devicesRead, header.groups);

    if (headerEnded && !groupFailed && sectionsAgree)
    {
        mergeRepeatedDevices();

        if (settings.activeGroup > getGroupCount())
            settings.activeGroup = 1;

        if (auto* active = setupGroups.getGroup (settings.activeGroup))
            bindDevicesToGroup (*this, *active);
    }

    for (const auto& note : readDamage)
        juce::Logger::writeToLog ("\t" + note);

    return headerEnded && !groupFailed && sectionsAgree && header.groups >= 1 && settings.activeGroup >= 1 &&
           header.devices >= 1;
}

bool SystemSetup::sectionsAgreeWithCounts (std::string_view sections, std::string_view devicePart, int deviceCount,
                                           int devicesRead, int groupCount)
{
    const int deviceSections = countSectionStarts (sections, deviceSectionKey);
    const int groupSections = countSectionStarts (sections, groupSectionKey);

    // Each device read took one device section, and none took the start of a group.
    const int deviceSectionsRead = countSectionStarts (devicePart, deviceSectionKey);
    const bool eachDeviceOneSection =
        deviceSectionsRead == devicesRead && countSectionStarts (devicePart, groupSectionKey) == 0;

    if (deviceSections != deviceCount)
        readDamage.add (withValues (TRANS ("The header counts %1 devices; the file holds %2 device sections."),
                                    {juce::String (deviceCount), juce::String (deviceSections)}));
    else if (!eachDeviceOneSection)
        readDamage.add (TRANS ("The device sections do not end where the next one starts: a section lost its first "
                               "or last line."));

    if (groupSections != groupCount)
        readDamage.add (withValues (TRANS ("The header counts %1 groups; the file holds %2 group sections."),
                                    {juce::String (groupCount), juce::String (groupSections)}));

    return deviceSections == deviceCount && eachDeviceOneSection && groupSections == groupCount;
}

void SystemSetup::noteUnreadLevel (const juce::String& key, const juce::String& text, const juce::String& groupName)
{
    if (groupName.isEmpty())
        readDamage.add (withValues (TRANS ("The level %1 reads %2, which is no level: it is taken as missing."),
                                    {key.quoted(), text.quoted()}));
    else
        readDamage.add (
            withValues (TRANS ("The level %1 of the group %2 reads %3, which is no level: it is taken as missing."),
                        {key.quoted(), groupName.quoted(), text.quoted()}));
}

void SystemSetup::mergeRepeatedDevices()
{
    // A device is one unit of the network: the sections of one serial text after its first are
    // repeats (a damaged or hand-edited file), dropped so that the device is bound and sent once.
    std::map<juce::String, int> sections;
    std::vector<juce::String> repeated;

    for (auto& device : devices)
        if (++sections[device->getDisplayModelName()] == 2)
            repeated.push_back (device->getDisplayModelName());

    if (repeated.empty())
        return;

    std::set<juce::String> seen;
    devices.erase (std::remove_if (devices.begin(), devices.end(),
                                   [&seen] (const std::unique_ptr<KNetDevice>& device)
                                   { return !seen.insert (device->getDisplayModelName()).second; }),
                   devices.end());

    for (const auto& serialText : repeated)
        readDamage.add (withValues (TRANS ("The device %1 is in the file %2 times: it is read as one device."),
                                    {serialText, juce::String (sections[serialText])}));
}
