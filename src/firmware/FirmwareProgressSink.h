#pragma once

#include <juce_core/juce_core.h>

/** Where a firmware update reports how far it got: the progress window implements it.

    All calls come from the thread that runs the update (the window's worker), so an
    implementation that shows them on screen hands them to the message thread itself.
*/
class FirmwareProgressSink
{
public:
    virtual ~FirmwareProgressSink() = default;

    /** Progress of the running update, 0.0 to 1.0 (negative: a moving bar). */
    virtual void showProgress (double progress) = 0;

    /** The step the update is at ("Initializing...", ...). */
    virtual void showStatus (const juce::String& message) = 0;

    /** The update gave up: why ("No Ack received!", ...), at the step it showed last. A
        first-generation update whose device lost its stored settings names the file that keeps
        them until an update writes them back; otherwise the file is none. Said once, at the end. */
    virtual void showFailure (const juce::String& reason, const juce::File& storedSettingsCopy)
    {
        juce::ignoreUnused (reason, storedSettingsCopy);
    }

    /** True once the window asks the update to end (the program is closing). The update heeds it
        only before its first request, as a failure; once the node's flash is being written it runs
        to its end, since a node left halfway has no working firmware. */
    virtual bool shouldStop() const { return false; }
};
