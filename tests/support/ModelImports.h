#pragma once

#include "common/TestStreams.h"
#include "devices/DeviceModel.h"
#include "devices/results/ResultJson.h"

#include <gtest/gtest.h>

#include <string>

/** A model's result imports fed from text: an optimiser result text, and a RoomFit object
    parsed from its JSON text (which the test means to be valid JSON). */
namespace ModelImports
{
inline bool importText (DeviceModel& model, const std::string& text)
{
    auto stream = TestStreams::streamOf (text);
    return model.importCalibrationText (stream);
}

inline bool importJson (DeviceModel& model, const juce::String& json)
{
    juce::var object;
    EXPECT_TRUE (ResultJson::parse (json, object).wasOk()) << json;
    return model.importRoomFitResult (object);
}
} // namespace ModelImports
