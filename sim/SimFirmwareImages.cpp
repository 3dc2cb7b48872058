/*
 * Generates firmware images for the simulator from the names in FirmwareImageTables: a readable
 * tag with models, hardware and version, then repeatable pseudo-random bytes. A second-generation
 * image is that plain block; a first-generation one is written as hex text and then passed through
 * FirmwareHexImage. readTag() recovers the tag from the start of plain bytes. The two functions
 * for outdated texts use the same tables to make a device report versions one step below its
 * image.
 */
#include "sim/SimFirmwareImages.h"

#include "firmware/FirmwareHexImage.h"
#include "firmware/FirmwareImageTables.h"
#include "sim/SimFirmwareStore.h"

namespace sim::SimFirmwareImages
{
namespace
{
constexpr const char* magic = "KFW";
constexpr char separator = '|';
constexpr size_t maxTagBytes = 200;
constexpr int recordBytes = 32;

/** A small generator: the same name gives the same bytes on every run. */
struct Bytes
{
    // An xorshift state of zero would stay zero for ever, so the lowest bit is forced on; seeds 6
    // and 7 therefore give the same bytes.
    explicit Bytes (uint32_t seed) : state (seed | 1u) {}

    uint8_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<uint8_t> (state);
    }

    uint32_t state;
};

uint32_t seedOf (const juce::String& name)
{
    // The cast keeps the low 32 bits of the hash, as many as the generator's state holds.
    return static_cast<uint32_t> (name.hashCode64());
}

juce::String tagText (const Tag& tag)
{
    // Gives for example "KFW|Q207A|0013|0300.0300|". The closing separator keeps the version apart
    // from the image bytes behind it and gives readTag() its fifth field.
    return juce::String (magic) + separator + tag.models.joinIntoString ("/") + separator + tag.hardware + separator +
           tag.version + separator;
}

/** "1_12_2_5047" of "_Q201A_sw1_12_2_5047_hw0_2_0_bin" as "1.12.2.5047". */
juce::String versionOfGen2Name (const juce::String& name)
{
    return name.fromFirstOccurrenceOf ("_sw", false, false)
        .upToFirstOccurrenceOf ("_hw", false, false)
        .replaceCharacter ('_', '.');
}

std::optional<Tag> tagOfGen2Name (const juce::String& name)
{
    for (const auto& row : FirmwareImageTables::gen2Rows())
    {
        if (name != row.image)
            continue;

        Tag tag;

        for (const auto* model : row.models)
            tag.models.add (model);

        tag.hardware = row.hardwarePattern;
        tag.version = versionOfGen2Name (name);
        return tag;
    }

    return std::nullopt;
}

/** "_Q207A_3_0013_0300_0300_bin": model Q207A, hardware 0013, version "0300 0300". */
Tag tagOfGen1Name (const juce::String& name)
{
    // Without dropping the leading underscore, an empty first token would shift all the indices
    // below. Part 1 ("3" in the example) is not used.
    const auto parts = juce::StringArray::fromTokens (name.substring (1), "_", "");
    Tag tag;
    tag.models.add (parts[0]);
    tag.hardware = parts[2];
    tag.version = parts[3] + "." + parts[4];
    return tag;
}

} // namespace

int Tag::build() const
{
    // The last part of the version: "1.12.2.5047" gives 5047, "0300.0300" gives 300 and an empty
    // version 0.
    return juce::StringArray::fromTokens (version, ".", "").strings.getLast().getIntValue();
}

std::optional<Tag> readTag (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    const auto length = std::min (size, maxTagBytes);
    // Image bytes have no terminating zero, so the end pointer bounds the string; a tag must end
    // within the first maxTagBytes.
    const juce::String head (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + length));

    if (!head.startsWith (juce::String (magic) + separator))
        return std::nullopt;

    const auto fields = juce::StringArray::fromTokens (head, juce::String::charToString (separator), "");

    // Magic, models, hardware, version and whatever follows the last separator make five; fewer
    // means that the tag was cut off.
    if (fields.size() < 5)
        return std::nullopt;

    Tag tag;
    tag.models = juce::StringArray::fromTokens (fields[1], "/", "");
    tag.hardware = fields[2];
    tag.version = fields[3];
    return tag;
}

// Gives an empty block for a name that no table row has. payloadBytes counts only the bytes after
// the tag, so the image is longer by the tag's length.
juce::MemoryBlock makeGen2Image (const juce::String& name, size_t payloadBytes)
{
    const auto tag = tagOfGen2Name (name);

    if (!tag.has_value())
        return {};

    juce::MemoryBlock image;
    image.append (tagText (*tag).toRawUTF8(), tagText (*tag).getNumBytesAsUTF8());
    Bytes generator (seedOf (name));

    for (size_t i = 0; i < payloadBytes; ++i)
    {
        const auto byte = generator.next();
        image.append (&byte, 1);
    }

    return image;
}

juce::String makeHexText (const Tag& tag, uint32_t seed)
{
    std::vector<uint8_t> image (FirmwareHexImage::imageSize);
    Bytes generator (seed);

    for (auto& byte : image)
        byte = generator.next();

    const auto text = tagText (tag);
    // Must follow the random fill, which would overwrite the tag; the tag replaces the first
    // bytes, so the image keeps its size.
    std::copy (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8(), image.begin());

    std::string hex;
    // A record takes 77 characters: the colon, 8 header digits, 64 data digits, 2 for the checksum
    // and the line end. The 79 reserved for each, plus 16 for the end record, avoid reallocation.
    hex.reserve (image.size() / recordBytes * (11 + 2 * recordBytes + 4) + 16);
    const auto put = [&hex] (int value)
    {
        constexpr const char* digits = "0123456789ABCDEF";
        hex += digits[(value >> 4) & 0xF];
        hex += digits[value & 0xF];
    };

    // Each pass reads 32 whole bytes and writes a 16-bit address, so the image size must be a
    // multiple of 32 and at most 65536.
    for (size_t address = 0; address < image.size(); address += recordBytes)
    {
        const int high = static_cast<int> (address >> 8) & 0xFF;
        const int low = static_cast<int> (address) & 0xFF;
        int sum = recordBytes + high + low;
        hex += ':';
        put (recordBytes);
        put (high);
        put (low);
        put (0);

        for (int i = 0; i < recordBytes; ++i)
        {
            const int value = image[address + static_cast<size_t> (i)];
            put (value);
            sum += value;
        }

        // The checksum makes all bytes of the record add up to 0 modulo 256. With address 0 and
        // all data zero the sum is 32, and put() masks -32 to "E0".
        put (-sum);
        hex += "\r\n";
    }

    hex += ":00000001FF\r\n";
    return juce::String (hex);
}

// The tag lies at address 0 of the image that the hex text describes, so readTag() works on the
// decoded bytes, not on this block.
juce::MemoryBlock makeGen1Image (const juce::String& name)
{
    const auto text = makeHexText (tagOfGen1Name (name), seedOf (name));
    const auto scrambled = FirmwareHexImage::scrambleFirmwareImage (reinterpret_cast<const uint8_t*> (text.toRawUTF8()),
                                                                    text.getNumBytesAsUTF8());
    return {scrambled.data(), scrambled.size()};
}

juce::String outdatedVersionsText (const juce::String& versionsText)
{
    auto fields = juce::StringArray::fromTokens (versionsText, ";", "");
    juce::String model;

    for (const auto& field : fields)
        if (field.startsWith ("MODEL-"))
            model = field.substring (6);

    // The first row that lists the model decides. Only the MCU and HW fields are rewritten; the
    // others keep their text and place.
    for (const auto& row : FirmwareImageTables::gen2Rows())
    {
        if (std::find_if (row.models.begin(), row.models.end(), [&] (const char* m) { return model == m; }) ==
            row.models.end())
            continue;

        const auto pattern = juce::StringArray::fromTokens (row.hardwarePattern, "_", "");
        auto version = juce::StringArray::fromTokens (versionOfGen2Name (row.image), ".", "");
        // Only the last part changes: with build 5047, "1.12.2.5047" becomes "1.12.2.5046", just
        // below the image on offer.
        version.set (version.size() - 1, juce::String (row.build - 1));

        for (auto& field : fields)
        {
            if (field.startsWith ("MCU-"))
                field = "MCU-" + version.joinIntoString (".");
            else if (field.startsWith ("HW-"))
                field = "HW-" + pattern[0].substring (2) + "." + pattern[1] + ".0";
        }

        return fields.joinIntoString (";");
    }

    return versionsText;
}

juce::String outdatedNodeInfoText (const juce::String& nodeInfoText)
{
    constexpr int release = 100; // "0300" is one release after "0200"
    auto fields = juce::StringArray::fromTokens (nodeInfoText, " ", "");

    for (const auto& row : FirmwareImageTables::gen1Rows())
    {
        const auto rowFields = juce::StringArray::fromTokens (row.text, " ", "");

        // Fields 1 to 4 are replaced below, so a shorter text matches no row and comes back
        // unchanged.
        if (fields.size() < 5 || rowFields[0] != fields[0])
            continue;

        // The first image's versions ("0300.0300"); the DSP variant "0" names it on every row.
        const auto imageVersions = juce::StringArray::fromTokens (tagOfGen1Name (row.images.front()).version, ".", "");
        fields.set (1, rowFields[1]);
        fields.set (2, rowFields[2]);

        // Padding restores the leading zeros lost in the number: "0300" is read as 300, lowered to
        // 200 and written as "0200".
        for (int i = 0; i < 2; ++i)
            fields.set (3 + i, juce::String (imageVersions[i].getIntValue() - release).paddedLeft ('0', 4));

        return fields.joinIntoString (" ");
    }

    return nodeInfoText;
}

// Builds a new set on each call. The payload size applies to second-generation images only; the
// others take theirs from FirmwareHexImage::imageSize.
std::shared_ptr<FirmwareImageSet> makeAll (size_t gen2PayloadBytes)
{
    auto set = std::make_shared<FirmwareImageSet>();

    for (const auto& name : FirmwareImageTables::allGen2ImageNames())
        set->add (name, makeGen2Image (name, gen2PayloadBytes));

    for (const auto& name : FirmwareImageTables::allGen1ImageNames())
        set->add (name, makeGen1Image (name));

    return set;
}

void install()
{
    // Created on the first call and kept until the program ends; later calls install the same
    // store again.
    static const auto images = std::make_shared<const SimFirmwareStore> (defaultGen2Payload);
    FirmwareImages::install (images);
}
} // namespace sim::SimFirmwareImages
