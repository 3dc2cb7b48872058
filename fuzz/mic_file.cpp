// Feeds arbitrary bytes to the microphone correction-file reader, as text and as a file. Nothing
// may crash or read out of bounds, and a correction that comes out is always finite and lies
// strictly between -10 and 10 dB.
#include "fuzz/common/FuzzChecks.h"
#include "fuzz/common/FuzzStateFolder.h"
#include "platform/TextDecoding.h"
#include "setup/MicrophoneCorrectionFile.h"

#include <cmath>
#include <cstdint>

namespace
{
using FuzzChecks::check;

void checkCorrection (std::optional<float> correction)
{
    if (correction.has_value())
        check (std::isfinite (*correction) && *correction > -10.0f && *correction < 10.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzChecks::silenceLog();

    checkCorrection (MicrophoneCorrectionFile::readCorrectionFromText (TextDecoding::fromBytes (data, size)));

    // No bytes: no file.
    static const juce::File file = FuzzStateFolder::get().getChildFile ("correction.txt");
    check (FuzzStateFolder::writeInPlace (file, data, size));
    checkCorrection (MicrophoneCorrectionFile::readCorrection (file));
    return 0;
}
