/*
 * Answers each mouse poll with show, hide or nothing, from what changed since the previous poll.
 * tick updates the remembered tip, component, counters and position, chooses by whether a tip is
 * visible, then applies the automatic hide and last reads the setting again. While the mouse is on
 * another window, only the automatic hide can act.
 */
#include "app/TooltipStateMachine.h"

#include <cmath>

TooltipStateMachine::TooltipStateMachine (std::function<bool()> enabledSetting)
    : readEnabled (std::move (enabledSetting))
{
}

TooltipStateMachine::Decision TooltipStateMachine::tick (const Tick& t)
{
    Decision decision;
    bool tipChanged = false;
    bool visible = t.tipVisible;

    const auto show = [&]
    {
        decision = {Action::show, t.tip, t.x, t.y};
        tipShowing = t.tip;
        lastShowTime = t.now;
        visible = true;
    };

    if (!t.onOtherWindow)
    {
        tipChanged = t.tip != lastTipUnderMouse || t.component != lastComponentUnderMouse;
        lastTipUnderMouse = t.tip;
        lastComponentUnderMouse = t.component;

        const bool clicked = t.clicks > mouseClicks || t.wheelMoves > mouseWheelMoves;
        mouseClicks = t.clicks;
        mouseWheelMoves = t.wheelMoves;

        const bool movedQuickly = std::hypot (t.x - lastX, t.y - lastY) > movementThreshold;
        lastX = t.x;
        lastY = t.y;

        if (tipChanged || clicked || movedQuickly)
        {
            lastCompChangeTime = t.now;

            // tipShowing otherwise outlives a hide, so a tip that timed out does not return while
            // the mouse stays on it.
            if (tipChanged)
                tipShowing = {};
        }

        // Within the gap after a hide the later branches apply: hidden at 10000, a different tip
        // at 10200 shows at once, without the 700 ms rest.
        if (!visible && (!hiddenOnce || elapsed (t.now, lastHideTime, reshowGapMs)))
        {
            const bool rested = static_cast<juce::uint32> (t.now - lastCompChangeTime) >
                                static_cast<juce::uint32> (millisecondsBeforeTipAppears);

            if (t.tip.isNotEmpty() && t.tip != tipShowing && rested && tooltipsEnabled)
                show();
        }
        else if (t.component == nullptr || clicked || t.tip.isEmpty())
        {
            if (visible)
            {
                lastHideTime = t.now;
                hiddenOnce = true;
                decision = {Action::hide, {}, t.x, t.y};
                visible = false;
            }
        }
        else if (tipChanged && tooltipsEnabled)
        {
            show();
        }
    }

    // This hide leaves lastHideTime alone, so it starts no re-show gap.
    if (visible && decision.action == Action::none && static_cast<juce::uint32> (t.now - lastShowTime) > autoHideMs)
        decision = {Action::hide, {}, t.x, t.y};

    // Read after the decision, so a changed setting takes effect from the next poll.
    if (tipChanged && readEnabled != nullptr)
        tooltipsEnabled = readEnabled();

    return decision;
}
