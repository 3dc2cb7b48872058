#include "sim/StandInTools.h"

#include "platform/ProgramData.h"

namespace sim
{
juce::File StandInTools::programsFolder (const juce::File& root)
{
    return root.getChildFile ("Korvan").getChildFile ("Roomfit");
}

juce::File StandInTools::findRoot()
{
    return ProgramData::programsFolder().getChildFile (rootFolderName);
}
} // namespace sim
