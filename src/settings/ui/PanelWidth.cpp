#include "settings/ui/PanelWidth.h"

void PanelWidth::grow (juce::Component& panel, int width, int margin)
{
    const int more = width - panel.getWidth();

    if (more <= 0)
        return;

    const int rightEdge = panel.getWidth() - margin;

    for (auto* child : panel.getChildren())
        if (child->getRight() == rightEdge)
            child->setSize (child->getWidth() + more, child->getHeight());

    panel.setSize (width, panel.getHeight());
}
