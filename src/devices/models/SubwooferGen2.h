#pragma once

#include "devices/Gen2Model.h"

#include <optional>

/** The second-generation subwoofers (Q401A ... Q406A): input (a main and an LFE input routing),
    level, delay (0 to 200 ms, plus the delay that the phase makes at the crossover), optional
    gain, crossover with the analog outputs' high-pass, phase with its polarity flag, LFE routing,
    the multichannel digital input, and twenty notches sent as five single-precision coefficients
    computed for 12 kHz (notch i is filter i). No shelving filters. Class name "SubwooferGen2".
*/
class SubwooferGen2 : public Gen2Model
{
public:
    static const Description description;

    static constexpr int numNotches = 20;
    static constexpr int defaultLfeCrossoverHz = 120;
    static constexpr int lfeOnChannelA = 1; ///< LFE channel values: 0 none, 1 channel A, 2 channel B
    static constexpr int lfeOnChannelB = 2;

    /** Crossover values with a meaning of their own: 85 Hz with the analog high-pass on, and full band. */
    static constexpr int crossoverWithHighPass = 0;
    static constexpr int crossoverFullBand = 1;

    SubwooferGen2();

    /** Input select, crossover, analog high-pass, phase partner, multichannel mode and the LFE
        settings always; the phase and the notches only with copyCalibration (else phase 0 and
        default notches whose sample rate the device is asked for); the optional gain 0. */
    SubwooferGen2 (const SubwooferGen2& other, bool copyCalibration);

    bool readSetupSection (juce::InputStream& stream) override;
    bool setInputSelect (int mask, bool modeA, bool modeB, bool send, bool noStore) override;
    bool prepareForMeasurement (float masterLevelDb, int ignored, bool flat, bool fullBand) override;
    int getAesChannel (int input) override;
    bool setAesChannels (int ch1, int ch2, int ch3, int ch4, bool send, bool noStore) override;
    void backupSettings() override;
    void restoreSettings() override;
    bool sendAllSettings() override;
    bool setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode, bool muteAll,
                        bool muteWoofer, bool muteMiddle, bool muteTweeter, int noiseVariant, int sineHz) override;
    bool setDelay (double ms, bool noStore) override;
    int getDelayHeadroom() override;
    bool setCrossover (int hz, bool noStore) override;
    void getPhase (int& degrees) override { degrees = phase; }
    bool setPhase (int degrees, bool noStore) override;
    juce::String getPhaseCalibratedWith() override { return phasePartner; }
    void setPhaseCalibratedWith (const juce::String& serialText) override;
    void getLfeRouting (int& lfeChannel, int& crossoverHz, int& plus10dB, int& redirect, int& redirectChannel) override;
    bool setLfeRouting (int lfeChannel, int crossoverHz, bool plus10dB, bool redirect, int redirectChannel,
                        bool noStore) override;
    bool importCalibrationText (juce::InputStream& stream) override;
    bool importRoomFit2Result (juce::InputStream&) override { return false; }
    bool importRoomFitResult (const juce::var& object) override;
    bool setPolarityInverted (bool inverted, bool noStore) override;
    bool getPolarityInverted (bool& inverted) override;
    bool setMultiChannelAes (int mode, bool noStore) override;
    bool getMultiChannelAes (int& mode) override;
    bool setReferenceNoise (bool) override { return false; }

    //==============================================================================
    /** The high-pass of the analog outputs at the crossover: stored unless noStore; online,
        [addr] 0x3C 0x00 (1 when on is not 0, else 0). True when acknowledged. */
    bool setAnalogHighPass (int on, bool noStore);
    int getAnalogHighPass() const { return analogHighPass; }

    /** The delay (ms) that the applied phase makes at the applied crossover. */
    double getPhaseDelayMs() const;

private:
    SetupSectionTable makeSectionTable() override;
    void sendSubwooferCrossover (int hz);

    int appliedCrossover = 85;     // the crossover the phase delay is worked out at
    int appliedPhase = 0;          // the phase the delay is worked out from
    double lastDelayRequest = 0.0; // the last ms given to setDelay, unclamped (also with noStore)
    juce::String phasePartner{"0"};
    int analogHighPass = 0;
    int phase = 0;
    int lfePlus10Db = 0;
    int lfeRedirect = 0; // never set here: setLfeRouting ignores what it is given
    int lfeRedirectChannel = 0;
    int lfeChannel = 0;
    int lfeCrossover = defaultLfeCrossoverHz;
    bool polarityInverted = false;
    int multiChannelAes = 0;
    std::optional<int> phaseBackup; // nothing before the first backupSettings
};
