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

    /** Leaves the editor once, whether by Confirm, Cancel or the window's closing (leaveEditor). */
    void leave();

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

    /** Confirm and Cancel with their texts and tooltips, telling `listener`, shown (the class
        places them). */
    void addConfirmAndCancel (juce::Button::Listener& listener);

    /** A click on Confirm or Cancel: which of the two is kept (confirmed), the editor leaves and
        its window closes. Any other button does nothing. */
    template <typename Content>
    void confirmOrCancelClicked (juce::Button* button, const std::function<void (Content&)>& closeWindow)
    {
        if (button != &confirmButton && button != &cancelButton)
            return;

        confirmed = button == &confirmButton;
        leave();
        closeOwnWindow (closeWindow);
    }

    /** What leaving does in the class: asked once, by leave(). */
    virtual void leaveEditor() = 0;

    juce::TextButton confirmButton, cancelButton;
    bool confirmed = false; // the editor is left by Confirm
    bool hasLeft = false;

private:
    juce::Viewport viewport;
};
