/*
 * Switches pages through the caller's function or else the main window above the asking page, and
 * passes a recall on to the control view.
 */
#include "app/ui/PageNavigation.h"

#include "app/ui/MainComponent.h"
#include "control/ui/MonitorControllerComponent.h"

void PageNavigation::show (juce::Component& from, const ShowPage& showPage, const juce::String& pageId)
{
    if (showPage != nullptr)
        showPage (pageId);
    else if (auto* main = from.findParentComponentOfClass<MainComponent>())
        main->showPage (pageId);
    else
        juce::Logger::writeToLog ("The page " + from.getComponentID() + " is not in the main window: " + pageId +
                                  " not shown");
}

void PageNavigation::recallActiveGroup (MainComponent* main)
{
    // dynamic_cast gives nullptr for another kind of page or for none, and the recall is then
    // dropped.
    if (main != nullptr)
        if (auto* view = dynamic_cast<MonitorControllerComponent*> (main->getCurrentPage()))
            view->recallActiveGroup();
}
