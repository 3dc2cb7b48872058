#include "platform/XdgOpenBrowserLauncher.h"

bool XdgOpenBrowserLauncher::open (const juce::URL& address)
{
    const auto text = address.toString (true);

    if (!text.startsWithIgnoreCase ("http://") && !text.startsWithIgnoreCase ("https://"))
    {
        juce::Logger::writeToLog ("Not opening " + text + ": not a web address");
        return false;
    }

    return startOpener (text);
}

bool XdgOpenBrowserLauncher::openFile (const juce::File& file)
{
    return startOpener (file.getFullPathName());
}

bool XdgOpenBrowserLauncher::startOpener (const juce::String& argument)
{
    // The opener detaches the program it starts itself; the child is left to end on its own.
    juce::ChildProcess opener;

    if (!opener.start (juce::StringArray{"xdg-open", argument}, 0))
    {
        juce::Logger::writeToLog ("Could not start xdg-open for " + argument);
        return false;
    }

    return true;
}
