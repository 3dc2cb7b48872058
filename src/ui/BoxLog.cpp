#include "ui/BoxLog.h"

#include "ui/ControlLog.h"

namespace
{
/** The property a watched box keeps its title in. */
const juce::Identifier boxTitle ("boxLogTitle");
} // namespace

void BoxLog::shown (const juce::String& title)
{
    juce::Logger::writeToLog ("Box shown: " + title);
}

void BoxLog::shown (const juce::String& title, juce::Component& box)
{
    ControlLog::logControls (box, "the box " + title);
    shown (title);
}

void BoxLog::controlsChanged (juce::Component& content)
{
    for (auto* c = &content; c != nullptr; c = c->getParentComponent())
    {
        if (c->getProperties().contains (boxTitle))
        {
            if (c->isShowing())
                ControlLog::logControls (*c, "the box " + c->getProperties()[boxTitle].toString());

            return;
        }
    }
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
    box.getProperties().set (boxTitle, title);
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
