#pragma once

/** What a cloud calibration client asks of the window that drives it: read the progress file the
    client has just fetched into the calibration folder. Each client calls one of them (its policy
    says which) from its own timer worker, never from the message thread; a window hands the
    update over to the message thread itself. The defaults do nothing. */
class CloudCalibrationOwner
{
public:
    virtual ~CloudCalibrationOwner() = default;

    /** The first room calibration: "roomfit.txt" and the per-device results (called with the
        client's progress mutex held). */
    virtual void updateProgress() {}

    /** The second room calibration: "toorv.json". */
    virtual void readCloudProgress() {}

    /** The woofer-system calibration: "lowopt_progress.txt". */
    virtual void readLocalProgressFile() {}
};
