/*
 * Passes a page's requests on to the nearest PageHost among its parents, looked up afresh on each
 * call.
 */
#include "ui/PageNavigation.h"

PageHost* PageNavigation::hostOf (juce::Component& page)
{
    return page.findParentComponentOfClass<PageHost>();
}

void PageNavigation::show (juce::Component& from, const ShowPage& showPage, const juce::String& pageId)
{
    // Tested first, so a given showPage wins even inside a window.
    if (showPage != nullptr)
        showPage (pageId);
    else if (auto* host = hostOf (from))
        host->showPage (pageId);
    else
        juce::Logger::writeToLog ("The page " + from.getComponentID() + " is not in the main window: " + pageId +
                                  " not shown");
}

void PageNavigation::recallActiveGroup (PageHost* host)
{
    // A null result of hostOf can be passed straight in.
    if (host != nullptr)
        host->recallActiveGroup();
}
