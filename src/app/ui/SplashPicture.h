#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's splash picture, drawn: the program's name and version on the dark surface. */
namespace SplashPicture
{
static constexpr int width = 484;
static constexpr int height = 435;

juce::Image make();
} // namespace SplashPicture
