#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

/** Collects the log lines written while it exists (it is the current logger meanwhile). */
class LogCapture final : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    /** Lines that contain the fragment. */
    int count (const juce::String& fragment) const
    {
        std::lock_guard<std::mutex> guard (lock);
        int found = 0;

        for (const auto& line : lines)
            if (line.contains (fragment))
                ++found;

        return found;
    }

    juce::StringArray getLines() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return lines;
    }

private:
    void logMessage (const juce::String& message) override
    {
        std::lock_guard<std::mutex> guard (lock);
        lines.add (message);
    }

    juce::Logger* previous;
    mutable std::mutex lock;
    juce::StringArray lines;
};
