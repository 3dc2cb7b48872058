#pragma once

#include "calibration/ResponseRow.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class KNetDevice;

/** The readers that turn the optimisers' result files into response rows for the calibration
    graphs. The controller's readRoomFitReply and readRoomFitText forward here with its folders
    and a snapshot of its device list; the readers change no device and keep nothing.

    - readRoomFitReply: the second cloud version's "toorv.json". Its "f" array is the frequency
      axis; the device's entry of "speaker" (an array of objects, or one object) is the first
      whose "uid" names the device's serial text (ResultJson::uidText); its "raw" holds the
      response as "Hmsmdb" or, without that, "Hsmdb". Rows are (f[i], response[i], 0, 0) up to
      the shorter of the two arrays, for the places where both are numbers; for an entry of
      "type" "sub" they end before the first frequency above 200 Hz.
    - readRoomFitText: the local optimiser's text results: the progress file "roomfit.txt" and
      the per-device ".tt" ("_we.tt" for a woofer extension). Line 1 names the device (its
      serial text followed by ".gtd"), every other line is a row of four tab-separated numbers
      (a comma is a decimal point). A row is taken while the frequency rises; a woofer
      extension's fields go into the row in the order 1, 4, 3, 4. The file's last line is never
      a row: the optimiser ends every file with a closing line, and a file it is still writing
      ends in a line that may be cut short.

    Both readers take a row only when its values are finite numbers (in single precision) and its
    frequency lies above that of the row taken before (0 Hz before the first): a repeated, falling
    or missing frequency gives no row. Bounds: a file over maxFileBytes gives no rows, and at most
    maxRows rows are taken. The files are read whole through BoundedFileRead, the same way for
    both: no regular file under the name (a folder, a FIFO, a device: never opened, so a reader
    never waits) is a missing file; one over the limit or unreadable is found and gives no rows.
    The JSON goes through ResultJson::parse (a deeply nested file is refused, not parsed). */
namespace ResponseReaders
{
constexpr int64_t maxFileBytes = 16 * 1024 * 1024;
constexpr int maxRows = 100000;

/** A subwoofer's response is shown up to here. */
constexpr float subwooferLimitHz = 200.0f;

/** What a reader gives: the rows, and whether the file was there at all (a missing file gives
    the flat response of FlatResponse::rows()). */
struct Readout
{
    ResponseRows rows;
    bool fileFound = false;
};

/** The two folders the readers choose from: the calibration folder (results of the run in
    progress or not yet accepted) and the active group's data folder (accepted results); the
    latter is empty while no setup file exists. */
struct Folders
{
    juce::File calibrationFolder;
    juce::File groupDataFolder;
};

/** The device list as the controller's snapshot gives it (the pointers stay valid during a
    call). */
using DeviceList = std::vector<KNetDevice*>;

/** What the text readers take of a device: a copy, so that a reader never reads a record that
    another thread changes (the controller copies its devices by the setup's owner). */
struct TextDevice
{
    juce::String serialText, name, className;
    bool countedForProgress = false; ///< isCountedForProgress

    static TextDevice of (const KNetDevice& device);
};

/** The list's devices in its order (null entries left out). */
std::vector<TextDevice> copyDevices (const DeviceList& devices);

/** "toorv.json" of the calibration folder (fromCalibrationFolder) or of the group data folder,
    read for the device. */
Readout readRoomFitReply (KNetDevice& device, bool fromCalibrationFolder, const Folders& folders);

/** The same, from an open stream, for the device of this serial text. */
ResponseRows readRoomFitReply (juce::InputStream& stream, const juce::String& serialText);

/** The text file of the device (".tt", "_we.tt") or, with no device, "roomfit.txt" of the
    calibration folder; with no device and the group data folder, no file (the flat response).
    Reading from the calibration folder also writes the progress text: the name of the device
    line 1 names, " (", its number k among the calibrated devices of the list, "/", their count
    n, ")" (an empty name and k = 0 when no calibrated device has that serial text). A missing
    file leaves the progress text as it was. */
Readout readRoomFitText (const TextDevice* device, juce::String& progressText, bool fromCalibrationFolder,
                         const Folders& folders, const std::vector<TextDevice>& devices);

/** The same for records that no other thread changes meanwhile: read from copies of them. */
Readout readRoomFitText (KNetDevice* device, juce::String& progressText, bool fromCalibrationFolder,
                         const Folders& folders, const DeviceList& devices);

/** The file readRoomFitText reads for these arguments; a file that does not exist when there is
    none (no device, group data folder). */
juce::File roomFitTextFile (const TextDevice* device, bool fromCalibrationFolder, const Folders& folders);

/** How the rows of a text are read: in a woofer extension's field order, and up to the
    subwoofer limit (exclusive). */
struct TextRowRules
{
    bool wooferExtensionOrder = false;
    bool subwooferLimit = false;
};

/** Chooses the rules for the device that a text's name line names (line 1 without its trailing
    ".gtd" characters); nothing when there is no device to read rows for (the text then gives
    no rows). */
using RuleChoice = std::function<std::optional<TextRowRules> (const juce::String& deviceName)>;

/** The rows of a text result by the rules chosen for its name line; nothing for a text longer
    than maxFileBytes. */
ResponseRows readTextResult (juce::InputStream& stream, const RuleChoice& chooseRules);

/** True for the classes counted as calibrated devices in the progress text: a device with a
    model in the group whose class is none of the digital interfaces, the woofer extension and
    the unknown device. */
bool isCountedForProgress (const KNetDevice& device);

/** True for the subwoofer classes ("TKSubwooferGen1", "SubwooferGen1", "SubwooferGen2"). */
bool isSubwooferClass (const juce::String& className);

/** True for "WooferExtensionGen2", compared without regard to case. */
bool isWooferExtensionClass (const juce::String& className);
} // namespace ResponseReaders
