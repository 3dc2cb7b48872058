#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** The walk over one line of a setup or result text held in memory: where it ends, where the
    next line starts, where its first colon lies and whether any of its bytes is not plain ASCII
    (a NUL, a tab, or a byte of 0x80 and above). Every other byte is taken as it stands.

    The bytes are looked at sixteen at a time where the processor compares them so (SSE2), one by
    one elsewhere: a setup file has some hundred thousand lines.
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

namespace detail
{
// Bytes looked at in one step.
inline constexpr size_t chunkBytes = 16;

// Control characters below this one may end a line or be not plain ASCII (NUL, tab, LF, CR); the others
// among them turn out ordinary when looked at.
inline constexpr char controlLimit = 14;

/** What a flagged byte means to the walk over a line. */
enum class ByteKind : uint8_t
{
    ordinary,
    lineEnd,      // LF or CR
    colon,        // the first one splits the line
    notPlainAscii // NUL (dropped), tab (removed from keys), and every byte of a multi-byte or Latin-1 character
};

constexpr std::array<ByteKind, 256> makeByteKinds()
{
    std::array<ByteKind, 256> kinds{};

    for (size_t b = 0x80; b < kinds.size(); ++b)
        kinds[b] = ByteKind::notPlainAscii;

    kinds['\n'] = kinds['\r'] = ByteKind::lineEnd;
    kinds[':'] = ByteKind::colon;
    kinds[0] = kinds['\t'] = ByteKind::notPlainAscii;
    return kinds;
}

inline constexpr auto byteKinds = makeByteKinds();

inline bool mayNotBeOrdinary (unsigned char byte)
{
    return byte < static_cast<unsigned char> (controlLimit) || byte == ':' || byte >= 0x80;
}

/** Bit i set when byte i of the `count` bytes (1 to chunkBytes) at `data` may not be ordinary:
    below controlLimit, a colon, or 0x80 and above. */
inline uint32_t flaggedBytes (const char* data, size_t count)
{
#if defined(__SSE2__)
    if (count == chunkBytes)
    {
        // Compared as signed bytes, those of 0x80 and above lie below the limit as well.
        const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (data));
        const auto belowLimit = _mm_cmplt_epi8 (bytes, _mm_set1_epi8 (controlLimit));
        const auto colons = _mm_cmpeq_epi8 (bytes, _mm_set1_epi8 (':'));
        return static_cast<uint32_t> (_mm_movemask_epi8 (_mm_or_si128 (belowLimit, colons)));
    }
#endif

    uint32_t flags = 0;

    for (size_t i = 0; i < count; ++i)
        if (mayNotBeOrdinary (static_cast<unsigned char> (data[i])))
            flags |= 1U << i;

    return flags;
}
} // namespace detail

/** The line that starts at `start` (below `size`) in the `size` bytes at `data`. Inline: the
    readers call it for every line. */
inline Line scan (const char* data, size_t start, size_t size)
{
    Line line;
    line.end = size;

    for (size_t at = start; at < size; at += detail::chunkBytes)
    {
        const size_t count = size - at < detail::chunkBytes ? size - at : detail::chunkBytes;

        for (auto flags = detail::flaggedBytes (data + at, count); flags != 0; flags &= flags - 1)
        {
            const size_t place = at + static_cast<size_t> (__builtin_ctz (flags));
            const auto kind = detail::byteKinds[static_cast<unsigned char> (data[place])];

            if (kind == detail::ByteKind::lineEnd)
            {
                line.end = place;
                const bool crLf = data[place] == '\r' && place + 1 < size && data[place + 1] == '\n';
                line.next = place + (crLf ? 2 : 1);
                return line;
            }

            if (kind == detail::ByteKind::colon && line.colon == std::string_view::npos)
                line.colon = place - start;
            else if (kind == detail::ByteKind::notPlainAscii)
                line.notPlainAscii = true;
        }
    }

    line.next = size;
    return line;
}
} // namespace LineScan
