#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The part of a temporary file's or folder's name that keeps it apart from others beside it (one to eight lowercase
    hex digits): random by default, from a generator of each call's own (JUCE's shared one is not safe beside other
    threads, and saves run on the message thread and on workers at once). A program that must make the same names
    on every run counts them from a fixed start instead: a fuzz target, whose coverage would otherwise depend on how
    many digits a random name had and on where it fell in a folder's listing. Either way a name that is taken is
    skipped by its caller, which tries the next one. */
namespace TemporaryNames
{
juce::String next();

/** From now on, in the whole process, the names are the hex forms of first, first + 1, ... */
void countFrom (uint32_t first);

/** Random names again (the default). */
void chooseAtRandom();
} // namespace TemporaryNames
