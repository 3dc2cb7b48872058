#include "app/ui/JucePromptService.h"

#include <juce_gui_basics/juce_gui_basics.h>

void JucePromptService::inform (Icon icon, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon
                                                                  : juce::MessageBoxIconType::InfoIcon,
                                            title, message);
}

bool JucePromptService::ask (const juce::String& title, const juce::String& message, const juce::String& okText,
                             const juce::String& cancelText)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, okText,
                                               cancelText, nullptr, nullptr);
}

juce::File JucePromptService::chooseFile (const juce::String& title, const juce::File& initial,
                                          const juce::String& patterns, bool save)
{
    // JUCE's own dialog, in the program's theme, the same on every desktop.
    juce::FileChooser chooser (title, initial, patterns, false);

    if (save ? chooser.browseForFileToSave (true) : chooser.browseForFileToOpen())
        return chooser.getResult();

    return {};
}
