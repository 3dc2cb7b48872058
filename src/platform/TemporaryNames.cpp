/*
 * Gives each name either from a process-wide atomic counter or from a fresh random generator, as
 * one flag read at the call decides.
 */
#include "platform/TemporaryNames.h"

#include <atomic>

namespace
{
std::atomic<bool> counting{false};
std::atomic<uint32_t> nextCount{0};
} // namespace

namespace TemporaryNames
{
juce::String next()
{
    if (counting.load())
        return juce::String::toHexString (static_cast<int> (nextCount.fetch_add (1)));

    juce::Random random;
    return juce::String::toHexString (random.nextInt());
}

void countFrom (uint32_t first)
{
    // The start is stored before the flag, so a thread that sees counting switched on cannot draw
    // from the old count.
    nextCount.store (first);
    counting.store (true);
}

void chooseAtRandom()
{
    counting.store (false);
}
} // namespace TemporaryNames
