#pragma once

#include "devices/AcousticModel.h"
#include "devices/Gen2FilterBank.h"

#include <array>
#include <optional>

/** What the second-generation models (two-way and three-way monitors, subwoofer, woofer extension)
    share: their requests and encodings (level, delay, optional gain, crossover, status, store,
    factory reset, LED, start-up level, power saving, signal state, input selection) and the
    filter bank, told by a per-class Description. A concrete class gives its Description and
    writes only its own sequences: sendAllSettings, prepareForMeasurement, its setup section and
    its result imports, and whatever operation it does differently.
*/
class Gen2Model : public AcousticModel
{
public:
    /** The input selection [addr] 0x40 0x00 m b c by mask (0 to 7) and the two mode flags;
        nothing marks a mask that sends no request. */
    struct InputSelectTable
    {
        using Bytes = std::optional<std::array<uint8_t, 3>>;

        std::array<Bytes, 8> neither; ///< both flags off
        std::array<Bytes, 8> modeA;   ///< modeA set
        std::array<Bytes, 8> modeB;   ///< modeB set
    };

    /** A status bit that shows the device's stored-settings switch: status byte and mask. */
    struct StatusBit
    {
        int byte = 0;
        int mask = 0;
    };

    struct Description
    {
        const char* className = "";
        Gen2FilterBank::Layout filters;
        double maxDelayMs = 200.0;      ///< delays are kept to 0 .. this
        bool flatSendsZeroDelay = true; ///< while flat, setDelay sends 0 (else ms + video delay)
        int defaultCrossoverHz = 85;
        std::array<std::optional<StatusBit>, 2> storedSwitch; ///< any of these set: the switch is on
        bool storesAfterStartupLevel = false;                 ///< setStartupLevel also sends the store request
        const InputSelectTable* inputSelect = nullptr;        ///< null: the class sends its own
        bool inputModeAPrecedes = false; ///< with both flags set the modeA column applies (else modeB)
    };

    /** The monitors' input table (two-way and three-way alike; they differ only in precedence). */
    static const InputSelectTable monitorInputSelect;

    /** The devices' latency. */
    static constexpr double latencySeconds = 0.01521;

    explicit Gen2Model (const Description& description);

    /** The base copy; the filters with copyCalibration (else the defaults); the crossover always;
        the optional gain 0. */
    Gen2Model (const Gen2Model& other, bool copyCalibration);

    //==============================================================================
    bool setInputSelect (int mask, bool modeA, bool modeB, bool send, bool noStore) override;
    int getAesChannel (int input) override;
    bool setAesChannels (int ch1, int ch2, int ch3, int ch4, bool send, bool noStore) override;
    void backupSettings() override;
    void restoreSettings() override;

    /** Stores the flag and sends the flat state unstored: the delay for 0 ms (setDelay says what
        reaches the device), while flat also level and optional gain 0, then every filter with
        gain 0 (the stored frequencies and Qs). Leaving it resends no stored value. */
    void setFlat (bool flat) override;

    bool setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode, bool muteAll,
                        bool muteWoofer, bool muteMiddle, bool muteTweeter, int noiseVariant, int sineHz) override;
    bool setLevel (double dB, bool noStore) override;
    void setCalibrationLevel (double dB) override;
    bool setDelay (double ms, bool noStore) override;
    bool readStatus (StatusBytes& status, double& levelDb) override;
    bool isStoredSwitchOn() override;
    int getDelayHeadroom() override;
    int getCrossover (int& hz) override;
    bool setCrossover (int hz, bool noStore) override;
    bool getLatency (double& seconds) override;
    bool storeSettingsWithLevelOffset (int ignored, float offsetDb) override;
    bool storeSettings() override;
    bool factoryReset() override;
    bool initializeNode() override { return true; }
    bool setPowerSaving (int delayMinutes, int sensitivity) override;
    bool setLedDisabled (bool disabled) override;
    bool setStartupLevel (double dB) override;
    bool setOptionalGain (float dB, bool noStore) override;
    bool getOptionalGain (float& dB) override;
    bool setReferenceNoise (bool on) override;

    /** The power-saving thresholds (dBu) of sensitivity 0 (high), 1 (medium) and 2 or more (low). */
    static int powerSavingThreshold (int sensitivity);

protected:
    const Description& getDescription() const { return description; }
    Gen2FilterBank& getFilterBank() { return filterBank; }

    /** [addr] 0x17 0x01 while online; the reply is not read. */
    void sendInit();

    /** [addr] 0x3D 0x00 0x00 (bass-management bypass off) while online. */
    void sendBassManagementBypassOff();

    /** The full-band crossover ([addr] 0x3B 0x00 0x01), not stored; the reply is not read. */
    void sendFullBandCrossover();

    /** What every signal state does first: false while offline; with noise, the optional gain
        is neutralised (sent as 0, not stored). True when the signal state may be sent. */
    bool beginTestSignal (bool noise);

    /** setTestSignal with only the measurement state set. */
    bool sendMeasurementState();

    /** The signal-state request alone (the two extra flags 0), without what setTestSignal does
        first; true when acknowledged, false offline. */
    bool sendSignalState (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode, bool muteAll,
                          bool muteWoofer, bool muteMiddle, bool muteTweeter, int noiseVariant, int sineHz);

    /** The store request [addr] 0x15 0x33 0x00; true when acknowledged. */
    bool sendStoreRequest();

    /** The optimiser result mappings that the two-way and three-way monitors share. Only the
        model's values change; nothing is sent, and the setters limit the values when they are sent.

        Text: "[Time_of_Flight_s]" x 1000 is the delay (ms), "[Level_dB]" the level, notches 1 to 6
        take their frequency, gain and Q, shelves 1 and 2 are the high shelves and shelves 3 and 4
        the low shelves; a key that is missing keeps the model's value. Then the gains of notches 7
        on become 0 and the calibration status 1.

        RoomFit object: "delayrel" x 1000 is the delay, minus "levelcorrdb" the level; every shelf
        gain becomes 0; the "NOTCH" filters fill the notches in list order (those beyond the bank are
        ignored), a boosting one after the first place swapping with the notch in the first place;
        the first "HPS" and the first "LPS" give high shelf 2 and low shelf 2; the notches not
        filled get gain 0, and the calibration status becomes 3.

        True when the result was read and applied; false, changing nothing, when the stream or the
        object could not be read (the reader logged why). */
    bool importMonitorCalibrationText (juce::InputStream& stream);
    bool importMonitorRoomFitResult (const juce::var& object);

    /** The parts of backupSettings / restoreSettings every class makes. */
    void backupCommon();
    void restoreCommon();

    int optionalGain = 0;
    int crossover = 0;

private:
    FilterSet& filterSet() override { return filterBank; }
    const Description& description;
    Gen2FilterBank filterBank;
    int optionalGainBackup = 0;
    int crossoverBackup = 0;
};
