#pragma once

#include "devices/AcousticModel.h"
#include "devices/Gen1FilterBank.h"
#include "network/KNetEncoding.h"

#include <optional>

/** A monitor fed by one output (1 to 8) of the TK subwoofer: level, delay (0 to 41 ms), two
    notches and test signals, all set in the subwoofer per output. Class name "TKMonitorGen1".

    The model's link carries the subwoofer's bus address and unique id, so the channel is online
    exactly when its subwoofer is. The output travels in the payload: level and delay carry the
    output index (output - 1), the notches the channel byte 16 x notch number + output index, the
    signal state the output mask 2^(output - 1). A model whose output is not 1 to 8 (not set yet,
    or a setup file that says otherwise) keeps its values and sends nothing.

    The notches carry the subwoofer's sample rate, learnt from the notch read-back of each channel
    byte; a setup file does not bring it (its "SR:" lines are read as 0).
*/
class TKMonitorGen1 : public AcousticModel
{
public:
    static constexpr int numOutputs = 8;
    static constexpr int numNotches = 2;
    static constexpr double maxDelayMs = 41.0;          // the output's delay line
    static constexpr double minLevelDb = -120.0;        // the lowest level an output is sent
    static constexpr int measurementDelaySamples = 730; // 15.208 ms while a measurement runs
    static constexpr float measurementMasterMuteDb = -130.0f;
    static constexpr int measurementToneHz = 80;
    static constexpr int measurementToneLevelDb = -120;

    TKMonitorGen1();
    TKMonitorGen1 (const TKMonitorGen1& other, bool copyCalibration);

    /** True for an output the subwoofer has (1 to 8). */
    static bool isOutput (int output) { return output >= 1 && output <= numOutputs; }

    //==============================================================================

    /** The serial, "_TK_", the output pair (1 to 4) and "A" for an odd output, "B" for an even one. */
    juce::String getSerialText() override;

    bool setInputSelect (int mask, bool modeA, bool modeB, bool send, bool noStore) override;
    bool prepareForMeasurement (float masterLevelDb, int ignored, bool flat, bool fullBand) override;
    int getAesChannel (int) override { return inputChannel[0]; }
    bool setAesChannels (int ch1, int ch2, int ch3, int ch4, bool send, bool noStore) override;
    bool sendAllSettings() override;
    void setFlat (bool flat) override;
    bool setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode, bool muteAll,
                        bool muteWoofer, bool muteMiddle, bool muteTweeter, int levelDb, int sineHz) override;
    bool setLevel (double dB, bool noStore) override;
    bool showLevel (double dB) override;
    void setCalibrationLevel (double dB) override;
    bool setDelay (double ms, bool noStore) override;
    bool readStatus (StatusBytes&, double&) override { return false; }
    bool isStoredSwitchOn() override { return false; }
    void getLowShelf (int, float&, float&) override {}
    bool setLowShelf (int, float&, float&, bool) override { return false; }
    void getHighShelf (int, float&, float&) override {}
    bool setHighShelf (int, float&, float&, bool) override { return false; }
    int getDelayHeadroom() override;
    int getCrossover (int&) override { return 0; }
    bool setCrossover (int, bool) override { return false; }
    /** The result imports store without sending; true when the result was read and applied,
        false (changing nothing) when it could not be read. */
    bool importCalibrationText (juce::InputStream& stream) override;
    bool importRoomFitResult (const juce::var& object) override;
    bool getLatency (double& seconds) override;
    bool storeSettingsWithLevelOffset (int ignored, float offsetDb) override;
    bool storeSettings() override { return isOnline(); }
    bool factoryReset() override { return isOnline(); }
    bool initializeNode() override { return true; }
    bool setPowerSaving (int, int) override { return false; }
    bool setStartupLevel (double) override { return false; }
    bool setOptionalGain (float, bool) override { return false; }
    bool getOptionalGain (float&) override { return false; }
    void setTkOutput (int output) override;
    int getTkOutput() override { return tkOutput; }
    bool setReferenceNoise (bool on) override;

private:
    FilterSet& filterSet() override { return filterBank; }
    DeviceLink& filterLink() override { return outputLink(); }
    /** The list every model of this class starts with. */
    static const std::vector<FilterSection>& startFilterList();

    SetupSectionTable makeSectionTable() override;

    /** The link to the subwoofer while the output is one it has; otherwise a link that reaches
        no device, through which the filter bank stores and sends nothing. */
    DeviceLink& outputLink();

    /** Online with an output the subwoofer has (a wrong output is logged). */
    bool canSend();

    /** The output's gain; with onlyChange, not sent again while the device has it. */
    bool sendLevel (double dB, bool noStore, bool onlyChange);

    uint8_t outputIndex() const { return static_cast<uint8_t> (tkOutput - 1); }

    int tkOutput = 0;
    std::optional<KNetEncoding::Field24> gainShown; // the output's gain last sent while online
    Gen1FilterBank filterBank;
    DeviceLink noDevice;
};
