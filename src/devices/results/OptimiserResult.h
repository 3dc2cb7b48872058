#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

/** One device's optimiser result text, read once for every model class to map with its own
    small function.

    The text is a sequence of lines "[Key] value", split by SetupText::readCalibrationTextLine
    (keys compared exactly, case included). Each known key that occurs sets its field, the
    last occurrence winning; a field whose key never occurs stays empty, so that the model
    keeps its value. Numbers follow SetupText::parseDecimal: a comma is a decimal point, text
    without a number reads as 0, single precision, always finite; the one integer is that
    number truncated (SetupText::truncateToInt). Other keys are ignored.
*/
struct CalibrationTextResult
{
    static constexpr int numNotches = 12; // "[Notch_1_...]" to "[Notch_12_...]"
    static constexpr int numShelves = 4;  // "[Shelf_1_...]" to "[Shelf_4_...]"

    struct Notch
    {
        std::optional<float> frequencyHz; // "[Notch_n_Frequency_Hz]"
        std::optional<float> gainDb;      // "[Notch_n_Gain_dB]"
        std::optional<float> q;           // "[Notch_n_Q]"
    };

    struct Shelf
    {
        std::optional<float> frequencyHz; // "[Shelf_n_Frequency_Hz]"
        std::optional<float> gainDb;      // "[Shelf_n_Gain_dB]"
    };

    /** Reads the stream to its end. A stream that cannot be read gives a result whose
        isReadable is false (and a log line). */
    static CalibrationTextResult read (juce::InputStream& stream);

    /** The level for the classes where "[Shelf_Offset_dB]" counts in the order of the lines:
        "[Level_dB]" sets the level to its value plus levelLineAdjustDb, and every
        "[Shelf_Offset_dB]" subtracts its value from the level at that point of the text
        (so two offsets after the level line both count). levelBefore is the model's level
        before the import. */
    double levelAfterShelfOffsets (double levelBefore, double levelLineAdjustDb = 0.0) const;

    /** False when the stream could not be read: a file that did not open, or a stream that
        stopped giving bytes before its end. Every field is then empty and an import leaves
        the model as it is. An empty or binary text is readable and sets no field. */
    bool isReadable = false;

    std::optional<juce::String> model;        // "[Model]"
    std::optional<float> timeOfFlightSeconds; // "[Time_of_Flight_s]"
    std::optional<float> levelDb;             // "[Level_dB]"
    std::optional<float> shelfOffsetDb;       // "[Shelf_Offset_dB]" (its last value)
    std::optional<int> bassRollOff;           // "[Bass_Roll_Off]", truncated toward zero
    std::array<Notch, numNotches> notches;    // [0] is notch 1
    std::array<Shelf, numShelves> shelves;    // [0] is shelf 1

private:
    void applyLine (const juce::String& key, const juce::String& value);

    // The "[Shelf_Offset_dB]" values after the last "[Level_dB]" line (all of them without
    // one), in the order of the text.
    std::vector<float> shelfOffsetsAfterLevelDb;
};

//==============================================================================
/** One device's object of the room-calibration result document, read once for every model
    class to map with its own small function.

    Members: "delayrel" (s), "levelcorrdb" (dB, of opposite sign to the level to apply) and
    "filter" holding the array "sos" of correction filters, each with "type", "fc", "g" and
    "q". A number is a JSON number or a string holding one (SetupText::parseDecimal); a
    missing member reads as 0. A "filter" that is not an object or an "sos" that is not an
    array gives no filters.
*/
struct RoomFitResult
{
    /** The "type" texts the model classes know; compared exactly. */
    static constexpr const char* notchType = "NOTCH";
    static constexpr const char* highShelfType = "HPS";
    static constexpr const char* lowShelfType = "LPS";

    struct Filter
    {
        juce::String type;        // "type" as it stands; empty when it is not a string
        float frequencyHz = 0.0f; // "fc"
        float gainDb = 0.0f;      // "g"
        float q = 0.0f;           // "q"
    };

    /** Reads the object. A value that is not a JSON object gives a result whose isReadable is
        false (and a log line). */
    static RoomFitResult read (const juce::var& object);

    /** False when the value was not a JSON object; every field is then 0 or empty and an
        import leaves the model as it is. */
    bool isReadable = false;

    float delaySeconds = 0.0f;      // "delayrel"
    float levelCorrectionDb = 0.0f; // "levelcorrdb"

    /** Every element of "sos" in order, whatever its type (some classes place filters by
        their position in the list); an element that is not an object has an empty type and
        zeros. */
    std::vector<Filter> filters;
};
