#pragma once

/** The active group's standard-loudness reference: refSPL dB SPL are heard at the master level
    refLevel. A refLevel of -120 dB or below means no reference has been calibrated. */
struct LevelReference
{
    static constexpr float noReferenceAtOrBelowDb = -120.0f;

    int targetSpl = 73;                             // "Loudness_Target_Level"
    float calibratedLevel = noReferenceAtOrBelowDb; // "Loudness_Calibrated_Level"

    bool exists() const { return calibratedLevel > noReferenceAtOrBelowDb; }
};
