#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The extra windows pages open beside the main window: one list, closed all together. */
namespace Utils
{
/** Keeps the window in the list; the list owns it from then on. */
void AddExtraWindow (std::unique_ptr<juce::DocumentWindow> window);

/** Closes and deletes every extra window. */
void DeleteAllWindows();

int CountExtraWindows();
} // namespace Utils
