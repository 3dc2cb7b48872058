/*
 * Checks that image names are known at once while the bytes are generated on first open, with
 * madeCount as the witness. A complete set from makeAll, built with the same argument of 300, is
 * the reference for the opened streams.
 */
#include "sim/SimFirmwareStore.h"
#include "firmware/FirmwareImageTables.h"
#include "sim/SimFirmwareImages.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock bytesOf (const FirmwareImages& store, const juce::String& name)
{
    const auto stream = store.open (name);

    if (stream == nullptr)
        return {};

    juce::MemoryBlock bytes;
    stream->readIntoMemoryBlock (bytes);
    return bytes;
}

TEST (SimFirmwareStore, KnowsEveryTableNameBeforeMakingAnyImage)
{
    const sim::SimFirmwareStore store (300);

    for (const auto& name : FirmwareImageTables::allGen1ImageNames())
        EXPECT_TRUE (store.exists (name)) << name;

    for (const auto& name : FirmwareImageTables::allGen2ImageNames())
        EXPECT_TRUE (store.exists (name)) << name;

    EXPECT_FALSE (store.exists ("_Q201A_sw9_9_9_9999_hw0_2_0_bin"));
    EXPECT_EQ (store.open ("_Q201A_sw9_9_9_9999_hw0_2_0_bin"), nullptr);
    // Read last, so that it covers the lookups and the failed open above: none of them may
    // generate an image.
    EXPECT_EQ (store.madeCount(), 0u);
}

TEST (SimFirmwareStore, MakesAnImageOnceOnItsFirstOpenWithTheBytesOfTheWholeSet)
{
    const sim::SimFirmwareStore store (300);
    const auto everyImage = sim::SimFirmwareImages::makeAll (300);
    const juce::String gen2 = FirmwareImageTables::allGen2ImageNames()[0];
    const juce::String gen1 = FirmwareImageTables::allGen1ImageNames()[0];

    EXPECT_EQ (bytesOf (store, gen2), *everyImage->find (gen2));
    EXPECT_EQ (bytesOf (store, gen1), *everyImage->find (gen1));
    // Opening the first name again must reuse its image: three opens of two names leave the count
    // at 2.
    EXPECT_EQ (bytesOf (store, gen2), *everyImage->find (gen2));
    EXPECT_EQ (store.madeCount(), 2u);
}
} // namespace
