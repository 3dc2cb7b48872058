#pragma once

#include "devices/Gen2Model.h"

/** The second-generation two-way monitors (Q201A ... Q701R): input, level, delay (0 to 200 ms),
    optional gain, crossover, two low shelves, two high shelves and sixteen notches, every filter
    sent as five single-precision coefficients computed for 48 kHz (filter numbers: low shelves 0
    and 1, high shelves 2 and 3, notches 4 to 19). Class name "TwowayGen2".
*/
class TwowayGen2 : public Gen2Model
{
public:
    static const Description description;

    TwowayGen2();
    TwowayGen2 (const TwowayGen2& other, bool copyCalibration);

    bool prepareForMeasurement (float masterLevelDb, int ignored, bool flat, bool fullBand) override;
    bool sendAllSettings() override;
    bool importCalibrationText (juce::InputStream& stream) override;
    bool importRoomFit2Result (juce::InputStream&) override { return false; }
    bool importRoomFitResult (const juce::var& object) override;

private:
    SetupSectionTable makeSectionTable() override;

    /** The class's shelves and notches, designed once; a new model lists them after the
        common sections. */
    static const std::vector<FilterSection>& ownFilterSections();
    static const std::vector<FilterSection>& startFilterList();
};
