// The stand-in of the woofer-system optimiser, deployed as "lowopt.exe": no arguments, working in
// the folder it lies in.
#include "sim/optimisers/LowOpt.h"

int main()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    return sim::optimisers::runLowOpt (sim::optimisers::OptimiserRun ("lowopt", folder));
}
