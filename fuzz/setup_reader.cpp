// Feeds arbitrary bytes to the setup file reader, into a fresh setup on the simulated engine:
// nothing may crash, read out of bounds or hang, and the time stays linear in the input (the
// header counts never drive rounds past the end of the stream). A setup that reads completely
// (also one read in part: a level taken as missing, repeats of a device dropped) writes a file
// that reads completely and without damage, and writing, reading and writing again gives the
// same bytes.
#include "fuzz/common/FuzzChecks.h"
#include "fuzz/common/SimHarness.h"
#include "platform/Clock.h"
#include "setup/SystemSetup.h"

#include <cstdint>

namespace
{
SimHarness& harness()
{
    static SimHarness shared;
    return shared;
}

juce::MemoryBlock writeSetup (SystemSetup& setup)
{
    static const FixedClock clock (juce::Time (2022, 9, 14, 12, 0, 0, 0, true));
    juce::MemoryOutputStream out;
    FuzzChecks::check (setup.writeToStream (&out, clock, nullptr));
    return out.getMemoryBlock();
}

std::unique_ptr<SystemSetup> readSetup (const void* data, size_t size, bool& complete)
{
    auto setup = std::make_unique<SystemSetup>();
    setup->setVersion ("4.2.2");
    setup->setEngineOnly (&harness().engine);
    juce::MemoryInputStream in (data, size, false);
    complete = setup->readFromStream (&in);
    return setup;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    harness();

    bool complete = false;
    auto setup = readSetup (data, size, complete);

    // Whatever was read, the active group (when there is one) holds the models its devices use.
    if (setup->getActiveGroup() != nullptr)
        for (int d = 0; d < setup->getNumDevices(); ++d)
            if (auto* model = setup->getDevice (d)->getModel())
                FuzzChecks::check (model->getEngine() == &harness().engine);

    if (!complete)
        return 0;

    const auto first = writeSetup (*setup);
    bool onceComplete = false;
    auto once = readSetup (first.getData(), first.getSize(), onceComplete);
    FuzzChecks::check (onceComplete);
    FuzzChecks::check (once->getReadDamage().isEmpty());
    FuzzChecks::check (once->getNumDevices() == setup->getNumDevices());
    FuzzChecks::check (once->getGroupCount() == setup->getGroupCount());
    FuzzChecks::check (writeSetup (*once) == first);
    return 0;
}
