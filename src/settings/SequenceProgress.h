#pragma once

#include "controller/DeviceSequenceRunner.h"

#include <atomic>
#include <mutex>

/** What a device sequence reported last (its title, step done of total), kept for a window that
    shows it from its own timer. The runner's worker writes it; any thread reads it. Held by a
    shared pointer that the sequence's completion keeps, so it outlives the run even when the
    window goes first. */
class SequenceProgress final : public DeviceSequenceSink
{
public:
    void sequenceProgress (const juce::String& title, int done, int total) override
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            currentTitle = title;
        }
        doneSteps = done;
        totalSteps = total;
    }

    juce::String getTitle() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return currentTitle;
    }

    int getDone() const { return doneSteps.load(); }
    int getTotal() const { return totalSteps.load(); }

    /** done / total, 0 before the first step and for an empty sequence. */
    double getFraction() const
    {
        const int total = getTotal();
        return total > 0 ? static_cast<double> (getDone()) / total : 0.0;
    }

private:
    mutable std::mutex lock;
    juce::String currentTitle;
    std::atomic<int> doneSteps{0}, totalSteps{0};
};
