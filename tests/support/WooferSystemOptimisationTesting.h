#pragma once

#include "calibration/WooferSystemOptimisation.h"

#include <mutex>
#include <vector>

/** The woofer-system optimisation's controller side as a test sees it: the calls made in order,
    the cloud context and answers set by the test. */
class RecordingWooferSystemTarget final : public WooferSystemOptimisationTarget
{
public:
    bool checkCloudServer (JobStop) override
    {
        add ("checkCloudServer");
        return serverAnswers;
    }

    CloudCalibrationContext makeCloudContext() override
    {
        return context != nullptr ? context() : CloudCalibrationContext{};
    }
    juce::String getSetupPath() override { return setupPath; }
    juce::File getSetupFilesFolder() override { return setupFilesFolder; }

    bool writeSetup (const juce::String& path) override
    {
        add ("writeSetup " + path);
        return setupWritable;
    }

    /** The apply's two steps noted at once, then `done` (the controller's waits for its thread). */
    void applyResults (std::function<void()> done) override
    {
        add ("readBassWeldResults");
        if (onRead != nullptr)
            onRead();
        add ("copyRoomFitFiles");
        if (done != nullptr)
            done();
    }

    juce::StringArray getCalls() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return calls;
    }

    bool serverAnswers = true;
    bool setupWritable = true;
    juce::String setupPath;
    juce::File setupFilesFolder;
    std::function<CloudCalibrationContext()> context;
    std::function<void()> onRead;

private:
    void add (const juce::String& call)
    {
        std::lock_guard<std::mutex> guard (lock);
        calls.add (call);
    }

    mutable std::mutex lock;
    juce::StringArray calls;
};

/** A window stand-in that keeps every status line and bar value (from any thread); no pause is
    waited, and stop() makes the run see a cancel. */
class RecordingJobProgress final : public CalibrationJobProgress
{
public:
    bool shouldStop() const override { return stopped.load(); }

    void setProgress (double value) override
    {
        std::lock_guard<std::mutex> guard (lock);
        values.push_back (value);
    }

    void setStatus (const juce::String& text) override
    {
        std::lock_guard<std::mutex> guard (lock);
        statuses.add (text);
    }

    bool wait (int) override { return !shouldStop(); }

    void stop() { stopped = true; }

    juce::StringArray getStatuses() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return statuses;
    }

    std::vector<double> getValues() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return values;
    }

private:
    mutable std::mutex lock;
    std::atomic<bool> stopped{false};
    juce::StringArray statuses;
    std::vector<double> values;
};
