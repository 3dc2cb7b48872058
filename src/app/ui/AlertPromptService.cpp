/*
 * Shows the program's messages and questions through JUCE's AlertWindow: a message returns at
 * once, a question holds the caller until it is answered.
 */
#include "app/ui/AlertPromptService.h"

#include <juce_gui_basics/juce_gui_basics.h>

void AlertPromptService::inform (Icon icon, const juce::String& title, const juce::String& message)
{
    const auto type = icon == Icon::warning    ? juce::MessageBoxIconType::WarningIcon
                      : icon == Icon::question ? juce::MessageBoxIconType::QuestionIcon
                                               : juce::MessageBoxIconType::InfoIcon;
    juce::AlertWindow::showMessageBoxAsync (type, title, message);
}

bool AlertPromptService::askOkCancel (const juce::String& title, const juce::String& message,
                                      const juce::String& okText, const juce::String& cancelText)
{
    // The null callback makes this a modal call that returns the answer, true for OK; with a
    // callback JUCE would return false at once.
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, okText,
                                               cancelText, nullptr, nullptr);
}
