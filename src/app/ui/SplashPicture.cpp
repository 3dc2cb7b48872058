#include "app/ui/SplashPicture.h"

#include "OrvVersion.h"

namespace SplashPicture
{
juce::Image make()
{
    constexpr float nameHeight = 64.0f;
    constexpr float versionHeight = 18.0f;
    constexpr int nameBottomGap = 80;
    constexpr int versionTopGap = 120;

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1e1f22));
    g.setColour (juce::Colour (0xffe6e6e6));
    g.setFont (juce::Font (nameHeight, juce::Font::bold));
    g.drawText ("ORV4", image.getBounds().withTrimmedBottom (nameBottomGap), juce::Justification::centred);
    g.setFont (juce::Font (versionHeight));
    g.drawText (juce::String ("Version ") + orv::versionString, image.getBounds().withTrimmedTop (versionTopGap),
                juce::Justification::centred);
    return image;
}
} // namespace SplashPicture
