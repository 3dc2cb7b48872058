#pragma once

#include "app/TooltipStateMachine.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's tooltip window: JUCE's, with the program's own timing (TooltipStateMachine): tips
    only while "EnableTooltips" is on, hidden after 8 s, shown again after the mouse was on another
    tip. A desktop window without parent; the base polls the mouse every 123 ms. Each tip shown and
    gone is logged ("Tooltip shown at <clock> ms", "Tooltip gone at <clock> ms").

    What it reads of the mouse, the clock and the tips comes through small providers, so that tests
    can drive a tick with the mouse where they want it. */
class ORVTooltip final : public juce::TooltipWindow
{
public:
    static constexpr int pollMs = 123; // the base's polling period

    /** What lies under the mouse. */
    struct Mouse
    {
        juce::Component* component = nullptr; // nullptr also for a touch source
        juce::Point<float> screenPosition;
        int clicks = 0;
        int wheelMoves = 0;
    };

    struct Providers
    {
        std::function<juce::uint32()> clock;                   // default: the approximate millisecond counter
        std::function<Mouse()> mouse;                          // default: the desktop's main mouse source
        std::function<juce::String (juce::Component&)> tipFor; // default: juce::TooltipWindow::getTipFor
    };

    /** settings holds "EnableTooltips" (default true). */
    explicit ORVTooltip (juce::PropertySet& settings, Providers providers = {});

    /** One poll: what the base's timer does each tick. */
    void poll();

    bool areTipsEnabled() const { return machine.areTipsEnabled(); }

private:
    void timerCallback() override { poll(); }
    static Mouse desktopMouse();

    juce::PropertySet& settings;
    Providers providers;
    TooltipStateMachine machine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORVTooltip)
};
