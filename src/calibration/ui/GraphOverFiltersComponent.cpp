#include "calibration/ui/GraphOverFiltersComponent.h"

void GraphOverFiltersComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void GraphOverFiltersComponent::viewFilters (juce::Component& column)
{
    viewport.setViewedComponent (&column, false);
    addAndMakeVisible (viewport);
}

juce::Rectangle<int> GraphOverFiltersComponent::layOutGraphOverFilters (juce::Component& graph, int left)
{
    const int w = getWidth(), h = getHeight();
    const int half = h / 2;
    graph.setBounds (0, 0, w, half);
    viewport.setBounds (left + inset, half + inset, w - left - 2 * inset, h - half - viewportBottomSpace);
    return viewport.getBounds();
}
