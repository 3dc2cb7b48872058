/*
 * Checks the reader of scrambled hex firmware images in two layers. The lower tests call the
 * unscrambling, digit and record functions directly on small buffers and compare the error code
 * and the memory they fill. The upper ones put scrambled texts into an image set and let a
 * FirmwareUpdaterGen1 look them up by name, so that lookup, unscrambling and parsing run in
 * sequence. No engine or progress sink is involved, as loading an image needs neither.
 */
#include "firmware/FirmwareHexImage.h"
#include "firmware/FirmwareUpdaterGen1.h"

#include <gtest/gtest.h>

namespace
{
using namespace FirmwareHexImage;

// Copies exactly the characters of the text, without a terminating zero, so that the reader has to
// find the end by the size alone.
std::vector<uint8_t> bytesOf (const std::string& text)
{
    return {text.begin(), text.end()};
}

/** The scrambled form of a text, as an image store keeps it. */
juce::MemoryBlock scrambled (const std::string& text)
{
    // The result is twice as long as the text. The MemoryBlock copies it, so the local buffer may
    // go when the function returns.
    const auto bytes = scrambleFirmwareImage (reinterpret_cast<const uint8_t*> (text.data()), text.size());
    return {bytes.data(), bytes.size()};
}

TEST (FirmwareHexImage, UnscramblingSplitsAndRejoinsTheBits)
{
    // The bytes as they stand after the XOR step: put the key back on so that the routine takes it off.
    std::vector<uint8_t> input{0x0F, 0xF0, 0xFF, 0x00};

    // XOR undoes itself: (0x0F ^ k) ^ k is 0x0F again, whatever the key byte k is.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] ^= key()[i];

    unscrambleFirmwareImage (input.data(), input.size());
    EXPECT_EQ (input[0], 0xAF);
    EXPECT_EQ (input[1], 0xA0);
}

TEST (FirmwareHexImage, ScramblingRoundTripsAndOddOrTinyInputsAreSafe)
{
    // The checksum brings the sum of a record's bytes to 0 modulo 256: 04+00+10+00+01+02+03+04 is
    // 0x1E, and 0x100 - 0x1E is 0xE2.
    const std::string text = ":0400100001020304E2\r\n:00000001FF\r\n";
    auto block = scrambled (text);
    ASSERT_EQ (block.getSize(), 2 * text.size());
    EXPECT_NE (std::string (static_cast<const char*> (block.getData()), text.size()), text);

    unscrambleFirmwareImage (static_cast<uint8_t*> (block.getData()), block.getSize());
    EXPECT_EQ (std::string (static_cast<const char*> (block.getData()), text.size()), text);

    // The routine works in place, so a length that does not divide evenly must not make it write
    // past n. The guard byte at index n would show that.
    for (size_t n : {0u, 1u, 3u, 7u})
    {
        std::vector<uint8_t> odd (n + 1, 0x33); // one guard byte
        unscrambleFirmwareImage (odd.data(), n);
        EXPECT_EQ (odd[n], 0x33) << n;

        if (n == 1)
        {
            EXPECT_EQ (odd[0], 0x33) << "a single byte makes no text and stays";
        }
    }
}

TEST (FirmwareHexImage, HexPairs)
{
    EXPECT_EQ (hexPairToByte ('A', '5'), 0xA5);
    EXPECT_EQ (hexPairToByte ('f', '0'), 0xF0);
    EXPECT_EQ (hexPairToByteSwapped ('A', '5'), 0x5A);
    EXPECT_EQ (hexPairToByte ('G', 'z'), 0x00) << "no hex digit counts as 0";
}

struct HexCase
{
    const char* name;
    std::string text;
    Error error;
};

TEST (FirmwareHexImage, ReadsDataRecordsAndRefusesEveryFault)
{
    // Each faulty text breaks one rule, so the expected code is unambiguous: the extended address
    // record has a correct checksum (02+04+01+F9 is 0x100) and fails on its type alone. A text may
    // end right after its data bytes, but a checksum begun with one digit is cut short.
    const HexCase cases[] = {
        {"twoRecords", ":0400100001020304E2\r\n:00000001FF", none},
        {"lowerCase", ":0400100001020304e2\r\n:00000001ff", none},
        {"endChecksumNotFF", ":0400100001020304E2\r\n:00000001FE", badChecksum},
        {"extendedAddress", ":020000040001F9\r\n", unsupportedType},
        {"wrongChecksum", ":0400100001020304E3\r\n:00000001FF", badChecksum},
        {"lineFeedOnly", ":0400100001020304E2\n:00000001FF", noLineEnd},
        {"noColon", "0400100001020304E2\r\n", noRecordStart},
        {"noEndRecord", ":0400100001020304E2\r\n", none},
        {"endsAfterData", ":0400100001020304", none},
        {"cutInData", ":04001000010203", cutShort},
        {"cutInHeader", ":0400", cutShort},
        {"cutInChecksum", ":0400100001020304E", cutShort},
        {"cutEndRecord", ":00000001F", cutShort},
        {"empty", "", noData},
        {"endRecordOnly", ":00000001FF", noData},
        {"emptyDataRecord", ":0000000000\r\n:00000001FF", noData},
    };

    std::vector<uint8_t> memory (memorySize);

    for (const auto& c : cases)
    {
        const auto text = bytesOf (c.text);
        EXPECT_EQ (readHex (text.data(), text.size(), memory.data()), c.error) << c.name;
    }

    const auto good = bytesOf (":0400100001020304E2\r\n:00000001FF");
    ASSERT_EQ (readHex (good.data(), good.size(), memory.data()), none);

    // The vector started as zeros and went through all the cases above, so the 0xFF outside the
    // record proves that readHex fills the memory itself. Inside it, 0x10 - 0x0F gives 1 and 0x13
    // - 0x0F gives 4.
    for (size_t a = 0; a < memorySize; ++a)
        ASSERT_EQ (memory[a], (a >= 0x10 && a <= 0x13) ? static_cast<uint8_t> (a - 0x0F) : 0xFF) << a;
}

TEST (FirmwareHexImage, AddressesWrapAndHighRecordsStayOutOfTheImage)
{
    std::vector<uint8_t> memory (memorySize);
    // Two bytes from address 0xFFFF: the first lands on the last 16-bit address, the second wraps
    // to 0x0000.
    const auto wrapping = bytesOf (":02FFFF00AABB9B\r\n");
    ASSERT_EQ (readHex (wrapping.data(), wrapping.size(), memory.data()), none);
    EXPECT_EQ (memory[0xFFFF], 0xAA);
    EXPECT_EQ (memory[0x0000], 0xBB);

    FirmwareImageSet set;
    // Address 0x8000 is 32768, the first one past the updater's 32768-byte image. The record is
    // valid and loads without error, yet leaves no byte there.
    set.add ("high", scrambled (":01800000552A\r\n:00000001FF"));
    FirmwareUpdaterGen1 updater (std::make_shared<FirmwareImageSet> (set));
    ASSERT_TRUE (updater.openImage ("high"));
    ASSERT_TRUE (updater.loadHexImage());

    for (auto b : updater.getImage())
        ASSERT_EQ (b, 0xFF);
}

TEST (FirmwareHexImage, TheUpdaterLoadsAScrambledImageAndFailsOnAFault)
{
    auto set = std::make_shared<FirmwareImageSet>();
    set->add ("good", scrambled (":0400100001020304E2\r\n:00000001FF"));
    set->add ("bad", scrambled (":0400100001020304E3\r\n:00000001FF"));
    FirmwareUpdaterGen1 updater (set);

    ASSERT_TRUE (updater.prepare (FirmwareTarget::device (7), "good", nullptr, nullptr));
    ASSERT_EQ (updater.getImage().size(), 32768u);
    EXPECT_EQ (updater.getImage()[0x10], 0x01);
    EXPECT_EQ (updater.getImage()[0x13], 0x04);
    EXPECT_FALSE (updater.hasFailed());

    EXPECT_FALSE (updater.prepare (FirmwareTarget::device (7), "bad", nullptr, nullptr));
    EXPECT_TRUE (updater.hasFailed());
    EXPECT_EQ (updater.getLoadError(), badChecksum);
    EXPECT_EQ (updater.getImage()[0x10], 0x01) << "the image area is filled either way";
}

// An empty image (no bytes at all, or a text without a data byte) is no image: the preparation
// fails, so the update never erases a node's programs to write nothing back.
TEST (FirmwareHexImage, AnEmptyImageIsRefused)
{
    auto set = std::make_shared<FirmwareImageSet>();
    set->add ("nothing", juce::MemoryBlock());
    set->add ("endOnly", scrambled (":00000001FF"));
    FirmwareUpdaterGen1 updater (set);

    // Both names end in noData by different routes: the first has nothing to unscramble, the
    // second parses correctly but holds only an end record.
    for (const auto* name : {"nothing", "endOnly"})
    {
        EXPECT_FALSE (updater.prepare (FirmwareTarget::device (7), name, nullptr, nullptr)) << name;
        EXPECT_TRUE (updater.hasFailed()) << name;
        EXPECT_EQ (updater.getLoadError(), noData) << name;
    }
}
} // namespace
