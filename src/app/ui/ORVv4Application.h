#pragma once

#include "app/SetupSource.h"
#include "app/ui/AlertPromptService.h"
#include "app/ui/MainWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: starts and stops the program and owns its main window. */
class ORVv4Application final : public juce::JUCEApplication
{
public:
    ORVv4Application();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    std::unique_ptr<juce::ApplicationProperties> properties;
    std::unique_ptr<SetupSource> setup;
    AlertPromptService prompts;
    std::unique_ptr<MainWindow> mainWindow;
};
