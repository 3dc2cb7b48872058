#pragma once

#include <juce_core/juce_core.h>

class KNetDevice;

/** What the job files record of one measured device. */
struct JobDevice
{
    juce::String serialText;      // the serial text ("_TK_" form for TK channels): names every file of the device
    juce::String name;            // the user's name of the device
    juce::String model;           // the model name ("Q203A", "TK Monitor", ...)
    juce::String type;            // "1" subwoofer, "2" and "3" monitors, "4" woofer extension
    juce::String className;       // the class of its model ("TwowayGen2", ...); "" without model
    juce::String firmwareVersion; // the micro software version text
    juce::String barcode;
    int calibrationGroupId = 0;     // the symmetric pair it belongs to, 0 for none
    int groupDelayCompensation = 0; // 0 for models without the setting

    /** The record's values; the pair and compensation from its model (0 without one). */
    static JobDevice fromDevice (const KNetDevice& device);
};
