/*
 * Holds the fixed list of layout choices and answers two questions from plain values: which item a
 * text means, and which text to show first.
 */
#include "layout/LayoutTemplates.h"

namespace LayoutTemplates
{
// Each id must equal the item's position plus one, because match() uses it to index this list.
const std::vector<Item>& items()
{
    static const std::vector<Item> list = {
        {1, "Stereo", 3},  {2, "Stereo with sub", 3}, {3, "5.1", 4},         {4, "5.1.2", 4},     {5, "5.1.4", 4},
        {6, "7.1", 4},     {7, "7.1.2", 4},           {8, "7.1.4", 4},       {9, "9.1.2", 4},     {10, "9.1.4", 4},
        {11, "9.1.6", 4},  {12, "Auro 3D", 4},        {13, "Sony 360RA", 5}, {14, "NHK 22.2", 5}, {15, "Small", 3},
        {16, "Medium", 4}, {17, "Large", 5},          {18, "Huge", 6}};
    return list;
}

std::optional<Item> match (const juce::String& text)
{
    // The room sizes first, largest first, then the templates in the box's order.
    static const int order[] = {18, 17, 16, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

    for (const int id : order)
    {
        // Id 18 reads element 17, "Huge". Whole texts are compared, so "5.1" does not choose
        // "5.1.2".
        const auto& item = items()[static_cast<size_t> (id - 1)];

        if (text.equalsIgnoreCase (item.text))
            return item;
    }

    return std::nullopt;
}

// A stored name is returned unchanged, even one that match() would not find.
juce::String initialChoice (const juce::String& layoutName, bool editLayout, int rings)
{
    if (layoutName.isNotEmpty())
        return layoutName;

    if (!editLayout)
        return "Stereo";

    switch (rings)
    {
    case 3:
        return "Stereo";
    case 4:
        return "Medium";
    case 5:
        return "Large";
    // Also takes counts below 3.
    default:
        return "Huge";
    }
}
} // namespace LayoutTemplates
