#pragma once

#include <juce_core/juce_core.h>

namespace sim
{
/** Where the optimiser stand-ins (sim/optimisers/) are built: a program-tools root that holds them
    in "Korvan"/"Roomfit", as an installation holds the real programs. Under `orv4 --sim` it is
    the program's program-tools root, so the stand-ins are deployed into the calibration folder
    and local optimisation is offered. */
namespace StandInTools
{
/** The root's folder in the program's helper programs folder (ProgramData), where the build puts the
    stand-ins and an installation keeps them. */
constexpr const char* rootFolderName = "sim-tools";

/** The root of the running program: "sim-tools" in its helper programs folder. */
juce::File findRoot();

/** The folder below a root that holds the programs ("Korvan"/"Roomfit"). */
juce::File programsFolder (const juce::File& root);
} // namespace StandInTools
} // namespace sim
