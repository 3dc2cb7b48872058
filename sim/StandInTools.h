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
/** The local optimiser's stand-in, by which a root is recognised. */
constexpr const char* roomOptProgram = "roomopt.exe";

/** The root of the build this was built in, else a "sim-tools" folder beside the running program
    or in one of the folders above it; the built one when none holds the stand-ins. */
juce::File findRoot();

/** The folder below a root that holds the programs ("Korvan"/"Roomfit"). */
juce::File programsFolder (const juce::File& root);
} // namespace StandInTools
} // namespace sim
