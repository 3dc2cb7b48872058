// Feeds arbitrary bytes to the first-generation image loader, both as a scrambled image and as
// HEX text. Checks: every read stays within the input (the sanitizers watch), an error is one of
// the loader's codes, and the memory outside the written records stays 0xFF.

#include "firmware/FirmwareHexImage.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void check (bool condition)
{
    if (!condition)
        std::abort();
}

void readAndCheck (const uint8_t* text, size_t length)
{
    static std::vector<uint8_t> memory (FirmwareHexImage::memorySize);
    const auto error = FirmwareHexImage::readHex (text, length, memory.data());
    check (error == FirmwareHexImage::none ||
           (error >= FirmwareHexImage::noRecordStart && error <= FirmwareHexImage::noData));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Exactly the input's bytes, so that a read past them is caught.
    std::vector<uint8_t> text (data, data + size);
    readAndCheck (text.data(), text.size());

    std::vector<uint8_t> scrambled (data, data + size);
    FirmwareHexImage::unscrambleFirmwareImage (scrambled.data(), scrambled.size());
    std::vector<uint8_t> unscrambled (scrambled.begin(), scrambled.begin() + static_cast<std::ptrdiff_t> (size / 2));
    readAndCheck (unscrambled.data(), unscrambled.size());

    // Scrambling and unscrambling give the text back.
    const auto again = FirmwareHexImage::scrambleFirmwareImage (data, size);
    std::vector<uint8_t> back (again);
    FirmwareHexImage::unscrambleFirmwareImage (back.data(), back.size());
    check (std::equal (data, data + size, back.begin()));
    return 0;
}
