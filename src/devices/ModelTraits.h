#pragma once

/** What the rest of the system needs to know about a model class beyond its operations: how its
    device is identified, what its presence replies carry, when it shows its front-panel
    indication, which firmware updater serves it, and the part it plays in groups and calibration.

    Every class has one row in the model family's class table (ModelFactory::traitsOf); the device
    record, the group and the calibration code decide by these, never by comparing class names.
*/
struct ModelTraits
{
    /** How the device record asks a node for its identity. */
    enum class Identification
    {
        nodeInformation, ///< by unique id, through the node-information request (first generation, unknown)
        versions         ///< at the device's address, through the versions request
    };

    /** Which firmware updater serves the class. */
    enum class Firmware
    {
        none,
        firstGeneration,
        secondGeneration
    };

    /** What the device is, for pairing and calibration. */
    enum class Kind
    {
        monitor,
        subwoofer,
        wooferExtension,
        digitalInterface,
        other ///< the TK output channels and the unknown device
    };

    /** How the device plays the low tone of a paired signal routing (subwoofer and monitor). */
    enum class PairTone
    {
        none,                 ///< its part of the pair is sent empty
        secondGenerationTone, ///< the second-generation sine at the crossover, middle and tweeter muted
        subwooferGen1Tone,    ///< the first-generation subwoofer's own tone
        monitorGen1Tone       ///< every input off, then the first-generation sine
    };

    Identification identification = Identification::nodeInformation;
    bool reportsStatusRecords = false;      ///< its ping replies carry clip, protection and level records
    bool indicationNeedsWellStatus = false; ///< it shows its indication only while its status word is 1
    Firmware firmware = Firmware::none;
    Kind kind = Kind::other;
    bool hasDelayHeadroom = true;   ///< it has a delay range of its own (the group's delay limits count it)
    bool countsAsCalibrated = true; ///< counted among the calibrated devices of a room calibration
    PairTone toneAsSubwoofer = PairTone::none;
    PairTone toneAsMonitor = PairTone::none;
    bool firstGenerationSubwoofer = false;  ///< the first generation's subwoofer (its crossover and level rules)
    bool selectsInputByAesChannels = false; ///< its input is chosen by its digital channels, and outside the
                                            ///< group it passes its input through to the monitors

    bool isSubwoofer() const { return kind == Kind::subwoofer; }
    bool isWooferExtension() const { return kind == Kind::wooferExtension; }
};
