#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The timing rules of the program's tooltips, apart from any window: once per poll of the mouse it
    is told what lies under the mouse and answers whether to show or hide the tip.

    Tips show only while the "EnableTooltips" setting is on (read again whenever the tip under the
    mouse changes), appear after the mouse rested 700 ms, disappear after 8 s, and come back only
    after the mouse has been on another tip. Times are a wrapping 32-bit millisecond counter given by
    the caller; every comparison is a difference, so the counter's wrap changes nothing. */
class TooltipStateMachine
{
public:
    static constexpr int defaultDelayMs = 700;        // rest before a tip appears
    static constexpr juce::uint32 reshowGapMs = 500;  // a hidden tip stays hidden at least this long
    static constexpr juce::uint32 autoHideMs = 8000;  // a shown tip disappears after this
    static constexpr float movementThreshold = 12.0f; // a move farther than this counts as a new rest

    /** What the caller saw at one poll. */
    struct Tick
    {
        juce::uint32 now = 0;            // millisecond counter
        const void* component = nullptr; // what lies under the mouse; nullptr for nothing (or a touch source)
        juce::String tip;                // its tooltip text, "" without a component
        int clicks = 0;                  // the desktop's mouse-click counter
        int wheelMoves = 0;              // the desktop's mouse-wheel counter
        float x = 0.0f, y = 0.0f;        // the mouse position on the screen
        bool tipVisible = false;         // the tip window is showing now
        bool onOtherWindow = false;      // the component lies on another native window than the tip's parent
    };

    enum class Action
    {
        none,
        show, // show `tip` at (x, y)
        hide
    };

    struct Decision
    {
        Action action = Action::none;
        juce::String tip;
        float x = 0.0f, y = 0.0f;
    };

    /** readEnabled gives the "EnableTooltips" setting (default true); it is asked when the tip under
        the mouse changes. */
    explicit TooltipStateMachine (std::function<bool()> readEnabled);

    Decision tick (const Tick& tick);

    bool areTipsEnabled() const noexcept { return tooltipsEnabled; }
    void setDelay (int milliseconds) noexcept { millisecondsBeforeTipAppears = juce::jmax (0, milliseconds); }

private:
    bool elapsed (juce::uint32 now, juce::uint32 since, juce::uint32 atLeast) const noexcept
    {
        return static_cast<juce::uint32> (now - since) >= atLeast;
    }

    std::function<bool()> readEnabled;
    bool tooltipsEnabled = true;
    float lastX = 0.0f, lastY = 0.0f;
    const void* lastComponentUnderMouse = nullptr;
    juce::String tipShowing, lastTipUnderMouse;
    int millisecondsBeforeTipAppears = defaultDelayMs;
    int mouseClicks = 0, mouseWheelMoves = 0;
    juce::uint32 lastCompChangeTime = 0, lastHideTime = 0, lastShowTime = 0;
    bool hiddenOnce = false; // before the first hide there is no re-show gap to keep
};
