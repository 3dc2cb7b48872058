// Feeds arbitrary bytes to the first-generation monitors: the first byte chooses the class and
// whether the rest is a setup section, an optimiser result text or a room-fit result object.
// Nothing may crash, read out of bounds or hang; what a model holds afterwards is finite, draws
// finite sections, builds its filter requests within the buffer, and writes a section that reads
// back to the same text after one normalising write.
#include "devices/models/ThreewayGen1.h"
#include "devices/models/ThreewayGen1_1.h"
#include "devices/models/TwowayGen1.h"
#include "devices/results/ResultJson.h"
#include "network/KNetRequests.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void check (bool condition)
{
    if (!condition)
        std::abort();
}

std::unique_ptr<Gen1MonitorModel> makeModel (uint8_t choice)
{
    switch (choice % 3)
    {
    case 0:
        return std::make_unique<TwowayGen1>();
    case 1:
        return std::make_unique<ThreewayGen1>();
    default:
        return std::make_unique<ThreewayGen1_1>();
    }
}

juce::MemoryBlock writeSection (DeviceModel& model)
{
    juce::MemoryOutputStream out;
    check (model.writeSetupSection (out));
    return out.getMemoryBlock();
}

void checkFiltersAndRequests (Gen1MonitorModel& model)
{
    KNetTransaction t;
    const auto sections = model.getActiveFilters();

    for (const auto& section : sections)
    {
        check (std::isfinite (section.b0) && std::isfinite (section.b1) && std::isfinite (section.b2));
        check (std::isfinite (section.a0) && std::isfinite (section.a1) && std::isfinite (section.a2));
        check (std::isfinite (section.getMagnitudeDb (1000.0f)));

        // The requests a device would get for these values (at the rate read from the file).
        const auto frequency = static_cast<float> (section.frequency);
        const auto gain = static_cast<float> (section.gain);
        const auto rate = static_cast<int> (section.sampleRate);

        if (section.type == FilterSection::notch)
            KNetRequests::setNotchGen1 (t, 5, 1, frequency, gain, static_cast<float> (section.q), rate);
        else
            Gen1FilterBank::buildShelfRequest (t, 5, 1, frequency, gain, rate);

        check (t.request.length > 0 && t.request.length <= t.request.capacity);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto model = makeModel (data[0]);
    const auto form = (data[0] / 3) % 3;
    juce::MemoryInputStream in (data + 1, size - 1, false);

    if (form == 0)
        model->readSetupSection (in);
    else if (form == 1)
        model->importCalibrationText (in);
    else
    {
        // Through the guarded parser, as the program reads every result document.
        juce::var document;

        if (ResultJson::parse (in, document).wasOk())
            model->importRoomFitResult (document);
    }

    check (std::isfinite (model->getLevel()) && std::isfinite (model->getDelay()));
    checkFiltersAndRequests (*model);
    model->sendAllSettings(); // offline and without an engine: nothing to send, nothing to break

    const auto first = writeSection (*model);
    auto once = makeModel (data[0]);
    juce::MemoryInputStream firstIn (first, false);
    check (once->readSetupSection (firstIn));

    const auto second = writeSection (*once);
    auto twice = makeModel (data[0]);
    juce::MemoryInputStream secondIn (second, false);
    check (twice->readSetupSection (secondIn));
    check (writeSection (*twice) == second);
    return 0;
}
