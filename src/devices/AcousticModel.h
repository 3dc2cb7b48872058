#pragma once

#include "devices/DeviceModel.h"
#include "devices/FilterSet.h"

/** What the loudspeaker models of both generations (the monitors, the subwoofers and the TK
    subwoofer's outputs) do alike: the getters of the values kept in DeviceModel's fields, the
    operations their devices do not have (false, changing nothing), and the shelf and notch
    operations, handed to the class's filter bank over the link its requests go on.

    A class replaces what its device does otherwise; one without shelves replaces the shelf
    operations with ones that do nothing.
*/
class AcousticModel : public DeviceModel
{
public:
    void applyDefaultRouting() override {}
    int getInputSelect() override { return inputSelect; }
    bool setAesChannels8 (int, int, int, int, int, int, int, int, bool, bool) override { return false; }
    double getLevel() override { return level; }
    double getCalibrationLevel() override { return calibrationLevelOrZero(); }
    double getDelay() override { return delay; }
    bool importRoomFit2Result (juce::InputStream&) override { return false; }
    bool setLedDisabled (bool) override { return false; }
    bool getLedDisabled() override { return false; }
    bool getPowerSaving (int&, int&) override { return false; }

    /** Keeps the video delay unless noStore, then sends the delay again through setDelay. */
    bool setVideoDelay (int ms, bool noStore) override;
    int getVideoDelay() override;

    /** Keeps level, delay and the filters; a class with more values keeps those after this. */
    void backupSettings() override;

    /** Brings back what backupSettings() kept; before any backup it changes nothing. */
    void restoreSettings() override;

    void getLowShelf (int index, float& frequency, float& gain) override;
    bool setLowShelf (int index, float& frequency, float& gain, bool noStore) override;
    void getHighShelf (int index, float& frequency, float& gain) override;
    bool setHighShelf (int index, float& frequency, float& gain, bool noStore) override;
    void getNotch (int index, float& frequency, float& gain, float& q) override;
    bool setNotch (int index, float& frequency, float& gain, float& q, bool noStore) override;
    std::vector<FilterSection> getActiveFilters() override { return filterSet().getActiveFilters(); }

protected:
    AcousticModel() = default;
    AcousticModel (const DeviceModel& other, bool copyCalibration) : DeviceModel (other, copyCalibration) {}

    /** The class's filter bank. */
    virtual FilterSet& filterSet() = 0;

    /** The link the filter requests go on: the model's own. */
    virtual DeviceLink& filterLink() { return link; }

    /** True once backupSettings() ran. */
    bool hasBackup() const { return backupTaken; }

private:
    bool backupTaken = false;
};
