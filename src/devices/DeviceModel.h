#pragma once

#include "devices/FilterSection.h"
#include "devices/ModelTraits.h"
#include "devices/ModelValues.h"
#include "devices/record/DeviceLink.h"
#include "devices/sections/SetupSectionTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

class kvnKNetEngine;

/** The parameter state of one device as one group wants it (level, delay, input, routing, filters,
    calibration state), and the one interface through which the rest of the system changes it.
    Each concrete class turns every change into the requests of its device generation.

    Setters take the value first and noStore last: unless noStore is set the value is stored
    (after the class's clamping); the request is sent only while the device is online
    (see DeviceLink), and a setter that checks the reply is true only when it was acknowledged.
    Values sent with noStore are temporary (flat state, test signals, measurement preparation,
    previews); sendAllSettings() sends the stored values again.

    A model is used by one thread at a time; the engine makes each exchange atomic.
*/
class DeviceModel
{
public:
    /** The status bytes readStatus() gives. */
    using StatusBytes = std::array<int, 8>;

    static constexpr double noCalibrationLevel = -999.0; // calibrationLevel while there is none
    static constexpr int noCalibrationStatus = -1;       // calibrationStatusFlag of a device never calibrated
    static constexpr int defaultInputSelect = 4;         // the analog input
    static constexpr int defaultGroupDelayCompensation = 2;
    static constexpr int numInputChannels = 8;
    static constexpr int numDefaultFilters = 20;

    /** Defaults of the field table, a new transaction and the 20-section filter list. */
    DeviceModel();

    /** Copy for a duplicated or added group: engine, serial, group-on, input select, the eight
        input channels, group-delay compensation and both group ids always; level, calibration
        level, delay, video delay, group sensitivity and calibration status only with
        copyCalibration (else 0, -999, 0, 0, 0, -1). A new transaction, address 0, an empty class
        name, both ratings -1, an empty filter list, flat off. */
    DeviceModel (const DeviceModel& other, bool copyCalibration);

    DeviceModel (const DeviceModel&) = delete;
    DeviceModel& operator= (const DeviceModel&) = delete;

    //==============================================================================
    // The virtual operations, in the order of the table of virtual functions.

    virtual ~DeviceModel();

    virtual void applyDefaultRouting() = 0;

    /** Writes key, value and CR LF (the colon is part of the key); false when the stream failed. */
    virtual bool writeSetupLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value);

    /** The model section with the common keys (15 lines); classes write their own keys. */
    virtual bool writeSetupSection (juce::OutputStream& stream);

    /** Reads one line: key before its first colon without tabs, value after it without leading
        white space; a line without colon gives the key " ". False only when nothing was left. */
    virtual bool readSetupLine (juce::InputStream& stream, juce::String& key, juce::String& value);

    /** Reads the common keys until "Data_End" (true) or the stream's end (false). */
    virtual bool readSetupSection (juce::InputStream& stream);

    /** The table the model's section is written and read with, bound to this model's fields. */
    virtual SetupSectionTable makeSectionTable();

    /** The serial as decimal text. */
    virtual juce::String getSerialText();

    virtual bool setInputSelect (int mask, bool modeA, bool modeB, bool send, bool noStore) = 0;
    virtual int getInputSelect() = 0;
    virtual bool prepareForMeasurement (float masterLevelDb, int ignored, bool flat, bool fullBand) = 0;
    virtual bool prepareWooferSystemMeasurement (float masterLevelDb, int ignored, bool flat, bool fullBand,
                                                 bool muteWoofer, bool muteMiddle, bool muteTweeter);
    virtual int getAesChannel (int input) = 0;
    virtual bool setAesChannels (int ch1, int ch2, int ch3, int ch4, bool send, bool noStore) = 0;
    virtual bool setAesChannels8 (int ch1, int ch2, int ch3, int ch4, int ch5, int ch6, int ch7, int ch8, bool send,
                                  bool noStore) = 0;
    virtual void backupSettings() = 0;
    virtual void restoreSettings() = 0;
    virtual bool sendAllSettings() = 0;
    virtual void setFlat (bool flat) = 0;
    virtual bool setTestSignal (bool noise, bool pinkNoise, int reserved, bool sineTone, bool measurementMode,
                                bool muteAll, bool muteWoofer, bool muteMiddle, bool muteTweeter, int noiseVariant,
                                int sineHz) = 0;
    virtual bool setLevel (double dB, bool noStore) = 0;

    /** The level the front-panel indication plays (nothing stored). A model whose level is its
        indication sends it only when the device does not have it already. */
    virtual bool showLevel (double dB) { return setLevel (dB, true); }
    virtual double getLevel() = 0;
    virtual void setCalibrationLevel (double dB) = 0;
    virtual double getCalibrationLevel() = 0;
    virtual bool setDelay (double ms, bool noStore) = 0;
    virtual double getDelay() = 0;
    virtual bool readStatus (StatusBytes& status, double& levelDb) = 0;
    virtual bool isStoredSwitchOn() = 0;
    virtual void getLowShelf (int index, float& frequency, float& gain) = 0;
    virtual bool setLowShelf (int index, float& frequency, float& gain, bool noStore) = 0;
    virtual void getHighShelf (int index, float& frequency, float& gain) = 0;
    virtual bool setHighShelf (int index, float& frequency, float& gain, bool noStore) = 0;
    virtual void getNotch (int index, float& frequency, float& gain, float& q) = 0;
    virtual bool setNotch (int index, float& frequency, float& gain, float& q, bool noStore) = 0;
    virtual int getDelayHeadroom() = 0;
    virtual bool setVideoDelay (int ms, bool noStore) = 0;
    virtual int getVideoDelay() = 0;
    virtual bool getPassThrough (bool& on);
    virtual bool setPassThrough (bool on, bool noStore);
    virtual bool setRollOff (int value, bool noStore);
    virtual int getRollOff (int& value);
    virtual int getCrossover (int& hz) = 0;
    virtual bool setCrossover (int hz, bool noStore) = 0;
    virtual void getBassExtension (int& mode, int& crossoverHz);
    virtual bool setBassExtensionMode (int mode, bool noStore);
    virtual bool setBassExtensionCrossover (int hz, bool noStore);
    virtual void getPhase (int& degrees);
    virtual bool setPhase (int degrees, bool noStore);
    virtual juce::String getPhaseCalibratedWith();
    virtual void setPhaseCalibratedWith (const juce::String& serialText);
    virtual void getLfeRouting (int& lfeChannel, int& crossoverHz, int& plus10dB, int& redirect, int& redirectChannel);
    virtual bool setLfeRouting (int lfeChannel, int crossoverHz, bool plus10dB, bool redirect, int redirectChannel,
                                bool noStore);
    virtual bool importCalibrationText (juce::InputStream& stream) = 0;
    virtual bool importRoomFit2Result (juce::InputStream& stream) = 0;
    virtual bool importRoomFitResult (const juce::var& object) = 0;
    virtual bool getLatency (double& seconds) = 0;
    virtual bool storeSettingsWithLevelOffset (int ignored, float offsetDb) = 0;
    virtual bool storeSettings() = 0;
    virtual bool factoryReset() = 0;
    virtual bool initializeNode() = 0;
    virtual bool setPowerSaving (int delayMinutes, int sensitivity) = 0;
    virtual bool getPowerSaving (int& delayMinutes, int& sensitivity) = 0;
    virtual bool setLedDisabled (bool disabled) = 0;
    virtual bool getLedDisabled() = 0;
    virtual bool setGroupDelayCompensation (int mode, bool noStore);
    virtual bool getGroupDelayCompensation (int& mode);
    virtual bool setStartupLevel (double dB) = 0;
    virtual bool setOptionalGain (float dB, bool noStore) = 0;
    virtual bool getOptionalGain (float& dB) = 0;
    virtual bool setPolarityInverted (bool inverted, bool noStore);
    virtual bool getPolarityInverted (bool& inverted);
    virtual void setTkOutput (int output);
    virtual int getTkOutput();
    virtual bool setMultiChannelAes (int mode, bool noStore);
    virtual bool getMultiChannelAes (int& mode);
    virtual bool setReferenceNoise (bool on);
    virtual bool setCalibrationRatings (float flatness, float correlation);
    virtual bool getCalibrationRatings (float& flatness, float& correlation);

    /** The filters the device uses, for the graph and the acoustic editor; index = position. */
    virtual std::vector<FilterSection> getActiveFilters();

    //==============================================================================
    // The same operations with value types (ModelValues), for pages: each forwards to the named
    // virtual operation above. Call them through a DeviceModel reference (a class that overrides
    // the virtual hides these names).
    using Storage = ModelValues::Storage;
    using Shelf = ModelValues::Shelf;
    using Notch = ModelValues::Notch;
    using SignalState = ModelValues::SignalState;
    using LfeRouting = ModelValues::LfeRouting;
    using InputRouting = ModelValues::InputRouting;

    /** Low or high shelf i as stored. */
    [[nodiscard]] Shelf getLowShelf (int index);
    [[nodiscard]] Shelf getHighShelf (int index);

    /** Limits the shelf to the class's range (written back into `shelf`), stores it unless
        noStore, sends it while online. The setter's result: false when it was not taken. */
    [[nodiscard]] bool setLowShelf (int index, Shelf& shelf, Storage storage = Storage::store);
    [[nodiscard]] bool setHighShelf (int index, Shelf& shelf, Storage storage = Storage::store);

    /** Notch i as stored. */
    [[nodiscard]] Notch getNotch (int index);

    /** As setLowShelf, for notch i. */
    [[nodiscard]] bool setNotch (int index, Notch& notch, Storage storage = Storage::store);

    /** Plays the signal state; true when the device took it (false offline). */
    [[nodiscard]] bool setTestSignal (const SignalState& state);

    /** The LFE routing as stored. */
    [[nodiscard]] LfeRouting getLfeRouting();
    [[nodiscard]] bool setLfeRouting (const LfeRouting& routing, Storage storage = Storage::store);

    /** Sets the input routing; sends it only with `send` set. */
    [[nodiscard]] bool setInputSelect (const InputRouting& routing, bool send, Storage storage = Storage::store);

    //==============================================================================
    /** True while the engine's node table holds the device's unique id at the model's address
        (see DeviceLink). A pure query: the device record's presence check drops the address. */
    bool isOnline() const { return link.isOnline(); }

    /** Held, the model sends nothing and notes what it held back (see DeviceLink::hold): the
        calibration import changes many values and then sends each device's settings once. */
    void holdRequests (bool on) { link.hold (on); }
    bool takeHeldBackRequests() { return link.takeHeldBack(); }

    void setEngine (kvnKNetEngine* engine) { link.setEngine (engine); }
    kvnKNetEngine* getEngine() const { return link.getEngine(); }

    /** The device's address. Once a device record holds the model, the two share one address:
        setting it here sets the record's, and the record's presence check drops both. */
    void setAddress (int address) { link.setAddress (address); }
    int getAddress() const { return link.getAddress(); }

    /** Makes the model use the address the device record keeps (KNetDevice::setModel calls it). */
    void shareAddress (const BusAddress& home) { link.shareAddress (home); }
    const BusAddress& getBusAddress() const { return link.getBusAddress(); }
    int64_t getSerialNumber() const { return link.getSerial(); }
    void setSerialNumber (int64_t serial) { link.setSerial (serial); }
    juce::String getClassName() const { return className; }

    /** The traits of the model's class (ModelFactory's class table). */
    const ModelTraits& getTraits() const;

    void setGroupOn (bool on) { groupOn = on; }
    bool isGroupOn() const { return groupOn; }

    /** The channels of inputs 1 to 4 (inputs 5 to 8 keep theirs). */
    void setInputChannels (int ch1, int ch2, int ch3, int ch4);

    /** The channel of input 1 to 8; 0 for any other number. */
    int getInputChannel (int input) const;

    float getGroupSensitivity() const { return groupSensitivity; }
    void setGroupSensitivity (float dB) { groupSensitivity = dB; }
    int getCalibrationGroupId() const { return calibrationGroupId; }
    void setCalibrationGroupId (int id) { calibrationGroupId = id; }
    int getSubwooferGroupId() const { return subwooferGroupId; }
    void setSubwooferGroupId (int id) { subwooferGroupId = id; }
    int getCalibrationStatusFlag() const { return calibrationStatusFlag; }
    void setCalibrationStatusFlag (int flag) { calibrationStatusFlag = flag; }
    bool isFlat() const { return flat; }

    /** A copy of the filter list of the acoustic editor. */
    std::vector<FilterSection> getFilters() const { return filterList(); }

    /** Computes the section's coefficients and stores it at the position its index names. False,
        changing nothing, when the list is empty or the index lies outside it. */
    bool setFilter (FilterSection section);

    //==============================================================================
    /** The rules of the setup file and of the result texts (SetupText). */
    static double parseDecimal (const juce::String& text);
    static double phaseToDelayMs (int degrees, int frequencyHz);
    static bool readCalibrationTextLine (juce::InputStream& stream, juce::String& key, juce::String& value);

protected:
    /** The keys every class may write, with the formats of the common-key table. */
    enum class CommonKey
    {
        groupOn,
        level,
        calibrationLevel,
        delay,
        videoDelay,
        groupSensitivity,
        groupDelayCompensation,
        calibrationGroupId,
        subwooferGroupId,
        calibrationStatusFlag,
        input,
        input1Channel,
        input2Channel,
        input3Channel,
        input4Channel,
        input5Channel,
        input6Channel,
        input7Channel,
        input8Channel,
        rateFlatness,
        rateCorrelated,
        bassExtensionXo,
        bassExtensionMode
    };

    /** A setup table with the frame of this model (class name and serial). */
    SetupSectionTable makeSetupTable();

    /** Adds common keys, in the order given, with their key texts and formats. */
    void addCommonKeys (SetupSectionTable& table, std::initializer_list<CommonKey> keys);

    /** The base's own key list (the common-key table). */
    SetupSectionTable makeBaseSetupTable();

    /** The calibration level as the getters give it: 0 while there is none. */
    double calibrationLevelOrZero() const;

    /** setCalibrationLevel of the classes that keep one: NaN is none, an infinity the nearest
        finite value. */
    void storeCalibrationLevel (double dB);

    /** setLevel of the classes whose device adds nothing of its own: stored unless noStore (NaN 0,
        an infinity the nearest finite value); sent while online as dB when flat, else group
        sensitivity + dB (the request caps it at 0 dB). True when sent; the reply is not read. */
    bool storeAndSendLevel (double dB, bool noStore);

    /** setDelay of those classes: stored unless noStore within 0 .. maxDelayMs; sent while online
        as the argument (not the clamped value) plus the video delay, clamped as a whole (0 while
        flat when flatSendsZero). True when acknowledged. */
    bool storeAndSendDelay (double ms, bool noStore, double maxDelayMs, bool flatSendsZero);

    /** getDelayHeadroom: maxDelayMs minus the stored delay, truncated. */
    int delayHeadroom (double maxDelayMs) const;

    /** Waits on the calling thread through the engine's sleeper. */
    void pause (int milliseconds) { link.pause (milliseconds); }

    //==============================================================================
    float groupSensitivity = 0.0f;
    juce::String className;
    bool flat = false;
    DeviceLink link; // engine, address, serial (unique id), transaction
    bool groupOn = true;
    int calibrationGroupId = 0;
    int subwooferGroupId = 0;
    int calibrationStatusFlag = noCalibrationStatus;
    double level = 0.0;
    double calibrationLevel = noCalibrationLevel;
    double delay = 0.0;
    double videoDelay = 0.0;
    double levelBackup = 0.0;
    double delayBackup = 0.0;
    std::array<int, numInputChannels> inputChannel{};
    int inputSelect = defaultInputSelect;
    float rateFlatness = -1.0f;
    float rateCorrelated = -1.0f;
    int bassExtensionXo = 1;
    int bassExtensionMode = 0;
    int bassExtensionXoBackup = 1;
    int bassExtensionModeBackup = 0;
    int groupDelayCompensationBackup = defaultGroupDelayCompensation;
    int groupDelayCompensation = defaultGroupDelayCompensation;

    /** The filter list as it stands: a list shared by every model of a class until one of them
        changes its own (models are built by the thousand when a setup is read). */
    const std::vector<FilterSection>& filterList() const
    {
        return sharedFilters != nullptr ? *sharedFilters : ownFilters;
    }

    /** The model's own filter list to change, copied from the shared one at the first change. */
    std::vector<FilterSection>& editableFilters();

    /** Starts the model from a list shared with others (designed once, never changed, lasting as
        long as the program). */
    void shareFilters (const std::vector<FilterSection>& list) { sharedFilters = &list; }

    /** The list every model starts with: numDefaultFilters notches, designed once. */
    static const std::vector<FilterSection>& defaultFilters();

private:
    const std::vector<FilterSection>* sharedFilters = &defaultFilters();
    std::vector<FilterSection> ownFilters;
};
