#include "ui/JucePromptService.h"

#include "ui/BoxLog.h"
#include "ui/ChooserBrowser.h"
#include "ui/Utils.h"

#include <juce_gui_basics/juce_gui_basics.h>

void JucePromptService::inform (Icon icon, const juce::String& title, const juce::String& message)
{
    // Centred on the window the user works in, not wherever the desktop's middle is.
    const auto button = TRANS ("OK");
    auto options = juce::MessageBoxOptions()
                       .withIconType (icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon
                                                            : juce::MessageBoxIconType::InfoIcon)
                       .withTitle (title)
                       .withMessage (message)
                       .withButton (button)
                       .withAssociatedComponent (Utils::PlacementWindow());

    // The box is modal and has the keyboard once showAsync returns.
    // The box is deleted after its callback: the line waits for that.
    juce::AlertWindow::showAsync (
        options, [title, button] (int)
        { juce::MessageManager::callAsync ([title, button] { BoxLog::closed (title, button); }); });
    BoxLog::shown (title);
}

bool JucePromptService::ask (const juce::String& title, const juce::String& message, const juce::String& okText,
                             const juce::String& cancelText)
{
    // The box JUCE's OK/Cancel box makes (Return for OK, Escape for Cancel), centred on the window
    // the user works in, made modal first so that it is logged once it takes input.
    std::unique_ptr<juce::AlertWindow> box (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        title, message, okText, cancelText, {}, juce::MessageBoxIconType::QuestionIcon, 2, Utils::PlacementWindow()));
    box->enterModalState (true);
    BoxLog::shown (title);
    const bool ok = box->runModalLoop() != 0;
    box.reset();
    BoxLog::closed (title, ok ? okText : cancelText);
    return ok;
}

juce::File JucePromptService::chooseFile (const juce::String& title, const juce::File& initial,
                                          const juce::String& patterns, bool save)
{
    // JUCE's own dialog, in the program's theme, the same on every desktop (as juce::FileChooser
    // shows it without a native dialog), made modal first so that it is logged once it takes input.
    const int flags = juce::FileBrowserComponent::canSelectFiles |
                      (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                            : juce::FileBrowserComponent::openMode);
    ChooserBrowser chooser (flags, initial, patterns);
    auto& browser = chooser.getBrowser();
    juce::FileChooserDialogBox box (title, {}, browser, save,
                                    browser.findColour (juce::AlertWindow::backgroundColourId));
    box.centreWithDefaultSize (nullptr);
    box.enterModalState (true);
    BoxLog::shown (title);
    const bool chosen = box.runModalLoop() != 0;
    box.setVisible (false);
    BoxLog::closed (title, chosen ? browser.getActionVerb() : TRANS ("Cancel"));
    return chosen ? browser.getSelectedFile (0) : juce::File();
}
