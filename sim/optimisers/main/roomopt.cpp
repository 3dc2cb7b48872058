// The stand-in of the local room optimiser, deployed as "roomopt.exe": roomopt <count> <positions>,
// working in the folder it lies in.
#include "sim/optimisers/RoomOpt.h"

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    return sim::optimisers::runRoomOpt (sim::optimisers::OptimiserRun ("roomopt", folder), arguments);
}
