// Feeds arbitrary numbers (NaN, infinities, extremes, raw float bits) to every request builder and
// checks that each request stays inside its buffer, frames, and that notch replies parse safely.
//   build-asan/fuzz_requests fuzz/corpus/requests -max_total_time=20

#include "network/KNetFrame.h"
#include "network/KNetRequests.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
/** Reads values from the fuzzer's bytes; past the end everything reads as zero. */
class Input
{
public:
    Input (const uint8_t* d, size_t n) : data (d), size (n) {}

    // The first byte becomes the most significant one, and offset stops at size. With only 01 02
    // left, the result is 0x01020000.
    uint32_t bits()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | (offset < size ? data[offset++] : 0u);
        return v;
    }

    int integer() { return static_cast<int> (bits()); }
    // A flag uses up four input bytes like any other value, and only the lowest bit of the last
    // one decides it.
    bool flag() { return (bits() & 1u) != 0; }

    float real()
    {
        const auto b = bits();
        float f = 0.0f;
        // Copying the bit pattern lets the input reach every float: 0x7FC00000 becomes a NaN and
        // 0x7F800000 infinity. A numeric conversion from the integer would only give finite
        // values.
        std::memcpy (&f, &b, sizeof (f));
        return f;
    }

    uint8_t byte() { return static_cast<uint8_t> (bits()); }

    // Borrowed from the fuzzer, so the buffer must outlive this object.
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

void check (KNetTransaction& t)
{
    // The bounds are settled first, so that framing below is only tried on a request that fits its
    // buffer.
    if (t.request.hasOverflowed() || t.request.length > t.request.capacity)
        std::abort();

    // An empty request counts as a valid outcome and has to leave here, because a failed framing
    // aborts.
    if (t.request.length == 0)
        return; // a refused request

    if (!KNetFrame::frameInto (t.request, t.frame))
        std::abort();
}

// Makes one call chosen by which, from 0 to 24. C++ leaves the order of reads within an argument
// list open, so the compiler decides which input bytes reach which parameter; the number of bytes
// used stays the same.
void buildOne (KNetTransaction& t, Input& in, int which)
{
    using namespace KNetRequests;
    // Read ahead of the switch, so the default case also gives up these four bytes before its
    // reply begins.
    const int a = in.integer();

    switch (which)
    {
    case 0:
        setSignalStateGen2 (t, a, in.flag(), in.flag(), in.integer(), in.flag(), in.flag(), in.flag(), in.flag(),
                            in.flag(), in.flag(), in.integer(), in.flag(), in.integer(), in.integer());
        break;
    case 1:
        setSignalStateGen1 (t, a, in.flag(), in.flag(), in.integer(), in.flag(), in.flag(), in.flag(), in.flag(),
                            in.flag(), in.flag(), in.integer(), in.integer());
        break;
    case 2:
        setSignalStateSubGen1 (t, a, in.flag(), in.flag(), in.integer(), in.flag(), in.flag(), in.flag(), in.flag(),
                               in.flag(), in.flag(), in.real(), in.integer());
        break;
    case 3:
        setSignalStateTk (t, a, in.integer(), in.flag(), in.flag(), in.integer(), in.flag(), in.flag(), in.flag(),
                          in.flag(), in.flag(), in.flag(), in.real(), in.integer());
        break;
    case 4:
        setLevelGain (t, a, in.real());
        break;
    case 5:
        setOptionalGainGen2 (t, a, in.real());
        break;
    case 6:
        setOptionalGainGen1 (t, a, in.real());
        break;
    case 7:
        setDelaySamples (t, a, in.real());
        break;
    case 8:
        setNotchSubGen1 (t, a, in.integer(), in.real(), in.real(), in.real(), in.integer());
        break;
    case 9:
        setNotchGen1 (t, a, in.integer(), in.real(), in.real(), in.real(), in.integer());
        break;
    case 10:
        setRollOffGen1 (t, a, in.integer());
        break;
    case 11:
        setPowerSavingDelay (t, a, in.integer());
        break;
    case 12:
        setPowerSavingThreshold (t, a, in.integer());
        break;
    case 13:
        setCrossover (t, a, in.integer());
        break;
    case 14:
        setBassExtensionXo (t, a, in.integer());
        break;
    case 15:
        setSubCrossoverGen1 (t, a, in.integer());
        break;
    case 16:
        setAesRouting8 (t, a, in.integer(), in.integer(), in.integer());
        break;
    case 17:
        setLfeChannel (t, a, in.integer(), in.flag(), in.flag());
        break;
    case 18:
        setSubInputMask (t, a, in.integer(), in.integer(), in.integer(), in.integer());
        break;
    case 19:
        setAesChannelPair3 (t, a, in.integer());
        break;
    case 20:
        setPowerSavingGen1 (t, a, in.integer(), in.integer());
        break;
    case 21:
    {
        // A braced list is evaluated from left to right, so c[0] takes the first four bytes,
        // unlike the reads in an argument list.
        const float c[5] = {in.real(), in.real(), in.real(), in.real(), in.real()};
        setBiquadGen2 (t, a, in.byte(), in.byte(), c, in.flag());
        break;
    }
    case 22:
    {
        // Lengths up to twice the buffer, taken from the input that is left.
        const int n = static_cast<int> (in.bits() % 600u);
        // The unsigned remainder keeps n between 0 and 599, so the builder is not handed a length
        // beyond this array.
        static uint8_t block[600] = {};
        writeFlashBlock (t, a, in.integer(), in.integer(), in.integer(), block, n);
        break;
    }
    case 23:
    {
        const int n = static_cast<int> (in.bits() % 600u);
        static const char text[600] = {};
        writeStoredText (t, a, text, n);
        break;
    }
    default:
    {
        // The rest of the input as a notch reply.
        t.reply.clear();
        const auto rest = in.offset < in.size ? in.size - in.offset : 0;
        // At most 256 bytes go in: with 1000 left, the first 256 are appended.
        t.reply.append (in.data + in.offset, static_cast<int> (rest < 256 ? rest : 256));
        t.reply.length = t.reply.position;
        float frequency = 0.0f, gain = 0.0f;
        int rate = 0;
        // The parsed numbers are dropped; this case only exercises the parser's reads on arbitrary
        // bytes.
        parseNotchReplySubGen1 (t, frequency, gain, rate);
        // Marks all input as used, including what lay beyond the 256 bytes, which ends the
        // caller's loop.
        in.offset = in.size;
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Kept across rounds and inputs, so a builder starts with whatever state the previous one left
    // in it.
    static KNetTransaction t;
    Input in (data, size);

    while (in.offset < in.size)
    {
        // The remainder gives 0 to 24, where 24 reaches the default case, so a new case needs a
        // larger divisor. A selector ending in byte 50 picks case 0. A tail of one to three bytes
        // also picks case 0, since its fourth byte reads as zero.
        buildOne (t, in, in.byte() % 25);
        check (t);
    }

    return 0;
}
