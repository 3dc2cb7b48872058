// The walk over a line, sixteen bytes at a time, against a byte-by-byte reading of the same rules.
#include "devices/sections/LineScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
/** The rules one byte at a time. */
LineScan::Line scanByteByByte (const std::string& text, size_t start)
{
    LineScan::Line line;
    line.end = line.next = text.size();

    for (size_t i = start; i < text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char> (text[i]);

        if (byte == '\n' || byte == '\r')
        {
            line.end = i;
            line.next = i + (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1);
            break;
        }

        if (byte == ':' && line.colon == std::string_view::npos)
            line.colon = i - start;

        if (byte == 0 || byte == '\t' || byte >= 0x80)
            line.notPlainAscii = true;
    }

    return line;
}

void expectSame (const std::string& text, size_t start)
{
    const auto fast = LineScan::scan (text.data(), start, text.size());
    const auto expected = scanByteByByte (text, start);
    const auto where = "start " + std::to_string (start) + " of a text of " + std::to_string (text.size()) + " bytes";

    EXPECT_EQ (fast.end, expected.end) << where;
    EXPECT_EQ (fast.next, expected.next) << where;
    EXPECT_EQ (fast.colon, expected.colon) << where;
    EXPECT_EQ (fast.notPlainAscii, expected.notPlainAscii) << where;
}

TEST (LineScan, FindsTheEndTheNextLineTheFirstColonAndBytesNotPlainAscii)
{
    const struct
    {
        std::string text;
        size_t end, next, colon;
        bool notPlainAscii;
    } cases[] = {
        {"Frequency:1000\r\nGain:0\r\n", 14, 16, 9, false},
        {"Frequency:1000\nGain:0", 14, 15, 9, false},
        {"Frequency:1000\rGain:0", 14, 15, 9, false},
        {"Frequency:1000", 14, 14, 9, false},
        {"COEFF:0.99; 1.98: 3\r\n", 19, 21, 5, false},
        {"no colon at all, but a long line\r\n", 32, 34, std::string_view::npos, false},
        {"\r\n", 0, 2, std::string_view::npos, false},
        {"\n\n", 0, 1, std::string_view::npos, false},
        {"Name:Caf\xC3\xA9\r\n", 10, 12, 4, true},
        {"\tKey:1\r\n", 6, 8, 4, true},
        {std::string ("Key:1\0\0\r\n", 9), 7, 9, 3, true},
        {"Key:\x01\x0B\x0C\x0E\x1F ordinary controls\r\n", 27, 29, 3, false},
        {"\xBA:\r\n", 2, 4, 1, true}, // 0x3A with its high bit set is no colon
    };

    for (const auto& c : cases)
    {
        const auto line = LineScan::scan (c.text.data(), 0, c.text.size());
        EXPECT_EQ (line.end, c.end) << c.text;
        EXPECT_EQ (line.next, c.next) << c.text;
        EXPECT_EQ (line.colon, c.colon) << c.text;
        EXPECT_EQ (line.notPlainAscii, c.notPlainAscii) << c.text;
    }
}

TEST (LineScan, AgreesWithTheByteByByteRulesAtEveryPlaceOfEveryByte)
{
    // Short texts of the bytes that matter, so that every kind of byte falls on every place of a
    // word, at the end of the data and across the boundary between two words.
    const std::string alphabet ("a:\r\n\t\x01\x0B\x0D\x0E\x80\xC3\xFF\xBA ", 14);
    const std::string withNul = alphabet + std::string (1, '\0');
    std::mt19937 random (17);

    for (int n = 0; n < 4000; ++n)
    {
        std::string text;
        const auto length = random() % 40;

        for (size_t i = 0; i < length; ++i)
            text.push_back (withNul[random() % withNul.size()]);

        for (size_t start = 0; start < text.size(); ++start)
            expectSame (text, start);
    }
}
} // namespace
