#pragma once

#include "devices/AcousticModel.h"
#include "devices/Gen1FilterBank.h"

#include <array>
#include <optional>

/** The first-generation subwoofers (Q502A, Q504A, Q505A): input mask and the digital channels of
    four inputs, level, delay (0 to 200 ms), crossover, phase, polarity, pass-through, roll-off,
    LFE routing and four notches. Class name "SubwooferGen1".

    The phase is not sent: it becomes extra delay at the crossover frequency (phaseToDelayMs), so
    the delay, phase and crossover setters re-send the delay with the value last asked for. The
    notches carry the device's own sample rate, learnt from the device's notch read-back; a notch
    is stored but not sent while its rate is unknown.

    Test signals route the four inputs to the test source and lower the level by an offset (the
    test-signal level offset, added to every level sent until sendAllSettings clears it).

    TKSubwooferGen1 is its near twin; what sets the two apart is the Twin description, plus the
    operations that class writes itself.
*/
class SubwooferGen1 : public AcousticModel
{
public:
    /** The facts in which the TK subwoofer differs from the others. */
    struct Twin
    {
        const char* className = "";
        Gen1FilterBank::Layout filters;
        bool passThroughByDefault = true;
        const char* phaseCalibratedWithByDefault = "0";
        bool measurementLevelIsMaster = false; ///< a flat measurement runs at the master level, not 0 dB
        bool switchesOnTkOutputs = false; ///< sendAllSettings: the TK start-up, no level-offset clear, no signal resets
        bool sendsChangesOnly = false; ///< the level and channel pairs go out only when they differ from the device's
        bool testSignalAlwaysTaken = false;    ///< setTestSignal is true without the device's acknowledge (no noise)
        int fullBandCrossoverHz = 100;         ///< what a crossover of 1 (full band) is sent as
        double calibrationLevelAdjustDb = 0.0; ///< added to the optimiser result's "[Level_dB]"
    };

    static const Twin twin;

    static constexpr int numNotches = 4;
    static constexpr double maxDelayMs = 200.0;           // the delay line's length
    static constexpr int defaultCrossoverHz = 85;         // the crossover out of the box
    static constexpr int lfeCrossoverHz = 120;            // the only LFE crossover the device has
    static constexpr int fullBandCrossover = 1;           // a crossover of 1 Hz means full band
    static constexpr int subwooferInputSelect = 3;        // both digital channels
    static constexpr float testLevelOffsetLfeDb = -17.0f; // test signals on a subwoofer with an LFE channel
    static constexpr float testLevelOffsetDb = -18.0f;    // test signals on one without
    static constexpr float mutedLevelOffsetDb = -200.0f;  // "mute all"
    static constexpr int measurementToneHz = 85;          // the tone of the measurement preparation
    static constexpr int measurementToneLevelDb = -100;

    /** The four notches at 40 Hz with their rates learnt from the device, and the graph drawing
        each at its learnt rate (a notch whose rate is not known yet is drawn flat). */
    static constexpr Gen1FilterBank::Layout notchLayout (float maxGainDb)
    {
        Gen1FilterBank::Layout layout;
        layout.numShelves = 0;
        layout.numNotches = numNotches;
        layout.notchFrequency = 40.0f;
        layout.notchMaxGainDb = maxGainDb;
        layout.notchQLimited = false;
        layout.notchForm = Gen1FilterBank::NotchForm::subwoofer;
        layout.notchRateLine = FilterSet::NotchRateLine::read;
        layout.graphNotchSampleRate = 0;
        return layout;
    }

    SubwooferGen1();
    SubwooferGen1 (const SubwooferGen1& other, bool copyCalibration);

    //==============================================================================
    void applyDefaultRouting() override;
    bool readSetupSection (juce::InputStream& stream) override;
    bool setInputSelect (int mask, bool modeA, bool modeB, bool send, bool noStore) override;
    bool prepareForMeasurement (float masterLevelDb, int ignored, bool flat, bool fullBand) override;
    int getAesChannel (int input) override;
    bool setAesChannels (int ch1, int ch2, int ch3, int ch4, bool send, bool noStore) override;
    void backupSettings() override;
    void restoreSettings() override;
    bool sendAllSettings() override;
    void setFlat (bool flat) override;
    bool setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode, bool muteAll,
                        bool routingB, bool routingC, bool routingD, int levelDb, int sineHz) override;
    bool setLevel (double dB, bool noStore) override;
    void setCalibrationLevel (double dB) override;
    bool setDelay (double ms, bool noStore) override;
    bool readStatus (StatusBytes& status, double& levelDb) override;
    bool isStoredSwitchOn() override;
    void getLowShelf (int, float&, float&) override {}
    bool setLowShelf (int, float&, float&, bool) override { return false; }
    void getHighShelf (int, float&, float&) override {}
    bool setHighShelf (int, float&, float&, bool) override { return false; }
    int getDelayHeadroom() override;
    bool getPassThrough (bool& on) override;
    bool setPassThrough (bool on, bool noStore) override;
    bool setRollOff (int value, bool noStore) override;
    int getRollOff (int& value) override;
    int getCrossover (int& hz) override;
    bool setCrossover (int hz, bool noStore) override;
    void getPhase (int& degrees) override { degrees = phase; }
    bool setPhase (int degrees, bool noStore) override;
    juce::String getPhaseCalibratedWith() override { return phaseCalibratedWith; }
    void setPhaseCalibratedWith (const juce::String& serialText) override { phaseCalibratedWith = serialText; }
    void getLfeRouting (int& lfeChannel, int& crossoverHz, int& plus10dB, int& redirect, int& redirectChannel) override;
    bool setLfeRouting (int lfeChannel, int crossoverHz, bool plus10dB, bool redirect, int redirectChannel,
                        bool noStore) override;
    /** The result imports store without sending; true when the result was read and applied,
        false (changing nothing) when it could not be read. */
    bool importCalibrationText (juce::InputStream& stream) override;
    bool importRoomFitResult (const juce::var& object) override;
    bool getLatency (double& seconds) override;
    bool storeSettingsWithLevelOffset (int ignored, float offsetDb) override;
    bool storeSettings() override;
    bool factoryReset() override;
    bool initializeNode() override;
    bool setPowerSaving (int, int) override { return false; }
    bool setStartupLevel (double dB) override;
    bool setOptionalGain (float, bool) override { return false; }
    bool getOptionalGain (float&) override { return false; }
    bool setPolarityInverted (bool inverted, bool noStore) override;
    bool getPolarityInverted (bool& inverted) override;
    bool setReferenceNoise (bool) override { return false; }

protected:
    explicit SubwooferGen1 (const Twin& twinToUse);

    /** The first-generation store request [addr] 0x15 0x17 0x02; true when acknowledged. */
    bool sendStoreRequest();

    /** The end of a factory reset: the device stores its settings with the default crossover,
        then its live crossover goes back to the stored one. False when the store was refused. */
    bool storeWithDefaultCrossover();

    /** The phase as extra delay at the crossover last applied. */
    double phaseDelayMs() const;

private:
    FilterSet& filterSet() override { return filterBank; }
    SetupSectionTable makeSectionTable() override;

    /** The four digital-channel pair requests: pair 4 carries input 1 ... pair 1 input 4. */
    void sendChannelPairs (int ch1, int ch2, int ch3, int ch4);

    /** The crossover request alone (the delay that depends on it is the caller's). */
    bool sendCrossover (int hz, bool noStore);

    /** For a twin that sends changes only: true when the device already has what was last sent
        while it stayed online (a device seen offline forgets it). Otherwise remembers `value`. */
    template <typename Value> bool isOnDevice (std::optional<Value>& shown, const Value& value);
    void sendInputMask (int a, int b, int c, int d);
    bool sendSignalState (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode, bool muteAll,
                          bool routingB, bool routingC, bool routingD, int levelDb, int sineHz);

    const Twin& description;
    Gen1FilterBank filterBank;

    float testSignalLevelOffset = 0.0f; // dB
    int appliedCrossover = defaultCrossoverHz;
    int appliedPhase = 0;
    double requestedDelay = 0.0;
    std::optional<float> levelShown;              // the level last sent (sendsChangesOnly)
    std::optional<std::array<int, 4>> pairsShown; // the channel pairs last sent (sendsChangesOnly)
    juce::String phaseCalibratedWith;
    int crossover = defaultCrossoverHz;
    bool passThrough = true;
    int rollOff = 0;
    int phase = 0;
    int lfePlus10 = 0;
    int lfeRedirect = 0;
    int lfeChannel = 0;
    int lfeRedirectChannel = 0;
    int lfeCrossover = lfeCrossoverHz;
    bool polarityInverted = false;

    struct Backup
    {
        int crossover = defaultCrossoverHz;
        int rollOff = 0;
        int phase = 0;
    };

    Backup backup;
};
