#include "ui/JucePromptService.h"

#include "ui/BoxLog.h"
#include "ui/ChooserBrowser.h"
#include "ui/OpenBoxes.h"
#include "ui/Utils.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** JUCE's file dialog with the list it shows, kept together while the dialog is open. */
struct ChooserDialog
{
    ChooserDialog (const juce::String& title, const juce::File& initial, const juce::String& patterns, bool save)
        : browser (flagsFor (save), initial, patterns),
          box (title, {}, browser.getBrowser(), save,
               browser.getBrowser().findColour (juce::AlertWindow::backgroundColourId))
    {
    }

    static int flagsFor (bool save)
    {
        return juce::FileBrowserComponent::canSelectFiles |
               (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                     : juce::FileBrowserComponent::openMode);
    }

    ChooserBrowser browser;
    juce::FileChooserDialogBox box;
};

/** Deletes the boxes that are modal in front of `box` (the chooser's own "File already exists" or
    "New Folder" box). */
void closeBoxesInFrontOf (juce::Component& box)
{
    for (auto* front = juce::Component::getCurrentlyModalComponent();
         front != nullptr && front != &box && box.isCurrentlyModal (false);
         front = juce::Component::getCurrentlyModalComponent())
    {
        if (dynamic_cast<juce::AlertWindow*> (front) == nullptr)
            break;

        delete front;
    }
}

/** A question or a chooser until it is answered: what the answer goes to, and its box. */
struct Open
{
    juce::String title;
    juce::String okText, cancelText;
    PromptService::Answer answer;
    juce::Component::SafePointer<juce::Component> box; // a question's box (deleted when dismissed)
    std::unique_ptr<ChooserDialog> chooser;            // a chooser's dialog (deleted at the answer)
    bool answered = false;

    /** Logs the box closed and hands on the answer, once: the box has gone by now. */
    void finish (PromptService::Reply reply)
    {
        if (answered)
            return;

        answered = true;

        if (chooser != nullptr)
        {
            closeBoxesInFrontOf (chooser->box);
            chooser->box.setVisible (false);
        }

        BoxLog::closed (title, reply.ok ? okText : cancelText);
        auto handOn = std::move (answer);
        answer = nullptr;

        if (handOn != nullptr)
            handOn (reply);

        chooser.reset();
        OpenBoxes::answered();
    }

    /** Closes the box now and answers it as closed. */
    void close()
    {
        if (answered)
            return;

        if (chooser == nullptr)
            delete box.getComponent();

        finish ({false, true});
    }

    /** Listed until answered: a page that goes or a quit closes it. */
    static void list (const std::shared_ptr<Open>& prompt)
    {
        OpenBoxes::add ([prompt] { return !prompt->answered; }, [prompt] { prompt->close(); });
    }

    /** The modal box's end: its answer comes once the box (deleted after its callbacks) has gone. */
    static juce::ModalComponentManager::Callback* whenDismissed (const std::shared_ptr<Open>& prompt)
    {
        return juce::ModalCallbackFunction::create (
            [prompt] (int result)
            { juce::MessageManager::callAsync ([prompt, ok = result != 0] { prompt->finish (ok); }); });
    }
};
} // namespace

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

    if (auto* box = juce::Component::getCurrentlyModalComponent())
    {
        OpenBoxes::add (*box, OpenBoxes::Scope::program);
        BoxLog::shown (title, *box);
    }
    else
    {
        BoxLog::shown (title);
    }
}

void JucePromptService::ask (const juce::String& title, const juce::String& message, const juce::String& okText,
                             const juce::String& cancelText, Answer answered)
{
    // The box JUCE's OK/Cancel box makes (Return for OK, Escape for Cancel), centred on the window
    // the user works in, made modal first so that it is logged once it takes input.
    auto prompt = std::make_shared<Open>();
    prompt->title = title;
    prompt->okText = okText;
    prompt->cancelText = cancelText;
    prompt->answer = std::move (answered);

    auto* box = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        title, message, okText, cancelText, {}, juce::MessageBoxIconType::QuestionIcon, 2, Utils::PlacementWindow());
    prompt->box = box;
    box->enterModalState (true, Open::whenDismissed (prompt), true);
    Open::list (prompt);
    BoxLog::shown (title, *box);
}

void JucePromptService::chooseFile (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                    bool save, Chosen chosen)
{
    // JUCE's own dialog, in the program's theme, the same on every desktop (as juce::FileChooser
    // shows it without a native dialog), made modal first so that it is logged once it takes input.
    auto prompt = std::make_shared<Open>();
    prompt->title = title;
    prompt->cancelText = TRANS ("Cancel");
    prompt->chooser = std::make_unique<ChooserDialog> (title, initial, patterns, save);
    auto& browser = prompt->chooser->browser.getBrowser();
    prompt->okText = browser.getActionVerb();
    std::weak_ptr<Open> weak (prompt);
    prompt->answer = [weak, chosen = std::move (chosen)] (Reply reply)
    {
        const auto held = weak.lock();
        const auto file = reply.ok && held != nullptr && held->chooser != nullptr
                              ? held->chooser->browser.getBrowser().getSelectedFile (0)
                              : juce::File();

        if (chosen != nullptr)
            chosen ({file, reply.closed});
    };

    auto& box = prompt->chooser->box;
    box.centreWithDefaultSize (nullptr);
    box.enterModalState (true, Open::whenDismissed (prompt), false);
    Open::list (prompt);
    BoxLog::shown (title, box);
}

void JucePromptService::cancelOpen()
{
    OpenBoxes::closeAll();
}
