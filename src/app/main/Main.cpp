#include <juce_core/juce_core.h>

int main (int argc, char* argv[])
{
    juce::ignoreUnused (argc, argv);
    std::cout << "ORV4 4.2.2" << std::endl;
    return 0;
}
