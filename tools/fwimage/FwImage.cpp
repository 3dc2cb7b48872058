// fwimage: writes the simulator's firmware images into a folder, one file per name of the image
// tables (second generation: the raw image; first generation: the scrambled HEX image).
//
//     fwimage <folder> [second-generation payload bytes]

#include "sim/SimFirmwareImages.h"

#include "firmware/FirmwareImageTables.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: fwimage <folder> [second-generation payload bytes]\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto payload = argc > 2 ? static_cast<size_t> (juce::String (argv[2]).getLargeIntValue())
                                  : sim::SimFirmwareImages::defaultGen2Payload;

    if (!folder.createDirectory())
    {
        std::cerr << "fwimage: cannot make " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto images = sim::SimFirmwareImages::makeAll (payload);
    auto names = FirmwareImageTables::allGen1ImageNames();
    names.addArray (FirmwareImageTables::allGen2ImageNames());

    for (const auto& name : names)
    {
        const auto* bytes = images->find (name);

        if (bytes == nullptr || !folder.getChildFile (name).replaceWithData (bytes->getData(), bytes->getSize()))
        {
            std::cerr << "fwimage: cannot write " << name << "\n";
            return 1;
        }
    }

    std::cout << names.size() << " images in " << folder.getFullPathName() << "\n";
    return 0;
}
