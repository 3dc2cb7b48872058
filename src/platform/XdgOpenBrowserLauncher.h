#pragma once

#include "platform/BrowserLauncher.h"

/** The desktop's own opener: "xdg-open <address>" started as a child process, not waited for. Only
    http and https addresses are handed over. */
class XdgOpenBrowserLauncher final : public BrowserLauncher
{
public:
    bool open (const juce::URL& address) override;
};
