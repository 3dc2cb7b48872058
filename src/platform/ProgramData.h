#pragma once

#include <juce_core/juce_core.h>

/** Where the program finds the files it reads besides settings and setups (its manual, the
    simulator's catalogue and scenarios, the optimiser stand-ins): from the program's own file,
    never from a path built into it. An installed program, <prefix>/bin/orv4, finds them in
    <prefix>/share/orv4; a program in its build tree finds them beside itself. So an installed
    copy, a build tree, and either moved or renamed to any path, blanks included, find theirs. */
namespace ProgramData
{
/** The data folder of an installation, below its prefix (the program lies in <prefix>/bin). */
constexpr const char* installedFolder = "share/orv4";

/** The data folder of the program file `program`: <prefix>/share/orv4 when that folder exists
    beside the program's folder, else the program's own folder. */
juce::File folderFor (const juce::File& program);

/** The data folder of the running program. */
juce::File folder();
} // namespace ProgramData
