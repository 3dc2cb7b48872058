/*
 * Supplies the three fixed sets of values that let one CloudCalibrationClient serve the first room
 * calibration, the second one and the woofer system. Each set is built on the first call of its
 * function and the same object is returned afterwards; the client classes pass it to their base,
 * which keeps a reference. The values cover file names, service pages, timer periods, time limits,
 * status words, user messages and the owner's method for progress. The two functions at the end
 * classify status words by the set they are called on.
 */
#include "cloud/CloudCalibrationPolicy.h"

namespace
{
// The 2000 ms period serves both the first room calibration and the woofer one, so changing it
// alters two policies; the 1000 ms period serves the second room calibration alone.
constexpr int firstProgressMs = 2000;
constexpr int secondProgressMs = 1000;
constexpr int longKeepAliveMs = 20000;
constexpr int shortKeepAliveMs = 10000;
// Queue limits are in seconds, unlike the millisecond values around them: 500 is 8 min 20 s, 300
// is 5 min.
constexpr int firstQueueLimitS = 500;
constexpr int laterQueueLimitS = 300;
// 1200000 ms gives a room run 20 minutes, 900000 ms gives the woofer run 15 minutes.
constexpr int roomRunTimeoutMs = 1200000;
constexpr int wooferRunTimeoutMs = 900000;
// Not a policy value: endWords() and isFailureWord() add this word for all three calibrations
// alike.
constexpr const char* preCalibrationFailed = "PreCalibrationFailed";
constexpr const char* roomNoValueMessage = "There is no ToDownload.zip nor error.txt in server after RoomFit.";
constexpr const char* downloadFailedMessage = "Failed to download calibration data from the Cloud.";
} // namespace

// The reference stays valid until the program exits, which clients depend on because they store
// the policy by reference and not as a copy.
const CloudCalibrationPolicy& CloudCalibrationPolicy::roomFit()
{
    // Built once, even when several threads make the first call together. Values are matched by
    // position, so two neighbouring strings, integers or flags that are swapped still compile; a
    // member added or moved in the class needs the same change in all three lists. The progress
    // file name and the reader in the last place belong together: updateProgress() is the owner's
    // method for "roomfit.txt".
    static const CloudCalibrationPolicy policy{"CloudRoomfit",
                                               "CloudRoomfit",
                                               "RoomFit",
                                               "roomopt.txt",
                                               "roomfit.txt",
                                               "roomfittxt.php",
                                               "roomfitrun.php",
                                               "RunCloudRoomFit",
                                               "",
                                               "DbUpdateRoomfitDuration.php",
                                               "roomfitDownload.php",
                                               firstProgressMs,
                                               longKeepAliveMs,
                                               firstQueueLimitS,
                                               roomRunTimeoutMs,
                                               "QueueTimeout",
                                               "roomopTXTMissing",
                                               "RoomfitDone",
                                               "RoomfitFailed",
                                               "RoomfitCrashed",
                                               "",
                                               "RoomfitRunNoValue",
                                               roomNoValueMessage,
                                               "RoomfitRunException",
                                               false,
                                               downloadFailedMessage,
                                               false,
                                               false,
                                               true,
                                               false,
                                               false,
                                               false,
                                               CloudProgressReader::updateProgress};
    return policy;
}

const CloudCalibrationPolicy& CloudCalibrationPolicy::roomFit2()
{
    // The done, failed and crashed words are the same as in roomFit(), so a status word alone
    // cannot tell which room calibration it belongs to. The pace differs: progress is fetched
    // every second instead of every two, and the queue limit is 300 s instead of 500 s.
    static const CloudCalibrationPolicy policy{"CloudRoomfit",
                                               "CloudRoomFit2",
                                               "RoomFit2",
                                               "toroomfit.json",
                                               "toorv.json",
                                               "toorvJSON.php",
                                               "roomfitv2Run.php",
                                               "RunCloudRoomFit",
                                               "roomfitv2Retrieve.php",
                                               "DbUpdateRoomfitDuration.php",
                                               "roomfitDownload.php",
                                               secondProgressMs,
                                               longKeepAliveMs,
                                               laterQueueLimitS,
                                               roomRunTimeoutMs,
                                               "WaitingTimeout",
                                               "ToRoomfitMissing",
                                               "RoomfitDone",
                                               "RoomfitFailed",
                                               "RoomfitCrashed",
                                               "RoomfitRunning",
                                               "RoomfitRunNoValue",
                                               roomNoValueMessage,
                                               "RoomfitRunException",
                                               true,
                                               downloadFailedMessage,
                                               true,
                                               true,
                                               false,
                                               true,
                                               true,
                                               true,
                                               CloudProgressReader::readCloudProgress};
    return policy;
}

const CloudCalibrationPolicy& CloudCalibrationPolicy::bassWeld()
{
    // The status words spell "Bassweld" while the client's name has "BassWeld". JUCE compares
    // strings with regard to case, so the two spellings must not be unified here alone. The
    // keep-alive period of 10 s is half that of the room calibrations.
    static const CloudCalibrationPolicy policy{"CloudBassWeld",
                                               "CloudBassWeld",
                                               "RoDor",
                                               "lowopt_config.txt",
                                               "lowopt_progress.txt",
                                               "wecalprogresstxt.php",
                                               "bassweldrun.php",
                                               "RunCloudBassWeld",
                                               "bassweldRetrieve.php",
                                               "DbUpdateBassweldDuration.php",
                                               "bassweldDownload.php",
                                               firstProgressMs,
                                               shortKeepAliveMs,
                                               laterQueueLimitS,
                                               wooferRunTimeoutMs,
                                               "WaitingTimeout",
                                               "rodorTXTMissing",
                                               "BassweldDone",
                                               "BassweldFailed",
                                               "BassweldCrashed",
                                               "BassweldRunning",
                                               "BassweldRunNoValue",
                                               "There is no ToDownload.zip nor error.txt in server after Bassweld.",
                                               "BassweldRunException",
                                               true,
                                               "Exception occurred calling bassweldDownload function!",
                                               false,
                                               true,
                                               false,
                                               false,
                                               false,
                                               true,
                                               CloudProgressReader::readLocalProgressFile};
    return policy;
}

juce::StringArray CloudCalibrationPolicy::endWords() const
{
    // The success word comes first, followed by the three failures. A failure word added here must
    // also be added to isFailureWord(), or it would end a run without counting as failed.
    return {doneWord, preCalibrationFailed, failedWord, crashedWord};
}

bool CloudCalibrationPolicy::isFailureWord (const juce::String& word) const
{
    // Whole words are compared, with regard to case. The done word gives false, and so does a word
    // for a run still going, such as "RoomfitRunning"; a false result therefore does not mean
    // success.
    return word == preCalibrationFailed || word == failedWord || word == crashedWord;
}
