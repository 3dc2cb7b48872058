#pragma once

#include "controller/ControllerSnapshot.h"

#include <juce_core/juce_core.h>

class KNetDevice;
class SystemSetup;

/** What the device information panel shows of one device: the rows filled once when it opens
    (DeviceInfo, read with the device's model in the active group) and the live rows of every tick
    (DeviceLiveValues, read from the controller's snapshot), with the texts each value shows as. The texts marked
    "translated" are translated by the panel. */
struct DeviceInfo
{
    static constexpr const char* notAvailable = "N/A";
    static constexpr const char* bassManagementCaption = "Bass Management (Hz):";
    static constexpr const char* wooferSystemCaption = "WS Crossover (Hz):";

    juce::String name, modelText, barcode, idText, versionText;
    bool hasModel = false;
    bool bassManagementFilterSent = false;                ///< the device's own state, whatever its crossover row shows
    juce::String crossoverCaption{bassManagementCaption}; ///< translated
    juce::String crossoverText{notAvailable};
    juce::String modeText{notAvailable}; ///< translated
    juce::String flatnessText{notAvailable}, correlationText{notAvailable};
    juce::String inputsText{notAvailable};
    bool soloed = false, muted = false;
    int firmwareStatus = -1;

    /** Reads the rows of the device by the setup's owner; it sends nothing. The
        bass-management crossover is "N/A" until the device's bass-management filter was sent
        (KNetDevice::ensureBassManagementFilter, which the panel has the controller's owner send
        while bassManagementFilterSent is false: a woofer system's row shows its own crossover);
        a device without a model shows "N/A" rows. */
    static DeviceInfo read (KNetDevice& device, SystemSetup& setup);

    /** The input select mask's text ("none", "Dig.A", ..., "Analog + Dig.A+B"; "" for any other). */
    static juce::String inputsTextOf (int mask);

    /** The bass-management crossover: "N/A" when its filter was not acknowledged, else "Full Band"
        for 1, "85Hz / A-HP" for 0, the number otherwise. */
    static juce::String bassManagementText (bool filterSent, int crossover);

    /** The woofer-system mode name (translated by the panel); "N/A" for an unknown mode. */
    static juce::String modeName (int mode);

    /** A rating in percent: at most six significant digits. */
    static juce::String ratingText (float percent);

    /** Case A of the woofer-system rows: a woofer extension or subwoofer of model "R602A". */
    static bool isWooferSystemItself (const juce::String& className, const juce::String& modelText);

    /** Classes that never look for a woofer-extension partner (case B). */
    static bool isWooferSystemClass (const juce::String& className);
};

struct DeviceLiveValues
{
    static constexpr int noValue = -999;

    int inputLevelDb = noValue, outputLevelDb = noValue, temperature = noValue;
    bool clipped = false, protection = false;
    juce::String layoutState;

    /** From the device's display state: nothing is sent, no lock taken. */
    static DeviceLiveValues read (const ControllerSnapshot::Device& device);

    /** "N/A" for -999, else the number. */
    static juce::String valueText (int value);

    enum class Status
    {
        clipped,    ///< "Clipped!" (translated)
        protection, ///< "Protection On!" (translated)
        state       ///< the layout state as the record holds it
    };

    /** The first that applies: clipping, protection, the layout state. */
    Status status() const;
};
