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

    The controller's writeBassWeldConfig and readBassWeldResults forward here with its device
    list snapshot, the active group and its per-device tables; neither takes a lock. */
namespace WooferSystemExchange
{
constexpr const char* jobFileName = "lowopt_config.txt";
using DeviceList = std::vector<KNetDevice*>;

/** Per-device values keyed by the device's serial text (any number of devices, none shadowing
    another). */
using LevelsBySerial = std::map<juce::String, int>;
using FlagsBySerial = std::map<juce::String, bool>;

/** What the job is made of. */
struct Job
{
    const DeviceList& devices;
    const SpeakerGroup& activeGroup;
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
