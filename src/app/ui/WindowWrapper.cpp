/*
 * A desktop window that owns its content and deletes itself when its close button is pressed.
 */
#include "app/ui/WindowWrapper.h"

#include "app/ui/BoxLog.h"
#include "app/ui/ClosingWindowContent.h"

WindowWrapper::WindowWrapper (std::unique_ptr<juce::Component> content, const juce::String& title,
                              juce::Colour backgroundColour)
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::allButtons, true)
{
    // False: the window does not take its size from the content.
    setContentOwned (content.release(), false);
}

WindowWrapper::~WindowWrapper()
{
    // Off the screen before the line says it is closed.
    setVisible (false);
    BoxLog::waitUntilOffScreen();
    juce::Logger::writeToLog ("Window closed: " + getName());
}

void WindowWrapper::settleContent()
{
    if (auto* closing = dynamic_cast<ClosingWindowContent*> (getContentComponent()))
        closing->windowClosing();
}

void WindowWrapper::closeButtonPressed()
{
    // Must come before the delete, while the content still exists; the destructor does not do it.
    settleContent();
    // The window must have been made with new, and nothing of it may be touched after this line.
    delete this;
}
