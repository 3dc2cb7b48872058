#pragma once

#include "calibration/ui/EditorControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The frame of an editor window: its frequency graph over the upper half, its filter rows in a
    scrolling view below, all on the window's background. The acoustic editor and the profiler are
    built on it; the window they sit in is closed through the opener's callback, or deleted once
    the click that asked has returned. */
class GraphOverFiltersComponent : public juce::Component
{
public:
    static constexpr int inset = 8;                // between the graph's half and the filter view
    static constexpr int viewportBottomSpace = 80; // below the filter view: the buttons

    void paint (juce::Graphics& g) override;

    juce::Viewport& getViewport() { return viewport; }

protected:
    /** Shows the filter column in the scrolling view (the column stays the caller's). */
    void viewFilters (juce::Component& column);

    /** The graph over the upper half, the filter view below it from `left` (plus the inset) to the
        right edge less the inset; returns the view's bounds. */
    juce::Rectangle<int> layOutGraphOverFilters (juce::Component& graph, int left);

    /** Closes the window this content sits in: by the opener's callback when there is one. */
    template <typename Content> void closeOwnWindow (const std::function<void (Content&)>& closeWindow)
    {
        if (closeWindow)
            closeWindow (static_cast<Content&> (*this));
        else
            EditorControls::deleteWindowLater (*this);
    }

private:
    juce::Viewport viewport;
};
