#pragma once

#include <optional>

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
    bool firstGenerationSubwoofer = false;      ///< the first generation's subwoofer (its crossover and level rules)
    bool selectsInputByAesChannels = false;     ///< its input is chosen by its digital channels, and outside the
                                                ///< group it passes its input through to the monitors
    int generation = 0;                         ///< the product generation of the class (1 or 2; 0 when unknown)
    bool tkOutput = false;                      ///< one of the TK output's channels (its monitor or its subwoofer)
    bool formsWooferSystem = false;             ///< it pairs with one monitor of the bus into a woofer system (the
                                                ///< subwoofers on the bus and the woofer extension; not the TK output)
    bool digitalGroupInputOnly = false;         ///< it plays in the group only while the group's input is digital
    int mutableDrivers = 0;                     ///< how many of its drivers the test signal mutes one by one
    std::optional<float> identificationLevelDb; ///< the level of its identification signal; none plays none

    bool isSubwoofer() const { return kind == Kind::subwoofer; }
    bool isWooferExtension() const { return kind == Kind::wooferExtension; }
    bool isMonitor() const { return kind == Kind::monitor; }
    bool isDigitalInterface() const { return kind == Kind::digitalInterface; }
    bool isFirstGenerationMonitor() const { return isMonitor() && generation == 1; }
    bool isSecondGenerationMonitor() const { return isMonitor() && generation == 2; }
    bool isTkMonitor() const { return tkOutput && kind == Kind::other; }

    /** It plays a monitor's part: the monitors and the TK output's monitor channel. */
    bool playsMonitor() const { return isMonitor() || isTkMonitor(); }
};
