#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <mutex>
#include <optional>
#include <vector>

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

    /** Whether the first line that is this one was written on the message thread; nothing when
        no such line was written. */
    std::optional<bool> onMessageThread (const juce::String& line) const
    {
        std::lock_guard<std::mutex> guard (lock);
        const int at = lines.indexOf (line);
        return at < 0 ? std::nullopt : std::optional<bool> (byMessageThread[static_cast<size_t> (at)]);
    }

private:
    void logMessage (const juce::String& message) override
    {
        std::lock_guard<std::mutex> guard (lock);
        lines.add (message);
        byMessageThread.push_back (juce::MessageManager::existsAndIsCurrentThread());
    }

    juce::Logger* previous;
    mutable std::mutex lock;
    juce::StringArray lines;
    std::vector<bool> byMessageThread;
};
