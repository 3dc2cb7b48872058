/*
 * Gives an editor page its common frame: a graph in the upper half, a scrolled filter column
 * below, the two closing buttons and a single way out through leaveEditor.
 */
#include "calibration/ui/GraphOverFiltersComponent.h"

void GraphOverFiltersComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void GraphOverFiltersComponent::leave()
{
    if (hasLeft)
        return;

    // Set before the call, so a leave that comes back in from leaveEditor returns at once.
    hasLeft = true;
    leaveEditor();
}

void GraphOverFiltersComponent::addConfirmAndCancel (juce::Button::Listener& listener)
{
    confirmButton.setButtonText (TRANS ("Confirm"));
    confirmButton.setTooltip (TRANS ("Confirm changes and exit."));
    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.setTooltip (TRANS ("Cancel changes and exit."));

    for (auto* button : {&confirmButton, &cancelButton})
    {
        addAndMakeVisible (*button);
        button->addListener (&listener);
    }
}

void GraphOverFiltersComponent::viewFilters (juce::Component& column)
{
    // Passing false leaves the column's ownership with the caller; the viewport will not delete
    // it.
    viewport.setViewedComponent (&column, false);
    addAndMakeVisible (viewport);
}

juce::Rectangle<int> GraphOverFiltersComponent::layOutGraphOverFilters (juce::Component& graph, int left)
{
    const int w = getWidth(), h = getHeight();
    // An odd height gives the lower part the extra pixel: 401 splits into 200 and 201.
    const int half = h / 2;
    graph.setBounds (0, 0, w, half);
    viewport.setBounds (left + inset, half + inset, w - left - 2 * inset, h - half - viewportBottomSpace);
    return viewport.getBounds();
}
