#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** First-generation firmware images: Intel HEX text kept in a scrambled form.

    Scrambled form: the text's bytes, each split into its even and odd bits over two bytes,
    interleaved and XORed with a 24-byte key. unscrambleFirmwareImage() undoes it in place;
    scrambleFirmwareImage() makes it (the image maker and the tests).
*/
namespace FirmwareHexImage
{
constexpr int keyLength = 24;
constexpr size_t memorySize = 65536;
constexpr size_t imageSize = 32768;
constexpr uint8_t erased = 0xFF;

/** Error codes of readHex: 0 none, 2 no ":" at a record start, 3 a record type of 2 or more,
    4 a bad checksum (or an end record whose checksum field is not FF), 5 no carriage return after
    a record, 6 a record cut short by the end of the text, 7 no data byte at all (an empty text,
    or one of an end record alone: no image to write). */
enum Error
{
    none = 0,
    noRecordStart = 2,
    unsupportedType = 3,
    badChecksum = 4,
    noLineEnd = 5,
    cutShort = 6,
    noData = 7
};

/** The key, built when asked for. */
const uint8_t* key();

/** Undoes the scrambling of `count` bytes in place: the text, count / 2 bytes long (a last odd
    byte dropped), is left at the start of `bytes`; the rest is left as it was. */
void unscrambleFirmwareImage (uint8_t* bytes, size_t count);

/** The scrambled form of `text` (twice as long). */
std::vector<uint8_t> scrambleFirmwareImage (const uint8_t* text, size_t count);

/** The byte of two hex characters, the first the high nibble; a character that is no hex digit
    counts as 0. */
uint8_t hexPairToByte (char high, char low);

/** The same with the second character as the high nibble. */
uint8_t hexPairToByteSwapped (char low, char high);

/** Reads the HEX text into `memory` (65536 bytes, filled with 0xFF first): data records (00) at
    their address modulo 65536, reading ends at the end record (01) or the end of the text. Every
    read stays within the text. A text that carries no data byte is refused (noData). */
Error readHex (const uint8_t* text, size_t length, uint8_t* memory);
} // namespace FirmwareHexImage
