#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MainComponent;

/** How a page of the main window moves on to another. The page that asks is deleted by the
    switch: nothing of it may be touched afterwards. */
namespace PageNavigation
{
/** A page's replacement for the switch (tests); nullptr: the main window's own. */
using ShowPage = std::function<void (const juce::String& pageId)>;

/** Shows the page of that id in place of `from`: through showPage when given, else through the
    main window `from` is in; logged when it is in none. */
void show (juce::Component& from, const ShowPage& showPage, const juce::String& pageId);

/** The main control view, when it is the page showing, applies the active group again (its levels
    and the master level). Nothing without a main window. */
void recallActiveGroup (MainComponent* main);
} // namespace PageNavigation
