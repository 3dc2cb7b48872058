#include "platform/XdgOpenBrowserLauncher.h"

bool XdgOpenBrowserLauncher::open (const juce::URL& address)
{
    const auto text = address.toString (true);

    if (!text.startsWithIgnoreCase ("http://") && !text.startsWithIgnoreCase ("https://"))
    {
        juce::Logger::writeToLog ("Not opening " + text + ": not a web address");
        return false;
    }

    // The opener detaches the browser itself; the child is left to end on its own.
    juce::ChildProcess opener;

    if (!opener.start (juce::StringArray{"xdg-open", text}, 0))
    {
        juce::Logger::writeToLog ("Could not start xdg-open for " + text);
        return false;
    }

    return true;
}
