// iconsizes: writes the program's icon in the sizes a desktop's icon theme asks for, laid out as a
// "hicolor" theme is: <folder>/<n>x<n>/apps/<name>.png.
//
//     iconsizes <icon.png> <folder> <name> <size>...

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
/** The icon at `size` pixels: halved while that stays at or above the size, so that each step
    takes every pixel into account, then scaled to the size. */
juce::Image scaledTo (juce::Image image, int size)
{
    while (image.getWidth() / 2 >= size)
        image = image.rescaled (image.getWidth() / 2, image.getHeight() / 2, juce::Graphics::highResamplingQuality);

    return image.getWidth() == size ? image : image.rescaled (size, size, juce::Graphics::highResamplingQuality);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (!file.getParentDirectory().createDirectory())
        return false;

    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char* argv[])
{
    constexpr int firstSizeArgument = 4;

    if (argc <= firstSizeArgument)
    {
        std::cerr << "usage: iconsizes <icon.png> <folder> <name> <size>...\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto icon = juce::ImageFileFormat::loadFrom (cwd.getChildFile (argv[1]));

    if (!icon.isValid() || icon.getWidth() != icon.getHeight())
    {
        std::cerr << "iconsizes: " << argv[1] << " is no square image\n";
        return 1;
    }

    const auto folder = cwd.getChildFile (argv[2]);
    const juce::String name (argv[3]);

    for (int i = firstSizeArgument; i < argc; ++i)
    {
        const int size = juce::String (argv[i]).getIntValue();
        const auto file = folder.getChildFile (juce::String (size) + "x" + juce::String (size))
                              .getChildFile ("apps")
                              .getChildFile (name + ".png");

        if (size <= 0 || !writePng (scaledTo (icon.convertedToFormat (juce::Image::ARGB), size), file))
        {
            std::cerr << "iconsizes: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
