#include "sim/StandInTools.h"

namespace sim
{
namespace
{
bool holdsStandIns (const juce::File& root)
{
    return StandInTools::programsFolder (root).getChildFile (StandInTools::roomOptProgram).existsAsFile();
}
} // namespace

juce::File StandInTools::programsFolder (const juce::File& root)
{
    return root.getChildFile ("Korvan").getChildFile ("Roomfit");
}

juce::File StandInTools::findRoot()
{
    const juce::File built (ORV_SIM_TOOLS_ROOT);

    if (holdsStandIns (built))
        return built;

    constexpr int foldersUp = 4;
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    for (int up = 0; up < foldersUp; ++up, folder = folder.getParentDirectory())
        if (holdsStandIns (folder.getChildFile ("sim-tools")))
            return folder.getChildFile ("sim-tools");

    return built;
}
} // namespace sim
