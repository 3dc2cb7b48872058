#pragma once

#include "calibration/JobDevice.h"

#include <juce_core/juce_core.h>

#include <functional>

/** The setup-wide values a "toroomfit.json" opens with, and the microphone both files name. */
struct JobHeader
{
    juce::String setupName;        // the open setup's file name, extension included
    juce::String groupName;        // the active group's name ...
    juce::String groupDescription; // ... and its calibration description
    double roomLength = 0.0;       // metres
    double roomWidth = 0.0;
    double roomHeight = 0.0;
    juce::String microphoneSerial; // the serial the last microphone-file lookup left
    juce::String version;          // the program's version text
};

/** The job files of a room calibration in the calibration folder, one entry per accepted
    measurement: "roomopt.txt" for the local optimiser and the first cloud version, "toroomfit.json"
    for the second cloud version.

    Both files are replaced durably (a temporary file beside them, synced, renamed): a failed write
    keeps the old file and logs a line. Existing files are read with a size limit. One thread (the
    measurement worker) writes them. */
class RoomCalibrationJobFiles
{
public:
    static constexpr const char* roomOptFileName = "roomopt.txt";
    static constexpr const char* roomFitFileName = "toroomfit.json";
    static constexpr size_t maxJobFileBytes = 16 * 1024 * 1024; // an existing job file larger than this is not read
    static constexpr int maxSymmetricPair = 100;                // pairs 1 to 100 are put side by side

    using Clock = std::function<juce::Time()>;

    /** The clock gives the local date and time a new "toroomfit.json" records. */
    RoomCalibrationJobFiles (juce::File calibrationFolder, Clock clock);

    /** Appends the lines of the device and of its partner (the device itself when it has none) to
        "roomopt.txt". False (old file kept, a line logged) when the file could not be read or saved,
        or the position is negative. */
    bool writeRoomOptInput (const JobHeader& header, const JobDevice& device, const JobDevice& partner, int position,
                            double sweepLevelDb);

    /** Adds the device to "toroomfit.json" at position 0, or records a further position; then puts
        the members of each symmetric pair side by side. An existing file that cannot be read or is no
        JSON object is started anew (a line logged). False (old file kept, a line logged) when the
        file could not be saved, or the position is negative. */
    bool writeRoomFitRequest (const JobHeader& header, const JobDevice& device, int position, double sweepLevelDb);

    juce::File getRoomOptFile() const { return calibrationFolder.getChildFile (roomOptFileName); }
    juce::File getRoomFitFile() const { return calibrationFolder.getChildFile (roomFitFileName); }

    //==============================================================================
    // The steps one by one, for tests and fuzzing

    /** One line of "roomopt.txt", CR LF included: nine fields separated by tabs, the last empty.
        Tabs, CRs and LFs inside a field become one blank. */
    static juce::String roomOptLine (const JobDevice& device, const juce::String& microphoneSerial, int position,
                                     double sweepLevelDb);

    /** The level as the optimiser reads it: up to six significant digits, no trailing zeros ("0",
        "-5", "-10.5"); a level that is not finite as "0". */
    static juce::String formatLevel (double levelDb);

    /** A new request object: the nine header keys, "nmultipoint" the position, no "speakers". */
    juce::DynamicObject::Ptr newRoomFitRequest (const JobHeader& header, int position) const;

    /** The object an existing file's text holds; null when the text is no JSON (by the guarded
        parser of the result files: too deep a nesting or too long a number is refused) or no object. */
    static juce::DynamicObject::Ptr parseRoomFitRequest (const juce::String& text);

    /** Records the call in the object: a further position, or the device's entry at position 0;
        leaves "speakers" an array wherever the key is there, and puts the pairs side by side. */
    static void updateRoomFitRequest (juce::DynamicObject& request, const JobDevice& device, int position,
                                      double sweepLevelDb);

    /** One "speakers" entry. */
    static juce::var speakerEntry (const JobDevice& device, double sweepLevelDb);

    /** Stable reorder: entries whose "sympair" is the integer 1, then 2, ... up to 100, then all others
        in their order. A "sympair" that is no integer counts as 0. */
    static void reorderBySymmetricPair (juce::Array<juce::var>& speakers);

    /** JUCE's multi-line JSON text, reals that are not finite written as 0.0. */
    static juce::String toJsonText (const juce::var& value);

private:
    bool readExisting (const juce::File& file, juce::MemoryBlock& bytes) const;

    const juce::File calibrationFolder;
    const Clock clock;
};
