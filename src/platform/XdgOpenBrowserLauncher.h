#pragma once

#include "platform/BrowserLauncher.h"

/** The desktop's own opener: "xdg-open <address>" started as a child process, not waited for. Only
    http and https addresses are handed over. */
class XdgOpenBrowserLauncher final : public BrowserLauncher
{
public:
    bool open (const juce::URL& address) override;

    /** Opens a local file with the desktop's default program for it: "xdg-open" with the full path
        as one argument, no shell in between, so quotes or "$" in the path are never run. */
    static bool openFile (const juce::File& file);

private:
    static bool startOpener (const juce::String& argument);
};
