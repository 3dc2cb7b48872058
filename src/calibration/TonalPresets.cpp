/*
 * Turns a preset index into its English list text through a table whose order is the index.
 */
#include "calibration/TonalPresets.h"

juce::String TonalPresets::itemText (int preset)
{
    static const char* const texts[count] = {
        "None",  "HF Tilt: 6kHz, -2dB", "HF Tilt: 6kHz, -4dB", "Video Screen: 6kHz, +3.0dB", "Modified X-Curve",
        "Manual"};
    return preset >= 0 && preset < count ? juce::String (texts[preset]) : juce::String();
}
