#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Gives the editor the keyboard focus once, after the page first paints while showing: called
    from the page's paint with a flag of the page's own. The focus moves after the paint, and not
    at all when the editor has gone or is hidden by then. */
inline void focusOnFirstPaint (juce::Component& page, juce::TextEditor& editor, bool& done)
{
    if (done || !page.isShowing())
        return;

    done = true;
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<juce::TextEditor> (&editor)]
        {
            if (safe != nullptr && safe->isShowing())
                safe->grabKeyboardFocus();
        });
}
