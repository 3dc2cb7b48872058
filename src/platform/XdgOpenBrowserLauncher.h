#pragma once

#include "platform/BrowserLauncher.h"
#include "platform/DesktopOpener.h"

/** The desktop's own opener: "xdg-open <address>" started as a child process, not waited for but
    watched until it ends (DesktopOpener). Only http and https addresses are handed over. Message
    thread only. */
class XdgOpenBrowserLauncher final : public BrowserLauncher
{
public:
    bool open (const juce::URL& address) override;

private:
    DesktopOpener opener;
};
