/*
 * Drives JUCE's tooltip window with separate timing logic. Each poll gathers the mouse, the clock
 * and the tip's text into one Tick, passes it to the state machine and carries out the decision by
 * showing or hiding the tip. The constructor replaces empty providers with defaults, so poll calls
 * all three without testing them. The setting is read through a function whenever the machine
 * asks, so a change takes effect without a new window.
 */
#include "app/ui/ORVTooltip.h"

ORVTooltip::ORVTooltip (juce::PropertySet& userSettings, Providers p)
    : juce::TooltipWindow (nullptr, TooltipStateMachine::defaultDelayMs), settings (userSettings),
      providers (std::move (p)), machine ([this] { return settings.getBoolValue ("EnableTooltips", true); })
{
    if (providers.clock == nullptr)
        providers.clock = [] { return juce::Time::getApproximateMillisecondCounter(); };

    if (providers.mouse == nullptr)
        providers.mouse = desktopMouse;

    if (providers.tipFor == nullptr)
        providers.tipFor = [this] (juce::Component& c) { return juce::TooltipWindow::getTipFor (c); };
}

ORVTooltip::Mouse ORVTooltip::desktopMouse()
{
    auto& desktop = juce::Desktop::getInstance();
    const auto source = desktop.getMainMouseSource();
    Mouse mouse;
    // A touch source reports no component, so poll looks up no tip for it.
    mouse.component = source.isTouch() ? nullptr : source.getComponentUnderMouse();
    mouse.screenPosition = source.getScreenPosition();
    mouse.clicks = desktop.getMouseButtonClickCounter();
    mouse.wheelMoves = desktop.getMouseWheelMoveCounter();

    // Converts to the scaled coordinates: at a scale of 2, (300, 200) becomes (150, 100).
    if (const auto scale = desktop.getGlobalScaleFactor(); scale != 1.0f)
        mouse.screenPosition /= scale;

    return mouse;
}

void ORVTooltip::poll()
{
    const auto mouse = providers.mouse();

    TooltipStateMachine::Tick tick;
    tick.now = providers.clock();
    tick.component = mouse.component;
    tick.clicks = mouse.clicks;
    tick.wheelMoves = mouse.wheelMoves;
    tick.x = mouse.screenPosition.x;
    tick.y = mouse.screenPosition.y;
    tick.tipVisible = isVisible();
    // Needs a parent component to become true; the constructor passes none, so without one this
    // stays false.
    tick.onOtherWindow =
        mouse.component != nullptr && getParentComponent() != nullptr && mouse.component->getPeer() != getPeer();

    // Otherwise tick.tip stays empty, and the provider, which takes a reference, isn't called
    // without a component.
    if (!tick.onOtherWindow && mouse.component != nullptr)
        tick.tip = providers.tipFor (*mouse.component);

    // An action other than show or hide leaves the window as it is and logs nothing.
    const auto decision = machine.tick (tick);

    // Each tip's coming and going is logged with the clock's time: a tip's lifetime can be read from
    // the log, whatever the load of the machine that watches it.
    if (decision.action == TooltipStateMachine::Action::show)
    {
        displayTip (juce::Point<float> (decision.x, decision.y).roundToInt(), decision.tip);
        juce::Logger::writeToLog ("Tooltip shown at " + juce::String (tick.now) + " ms");
    }
    else if (decision.action == TooltipStateMachine::Action::hide)
    {
        hideTip();
        juce::Logger::writeToLog ("Tooltip gone at " + juce::String (tick.now) + " ms");
    }
}
