#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The layout templates and room sizes of the layout page's style box: item ids 1 to 18, texts
    (not translated) and the ring count each gives the grid. */
namespace LayoutTemplates
{
struct Item
{
    int id = 0;
    const char* text = "";
    int rings = 0;
};

/** The 18 items in the box's order. */
const std::vector<Item>& items();

/** The item a typed or stored text chooses: compared without regard to case, in the order
    "Huge", "Large", "Medium", "Small", "Stereo", "Stereo with sub", "5.1" ... "NHK 22.2"; none
    when nothing matches. */
std::optional<Item> match (const juce::String& text);

/** The box's text when the page opens: the setup's layout name when it has one; else in edit
    layout by the ring count (3 "Stereo", 4 "Medium", 5 "Large", any other "Huge"); else "Stereo". */
juce::String initialChoice (const juce::String& layoutName, bool editLayout, int rings);
} // namespace LayoutTemplates
