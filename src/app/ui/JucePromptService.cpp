#include "app/ui/JucePromptService.h"

#include "app/ui/Utils.h"

#include <juce_gui_basics/juce_gui_basics.h>

void JucePromptService::inform (Icon icon, const juce::String& title, const juce::String& message)
{
    // Centred on the window the user works in, not wherever the desktop's middle is.
    juce::AlertWindow::showMessageBoxAsync (icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon
                                                                  : juce::MessageBoxIconType::InfoIcon,
                                            title, message, {}, Utils::PlacementWindow());
}

bool JucePromptService::ask (const juce::String& title, const juce::String& message, const juce::String& okText,
                             const juce::String& cancelText)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, okText,
                                               cancelText, Utils::PlacementWindow(), nullptr);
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
