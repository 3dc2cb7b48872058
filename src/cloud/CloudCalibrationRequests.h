#pragma once

#include "cloud/CloudCalibrationPolicy.h"

#include <vector>

/** The requests a cloud calibration client makes of the calibration service. */
enum class CloudCalibrationRequest
{
    ping,
    serverState,
    requestCount,
    upsert,
    waitingNumber,
    isItMyTurn,
    placeInList,
    deleteWaitingNumber,
    sessionStart,
    createFolder,
    upload,
    updateStatus,
    run,
    updateDuration,
    progress,
    keepAlive,
    download,
    retrieve,
    sessionDestroy
};

enum class CloudRequestMethod
{
    get,
    postForm,
    postMultipart
};

/** One request: its script below the calibration root, how it is sent, its fields in order, its
    time-out, whether a request without reply leaves the failure line in the log, and the value a
    request without reply stands for ("" where the caller decides). */
struct CloudRequestEntry
{
    CloudCalibrationRequest request;
    juce::String script;
    CloudRequestMethod method;
    juce::StringArray fields;
    int timeoutMs;
    bool logged;
    juce::String failureValue;
    bool fireAndForget; // never fails a step; the reply is dropped
};

namespace CloudCalibrationRequests
{
/** The request as the client of the policy makes it (its scripts and its extra fields). */
CloudRequestEntry entryFor (const CloudCalibrationPolicy& policy, CloudCalibrationRequest request);

/** Every distinct script and method of the three clients: the routes of the service's stand-in. */
std::vector<CloudRequestEntry> allRoutes();

/** The upload's one file part. */
constexpr const char* uploadField = "file";
constexpr const char* uploadFileName = "ToUpload.zip";
constexpr const char* uploadType = "application/zip";
} // namespace CloudCalibrationRequests
