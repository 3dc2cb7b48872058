#pragma once

#include <juce_core/juce_core.h>

/** Where the program finds the files it ships besides settings and setups (its manual, the
    simulator's catalogue and scenarios, the optimiser stand-ins): from the program's own file,
    never from a path built into it. An installed program, <prefix>/bin/orv4, finds its data in
    <prefix>/share/orv4 and its helper programs in <prefix>/lib/orv4; a program in its build tree
    finds both beside itself. So an installed copy, a build tree, and either moved or renamed to any
    path, blanks included, find theirs, and so does a program started by its bare name from the PATH
    in any working folder. */
namespace ProgramData
{
/** The data folder of an installation, below its prefix (the program lies in <prefix>/bin). */
constexpr const char* installedFolder = "share/orv4";

/** The folder of an installation's helper programs, below its prefix (machine code stays out of
    share/). */
constexpr const char* installedProgramsFolder = "lib/orv4";

/** The data folder of the program file `program`: <prefix>/share/orv4 when that folder exists
    beside the program's folder, else the program's own folder. */
juce::File folderFor (const juce::File& program);

/** The helper programs' folder of the program file `program`: <prefix>/lib/orv4 when that folder
    exists beside the program's folder, else the program's own folder. */
juce::File programsFolderFor (const juce::File& program);

/** The running program's own file, as the kernel knows it (the target of /proc/self/exe): the
    same whatever name it was started by and whatever the working folder is. JUCE's
    currentExecutableFile is not used: on Linux it is made of the working folder and the name the
    program was started by, so a program started by its bare name from the PATH would look for its
    files in the working folder. */
juce::File programFile();

/** The data folder of the running program. */
juce::File folder();

/** The helper programs' folder of the running program. */
juce::File programsFolder();
} // namespace ProgramData
