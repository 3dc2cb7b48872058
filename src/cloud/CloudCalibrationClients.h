#pragma once

#include "cloud/CloudCalibrationClient.h"

#include <memory>
#include <mutex>

/** The one live client of a client class: owned here, so that no pointer to a deleted client is
    left anywhere. Any thread; the slot's lock is held while a function runs on the client. */
class CloudClientSlot
{
public:
    /** Takes the client; an older one is stopped and deleted first. */
    void install (std::unique_ptr<CloudCalibrationClient> client);

    /** Deletes the client (its timers stop with it) and clears the slot. */
    void release();

    bool isEmpty() const;

    /** Runs fn on the client when there is one; false when there is none. */
    bool withClient (const std::function<void (CloudCalibrationClient&)>& fn);

    /** Stops the client's timers and ends its session; nothing without a client. */
    void stopCloudCalibration();

    /** Cancels the client's steps; nothing without a client. */
    void cancel();

private:
    mutable std::mutex lock;
    std::unique_ptr<CloudCalibrationClient> client;
};

/** The first room calibration's client. */
class CloudRoomfit final : public CloudCalibrationClient
{
public:
    CloudRoomfit (CloudCalibrationContext calibrationContext, CloudCalibrationOwner* calibrationOwner)
        : CloudCalibrationClient (CloudCalibrationPolicy::roomFit(), std::move (calibrationContext), calibrationOwner)
    {
    }

    juce::String RunCloudRoomFit() { return RunCloudCalibration(); }

    static CloudClientSlot current;
    static void StopCloudCalibration() { current.stopCloudCalibration(); }
};

/** The second room calibration's client. */
class CloudRoomFit2 final : public CloudCalibrationClient
{
public:
    CloudRoomFit2 (CloudCalibrationContext calibrationContext, CloudCalibrationOwner* calibrationOwner)
        : CloudCalibrationClient (CloudCalibrationPolicy::roomFit2(), std::move (calibrationContext), calibrationOwner)
    {
    }

    juce::String RunCloudRoomFit() { return RunCloudCalibration(); }

    static CloudClientSlot current;
    static void StopCloudCalibration() { current.stopCloudCalibration(); }
};

/** The woofer-system calibration's client. */
class CloudBassWeld final : public CloudCalibrationClient
{
public:
    CloudBassWeld (CloudCalibrationContext calibrationContext, CloudCalibrationOwner* calibrationOwner)
        : CloudCalibrationClient (CloudCalibrationPolicy::bassWeld(), std::move (calibrationContext), calibrationOwner)
    {
    }

    juce::String RunCloudBassWeld() { return RunCloudCalibration(); }

    static CloudClientSlot current;
    static void StopCloudCalibration() { current.stopCloudCalibration(); }
};
