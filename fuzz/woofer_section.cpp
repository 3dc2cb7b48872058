// Feeds arbitrary bytes to a woofer extension's setup-section reader, and the first line of them to
// its coefficient-line reader ("BW_FILT:3" followed by "COEFF:" and that line): nothing may crash,
// read out of bounds or hang; every stored coefficient and notch value is finite; and what the model
// holds afterwards writes as a section that reads back to the same text.
#include "devices/models/WooferExtensionGen2.h"
#include "fuzz/common/FuzzChecks.h"

#include <cstdint>
#include <cstring>

namespace
{
using FuzzChecks::check;
using Set = WooferExtensionGen2::Set;

void checkSets (const WooferExtensionGen2& model)
{
    for (auto set : {Set::room, Set::bw, Set::fw})
        for (const auto& section : model.getSet (set).sections)
        {
            for (auto value : section.getCoefficients())
                check (std::isfinite (value));

            check (std::isfinite (section.frequency) && std::isfinite (section.gain) && std::isfinite (section.q));
        }
}

/** Reads "BW_FILT:3", then "COEFF:" with the first line of the bytes. */
void readCoefficientLine (const uint8_t* data, size_t size)
{
    const auto* end = static_cast<const uint8_t*> (std::memchr (data, '\n', size));
    const auto lineLength = end != nullptr ? static_cast<size_t> (end - data) : size;

    juce::MemoryOutputStream text;
    text << "BW_FILT:3\r\nCOEFF:";
    text.write (data, lineLength);
    text << "\r\nData_End:\r\n";

    WooferExtensionGen2 model;
    model.setBassExtensionMode (0, false); // unity rows: a line that is taken shows
    const auto before = model.getSet (Set::bw).sections[2].getCoefficients();
    juce::MemoryInputStream in (text.getData(), text.getDataSize(), false);
    check (model.readSetupSection (in));
    checkSets (model);

    if (model.getSet (Set::bw).sections[2].getCoefficients() == before)
        return;

    // What was taken is written with 15 decimals; that text reads back to the same text.
    model.setSerialNumber (1);
    WooferExtensionGen2 again;
    const auto written = FuzzChecks::writeSection (model);
    juce::MemoryInputStream writtenIn (written, false);
    check (again.readSetupSection (writtenIn));
    check (FuzzChecks::writeSection (again) == written);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    readCoefficientLine (data, size);

    WooferExtensionGen2 model;
    juce::MemoryInputStream in (data, size, false);
    model.readSetupSection (in);
    checkSets (model);
    FuzzChecks::checkValuesAndFilters (model);
    model.sendAllSettings(); // without an engine: nothing to send, nothing to break

    // Without a serial only the frame is written: give it one, so that every key takes part.
    if (model.getSerialNumber() <= 0)
        model.setSerialNumber (1);

    FuzzChecks::checkSectionRoundTrip (model);
    return 0;
}
