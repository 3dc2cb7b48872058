#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An extra window that shows one component of a page (help, a device's editor, ...); it owns the
    component and deletes itself when its close button is pressed. Utils::ShowInWindow makes them. */
class WindowWrapper : public juce::DocumentWindow, public juce::ChangeListener
{
public:
    WindowWrapper (std::unique_ptr<juce::Component> content, const juce::String& title, juce::Colour backgroundColour);
    ~WindowWrapper() override;

    /** Lets content that has something to settle before the window goes settle it (a question is
        asked there, not in a destructor). */
    void settleContent();

    /** Makes the window as wide as its title needs on its title bar (beside the title bar's
        buttons, at the title bar's font), where it is narrower; never wider than maxWidth. */
    void widenForTitle (int maxWidth);

    /** The width a window's title bar leaves for its title (DocumentWindow's room between the edges
        and its buttons). */
    static int titleRoom (juce::DocumentWindow& window);

    /** settleContent, then the window deletes itself. */
    void closeButtonPressed() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowWrapper)
};
