#include "ui/BoxLog.h"

#include "ui/ControlLog.h"

void BoxLog::shown (const juce::String& title)
{
    juce::Logger::writeToLog ("Box shown: " + title);
}

void BoxLog::shown (const juce::String& title, juce::Component& box)
{
    ControlLog::logControls (box, "the box " + title);
    shown (title);
}

void BoxLog::closed (const juce::String& title, const juce::String& button)
{
    waitUntilOffScreen();
    juce::Logger::writeToLog ("Box closed: " + title + " (" + button + ")");
}

void BoxLog::waitUntilOffScreen()
{
    // The window system takes a window away when it next reads the program's requests. Asking it
    // for the mouse buttons held (what the real-time modifier keys read) waits for its answer,
    // which comes after every earlier request has been carried out: the box's window is gone, and
    // a click that follows the line reaches what lay beneath.
    juce::ModifierKeys::getCurrentModifiersRealtime();
}

void BoxLog::watch (juce::Component& box, const juce::String& title, std::function<juce::String (int)> buttonOf)
{
    jassert (box.isCurrentlyModal (false));
    shown (title, box);
    juce::ModalComponentManager::getInstance()->attachCallback (
        &box, juce::ModalCallbackFunction::create (
                  [title, buttonOf] (int result)
                  {
                      // The box is deleted after its callbacks: the line waits for that.
                      const auto button = buttonOf ? buttonOf (result) : juce::String ("closed");
                      juce::MessageManager::callAsync ([title, button] { closed (title, button); });
                  }));
}
