// Feeds arbitrary bytes to the result imports of the second-generation models: as an optimiser
// result text to importCalibrationText, and, when the guarded JSON parser takes them, as a RoomFit
// object (and each element of a top-level array) to importRoomFitResult, of a TwowayGen2 and a
// SubwooferGen2. Nothing may crash, read out of bounds or hang; an import is true exactly when
// its input could be read, and what the model holds afterwards is finite, closes the filters the
// mapping closes, and writes a setup section that reads back to the same text.
#include "devices/models/SubwooferGen2.h"
#include "devices/models/TwowayGen2.h"
#include "devices/results/OptimiserResult.h"
#include "devices/results/ResultJson.h"
#include "fuzz/common/FuzzChecks.h"

#include <cmath>
#include <cstdint>

namespace
{
using FuzzChecks::check;
using FuzzChecks::writeSection;

constexpr int twowayNotches = 16;

/** The notches from firstClosedNotch on must have gain 0 (numNotches: none is checked). */
template <typename Model> void checkModel (Model& model, int statusFlag, int numNotches, int firstClosedNotch)
{
    check (model.getCalibrationStatusFlag() == statusFlag);
    check (std::isfinite (model.getLevel()) && std::isfinite (model.getDelay()));

    for (int i = 0; i < numNotches; ++i)
    {
        float f = 0.0f, g = 0.0f, q = 0.0f;
        model.getNotch (i, f, g, q);
        check (std::isfinite (f) && std::isfinite (g) && std::isfinite (q));
        check (i < firstClosedNotch || g == 0.0f);
    }

    for (const auto& section : model.getActiveFilters())
    {
        check (std::isfinite (section.b0) && std::isfinite (section.b1) && std::isfinite (section.b2));
        check (std::isfinite (section.a1) && std::isfinite (section.a2));
    }

    model.sendAllSettings(); // without an engine: nothing to send, nothing to break
    FuzzChecks::checkSectionRoundTrip (model);
}

template <typename Model> void importText (const uint8_t* data, size_t size, int numNotches, int textNotches)
{
    Model model;
    juce::MemoryInputStream text (data, size, false);
    check (model.importCalibrationText (text)); // memory can always be read
    checkModel (model, 1, numNotches, textNotches);
}

void importObjects (const juce::var& value)
{
    const bool isObject = ResultJson::isObject (value);

    TwowayGen2 twoway;
    const auto before = writeSection (twoway);
    check (twoway.importRoomFitResult (value) == isObject);

    SubwooferGen2 subwoofer;
    check (subwoofer.importRoomFitResult (value) == isObject);

    if (!isObject)
    {
        check (writeSection (twoway) == before);
        return;
    }

    float f = 0.0f, g = 1.0f;
    twoway.getLowShelf (0, f, g);
    check (g == 0.0f);
    twoway.getHighShelf (0, f, g);
    check (g == 0.0f);
    checkModel (twoway, 3, twowayNotches, twowayNotches);
    checkModel (subwoofer, 3, SubwooferGen2::numNotches, SubwooferGen2::numNotches);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzChecks::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    importText<TwowayGen2> (data, size, twowayNotches, 6);
    importText<SubwooferGen2> (data, size, SubwooferGen2::numNotches, CalibrationTextResult::numNotches);

    juce::MemoryInputStream document (data, size, false);
    juce::var parsed;

    if (ResultJson::parse (document, parsed).wasOk())
    {
        importObjects (parsed);

        if (const auto* elements = parsed.getArray())
            for (const auto& element : *elements)
                importObjects (element);
    }

    return 0;
}
