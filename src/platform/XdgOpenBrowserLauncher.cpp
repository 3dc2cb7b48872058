/*
 * Passes an address to the desktop opener once its scheme is accepted, and logs a failure whether
 * the call returns it or the callback reports it.
 */
#include "platform/XdgOpenBrowserLauncher.h"

bool XdgOpenBrowserLauncher::open (const juce::URL& address)
{
    const auto text = address.toString (true);

    if (!text.startsWithIgnoreCase ("http://") && !text.startsWithIgnoreCase ("https://"))
    {
        juce::Logger::writeToLog ("Not opening " + text + ": not a web address");
        return false;
    }

    // Holds its own copy of the text, because the opener may report a failure after open() has
    // returned.
    const auto tell = [text] (const DesktopOpener::Failure& failure)
    { juce::Logger::writeToLog ("Could not open " + text + ": " + failure.reason + " (" + failure.detail + ")"); };

    const auto failure = opener.open (text, tell);

    if (failure.reason.isNotEmpty())
    {
        tell (failure);
        return false;
    }

    return true;
}
