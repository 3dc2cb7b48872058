#pragma once

#include <juce_core/juce_core.h>

/** How the optimisers name the device models they know. */
namespace OptimiserModelTable
{
/** The model name the local optimiser and the first cloud version know the model by (exact, case
    sensitive; a model not in the table is its own). */
juce::String optimiserModelFor (const juce::String& model);

/** The model name of a "toroomfit.json" entry: "Q701" and "Q701R" are written "Q701B". */
juce::String roomFitModelFor (const juce::String& model);

/** The "type" of a "toroomfit.json" entry: "sub" for type "1", "mon" for "2" and "3", "ws" for "4",
    "unknow" for any other. */
juce::String roomFitTypeFor (const juce::String& type);
} // namespace OptimiserModelTable
