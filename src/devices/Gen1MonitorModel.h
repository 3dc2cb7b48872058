#pragma once

#include "devices/AcousticModel.h"
#include "devices/Gen1FilterBank.h"

/** What the first-generation monitors (two-way and both three-way kinds) share: their requests
    and encodings (level, delay 0 to 85 ms, crossover, input select on opcode 0x0D, the signal
    state, status, latency, the store request 0x15 0x17 0x02, the start-up requests, start-up
    level, optional-gain codes and power saving of the revised three-way), the filter bank whose
    requests carry the device's own sample rate, the sequences (send-all, flat, measurement
    preparation, factory reset), the setup section and the result imports, told by a per-class
    Description.

    A filter request of this generation carries the device's sample rate, read back from the
    device: while a filter's rate is not known (0) the filter is stored but nothing is sent for it.
*/
class Gen1MonitorModel : public AcousticModel
{
public:
    struct Description
    {
        const char* className = "";
        Gen1FilterBank::Layout filters;
        bool sendAllEndsWithBypassOff = false; ///< send-all ends with [addr] 0x3D 0x00 0x00
        bool fullBandBeforeStore = false;      ///< factory reset: full band, then the store request
        bool revised = false;                  ///< optional-gain codes, power saving, status without level,
                                               ///< a measurement preparation that re-sends the crossover
    };

    static constexpr double maxDelayMs = 85.0;

    /** What the latency is taken as when the device reports none (or less). */
    static constexpr double defaultLatencySeconds = 0.01521;

    explicit Gen1MonitorModel (const Description& description);

    /** The base copy; input select and crossover always; the filters (sample rates included)
        with copyCalibration, else the defaults with unknown rates; the optional gain 0. */
    Gen1MonitorModel (const Gen1MonitorModel& other, bool copyCalibration);

    //==============================================================================
    bool setInputSelect (int mask, bool modeA, bool modeB, bool send, bool noStore) override;
    bool prepareForMeasurement (float masterLevelDb, int ignored, bool flat, bool fullBand) override;
    int getAesChannel (int input) override;
    bool setAesChannels (int ch1, int ch2, int ch3, int ch4, bool send, bool noStore) override;
    void backupSettings() override;
    void restoreSettings() override;
    bool sendAllSettings() override;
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
    /** The result imports store without sending. They are true when the result was read and
        applied, false (changing nothing) when the stream or object could not be read, so that a
        result that could not be read is told apart from one that was taken. */
    bool importCalibrationText (juce::InputStream& stream) override;
    bool importRoomFitResult (const juce::var& object) override;
    bool getLatency (double& seconds) override;
    bool storeSettingsWithLevelOffset (int ignored, float offsetDb) override;
    bool storeSettings() override;
    bool factoryReset() override;
    bool initializeNode() override;
    bool setPowerSaving (int delayMinutes, int sensitivity) override;
    bool getPowerSaving (int& delayMinutes, int& sensitivityCode) override;
    bool setStartupLevel (double dB) override;
    bool setOptionalGain (float dB, bool noStore) override;
    bool getOptionalGain (float& dB) override;
    bool setReferenceNoise (bool on) override;

    //==============================================================================
    /** Online: [addr] 0x17 0x01, then the DSP start-up request [addr] 0x10 0x02 0x81 0x00 0x00
        0x03, their replies not read; true. Offline: false, nothing sent. */
    bool sendStartupRequests();

    /** The last value given to setStartupLevel (0 dB at most once it was sent); nothing else
        reads it and it is not written to the setup file. */
    float getStartupLevel() const { return startupLevel; }

    /** The (x, y) bytes of the input select [addr] 0x0D x y for a mask: 0 to 3 select a digital
        channel pair (1, mask), 4 the analog input (0, 1); any other mask is (1, 0). */
    static std::pair<uint8_t, uint8_t> inputSelectBytes (int mask);

    /** The power-saving code of a sensitivity: 0 for 0, 0x10 for 1, 0x30 for 2 or more. */
    static uint8_t powerSavingCode (int sensitivity);

    /** The level of a status reply's bytes 2 and 3 (the status's out[2] and out[3]):
        20 log10 (((high x 256 + 8191 + low) x 256) / 8388607), in single precision. */
    static double statusLevelDb (int high, int low);

protected:
    const Description& getDescription() const { return description; }
    Gen1FilterBank& getFilterBank() { return filterBank; }

private:
    FilterSet& filterSet() override { return filterBank; }
    SetupSectionTable makeSectionTable() override;
    bool sendStoreRequest();
    void sendStartupLevel (double dB);
    void muteWhileNoInput();
    bool factoryResetStoringFirst();
    bool factoryResetFullBandFirst();

    const Description& description;
    Gen1FilterBank filterBank;
    float startupLevel = 0.0f;
    int optionalGain = 0;
    int crossover = 0;
    int optionalGainBackup = 0;
    int crossoverBackup = 0;
};
