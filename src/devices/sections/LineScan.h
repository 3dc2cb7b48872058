#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

/** The walk over one line of a setup or result text held in memory: where it ends, where the
    next line starts, where its first colon lies and whether any of its bytes is not plain ASCII
    (a NUL, a tab, or a byte of 0x80 and above). Every other byte is taken as it stands.

    The line end, the carriage return and the colon are found with std::string_view::find (the C
    library's memchr, which looks at many bytes at a time).
*/
namespace LineScan
{
struct Line
{
    size_t end = 0;                        ///< where the line ends: at its LF or CR, or at the end of the data
    size_t next = 0;                       ///< where the next line starts: after LF, CR LF or a lone CR
    size_t colon = std::string_view::npos; ///< the place of the first colon, counted from the line's start
    bool notPlainAscii = false;            ///< a NUL, a tab or a byte of 0x80 and above is among its bytes
};

/** The line that starts at `start` (below `size`) in the `size` bytes at `data`. Inline: the
    readers call it for every line. */
inline Line scan (const char* data, size_t start, size_t size)
{
    const std::string_view rest (data + start, size - start);
    auto length = std::min (rest.find ('\n'), rest.size());
    length = std::min (rest.substr (0, length).find ('\r'), length);
    const auto text = rest.substr (0, length);

    Line line;
    line.end = start + length;
    const bool crLf = length + 1 < rest.size() && rest[length] == '\r' && rest[length + 1] == '\n';
    line.next = length == rest.size() ? size : line.end + (crLf ? 2 : 1);
    line.colon = text.find (':');
    line.notPlainAscii = std::any_of (text.begin(), text.end(),
                                      [] (char c)
                                      {
                                          const auto byte = static_cast<unsigned char> (c);
                                          return byte == 0 || byte == '\t' || byte >= 0x80;
                                      });
    return line;
}
} // namespace LineScan
