#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

#include <sys/types.h>

/** Hands a file or a web address to the desktop's opener, "xdg-open <argument>": started without a
    shell (quotes, "$" or blanks in the argument are never run), not waited for, and watched until it
    ends, so that it never stays behind as a defunct child of the program.

    The opener may fail in two ways, each told with its reason: it cannot be started (no xdg-open on
    the machine), which open() returns at once; or it ends with a failure status (no program opens
    that kind of file, or that program failed), which the callback given to open() is told on the
    message thread. Message thread only. */
class DesktopOpener : private juce::Timer
{
public:
    /** Why the opener did not show the file, in words a user reads (the English of the tables). */
    static constexpr const char* notStartedText = "the desktop's opener (xdg-open) could not be started";
    static constexpr const char* noProgramText = "no program to open it was found";
    static constexpr const char* programFailedText = "the program that opens it failed";

    /** How often a running opener is looked at. */
    static constexpr int watchIntervalMs = 200;

    /** What went wrong: the reason (one of the texts above) and what the system said. */
    struct Failure
    {
        juce::String reason;
        juce::String detail;
    };

    using Failed = std::function<void (const Failure&)>;

    DesktopOpener() = default;

    /** Openers still running are left to end on their own; the program no longer looks at them. */
    ~DesktopOpener() override;

    /** Starts the opener. Returns the failure when it could not be started (nothing runs then);
        otherwise an empty reason, and a failure status at its end reaches `failed`. */
    Failure open (const juce::String& argument, Failed failed);

    /** Openers started and not yet ended. */
    int getNumRunning() const { return static_cast<int> (running.size()); }

private:
    void timerCallback() override;

    struct Running
    {
        pid_t pid;
        Failed failed;
    };

    std::vector<Running> running;

    JUCE_DECLARE_NON_COPYABLE (DesktopOpener)
};
