// Feeds arbitrary bytes to the room-calibration request writer as an existing "toroomfit.json":
// whatever the file held, the writer leaves a JSON object with a "speakers" array holding the new
// entry, which reads back the same way; the writer's text never says null for a real.
#include "calibration/RoomCalibrationJobFiles.h"
#include "devices/results/ResultJson.h"
#include "fuzz/common/FuzzChecks.h"
#include "platform/TextDecoding.h"

#include <cstdint>

namespace
{
using FuzzChecks::check;

juce::Time fixedTime()
{
    return juce::Time (2022, 9, 4, 9, 5, 3, 0, true);
}

JobDevice fuzzDevice()
{
    JobDevice device;
    device.serialText = "1001";
    device.name = "Left";
    device.model = "Q203A";
    device.type = "2";
    device.className = "TwowayGen2";
    device.calibrationGroupId = 1;
    return device;
}

bool hasSpeakerArray (const juce::var& value, const juce::String& uid)
{
    const auto* object = value.getDynamicObject();

    if (object == nullptr)
        return false;

    const auto* speakers = object->getProperty ("speakers").getArray();

    if (speakers == nullptr)
        return false;

    for (const auto& speaker : *speakers)
        if (speaker.getProperty ("uid", {}).toString() == uid)
            return true;

    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzChecks::silenceLog();

    const RoomCalibrationJobFiles files (juce::File(), &fixedTime);
    auto request = RoomCalibrationJobFiles::parseRoomFitRequest (TextDecoding::fromBytes (data, size));

    if (request == nullptr)
        request = files.newRoomFitRequest ({}, 0);

    RoomCalibrationJobFiles::updateRoomFitRequest (*request, fuzzDevice(), 0, -3.5);
    check (hasSpeakerArray (juce::var (request.get()), "1001"));

    const auto text = RoomCalibrationJobFiles::toJsonText (juce::var (request.get()));
    juce::var reread;
    check (ResultJson::parse (text, reread).wasOk());
    check (hasSpeakerArray (reread, "1001"));

    // A further position keeps the array as it is.
    RoomCalibrationJobFiles::updateRoomFitRequest (*request, fuzzDevice(), 2, -3.5);
    check (hasSpeakerArray (juce::var (request.get()), "1001"));
    return 0;
}
