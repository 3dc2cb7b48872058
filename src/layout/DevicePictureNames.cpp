/*
 * Maps picture keys and status indexes to resource names through two constant tables.
 * drawingForKey scans keyTable and falls back to one drawing, while badgeForIndex reads badges by
 * position. allDrawings and allBadges list the same tables, so a new row reaches both the lookup
 * and the list.
 */
#include "layout/DevicePictureNames.h"

#include <iterator>

namespace DevicePictureNames
{
namespace
{
struct KeyDrawing
{
    const char* key;
    const char* drawing;
};

// In the order they are compared: "threewayQ607cf" before "threewayQ607" (the keys are compared
// whole, so the order only matters for keys that are equal ignoring case).
constexpr KeyDrawing keyTable[] = {
    {"dQ901", "_Q901a_svg"},        {"dQ901b", "_Q901b_svg"},
    {"adapter", "adapter_svg"},     {"subwooferQ400", "_Q401a_svg"},
    {"xQ406", "_Q406a_svg"},        {"xQ609", "_Q601c_svg"},
    {"r603", "r603_svg"},           {"twowayQ200", "_Q201a_svg"},
    {"Q701", "_Q701_svg"},          {"threewayQ607cf", "_Q607df_svg"},
    {"threewayQ603", "_Q603a_svg"}, {"threewayQ605", "_Q605a_svg"},
    {"threewayQ607", "_Q607a_svg"}, {"threewayQ600", "_Q607a_svg"},
    {"threewayQ305", "_Q305a_svg"}, {"threewayQ207", "_Q207a_svg"},
    {"woofersystem", "r602a_svg"},
};

// The position is the status index: index 2 picks "muted_svg", so an entry put in the middle would
// shift all the later ones.
constexpr const char* badges[] = {"normal_svg",  "soloed_svg",    "muted_svg", "offline_svg",
                                  "clipped_svg", "protected_svg", "info_svg",  "update_svg"};
} // namespace

juce::String drawingForKey (const juce::String& pictureKey)
{
    for (const auto& row : keyTable)
        if (pictureKey.equalsIgnoreCase (row.key))
            return row.drawing;

    return fallbackDrawing;
}

juce::String badgeForIndex (int index)
{
    if (index < 0 || index >= static_cast<int> (std::size (badges)))
        return badges[0];

    return badges[index];
}

juce::StringArray allDrawings()
{
    juce::StringArray names;

    // Two keys share "_Q607a_svg", so a plain add would list that drawing twice.
    for (const auto& row : keyTable)
        names.addIfNotAlreadyThere (row.drawing);

    return names;
}

juce::StringArray allBadges()
{
    return juce::StringArray (badges, static_cast<int> (std::size (badges)));
}
} // namespace DevicePictureNames
