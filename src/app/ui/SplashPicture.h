#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's splash picture, drawn: the program's name and version on the dark surface. */
namespace SplashPicture
{
static constexpr int width = 484;
static constexpr int height = 435;

/** withVersion false leaves the lower part free for the About page's own lines. */
juce::Image make (bool withVersion = true);
} // namespace SplashPicture
