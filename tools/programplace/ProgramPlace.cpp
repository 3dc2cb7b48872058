// Prints where the running program finds itself, its data and its helper programs, one a line
// (ProgramData): the unit tests start it by a bare name from another working folder and compare.

#include "platform/ProgramData.h"

#include <iostream>

int main()
{
    std::cout << ProgramData::programFile().getFullPathName() << '\n'
              << ProgramData::folder().getFullPathName() << '\n'
              << ProgramData::programsFolder().getFullPathName() << std::endl;
    return 0;
}
