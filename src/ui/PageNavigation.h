#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The window that shows the pages, as a page sees it. The main window's content is one; a page
    that asks it to switch is deleted by the switch, once the message loop runs again. */
class PageHost
{
public:
    virtual ~PageHost() = default;

    /** Shows a new page of that id; an id without a page shows the main control view instead. */
    virtual void showPage (const juce::String& pageId) = 0;

    /** Reads the last used setup again and shows a new main control view. */
    virtual void showMainPage() = 0;

    /** The main control view, when it is the page showing, applies the active group again (its
        levels and the master level). */
    virtual void recallActiveGroup() = 0;
};

/** How a page of the main window moves on to another. The page that asks is deleted by the
    switch: nothing of it may be touched afterwards. */
namespace PageNavigation
{
/** A page's replacement for the switch (tests); nullptr: the main window's own. */
using ShowPage = std::function<void (const juce::String& pageId)>;

/** The window the page is shown in; nullptr when it is in none. */
PageHost* hostOf (juce::Component& page);

/** Shows the page of that id in place of `from`: through showPage when given, else through the
    window `from` is in; logged when it is in none. */
void show (juce::Component& from, const ShowPage& showPage, const juce::String& pageId);

/** The main control view of that window, when it is the page showing, applies the active group
    again. Nothing without a window. */
void recallActiveGroup (PageHost* host);
} // namespace PageNavigation
