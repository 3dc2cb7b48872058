#include "app/ui/SplashPicture.h"

#include "OrvVersion.h"
#include "resources/EmbeddedResources.h"

namespace SplashPicture
{
juce::Image make (bool withVersion)
{
    constexpr int aboutTextTop = 230; // the About page's name label starts at 240
    constexpr float nameHeight = 64.0f;
    constexpr float versionHeight = 18.0f;
    constexpr int nameBottomGap = 80;
    constexpr int versionTopGap = 120;
    constexpr int iconTop = 56, iconSide = 64;

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1e1f22));
    g.setColour (juce::Colour (0xffe6e6e6));
    g.setFont (juce::Font (nameHeight, juce::Font::bold));
    if (!withVersion)
    {
        // The About page writes its own lines below the middle: the name stays in the upper part.
        g.drawText ("ORV4", image.getBounds().withHeight (aboutTextTop), juce::Justification::centred);
        return image;
    }

    // The program's picture, the window icon, above its name.
    size_t iconSize = 0;

    if (const auto* data = EmbeddedResources::find ("window_icon_png", iconSize))
    {
        const auto icon = juce::ImageCache::getFromMemory (data, static_cast<int> (iconSize));
        g.drawImageWithin (icon, 0, iconTop, width, iconSide, juce::RectanglePlacement::centred);
    }

    g.drawText ("ORV4", image.getBounds().withTrimmedBottom (nameBottomGap), juce::Justification::centred);
    // The splash shows before the user's language is read: the version stands alone, in no language.
    g.setFont (juce::Font (versionHeight));
    g.drawText (orv::versionString, image.getBounds().withTrimmedTop (versionTopGap), juce::Justification::centred);
    return image;
}
} // namespace SplashPicture
