#include "ui/ControlLog.h"

namespace
{
juce::String describeList (const juce::String& heading, const std::vector<NamedControls::Control>& controls)
{
    auto text = heading;

    for (const auto& control : controls)
        text << juce::newLine << "  " << NamedControls::describe (control);

    return text;
}
} // namespace

void ControlLog::logControls (juce::Component& window, const juce::String& what)
{
    // One entry: the list is written whole, or not at all.
    const auto controls = NamedControls::find (window);
    juce::Logger::writeToLog (
        describeList ("Controls of " + what + " (" + juce::String (controls.size()) + "):", controls));
}

void ControlLog::logWindowOf (juce::Component& content)
{
    auto* window = content.getTopLevelComponent();

    if (window != &content && window->isShowing())
        logControls (*window, "the window " + window->getName());
}

void ControlLog::logPage (juce::Component& page)
{
    logControls (*page.getTopLevelComponent(), "the page " + page.getComponentID());
}

void ControlLog::watchMenu (juce::Component& menuWindow)
{
    juce::Timer::callAfterDelay (
        menuSettleMs,
        [window = juce::Component::SafePointer<juce::Component> (&menuWindow)]
        {
            if (window == nullptr || !window->isShowing())
                return;

            // The window system has shown the window once it has answered a question asked
            // after it: a click may follow the line.
            juce::ModifierKeys::getCurrentModifiersRealtime();
            const auto items = NamedControls::findMenuItems (*window);
            juce::Logger::writeToLog (describeList ("Menu shown (" + juce::String (items.size()) + " items):", items));
        });
}
