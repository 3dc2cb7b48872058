#pragma once

#include <juce_core/juce_core.h>

/** A woofer extension and the main monitor it is calibrated with, by serial text. */
struct WooferSystemPair
{
    juce::String wooferExtension;
    juce::String mainMonitor;
};
