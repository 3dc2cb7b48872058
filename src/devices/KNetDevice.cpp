/*
 * Keeps the record of one device on the K-Net bus: who it is, where it is, how it is doing and
 * what its front panel shows. Identity comes from a node query, and the choice of query, of status
 * parsing and of firmware updater all hang on the class name of the attached model. A ping leaves
 * its reply in the shared transaction, from which the status reply is parsed into levels, clip,
 * protection and the status word. Changes of status, cell or group membership end in
 * updateImageName, which looks up the lights for the layout state and sends them. The bus address
 * is shared with the model, so dropping it here takes both offline.
 */
#include "devices/KNetDevice.h"

#include "devices/DeviceModel.h"
#include "devices/DeviceModelTables.h"
#include "devices/SetupField.h"
#include "devices/SetupText.h"
#include "network/KNetRequests.h"
#include "network/kvnKNetEngine.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>

namespace
{
constexpr int frameTailLength = 3;       // CRC high, CRC low, flag
constexpr int minimumFrameLength = 5;    // address, acknowledge, CRC, flag
constexpr int firstDataByte = 2;         // reply data start after the address and the acknowledge
// Both lengths count the whole frame: 7 bytes less the address, the acknowledge and the 3 tail
// bytes leave two data bytes, and 9 leave four.
constexpr int shortStatusLength = 7;     // two data bytes: the status word of a device that is well
constexpr int longStatusLength = 9;      // four data bytes: the same
constexpr int versionsFieldCount = 5;    // type, model, micro, hardware and DSP software
constexpr int microVersionDspPart = 3;   // "1.4.0.2047": the fourth "."-separated part is the DSP version
constexpr int pingAttempts = 2;          // a node that misses two pings in a row is gone
// For example 0x95 & 0xC0 is 0x80 and marks a record to skip, while 0xC1 gives 0xC0 and 0x41 gives
// 0x40, so neither of these matches.
constexpr uint8_t skipRecordMask = 0xC0; // bit 7 set and bit 6 clear: a record of two further bytes
constexpr uint8_t skipRecordBits = 0x80;
constexpr int skipRecordLength = 2;
constexpr int digitalChannelA = 1;
constexpr int digitalChannelB = 2;
constexpr int bothDigitalChannels = 3;
constexpr int analogInput = 4;

const juce::String dashLine48 ("------------------------------------------------");
const juce::String sectionEndLine ("Data_End: ");

/** The classes of the second generation and the digital interfaces: identified by their versions,
    reporting status records in their ping replies, updated by the second-generation updater. */
constexpr const char* secondGenerationClasses[]{"SubwooferGen2",       "TwowayGen2", "ThreewayGen2",
                                                "WooferExtensionGen2", "AesEbuDev",  "AesEbuDevGen2"};

/** The second-generation loudspeakers: they show their indication only while their status word is 1. */
constexpr const char* statusGatedClasses[]{"SubwooferGen2", "TwowayGen2", "ThreewayGen2", "WooferExtensionGen2"};

/** The classes that the first-generation updater serves. */
constexpr const char* firstGenerationFirmwareClasses[]{"TwowayGen1", "ThreewayGen1", "ThreewayGen1_1"};

// Compares the characters, not the pointers, and takes the length from the array itself, so a
// class added to a list needs no count changed. An empty text is in none of the lists above.
template <size_t size> bool isIn (const char* const (&list)[size], const juce::String& text)
{
    return std::any_of (std::begin (list), std::end (list), [&text] (const char* entry) { return text == entry; });
}

bool isOneOf (const juce::String& text, std::initializer_list<const char*> list)
{
    return std::any_of (list.begin(), list.end(), [&text] (const char* entry) { return text == entry; });
}

/** A text a node sent as an identity field: printable ASCII only. */
bool isReadableField (const juce::String& text)
{
    // An empty text passes, because there is no character to reject; callers that need a field to
    // be filled test for that themselves.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p > 0x7E)
            return false;

    return true;
}

bool areReadableFields (std::initializer_list<const juce::String*> fields)
{
    return std::all_of (fields.begin(), fields.end(), [] (const juce::String* f) { return isReadableField (*f); });
}

/** The reply's data end (where the CRC starts), or -1 when its length does not make a frame. */
int dataEndOf (const KNetBuffer& reply)
{
    // A length of 9 gives 6, so the data are bytes 2 to 5; the smallest frame of 5 gives 2, which
    // is firstDataByte and means no data at all. A length above the capacity would send readers
    // past the bytes the buffer holds.
    if (reply.length < minimumFrameLength || reply.length > reply.capacity)
        return -1;

    return reply.length - frameTailLength;
}

//==============================================================================
// Cell labels of the grid: cells counted from the front centre (index 0) of each ring.

struct CellLabel
{
    // Ends with a space, because the model name is appended to it directly.
    const char* text;
    int digitalChannel; // the channel a monitor there listens to by default
};

constexpr CellLabel center{"Center ", digitalChannelA};
constexpr CellLabel right{"Right ", digitalChannelB};
constexpr CellLabel rightSide{"Right Side ", digitalChannelB};
constexpr CellLabel surroundRight{"Surround Right ", digitalChannelB};
constexpr CellLabel rearRight{"Rear Right ", digitalChannelB};
constexpr CellLabel rearCenter{"Rear Center ", digitalChannelA};
constexpr CellLabel rearLeft{"Rear Left ", digitalChannelA};
constexpr CellLabel surroundLeft{"Surround Left ", digitalChannelA};
constexpr CellLabel leftSide{"Left Side ", digitalChannelA};
constexpr CellLabel left{"Left ", digitalChannelA};

struct CellRange
{
    // Both first and last belong to the range.
    int ring, first, last;
    const CellLabel* label;
};

// Ring r has 6 x r cells, so its last index is 6 x r - 1 (5, 11, 17, 23, 29) and its rear centre
// is 3 x r. The rows of a ring cover it without gap or overlap; keep it so, since a gap would
// leave a cell without label and default channel.
constexpr CellRange cellLabels[]{
    {0, 0, 0, &center},

    {1, 0, 0, &center},       {1, 1, 1, &right},        {1, 2, 2, &surroundRight},  {1, 3, 3, &rearCenter},
    {1, 4, 4, &surroundLeft}, {1, 5, 5, &left},

    {2, 0, 0, &center},       {2, 1, 2, &right},        {2, 3, 3, &rightSide},      {2, 4, 4, &surroundRight},
    {2, 5, 5, &rearRight},    {2, 6, 6, &rearCenter},   {2, 7, 7, &rearLeft},       {2, 8, 8, &surroundLeft},
    {2, 9, 9, &leftSide},     {2, 10, 11, &left},

    {3, 0, 0, &center},       {3, 1, 4, &right},        {3, 5, 7, &surroundRight},  {3, 8, 8, &rearRight},
    {3, 9, 9, &rearCenter},   {3, 10, 10, &rearLeft},   {3, 11, 13, &surroundLeft}, {3, 14, 17, &left},

    {4, 0, 0, &center},       {4, 1, 5, &right},        {4, 6, 6, &rightSide},      {4, 7, 10, &surroundRight},
    {4, 11, 11, &rearRight},  {4, 12, 12, &rearCenter}, {4, 13, 13, &rearLeft},     {4, 14, 17, &surroundLeft},
    {4, 18, 18, &leftSide},   {4, 19, 23, &left},

    {5, 0, 0, &center},       {5, 1, 7, &right},        {5, 8, 13, &surroundRight}, {5, 14, 14, &rearRight},
    {5, 15, 15, &rearCenter}, {5, 16, 16, &rearLeft},   {5, 17, 22, &surroundLeft}, {5, 23, 29, &left},
};

/** The label of a cell; nullptr for a cell outside the labelled rings (no label, no channel). */
const CellLabel* labelOf (int ring, int index)
{
    // The rows do not overlap, so their order has no effect on the answer. Negative rings and
    // indexes match no row and end in nullptr.
    for (const auto& range : cellLabels)
        if (range.ring == ring && index >= range.first && index <= range.last)
            return range.label;

    return nullptr;
}

/** First pairing number of rings 1 to 5: mirror cells share a number (ring 1: 1 and 2, ring 2: 3
    to 7, ring 3: 8 to 15, ring 4: 16 to 26, ring 5: 27 to 40). */
constexpr int pairingBase[]{0, 0, 2, 7, 15, 26};

/** The calibration pairing number of a cell; -1 for a cell the pairing does not cover, whose
    device keeps the number it has. */
int calibrationPairOf (int ring, int index)
{
    // The centre ring has one cell although 6 x 0 is 0, hence the lower bound of 1. This test also
    // keeps ring a valid index for pairingBase below, so a larger maxLabelledRing needs more
    // entries there.
    if (ring < 0 || ring > KNetDevice::maxLabelledRing || index < 0 || index >= std::max (1, 6 * ring))
        return -1;

    // Cells on the line from front centre to rear centre are their own mirror image, so they all
    // share number 0.
    if (ring == 0 || index == 0 || index == 3 * ring)
        return 0;

    // Index and 6 x ring - index are mirror cells, and the smaller of the two stands for both. In
    // ring 2, cells 2 and 10 both give 2 + 2 = 4; in ring 5, cell 14 gives 26 + 14 = 40, the
    // highest number.
    return pairingBase[ring] + std::min (index, 6 * ring - index);
}

//==============================================================================
// The front-panel indication by layout state.

struct Lights
{
    bool soundOn, light1, light2, light3;
};

struct LightSequence
{
    // How many of the two entries are sent; with 1, the second entry is only filler.
    int count;
    std::array<Lights, 2> lights;
};

constexpr LightSequence once (Lights a)
{
    return {1, {a, a}};
}

constexpr LightSequence twice (Lights a, Lights b)
{
    return {2, {a, b}};
}

enum class Membership
{
    // The row applies whether the model is in the group or not.
    any,
    on,
    off
};

struct IndicationRow
{
    const char* state;
    Membership group;         // the model's group-on this row needs
    LightSequence lights;     // indicator mode 0
    LightSequence modeLights; // any other indicator mode
    const char* newState;     // nullptr: the state stays
};

// Takes the values in the member order of Lights, so that a table row can be read as four digits:
// sound, light 1, light 2, light 3.
constexpr Lights L (bool soundOn, bool light1, bool light2, bool light3)
{
    return {soundOn, light1, light2, light3};
}

// A state with no row for the group-on it finds ("muted" and "soloed" of a device out of the
// group, an unknown text) sends nothing. A row's new state is stored in the same call, without
// another pass through the table.
constexpr IndicationRow indicationRows[]{
    {KNetDevice::stateNotPlaced, Membership::any, once (L (0, 1, 1, 0)), once (L (0, 1, 1, 0)), nullptr},
    {KNetDevice::stateLayout, Membership::any, once (L (0, 0, 1, 0)), once (L (0, 0, 1, 0)), nullptr},
    {KNetDevice::stateLayoutFlashing, Membership::any, twice (L (0, 0, 1, 1), L (1, 0, 1, 1)),
     twice (L (0, 0, 1, 1), L (1, 0, 1, 1)), nullptr},
    {KNetDevice::stateLayoutFlashingMute, Membership::any, once (L (0, 0, 1, 1)), once (L (0, 0, 1, 1)), nullptr},
    {KNetDevice::stateNormal, Membership::off, once (L (0, 1, 1, 0)), once (L (0, 0, 0, 1)), KNetDevice::stateGroupOff},
    {KNetDevice::stateNormal, Membership::on, once (L (1, 0, 1, 0)), once (L (1, 0, 0, 1)), nullptr},
    {KNetDevice::stateNormalFlashing, Membership::any, once (L (1, 0, 1, 1)), once (L (1, 0, 1, 1)), nullptr},
    {KNetDevice::stateMuted, Membership::on, once (L (0, 1, 0, 0)), once (L (0, 1, 0, 0)), nullptr},
    {KNetDevice::stateSoloed, Membership::on, once (L (1, 0, 1, 0)), once (L (1, 0, 1, 0)), nullptr},
    {KNetDevice::stateInGroup, Membership::on, once (L (0, 0, 1, 0)), once (L (0, 0, 1, 0)), nullptr},
    {KNetDevice::stateInGroup, Membership::off, once (L (0, 1, 1, 0)), once (L (0, 1, 1, 0)),
     KNetDevice::stateGroupOff},
    {KNetDevice::stateInGroupFlashing, Membership::on, once (L (0, 0, 1, 1)), once (L (0, 0, 1, 1)), nullptr},
    {KNetDevice::stateInGroupFlashing, Membership::off, once (L (0, 1, 1, 1)), once (L (0, 1, 1, 1)),
     KNetDevice::stateGroupOffFlashing},
    {KNetDevice::stateGroupOff, Membership::any, twice (L (0, 0, 1, 0), L (0, 1, 1, 0)), once (L (0, 0, 0, 1)),
     nullptr},
    {KNetDevice::stateGroupOffFlashing, Membership::any, once (L (0, 1, 1, 1)), once (L (0, 1, 1, 1)), nullptr},
    {"", Membership::any, once (L (0, 1, 1, 0)), once (L (0, 1, 1, 0)), nullptr},
};

// The first row that fits wins. For a row marked off, the comparison with on is false, which
// equals groupOn only while the device is out of the group: stateNormal with groupOn false
// therefore finds the off row and with true the on row.
const IndicationRow* findIndicationRow (const juce::String& state, bool groupOn)
{
    for (const auto& row : indicationRows)
        if (state == row.state && (row.group == Membership::any || (row.group == Membership::on) == groupOn))
            return &row;

    return nullptr;
}

/** The status a ping reply reports, read into a copy first so that a malformed reply changes nothing. */
struct StatusValues
{
    static constexpr uint8_t firstValueRecord = KNetDevice::recordStatus41;
    static constexpr uint8_t lastValueRecord = KNetDevice::recordStatusWord;

    bool clipped = false;
    int clipCount = 0;
    bool protectionOn = false;
    int protectionCount = 0;
    std::array<int, lastValueRecord - firstValueRecord + 1> records{}; // 0x41 to 0x47 (the status word)
    // Tells a status word that came in a record from one merely assumed from the length of the
    // reply; only the former makes the caller refresh the lights.
    bool statusWordRead = false;
    // Bytes that begin no known record. Each is stepped over alone, and reading goes on with the
    // next byte.
    int unknownBytes = 0;

    // The array ends at the status word's record, so its last element is that word. It must stay
    // last if the range of value records changes.
    int& statusWord() { return records.back(); }

    /** A count one higher; it stays at its largest value rather than wrapping. */
    static int countedOnce (int count) { return count < std::numeric_limits<int>::max() ? count + 1 : count; }

    /** Reads the records between the acknowledge and the CRC; false when one runs into the CRC. */
    bool readRecords (const KNetBuffer& reply, int dataEnd)
    {
        // Protection has no record that ends it, so every reply starts from off and must report it
        // anew. Clipping differs: it lasts over replies until a clip-off record comes.
        protectionOn = false;

        for (int p = firstDataByte; p < dataEnd;)
        {
            // The position moves past the record byte here, so the checks below count only the
            // bytes that belong to the record.
            const auto record = reply.at (p++);

            if (record >= firstValueRecord && record <= lastValueRecord)
            {
                // Without this check the first CRC byte would be taken for the value of a record
                // that was cut off.
                if (p >= dataEnd)
                    return false;

                // The byte is a signed value: 0xC4 is read as -60, not 196.
                records[static_cast<size_t> (record - firstValueRecord)] = static_cast<int8_t> (reply.at (p++));
                statusWordRead = statusWordRead || record == lastValueRecord;
            }
            else if ((record & skipRecordMask) == skipRecordBits)
            {
                // With dataEnd 6 and p at 5 only one byte is left for a record that needs two, so
                // the reply is refused.
                if (p + skipRecordLength > dataEnd)
                    return false;

                p += skipRecordLength;
            }
            else if (record == KNetDevice::recordClipOn)
            {
                clipped = true;
                // Counts clip-on records, not changes: a device that reports clipping in three
                // replies in a row adds three.
                clipCount = countedOnce (clipCount);
            }
            else if (record == KNetDevice::recordClipOff)
                clipped = false;
            else if (record == KNetDevice::recordProtectionOn)
            {
                protectionOn = true;
                protectionCount = countedOnce (protectionCount);
            }
            else
                ++unknownBytes;
        }

        return true;
    }
};
} // namespace

//==============================================================================
const juce::String KNetDevice::tkMonitorModel ("TK Monitor");

const KNetDevice::UnitLists& KNetDevice::builtInUnitLists()
{
    // No unit needs a correction or a replacement barcode yet.
    static const UnitLists lists;
    return lists;
}

//==============================================================================
KNetDevice::KNetDevice() : transaction (std::make_unique<KNetTransaction>()), unitLists (builtInUnitLists())
{
    // Levels start as quiet, so the level getters have a sensible value before the first status
    // reply is parsed.
    clearLevelRecords();
}

void KNetDevice::clearLevelRecords()
{
    levelRecords[0] = 0; // record 0x41 is a status, not a level

    for (size_t i = 1; i < levelRecords.size(); ++i)
        levelRecords[i] = quietLevelDb;
}

int KNetDevice::recordValue (uint8_t record) const
{
    // Guards the subtraction and the array index below; a record outside 0x41 to 0x46 reads as 0.
    if (record < recordStatus41 || record > recordLevel46)
        return 0;

    return levelRecords[static_cast<size_t> (record - recordStatus41)].load();
}

KNetDevice::~KNetDevice() = default;

// Asks the node at this serial for its identity and fills the record from it. While no model is
// set the class name is empty, so identify takes the node-information path. False when the node
// gives no usable answer or its model is not supported; online and the cell are then left as they
// were.
bool KNetDevice::initFromNetwork (int64_t newSerial)
{
    // The serial comes first, because the node is asked by the unique id and the log lines name
    // the serial.
    setSerialNumber (newSerial);

    if (!identify())
        return false;

    // Can only be tested now, since the model name arrives with the identity.
    if (!isSupportedModel())
    {
        juce::Logger::writeToLog ("Device " + juce::String (serial) + ": model \"" + modelName +
                                  "\" is not supported; not added");
        return false;
    }

    // The type from the table replaces the one the node reported; an empty answer keeps the
    // reported one.
    if (const auto fixedType = DeviceModelTables::typeAtDiscovery (modelName); fixedType.isNotEmpty())
        type = fixedType;

    name = modelName + " - " + juce::String (serial);
    online = true;
    ring = index = unplacedCell;
    layer = defaultLayer;
    return true;
}

// Fills the identity with fixed values instead of asking the bus, so it cannot fail.
bool KNetDevice::initAsTkMonitor (int64_t newSerial)
{
    static const juce::String tkVersion ("0001");

    setSerialNumber (newSerial);
    modelName = tkMonitorModel;
    type = "2";
    hardwareVersion = microVersion = dspVersion = tkVersion;
    pictureKey = "TwowayQ200";
    name = modelName + " - " + juce::String (serial);
    online = true;
    ring = index = unplacedCell;
    layer = defaultLayer;
    return true;
}

//==============================================================================
bool KNetDevice::identify()
{
    bool identified = true; // a TK channel record has nothing to ask: its identity is fixed

    if (isIn (secondGenerationClasses, getClassName()))
        identified = identifyByVersions();
    else if (!isTkMonitor())
        identified = identifyByNodeInformation();

    // After a failed query the version text stays with the identity it was made from, which is
    // unchanged too.
    if (identified)
        rebuildVersionText();

    return identified;
}

/** The five identity texts a node reports. */
struct KNetDevice::NodeIdentity
{
    // Replies are collected here and checked before the record takes them, so a failed or garbled
    // reply leaves the old identity whole.
    juce::String model, type, hardware, micro, dsp;

    /** Printable ASCII only: anything else is a garbled reply. */
    bool isReadable() const
    {
        return model.isNotEmpty() && areReadableFields ({&model, &type, &hardware, &micro, &dsp});
    }
};

// Called only after a reply has passed its checks, so that the five texts change together and come
// from the same reply.
void KNetDevice::takeIdentity (const NodeIdentity& identity)
{
    modelName = identity.model;
    type = identity.type;
    hardwareVersion = identity.hardware;
    microVersion = identity.micro;
    dspVersion = identity.dsp;
}

// Asks by unique id and so needs no bus address, unlike identifyByVersions.
bool KNetDevice::identifyByNodeInformation()
{
    NodeIdentity read;

    // A missing engine is ruled out first; the query then fills the local texts, not the record.
    if (engine == nullptr ||
        !engine->queryNodeInfo (uniqueId(), read.model, read.type, read.hardware, read.micro, read.dsp))
    {
        juce::Logger::writeToLog ("Device " + juce::String (serial) + ": no node information");
        return false;
    }

    // A reply that runs out before its type is cut short.
    if (!read.isReadable() || read.type.isEmpty())
    {
        juce::Logger::writeToLog ("Device " + juce::String (serial) + ": node information cannot be read");
        return false;
    }

    takeIdentity (read);
    return true;
}

// Asks the node at its bus address and counts the fields that came back. Five readable fields are
// enough; fewer than five or an unreadable one leaves the record unchanged.
bool KNetDevice::identifyByVersions()
{
    NodeIdentity read;
    int fields = 0;

    // Read once, so that the test, the query and the log line speak of the same address even if it
    // changes meanwhile.
    const int at = address.get();

    if (engine == nullptr || at <= 0 ||
        !engine->queryVersions (at, read.model, read.type, read.hardware, read.micro, read.dsp, &fields))
    {
        juce::Logger::writeToLog ("Device " + juce::String (serial) + ": no versions at address " + juce::String (at));
        return false;
    }

    // A firmware that adds fields after the first five is still identified by those five.
    if (fields > versionsFieldCount)
        juce::Logger::writeToLog ("Device " + juce::String (serial) + ": versions reply of " + juce::String (fields) +
                                  " fields; the fields after the first " + juce::String (versionsFieldCount) +
                                  " are not used");

    // The count matters beside the readability test, because an empty field counts as readable
    // unless it is the model.
    if (fields < versionsFieldCount || !read.isReadable())
    {
        juce::Logger::writeToLog ("Device " + juce::String (serial) + ": versions reply of " + juce::String (fields) +
                                  " fields cannot be read");
        return false;
    }

    if (const auto fixedType = DeviceModelTables::typeFromVersionsIdentification (read.model); fixedType.isNotEmpty())
        read.type = fixedType;

    // "1.4.0.2047" splits into four parts, so the DSP version becomes "2047". A shorter text such
    // as "1.4" has no fourth part, and the DSP field the node sent is kept.
    const auto microParts = juce::StringArray::fromTokens (read.micro.trimStart(), ".", "");

    if (microParts.size() > microVersionDspPart)
        read.dsp = microParts[microVersionDspPart];

    takeIdentity (read);
    return true;
}

void KNetDevice::rebuildVersionText()
{
    // The firmware updaters are handed this text, so the order of the five parts and the single
    // spaces between them must stay.
    versionText = juce::StringArray (modelName, type, hardwareVersion, microVersion, dspVersion).joinIntoString (" ");
}

// Reads the name text of the unit, keeps its printable part as the barcode, and sends the
// corrective requests when the unit is listed. True says that a name text was read, whether or not
// the unit was listed. False leaves the old barcode in place.
bool KNetDevice::applyUnitFixups()
{
    const int at = address.get();

    if (at == 0 || isTkMonitor() || engine == nullptr)
        return false;

    // A local transaction, so asking for the name does not overwrite the reply that
    // parseStatusReply reads from the shared one.
    KNetTransaction nameTextRequest;
    KNetRequests::requestNameText (nameTextRequest, at);
    engine->transact (nameTextRequest);

    const auto& reply = nameTextRequest.reply;
    const int dataEnd = dataEndOf (reply);
    // When the length makes no frame, dataEnd is -1 and this becomes -3, so the minimum below
    // refuses such a reply along with texts that are too short.
    const int textBytes = dataEnd - firstDataByte;

    if (!nameTextRequest.isAcknowledged() || textBytes < minNameTextBytes)
    {
        juce::Logger::writeToLog ("Device " + juce::String (serial) + ": no name text");
        return false;
    }

    // A longer text is cut: the record keeps its first 99 bytes. Control characters (line breaks
    // included) never reach the record, so the barcode cannot break a line of the setup file.
    std::string printable;

    // The limit counts bytes before the filter: of 120 bytes with 5 control characters among the
    // first 99, 94 are kept. Bytes from 0x80 up pass, since only the range below 0x20 and 0x7F are
    // dropped.
    for (int p = firstDataByte; p < firstDataByte + std::min (textBytes, maxNameTextBytes); ++p)
        if (const auto byte = reply.at (p); byte >= 0x20 && byte != 0x7F)
            printable.push_back (static_cast<char> (byte));

    // Trimmed before the comparison below, as spaces around the text would keep a listed unit from
    // being found.
    barcode = SetupText::textFromBytes (printable.data(), printable.size()).trim();

    // Barcode and serial must both match the same entry; one alone does not make a unit listed.
    const bool listed =
        std::any_of (unitLists.corrected.begin(), unitLists.corrected.end(),
                     [this] (const auto& unit) { return unit.barcode == barcode && unit.serial == serial; });

    if (listed)
        sendCorrectiveRequests();

    return true;
}

// Expects an engine and an address other than 0, which applyUnitFixups has checked. The replies
// are not looked at, and the shared transaction is overwritten.
void KNetDevice::sendCorrectiveRequests()
{
    juce::Logger::writeToLog ("Device " + juce::String (serial) + ": listed unit, corrective requests sent");

    // The address is captured once, so the three requests go to the same node.
    const auto send = [this, at = address.get()] (uint8_t opcode, std::initializer_list<uint8_t> payload)
    {
        transaction->startRequest (static_cast<uint8_t> (at), opcode);

        for (auto byte : payload)
            transaction->putByte (byte);

        transaction->finishRequest();
        engine->transact (*transaction);
    };

    send (opDspParameter, {KNetRequests::DspSub::gain, 0x01, 0, 0, 0});
    send (opDspParameter, {KNetRequests::DspSub::gain, 0x02, 0, 0, 0});
    // Sent last, so that the store request follows both gain requests.
    send (opFlash, {flashStoreSettings, flashStoreArea});
}

//==============================================================================
bool KNetDevice::holdsSerialAt (int busAddress) const
{
    // The engine's table says which node holds an address. The record counts as present only while
    // its own unique id stands there; address 0 means it has none.
    return engine != nullptr && busAddress != 0 && engine->getNodeId (busAddress) == uniqueId();
}

// Moves the record, and with it the model, to another address. The same address again does
// nothing, and 0 takes the record offline without a query.
void KNetDevice::setAddress (int newAddress)
{
    const int oldAddress = address.get();

    // The old entry is cleared only while it is still ours; if another node has taken that
    // address, clearing it would drop that node.
    if (oldAddress != 0 && oldAddress != newAddress && holdsSerialAt (oldAddress))
        engine->clearNodeId (oldAddress);

    // The model shares the address (setModel), so it follows here.
    if (newAddress == oldAddress)
        return;

    // Set before identify, because the versions query goes to the current address. Its result is
    // not used: when it fails, the record keeps the identity it had.
    address.set (newAddress);

    if (newAddress != 0)
        identify();
}

// From here on the model follows the address of the record, and its class name selects the
// identity query, the status parsing and the updater. With nullptr the class name becomes empty,
// and every test against the class lists fails.
void KNetDevice::setModel (DeviceModel* newModel)
{
    model = newModel;

    if (model != nullptr)
        model->shareAddress (address);
}

// Builds the request once and sends it up to pingAttempts times. The reply of the last attempt
// stays in the shared transaction, where parseStatusReply() finds it. Expects an engine, which
// checkOnline has tested through holdsSerialAt.
bool KNetDevice::ping()
{
    transaction->startRequest (static_cast<uint8_t> (address.get()), opPing);
    transaction->finishRequest();

    for (int attempt = 0; attempt < pingAttempts; ++attempt)
    {
        engine->transact (*transaction);

        if (transaction->isAcknowledged())
            return true;
    }

    return false;
}

bool KNetDevice::checkOnline()
{
    // The supervision is the one place where an address is dropped: the record and every model of
    // the device share it, so they all go offline here together. (While another node holds the
    // address the models are offline by their own query; the record keeps the address until the
    // supervision gives it the one where its serial is.)
    if (const int at = address.get(); holdsSerialAt (at))
    {
        // A TK channel is not pinged: that its serial holds the address is enough.
        if (isTkMonitor() || ping())
            return true;

        // The engine's entry is cleared before the address is dropped, so that the address is not
        // still listed under this device's id.
        engine->clearNodeId (at);
        address.set (0);
    }

    // Runs only on the change from online to offline, so the picture is refreshed once and not on
    // every later check.
    if (online.load())
    {
        // Cleared before updateImageName, which reads the status word to decide whether the lights
        // may be shown.
        statusWord = 0;
        online = false;
        updateImageName();
    }

    // Cleared also when the record was offline already, so that no status word outlives the
    // connection.
    statusWord = 0;
    return false;
}

// Reads the reply that the last exchange on the shared transaction left, normally that of ping;
// anything else sent on it in between would be parsed instead.
bool KNetDevice::parseStatusReply()
{
    return parseStatusReply (transaction->reply);
}

// False has three meanings. Without an acknowledge, levels, clip and protection are reset while
// the counts and the status word stay; a malformed reply changes nothing; a reply with unknown
// bytes has its known records taken all the same.
bool KNetDevice::parseStatusReply (const KNetBuffer& reply)
{
    if (address.get() == 0 || isTkMonitor())
        return false;

    if (reply.at (1) != DeviceLink::acknowledge)
    {
        clearLevelRecords();
        clipped = false;
        protectionOn = false;
        return false;
    }

    const int dataEnd = dataEndOf (reply);

    if (dataEnd < 0)
    {
        juce::Logger::writeToLog ("Device " + juce::String (serial) + ": status reply of " +
                                  juce::String (reply.length) + " bytes is no frame; ignored");
        return false;
    }

    const int oldStatusWord = statusWord.load();

    StatusValues values;
    // The copy starts from the present values, so anything the reply does not mention keeps its
    // last value when the copy is written back.
    values.clipped = clipped;
    values.clipCount = clipCount;
    values.protectionOn = protectionOn;
    values.protectionCount = protectionCount;

    for (size_t i = 0; i < levelRecords.size(); ++i)
        values.records[i] = levelRecords[i];

    // A guess from the length that comes before the records are read, so a status record in the
    // same reply overrides it: the data 0x47 0x02 make a 7-byte frame, yet the word ends as 2. For
    // other lengths without such a record the old word stays.
    values.statusWord() =
        reply.length == shortStatusLength || reply.length == longStatusLength ? statusWell : oldStatusWord;

    // For other classes the data bytes are not read as records, and only the length of the reply
    // decides the status word.
    if (isIn (secondGenerationClasses, getClassName()) && !values.readRecords (reply, dataEnd))
    {
        juce::Logger::writeToLog ("Device " + juce::String (serial) +
                                  ": status record runs into the CRC; reply ignored");
        return false;
    }

    clipped = values.clipped;
    clipCount = values.clipCount;
    protectionOn = values.protectionOn;
    protectionCount = values.protectionCount;

    for (size_t i = 0; i < levelRecords.size(); ++i)
        levelRecords[i] = values.records[i];

    // Stored before the lights are refreshed, because updateImageName looks at this member and not
    // at the copy.
    statusWord = values.statusWord();

    // The indication follows a status word that a record changed (compared with the one before
    // this reply, so a device that reports itself well for the first time shows its lights).
    if (values.statusWordRead && values.statusWord() != oldStatusWord)
        updateImageName();

    if (values.unknownBytes > 0)
    {
        juce::Logger::writeToLog ("Device " + juce::String (serial) + ": status reply holds " +
                                  juce::String (values.unknownBytes) + " unknown bytes; skipped");
        return false;
    }

    return true;
}

//==============================================================================
void KNetDevice::setLayoutState (const juce::String& state)
{
    // Stored first, since updateImageName finds the lights by it. It may also replace it:
    // stateNormal set on a device out of the group ends as stateGroupOff.
    layoutState = state;
    updateImageName();
}

// Sends the lights that belong to the layout state and brings the picture key up to date. The
// lights need a model that is online and, for the second-generation loudspeakers, a status word
// that says the device is well; the picture key is refreshed in every case.
void KNetDevice::updateImageName()
{
    // The picture key depends on type and model number only, so it is kept current also while the
    // record has no model yet.
    if (model == nullptr)
    {
        updateImageBaseName();
        return;
    }

    // A device without a place belongs to no group. This has to precede the lookup, which picks
    // its row by the group membership.
    if (ring < 0)
        model->setGroupOn (false);

    // A class outside the gated list, the digital interfaces among them, shows its lights whatever
    // its status word.
    const bool showsIndication = statusWord.load() == statusWell || !isIn (statusGatedClasses, getClassName());

    if (model->isOnline() && showsIndication)
    {
        if (const auto* row = findIndicationRow (layoutState, model->isGroupOn()))
        {
            const auto& sequence = indicatorMode != 0 ? row->modeLights : row->lights;

            // The steps of a sequence go out directly after one another, so the last one is what
            // remains on the device.
            for (int i = 0; i < sequence.count; ++i)
            {
                const auto& l = sequence.lights[static_cast<size_t> (i)];
                sendIndicatorState (l.soundOn, l.light1, l.light2, l.light3);
            }

            // Takes effect at the next call: stateNormal out of the group first sends its own row,
            // and a further refresh then sends the stateGroupOff sequence.
            if (row->newState != nullptr)
                layoutState = row->newState;
        }
    }

    updateImageBaseName();
}

void KNetDevice::sendIndicatorState (bool soundOn, bool light1, bool light2, bool light3)
{
    if (model == nullptr || !model->isOnline())
        return;

    // For these devices only the sound flag counts, and the three lights are ignored. The level
    // goes out with noStore set, so the indication does not become the stored level.
    if (isTkMonitor() || modelName == "RAZ503I")
    {
        // A TK output has no lights of its own: its sound is its indication.
        model->setLevel (soundOn ? model->getLevel() : indicationMutedLevelDb, true);
        return;
    }

    // Bit 0 is inverted, set when the sound is off. stateLayout (0, 0, 1, 0) gives 0x01 | 0x04 =
    // 0x05, and stateNormal in the group (1, 0, 1, 0) gives 0x04.
    const auto flags =
        static_cast<uint8_t> ((soundOn ? 0 : 0x01) | (light1 ? 0x02 : 0) | (light2 ? 0x04 : 0) | (light3 ? 0x08 : 0));

    // parseStatusReply can get here while it works on the reply of the shared transaction, so the
    // indication uses one of its own. Its reply is not read.
    KNetTransaction indication;
    indication.startRequest (static_cast<uint8_t> (model->getAddress()), opIndication);
    indication.putByte (flags);
    indication.finishRequest();
    model->getEngine()->transact (indication);
}

void KNetDevice::setGroupOn (bool on)
{
    if (model == nullptr)
    {
        juce::Logger::writeToLog ("Device " + juce::String (serial) + ": group membership set without a model");
        return;
    }

    model->setGroupOn (on);

    // Only leaving the group changes the layout state. On joining it stays as it is, and it is for
    // the caller to set the state the lights should follow.
    if (!on)
        layoutState = stateGroupOff;

    updateImageName();
}

bool KNetDevice::isGroupOn() const
{
    return model != nullptr && model->isGroupOn();
}

// Chooses the input of a placed device by the kind of input its group uses, and takes out of the
// group the models that cannot serve there. Does nothing without a model.
void KNetDevice::applyGroupMembership (int groupInputType)
{
    if (model == nullptr)
        return;

    // A device without a full place leaves the group and nothing more: its input, its layout state
    // and its lights are not touched.
    if (ring < 0 || index < 0 || layer < 0)
    {
        model->setGroupOn (false);
        return;
    }

    // The fourth argument is the send flag, so the selection is made with sending switched off.
    const auto takeInput = [this] (int mask) { model->setInputSelect (mask, false, false, false, false); };
    const auto leaveGroup = [this, &takeInput]
    {
        model->setGroupOn (false);
        takeInput (0);
        layoutState = stateGroupOff;
    };

    if (groupInputType == analogGroupInput)
    {
        // These models and the TK channels take no part in an analogue group: they leave it with
        // input mask 0. The others select the analogue input, mask 4.
        if (isOneOf (modelName, {"Q502A", "Q504A", "Q505A", "Q901A", "Q901B", "RAZ503I"}) || isTkMonitor())
            leaveGroup();
        else
        {
            takeInput (analogInput);
            model->setMultiChannelAes (0, false);
            layoutState = stateLayout;
        }
    }
    else if (modelName == "Q201A")
        leaveGroup();
    else
    {
        // Only the first three models are put into the group here; the others keep the membership
        // they have. Monitors that no branch names use the channel their model holds for input 1
        // directly as the input mask, so channel 2 selects mask 2.
        if (isOneOf (modelName, {"Q502A", "Q504A", "Q505A"}))
        {
            takeInput (bothDigitalChannels);
            model->setGroupOn (true);
        }
        else if (isOneOf (modelName, {"Q901A", "Q901B", "RAZ503I"}))
            takeInput (bothDigitalChannels);
        else if (isTkMonitor())
            takeInput (tkChannelInput);
        else
            takeInput (model->getAesChannel (1));

        layoutState = stateLayout;
    }

    // The branches set layoutState directly instead of through setLayoutState, so the lights go
    // out once, after membership and input are settled.
    updateImageName();
}

// The one flag set is muteAll. The model must not be null; the callers check it.
void KNetDevice::silence()
{
    model->setTestSignal (false, false, 0, false, false, true, false, false, false, 0, 0);
}

// Returns nothing despite its name: it stores the new cell, gives the model the defaults of that
// cell (channel, pairing number, membership), builds the display name and leaves the device muted.
// General defaults come first and the model-specific ones after them, so the later ones win.
void KNetDevice::getPlacementLabel (int newRing, int newIndex, int newLayer, bool keepGroupMembership)
{
    ring = newRing;
    index = newIndex;
    layer = newLayer;
    name = modelName;

    // Taking a device off the grid mutes it and leaves the bare model name. The group membership
    // is ended by updateImageName when it sees the negative ring.
    if (ring < 0 && index < 0)
    {
        layoutState = stateNotPlaced;

        if (model != nullptr)
            silence();

        updateImageName();
        return;
    }

    // A cell outside the labelled rings gets no label and no default channel, and its device keeps
    // its pairing number.
    const auto* label = labelOf (ring, index);

    if (model != nullptr)
    {
        // Types 1 and 9 and the TK channels keep the channel they have. The others are sent the
        // channel of their side, for instance 2 for a cell labelled "Right ".
        if (label != nullptr && type != "1" && type != "9" && !isTkMonitor())
            model->setAesChannels (label->digitalChannel, 0, 0, 0, true, false);

        if (const int pair = calibrationPairOf (ring, index); pair >= 0)
            model->setCalibrationGroupId (pair);

        // A negative layer ends the membership even when the caller asked to keep it. The
        // model-specific branches below run later and may set it again.
        if (layer < 0)
            model->setGroupOn (false);
        else if (!keepGroupMembership)
            model->setGroupOn (true);

        const auto joinGroup = [this, keepGroupMembership] (bool on)
        {
            if (!keepGroupMembership)
                model->setGroupOn (on);
        };

        if (isOneOf (modelName, {"Q401A", "Q402A", "Q403A", "Q405A", "Q406A"}))
        {
            // Replaces the pairing number set from the cell above, so these models have 0 wherever
            // they stand.
            model->setCalibrationGroupId (0);
            model->setAesChannels (bothDigitalChannels, 0, 0, 0, true, false);
            joinGroup (true);
        }
        else if (isOneOf (modelName, {"Q502A", "Q504A", "Q505A", "RAZ503I"}))
        {
            model->setCalibrationGroupId (0);
            model->setAesChannels (bothDigitalChannels, bothDigitalChannels, bothDigitalChannels, bothDigitalChannels,
                                   true, false);
            joinGroup (false);
        }
        else if (isTkMonitor())
            joinGroup (false);
        else if (modelName == "Q901A")
        {
            // Unlike the models in the branch above, this one keeps the pairing number of its
            // cell.
            model->setAesChannels (bothDigitalChannels, bothDigitalChannels, bothDigitalChannels, bothDigitalChannels,
                                   true, false);
            joinGroup (false);
        }
        else if (modelName == "Q901B")
        {
            const int c = bothDigitalChannels;
            model->setAesChannels8 (c, c, c, c, c, c, c, c, true, false);
            joinGroup (false);
        }

        if (modelName == "Q210A")
            model->setAesChannels (bothDigitalChannels, 0, 0, 0, true, false);
    }

    // Ring 1, index 1 makes "Right " plus the model name, and a cell without a label leaves the
    // model name alone. For a TK channel the part after "_TK_" takes the place of the model name,
    // as in "Right 1A".
    const juce::String labelText = label != nullptr ? label->text : "";
    name = isTkMonitor() ? labelText + getDisplayModelName().fromFirstOccurrenceOf ("_TK_", false, false)
                         : labelText + modelName;

    setLayoutState (stateLayoutFlashingMute);

    if (model != nullptr)
        silence();

    updateImageName();
}

// Sends the crossover that the model holds, once per record. The flag is set only when the request
// succeeded, so a failure is tried again at the next call. It is also kept in the setup section,
// so a record read back with it set does not send again.
bool KNetDevice::ensureBassManagementFilter()
{
    if (!bassManagementFilterSent && model != nullptr)
    {
        // Starts at 0 because a model without a crossover leaves the variable as it finds it.
        int hz = 0;
        model->getCrossover (hz);

        if (model->setCrossover (hz, true))
            bassManagementFilterSent = true;
    }

    return bassManagementFilterSent;
}

//==============================================================================
FirmwareUpdaterGen1* KNetDevice::gen1UpdaterForClass()
{
    if (!isIn (firstGenerationFirmwareClasses, getClassName()))
        return nullptr;

    // Made at the first need and then kept, so that later calls meet the same updater and its
    // state. One given through setFirmwareUpdaters is used instead.
    if (firmwareUpdaterGen1 == nullptr)
        firmwareUpdaterGen1 = std::make_unique<FirmwareUpdaterGen1>();

    return firmwareUpdaterGen1.get();
}

FirmwareUpdaterGen2* KNetDevice::gen2UpdaterForClass()
{
    if (!isIn (secondGenerationClasses, getClassName()))
        return nullptr;

    if (firmwareUpdaterGen2 == nullptr)
        firmwareUpdaterGen2 = std::make_unique<FirmwareUpdaterGen2>();

    return firmwareUpdaterGen2.get();
}

// Hands the version text to the updater of the class. A device without a model or of a class in
// neither list gets noFirmwareUpdate, and statusText stays as the caller set it.
int KNetDevice::getFirmwareStatus (juce::String& statusText)
{
    if (auto* updater = gen1UpdaterForClass())
        return updater->getFirmwareStatus (versionText, statusText);

    if (auto* updater = gen2UpdaterForClass())
        return updater->getFirmwareStatus (versionText, statusText);

    return noFirmwareUpdate;
}

// A replacement listed for the serial comes before the barcode read from the unit; the first match
// is taken.
juce::String KNetDevice::firmwareBarcodeText() const
{
    for (const auto& unit : unitLists.firmwareBarcodes)
        if (unit.serial == serial)
            return unit.text;

    return barcode;
}

// Picks the updater by class, prepares it with the image for the current versions and runs it.
// True means that the update was handed to the updater; how the run ended is not reported here.
bool KNetDevice::startFirmwareUpdate (FirmwareProgressSink* window)
{
    juce::String statusText;

    // An offline record is not updated, whatever its class: the update would talk to no node.
    if (getFirmwareStatus (statusText) == noFirmwareUpdate || address.get() == 0)
    {
        juce::Logger::writeToLog ("Device " + juce::String (serial) + ": no firmware update (class \"" +
                                  getClassName() + "\", address " + juce::String (address.get()) + ")");
        return false;
    }

    juce::String imageName (FirmwareStatus::notAvailableImageName);

    if (auto* updater = gen1UpdaterForClass())
    {
        updater->findImageName (versionText, imageName);

        if (!updater->prepare (FirmwareTarget::device (serial), imageName, engine, window))
            return false;

        // The text is set after prepare has succeeded and before the run begins.
        updater->setBarcodeText (firmwareBarcodeText());
        updater->runUpdate();
        return true;
    }

    if (auto* updater = gen2UpdaterForClass())
    {
        updater->findImageName (versionText, imageName);

        if (!updater->prepare (FirmwareTarget::device (serial), imageName, engine, window))
            return false;

        // An update that is already running is not started a second time; the call still returns
        // true.
        if (updater->markRunningIfIdle())
            updater->runUpdate();

        return true;
    }

    return false;
}

// Takes ownership of both. A null pointer is allowed: the updater is then made at the next need.
void KNetDevice::setFirmwareUpdaters (std::unique_ptr<FirmwareUpdaterGen1> gen1,
                                      std::unique_ptr<FirmwareUpdaterGen2> gen2)
{
    firmwareUpdaterGen1 = std::move (gen1);
    firmwareUpdaterGen2 = std::move (gen2);
}

//==============================================================================
int KNetDevice::getInputLevelDb() const
{
    // The level records are filled from second-generation replies only, so other classes answer
    // noLevelDb instead of the starting value.
    return isIn (secondGenerationClasses, getClassName()) ? recordValue (recordLevel42) : noLevelDb;
}

int KNetDevice::getIoLevelDb() const
{
    if (!isIn (secondGenerationClasses, getClassName()))
        return noLevelDb;

    const int in43 = recordValue (recordLevel43), in44 = recordValue (recordLevel44),
              in45 = recordValue (recordLevel45);
    return in43 > in45 ? in43 : std::max (in44, in45);
}

bool KNetDevice::isClipped() const
{
    return isIn (secondGenerationClasses, getClassName()) && clipped.load();
}

bool KNetDevice::isProtectionOn() const
{
    return isIn (secondGenerationClasses, getClassName()) && protectionOn.load();
}

// Empty without a model. Since the class lists hold no empty entry, every choice by class then
// falls to its default, such as no updater and no status records.
juce::String KNetDevice::getClassName() const
{
    return model != nullptr ? model->getClassName() : juce::String();
}

juce::String KNetDevice::getDisplayModelName()
{
    // Each call rebuilds the stored text from the serial and the TK output, so it must be called
    // again after either has changed.
    uniqueIdText = juce::String (serial);

    if (isTkMonitor())
    {
        // Outputs go in pairs: 1 gives 1.0 and 2 gives 1.5, both cut to pair 1, and 3 gives pair
        // 2. The odd output is A and the even one B, so output 3 of serial 1234 reads
        // "1234_TK_2A".
        const int pair = static_cast<int> (tkOutput * 0.5 + 0.5);
        uniqueIdText << "_TK_" << pair << (tkOutput % 2 != 0 ? "A" : "B");
    }

    return uniqueIdText;
}

void KNetDevice::setSerialNumber (int64_t newSerial)
{
    serial = newSerial;
    getDisplayModelName();
}

//==============================================================================
bool KNetDevice::isSupportedModel() const
{
    return DeviceModelTables::isSupported (modelName);
}

bool KNetDevice::hasStoredSwitch() const
{
    return DeviceModelTables::hasStoredSwitch (modelName);
}

bool KNetDevice::supportsOptionalGain() const
{
    return DeviceModelTables::hasOptionalGain (modelName);
}

void KNetDevice::updateImageBaseName()
{
    pictureKey = DeviceModelTables::pictureKeyFor (type, modelName, pictureKey);
}

//==============================================================================
struct KNetDevice::SectionKey
{
    const char* key; // without its colon
    SetupField field;
};

/** The keys of lines 1 and 3 to 16, in write order. */
std::vector<KNetDevice::SectionKey> KNetDevice::sectionKeys()
{
    // Each field stands for a member of this record, so one table serves both directions: write
    // takes the member's value and read stores into it. The table is built for each call and
    // should not outlive the record.
    return {{"Model", SetupField::text (modelName)},
            {"Type", SetupField::text (type)},
            {"Serial", SetupField::serial (serial)},
            {"Name", SetupField::text (name)},
            {"Uniq_ID", SetupField::text (storedUniqueId)},
            {"Barcode", SetupField::text (barcode)},
            {"Hardware_Version", SetupField::text (hardwareVersion)},
            {"DSP_Sw_Version", SetupField::text (dspVersion)},
            {"Micro_Sw_Version", SetupField::text (microVersion)},
            {"DBM_Filter", SetupField::flag (bassManagementFilterSent)},
            {"SineTone_Supported", SetupField::flag (sineToneSupported)}, // written only: nothing sets it
            {"XPos", SetupField::integer (ring)},
            {"YPos", SetupField::integer (index)},
            {"ZPos", SetupField::integer (layer)},
            {"TK_Output", SetupField::integer (tkOutput)}};
}

bool KNetDevice::writeSetupSection (juce::OutputStream& stream)
{
    const auto keys = sectionKeys();

    for (size_t i = 0; i < keys.size(); ++i)
    {
        // A value never breaks its line, whatever a page or a node put into it.
        SetupText::writeLine (stream, juce::String (keys[i].key) + ":",
                              keys[i].field.write().removeCharacters ("\r\n"));

        if (i == 0)
            SetupText::writeLine (stream, dashLine48, {});
    }

    SetupText::writeLine (stream, sectionEndLine, {});
    SetupText::writeLine (stream, SetupText::noKey, {});
    return true;
}

// Lines are matched by key, so their order does not matter; unknown keys are ignored, and a member
// whose key is missing keeps its value.
bool KNetDevice::readSetupSection (juce::InputStream& stream)
{
    const auto keys = sectionKeys();
    const auto handleLine = [&keys] (const juce::String& key, const juce::String& value)
    {
        for (const auto& entry : keys)
            if (key == entry.key && key != "SineTone_Supported")
                entry.field.read (value);
    };

    const bool ended = SetupText::readSection (stream, handleLine);
    // The fields write the serial and the TK output directly into the members, past
    // setSerialNumber, so the text made from them is rebuilt here, also when the section was cut
    // short.
    getDisplayModelName();
    return ended;
}
