/*
 * Writes a log line when a message box opens and another when it closes, naming the button that
 * ended it.
 */
#include "app/ui/BoxLog.h"

void BoxLog::shown (const juce::String& title)
{
    juce::Logger::writeToLog ("Box shown: " + title);
}

void BoxLog::closed (const juce::String& title, const juce::String& button)
{
    juce::Logger::writeToLog ("Box closed: " + title + " (" + button + ")");
}

void BoxLog::watch (juce::Component& box, const juce::String& title, std::function<juce::String (int)> buttonOf)
{
    // JUCE attaches a callback only to a component that is already modal, so the closing line
    // would be missing otherwise. The false also accepts a box that lies under another modal one.
    jassert (box.isCurrentlyModal (false));
    shown (title);
    juce::ModalComponentManager::getInstance()->attachCallback (
        &box, juce::ModalCallbackFunction::create (
                  [title, buttonOf] (int result)
                  { closed (title, buttonOf ? buttonOf (result) : juce::String ("closed")); }));
}
