#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: starts and stops the program and owns its main window. */
class ORVv4Application final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
