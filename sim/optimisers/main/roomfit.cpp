// The second cloud calibration version's work, for the cloud stand-in: roomfit <folder>.
#include "sim/optimisers/RoomFit.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2 || !juce::File::isAbsolutePath (argv[1]) || !juce::File (argv[1]).isDirectory())
    {
        std::cerr << "usage: roomfit <absolute path of the folder with toroomfit.json>" << std::endl;
        return sim::optimisers::OptimiserRun::exitFailed;
    }

    return sim::optimisers::runRoomFit (sim::optimisers::OptimiserRun ("roomfit", juce::File (argv[1])));
}
