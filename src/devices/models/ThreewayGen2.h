#pragma once

#include "devices/CoeffFilterGroup.h"
#include "devices/Gen2Model.h"

#include <array>
#include <memory>

/** The second-generation three-way monitors (Q203A, Q205A, Q207B, Q208A). The two-way monitor's
    parameter set and requests, with every filter computed for 96 kHz (the high shelves with the
    low shelves' widened slope), a delay of 0 to 100 ms, and in addition the group-delay
    compensation of its group (opcode 0x43), the crossover towards a woofer extension below it
    (opcode 0x4B), the serial text of the partner it was phase-aligned with, and the two ratings of
    a woofer-system calibration, which it takes with the crossover from the main monitor's RoomFit2
    result ("..._Main.txt"). Class name "ThreewayGen2".

    It also keeps three coefficient filter groups and a backup of each: state that copies and
    backups carry, which no request, file key or import fills.
*/
class ThreewayGen2 : public Gen2Model
{
public:
    static const Description description;

    static constexpr int numCoeffGroups = 3;
    using CoeffGroups = std::array<CoeffFilterGroup, numCoeffGroups>;

    /** The group-delay compensation as the device takes it: 2 on (extended phase linearity), 1 off. */
    static constexpr int groupDelayCompensationOn = 2;
    static constexpr int groupDelayCompensationOff = 1;

    ThreewayGen2();

    /** Always: the crossover, the bass-extension crossover and mode, the phase text and the group-
        delay compensation (optional gain 0). With copyCalibration also the filters, both ratings
        and the set entries of the third coefficient group; without it the default filters and
        ratings of 0. */
    ThreewayGen2 (const ThreewayGen2& other, bool copyCalibration);

    bool prepareForMeasurement (float masterLevelDb, int ignored, bool flat, bool fullBand) override;
    void backupSettings() override;
    void restoreSettings() override;
    bool sendAllSettings() override;
    void setFlat (bool flat) override;
    void getBassExtension (int& mode, int& crossoverHz) override;
    bool setBassExtensionCrossover (int hz, bool noStore) override;
    juce::String getPhaseCalibratedWith() override { return phaseCalibratedWith; }
    void setPhaseCalibratedWith (const juce::String& serialText) override;
    bool importCalibrationText (juce::InputStream& stream) override;
    bool importRoomFit2Result (juce::InputStream& stream) override;
    bool importRoomFitResult (const juce::var& object) override;
    bool setGroupDelayCompensation (int mode, bool noStore) override;
    bool getGroupDelayCompensation (int& mode) override;

    /** The three coefficient groups (nothing in this class reads them but copies and backups). */
    CoeffGroups& getCoeffGroups() { return coeffGroups; }
    const CoeffGroups& getCoeffGroups() const { return coeffGroups; }

private:
    SetupSectionTable makeSectionTable() override;
    void setCoeffGroupDefaults();
    bool sendBassExtensionFullBand();

    juce::String phaseCalibratedWith{"0"};
    CoeffGroups coeffGroups;
    std::unique_ptr<CoeffGroups> coeffGroupsBackup; // made by the first backup: most models never take one
};
