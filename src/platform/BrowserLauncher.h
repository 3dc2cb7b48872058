#pragma once

#include <juce_core/juce_core.h>

/** Opens a web address in the user's browser. The window program hands it to the system
    (XdgOpenBrowserLauncher); tests keep the addresses. */
class BrowserLauncher
{
public:
    virtual ~BrowserLauncher() = default;

    /** True when the browser was asked to open the address. */
    virtual bool open (const juce::URL& address) = 0;
};

/** Keeps every address it is asked to open. */
class RecordingBrowserLauncher final : public BrowserLauncher
{
public:
    bool open (const juce::URL& address) override
    {
        opened.add (address.toString (true));
        return true;
    }

    juce::StringArray opened;
};
