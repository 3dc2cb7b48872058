#pragma once

#include "devices/CoeffFilterGroup.h"
#include "devices/Gen2Model.h"
#include "devices/results/RoomFit2Result.h"

#include <array>
#include <memory>

/** The second-generation woofer extensions (R601A, R602A): bass units that play below a main
    monitor. Class name "WooferExtensionGen2".

    Besides input, level, delay (0 to 100 ms), optional gain and two low and two high shelves, the
    model keeps three sets of biquad sections:
    - the ROOM set: entries 0 to 11 are the twelve notches (frequency, gain, Q; sent as peaking
      filters 4 to 15 of the main bank, without gain or Q limits), entries 12 to 17 coefficient
      sections sent as stored (filters 16 to 21), entries 18 to 21 kept but never sent;
    - the BW and FW sets: twenty coefficient sections each, carried by two banks that only this
      device has ([addr] 0x10 0x11 n and [addr] 0x10 0x12 n, without the closing zero byte).

    The bass-extension mode (0 to 4) chooses the preset contents of the BW and FW sets
    (WooferExtensionPresets); the woofer-system calibration replaces them with its result file.
    The bass-management crossover is always full band; the bass-extension crossover is stored and
    written to the setup file but never sent as such.
*/
class WooferExtensionGen2 : public Gen2Model
{
public:
    using Set = RoomFit2Result::Set;

    static const Description description;

    static constexpr int numNotches = 12;           // ROOM entries 0 to 11
    static constexpr int firstRoomCoefficient = 12; // ROOM entries 12 to 17 are sent as coefficients
    static constexpr int lastRoomCoefficient = 17;
    static constexpr int numRoomEntries = 22; // entries 0 to 21 are initialised and can be imported
    static constexpr int numBankEntries = 20; // BW and FW entries 0 to 19
    static constexpr int defaultMode = -1;    // the bass-extension mode until one is chosen (plays as mode 1)

    WooferExtensionGen2();
    WooferExtensionGen2 (const WooferExtensionGen2& other, bool copyCalibration);

    //==============================================================================
    bool prepareForMeasurement (float masterLevelDb, int ignored, bool flat, bool fullBand) override;
    bool prepareWooferSystemMeasurement (float masterLevelDb, int ignored, bool flat, bool fullBand, bool muteWoofer,
                                         bool muteMiddle, bool muteTweeter) override;
    void backupSettings() override;
    void restoreSettings() override;
    bool sendAllSettings() override;
    void setFlat (bool flat) override;
    bool setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode, bool muteAll,
                        bool muteWoofer, bool muteMiddle, bool muteTweeter, int noiseVariant, int sineHz) override;
    void getNotch (int index, float& frequency, float& gain, float& q) override;
    bool setNotch (int index, float& frequency, float& gain, float& q, bool noStore) override;
    bool setCrossover (int hz, bool noStore) override;
    void getBassExtension (int& mode, int& crossoverHz) override;
    bool setBassExtensionMode (int mode, bool noStore) override;
    bool setBassExtensionCrossover (int hz, bool noStore) override;
    juce::String getPhaseCalibratedWith() override { return phasePartner; }
    void setPhaseCalibratedWith (const juce::String& serialText) override { phasePartner = serialText; }
    bool importCalibrationText (juce::InputStream&) override { return false; }
    bool importRoomFit2Result (juce::InputStream& stream) override;
    bool importRoomFitResult (const juce::var&) override { return false; }
    bool setReferenceNoise (bool) override { return false; }
    bool setCalibrationRatings (float flatness, float correlation) override;
    bool getCalibrationRatings (float& flatness, float& correlation) override;
    std::vector<FilterSection> getActiveFilters() override;

    //==============================================================================
    /** Stores s as BW entry n and, online, sends it ([addr] 0x10 0x11 n, five coefficients). Nothing
        happens when n or the entry number held in s is outside 0 to 19. True when it was sent (the
        reply is not read). */
    bool sendBwSection (int n, const CoeffSection& s);

    /** The same for the FW set ([addr] 0x10 0x12 n). */
    bool sendFwSection (int n, const CoeffSection& s);

    /** Stores s as ROOM entry n and, online, sends it as filter n + 4 of the main bank
        ([addr] 0x10 0x0E (n + 4), five coefficients, 0x00). n from 0 to 17 (the device's filters
        4 to 21); any other n changes nothing. True when it was sent (the reply is not read). */
    bool sendRoomSection (int n, const CoeffSection& s);

    /** The presets of a bass-extension mode: the twelve notch gains become 0 dB, ROOM entries 12 to
        17 unity, and the BW and FW sets the mode's tables (mode 0 unity, 1 to 4 their own, any
        other the tables of mode 1). Stored in any case; each notch and section is sent while
        online (58 requests). The stored mode does not change. */
    void applyModePresets (int mode);

    /** The measurement signal state with these three mutes; true when acknowledged, false offline. */
    bool sendMeasurementSignalState (bool muteWoofer, bool muteMiddle, bool muteTweeter);

    /** One set (ROOM, BW or FW) as the model holds it. */
    const CoeffFilterGroup& getSet (Set set) const { return sets[static_cast<size_t> (set)]; }

private:
    static constexpr size_t numSets = 3;

    CoeffFilterGroup& setOf (Set set) { return sets[static_cast<size_t> (set)]; }
    bool sendSection (Set set, int n, const CoeffSection& s);
    bool transmitSection (Set set, int n, const std::array<float, 5>& coefficients);
    CoeffSection presetSection (Set set, int i, int mode) const;

    /** The requests of applyModePresets without storing anything: what the noise plays through. */
    void sendModePresetsOnly (int mode);

    /** The twelve notches, ROOM entries 12 to 17 and the BW and FW sets, each as stored. */
    void sendStoredSets();
    void resetSets();
    void copySetsFrom (const WooferExtensionGen2& other);

    /** Low shelves 1 and 2, high shelf 1 and notches 1 to 4 at 0 dB with their stored frequencies
        (and Qs): the flat state of the filters. */
    void sendFlatFilters (bool noStore);

    void sendBassExtensionFullBand();
    SetupSectionTable makeSectionTable() override;
    void addNotchBlock (SetupSectionTable& table);
    void addCoefficientBlock (SetupSectionTable& table, const char* key, Set set, int firstWritten, int lastWritten,
                              int lastAccepted);

    juce::String phasePartner{"0"};
    using Sets = std::array<CoeffFilterGroup, numSets>;

    Sets sets;                        // by Set: BW, FW, ROOM
    std::unique_ptr<Sets> backupSets; // made by backupSettings: most models never take a backup
    bool noisePresetsPlaying = false; // the device holds the noise presets, not the stored sets
};
