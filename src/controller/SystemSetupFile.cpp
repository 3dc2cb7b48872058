// The setup file: banner, header and the device and group sections (SystemSetup's file half).

#include "controller/SystemSetup.h"

#include "devices/GroupSections.h"
#include "devices/sections/SetupField.h"
#include "devices/sections/SetupLines.h"
#include "devices/sections/SetupSectionTable.h"
#include "devices/sections/SetupText.h"
#include "network/KNetAdapterNode.h"
#include "platform/Clock.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <vector>

const juce::String SystemSetup::currentMagic{"ORV4_v2"};

namespace
{
constexpr int bannerDashes = 50;
const juce::String spacerKey{" "}; // a line holding one blank

/** The key that ends the header (without colon and blank). */
constexpr const char* headerEndKey = "Header_End";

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
/** True for a text that begins (after white space and a sign) with "nan" or "inf": a value that
    no finite number stands for. */
bool namesNonFinite (const juce::String& text)
{
    auto rest = text.trimStart();

    if (rest.startsWithChar ('+') || rest.startsWithChar ('-'))
        rest = rest.substring (1);

    return rest.startsWithIgnoreCase ("nan") || rest.startsWithIgnoreCase ("inf");
}

/** True when the leading number of the text lies beyond the single-precision range (its
    SetupText reading then stops at the largest value). */
bool exceedsSinglePrecision (const juce::String& text)
{
    auto bytes = std::string (text.replaceCharacter (',', '.').trimStart().toRawUTF8());

    if (!bytes.empty() && bytes.front() == '+')
        bytes.erase (0, 1);

    double value = 0.0;
    const auto result = std::from_chars (bytes.data(), bytes.data() + bytes.size(), value);
    return result.ec == std::errc::result_out_of_range || std::abs (value) > static_cast<double> (FLT_MAX);
}

/** A header real: the setup file's decimal rule (a comma is a point), rounded to single
    precision. A value that is not a finite single-precision number ("nan", "inf", "1e999")
    counts as missing: nothing. Text without a number reads as 0, as the file always had it. */
std::optional<double> headerReal (const juce::String& value)
{
    if (namesNonFinite (value))
        return std::nullopt;

    const auto number = SetupText::parseNumber (value);

    if (!number.has_value())
        return 0.0;

    if (std::abs (*number) >= static_cast<double> (FLT_MAX) && exceedsSinglePrecision (value))
        return std::nullopt;

    return *number;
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

/** The header in written order. Reading fills the settings and the two counts. */
std::vector<HeaderRow> headerRows (SystemSetup& setup, int& devices, int& groups)
{
    auto& s = setup.getSettings();

    return {
        {"Magic", SetupField::custom ([] { return SystemSetup::currentMagic; },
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
        {"Devices", SetupField::integer (devices)},
        {"MicReferenceLevel", SetupField::integer (s.micReferenceLevel)},
        {"LEDOFF", SetupField::integer (s.ledOff)},
        {"Volume", realField (s.volume)},
        {"Volume_Max_Limit",
         SetupField::custom ([&s] { return SetupText::formatDecimal (static_cast<double> (s.volumeMaxLimit)); },
                             [&setup] (const juce::String& value)
                             {
                                 // Kept inside -60 to 0 dB as every other way of setting it.
                                 if (const auto real = headerReal (value))
                                     setup.setVolumeMaxLimit (static_cast<float> (*real));
                             })},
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
        {"Groups", SetupField::integer (groups)},
        {"Active_Group", SetupField::integer (s.activeGroup)},
    };
}

/** The header as a setup-section table: "Key: value" lines, "Header_End: " and a line holding one
    blank. Reading fills the settings and the two counts. */
SetupSectionTable headerTable (SystemSetup& setup, int& devices, int& groups)
{
    SetupSectionTable::Frame frame;
    frame.endKey = headerEndKey;
    frame.separator = " ";
    SetupSectionTable table (frame);

    for (auto& row : headerRows (setup, devices, groups))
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
            device->storeLayoutState (model->isGroupOn() ? KNetDevice::stateNormal : KNetDevice::stateGroupOff);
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

    int deviceCount = getNumDevices();
    int groupCount = getGroupCount();

    // The whole file is formed in one buffer, every section in place (the groups' joined to it),
    // and handed to the stream in one write.
    SetupLines file (static_cast<size_t> (deviceCount + 1) * expectedDeviceSectionBytes);
    writeBanner (file);
    headerTable (*this, deviceCount, groupCount).write (file);

    for (auto& device : devices)
        device->writeSetupSection (file);

    GroupSections::write (groups, file);
    return stream->write (file.view().data(), file.size());
}

bool SystemSetup::readFromStream (juce::InputStream* stream)
{
    if (stream == nullptr)
        return false;

    juce::Logger::writeToLog ("\tReading ORVSetup.");
    skipByteOrderMark (*stream);

    int deviceCount = 0, groupCount = 0;
    const bool headerEnded = headerTable (*this, deviceCount, groupCount).read (*stream);

    // The counts say how many sections follow; they never read past the end of the stream.
    juce::Logger::writeToLog ("\tCreating device objects:" + juce::String (deviceCount));

    for (int round = 0; round < deviceCount && SetupText::hasBytesLeft (*stream); ++round)
    {
        auto device = std::make_unique<KNetDevice>();

        if (device->readSetupSection (*stream))
        {
            device->setEngine (engine);
            addDevice (std::move (device));
        }
    }

    juce::Logger::writeToLog ("\tCreating group objects:" + juce::String (groupCount));
    auto readGroups = GroupSections::read (*stream, groupCount, engine);
    const bool groupFailed = static_cast<int> (readGroups.size()) < groupCount;

    for (auto& group : readGroups)
        appendGroup (std::move (group));

    if (headerEnded && !groupFailed)
    {
        if (settings.activeGroup > getGroupCount())
            settings.activeGroup = 1;

        if (auto* active = getGroup (settings.activeGroup))
            bindDevicesToGroup (*this, *active);
    }

    return headerEnded && !groupFailed && groupCount >= 1 && settings.activeGroup >= 1 && deviceCount >= 1;
}
