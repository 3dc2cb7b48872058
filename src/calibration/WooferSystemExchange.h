#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <vector>

class KNetDevice;
class SpeakerGroup;
class kvnKNetEngine;

/** The files that pass between the program and the woofer-system optimiser in the calibration
    folder: the job "lowopt_config.txt", which is written after every accepted recording, and
    the results "<serial>_WS.txt" (a woofer extension's) and "<serial>_Main.txt" (its main
    monitor's), which are read into the devices when the optimisation has succeeded.

    The job is written on the measurement's worker thread from copies of the devices and of the
    group's bass-extension settings, which the controller's writeBassWeldConfig has the setup's
    owner take: the writer never reads a record the other threads change. The results are read by
    the controller's readBassWeldResults into the devices themselves, on the controller thread. */
namespace WooferSystemExchange
{
constexpr const char* jobFileName = "lowopt_config.txt";
using DeviceList = std::vector<KNetDevice*>;

/** What the job says of one device of the setup. */
struct Device
{
    juce::String serialText; ///< names the device: its level and its mark are kept by it
    juce::String name, modelName, type;
    juce::int64 serialNumber = 0;
    int ring = -1, index = -1;
    bool online = false;
    bool wooferExtension = false;
    bool inGroup = false; ///< it has a model that plays in the active group
    juce::String partner; ///< the serial text its model is paired with

    /** The record's values as they are now; the caller owns the setup. */
    static Device of (const KNetDevice& device);
};

/** The list's devices in its order (null entries left out); the caller owns the setup. */
std::vector<Device> copyDevices (const DeviceList& devices);

/** The active group's bass-extension settings. */
struct BassExtension
{
    int mode = 0, minHz = 0, maxHz = 0;

    static BassExtension of (const SpeakerGroup& group);
};

/** Per-device values keyed by the device's serial text (any number of devices, none shadowing
    another). */
using LevelsBySerial = std::map<juce::String, int>;
using FlagsBySerial = std::map<juce::String, bool>;

/** What the job is made of. */
struct Job
{
    const std::vector<Device>& devices;
    BassExtension bassExtension;
    juce::String microphoneSerial;           // its leading digits are the number
    const LevelsBySerial& measurementLevels; // dB, by serial text; 0 for a device not measured
    FlagsBySerial& pairMeasured;             // the mirrors already written, by serial text
    juce::File calibrationFolder;
};

/** The job's JSON: "FileVersion" 1 and "Measurement" [first, second]. The first holds the
    microphone number, the group's bass-extension mode and crossovers and the "Pairs": for each
    online woofer extension in the group not yet marked, its pair (woofer extension, the device
    whose serial text is its partner, its level), then each of its mirrors' pairs (marking
    them) or, without a mirror, its own pair once more; last the closing entry. The second has
    "Pairs" the string "null". Unique ids are written as 64-bit integers. */
juce::String makeBassWeldConfig (Job& job);

/** Writes the job to "lowopt_config.txt" through a temporary file beside it, renamed into
    place; false (with a log line, the previous file kept) when it cannot be written. */
bool writeBassWeldConfig (Job& job);

/** For each woofer extension in the group: gives it the group's bass-extension mode and upper
    crossover (stored), imports "<serial>_WS.txt" into it and "<partner>_Main.txt" into its
    partner; missing files are skipped. Refresh broadcasts around every step as the devices
    expect them; then resendAll and a last refresh. Returns 0. */
int readBassWeldResults (const DeviceList& devices, const SpeakerGroup& activeGroup,
                         const juce::File& calibrationFolder, kvnKNetEngine* engine,
                         const std::function<void()>& resendAll);
} // namespace WooferSystemExchange
