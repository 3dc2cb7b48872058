/*
 * Turns the state of a running optimisation into the text and bar position its window shows.
 * Nothing is kept between calls: the caller passes in the readout, stage or file again for an
 * update. For the second cloud version, readCloudProgress() parses the progress file and
 * progressOfState() maps its state to a fraction, while the other functions just choose texts.
 */
#include "calibration/RoomOptimisationProgress.h"

#include "devices/results/ResultJson.h"
#include "platform/BoundedFileRead.h"

namespace
{
// Indexed by the state minus one, so its length must match the range '1' to '5' that
// progressOfState() lets through.
constexpr double stateProgress[] = {0.43, 0.46, 0.50, 0.53, 0.56};
constexpr size_t maxProgressFileBytes = 1024 * 1024;
} // namespace

bool RoomOptimisationProgress::hasOptimiserRows (const ResponseReaders::Readout& readout)
{
    return readout.fileFound && !readout.rows.empty();
}

juce::String RoomOptimisationProgress::roomFitStatus (const ResponseReaders::Readout& readout,
                                                      const juce::String& progressText)
{
    if (!hasOptimiserRows (readout))
        return TRANS ("Initializing optimization algorithm...");

    return TRANS ("Optimizing") + " " + progressText;
}

juce::String RoomOptimisationProgress::cloudStageText (CloudCalibrationSequence::Stage stage)
{
    using Stage = CloudCalibrationSequence::Stage;

    switch (stage)
    {
    case Stage::initialising:
        return TRANS ("Initializing tasks...");
    case Stage::queued:
        return TRANS ("Cloud server is busy, please wait...");
    case Stage::preparingUpload:
        return TRANS ("Getting ready for upload...");
    case Stage::uploading:
        return TRANS ("Uploading measurement data to the Korvan Cloud...");
    case Stage::running:
        return TRANS ("RoomFit is running in the Korvan Cloud...");
    case Stage::retrieving:
        return TRANS ("Retrieving calibration data from the Cloud");
    case Stage::retrievalRunning:
        return TRANS ("Retrieving calibration data from the Cloud...");
    case Stage::retrievalNoReply:
        return TRANS ("Cannot connect to the cloud!");
    case Stage::downloading:
        return TRANS ("Downloading calibration data from Korvan Cloud...");
    case Stage::extracting:
        return TRANS ("Extracting files...");
    }

    // Reached for a stage the switch does not list; CloudRoomOptimisationJob takes the empty text
    // as a sign to leave the status line alone.
    return {};
}

std::optional<double> RoomOptimisationProgress::progressOfState (const juce::var& currentState)
{
    // The type is checked before conversion because JUCE turns a boolean true into "1", which
    // would otherwise pass as the first state.
    if (!currentState.isString() && !currentState.isInt() && !currentState.isInt64())
        return std::nullopt;

    const auto text = currentState.toString().trim();

    // After trimming, " 3 " passes and picks index 2, which is 0.50; "12", "0" and an empty text
    // give nothing.
    if (text.length() != 1 || text[0] < '1' || text[0] > '5')
        return std::nullopt;

    return stateProgress[text[0] - '1'];
}

RoomOptimisationProgress::CloudProgress RoomOptimisationProgress::readCloudProgress (const juce::File& progressFile)
{
    CloudProgress shown{TRANS ("Initializing..."), std::nullopt};

    const auto stream = BoundedFileRead::readStream (progressFile, maxProgressFileBytes);
    juce::var root;

    if (stream == nullptr || ResultJson::parse (*stream, root).failed() || !ResultJson::isObject (root))
        return shown;

    // On a missing or non-object "status", getProperty returns the void default, so both lookups
    // below still work and yield no progress. The "Initializing..." text is replaced even then.
    const auto status = root.getProperty ("status", {});
    shown.status = ResultJson::textOf (status.getProperty ("description", {}));
    shown.progress = progressOfState (status.getProperty ("currentstate", {}));
    return shown;
}
