/*
 * Looks up the channel name and layer of a grid cell in a fixed table of speaker layouts. The
 * table is put together once, on the first call of templates(): the layouts from "5.1" to "9.1.6"
 * join a shared ring 2 list with a shared ring 3 list, and the others spell out their cells.
 * find() picks the template by name and then scans its entries for the ring and index, while
 * getTemplateNames() walks the same table in the same order.
 */
#include "layout/LayoutTemplateChannels.h"

#include <vector>

namespace LayoutTemplateChannels
{
namespace
{
// One cell a template uses. The name points at a string literal, so entries can be copied without
// owning the text.
struct Entry
{
    int ring;
    int index;
    const char* name;
    int layer;
};

struct Template
{
    const char* name;
    std::vector<Entry> entries;
};

// Keeps the tables short; only "Auro 3D" gives its cells real layers, 1 to 3.
constexpr int none = Channel::noLayer;

// Rings 1 to 4 of the templates that share their outer ring.
const std::vector<Entry> fivePointOneRing3 = {
    {3, 2, "Right", none}, {3, 5, "SR", none}, {3, 13, "SL", none}, {3, 16, "Left", none}};
// Ring 3 has 18 cells counted clockwise from the top, so the mirror of index i is 18 - i: "SRR" at
// 7 pairs with "SRL" at 11. Moving one side means moving the other to keep the layout symmetrical.
const std::vector<Entry> sevenPointOneRing3 = {{3, 2, "Right", none}, {3, 5, "SR", none},  {3, 7, "SRR", none},
                                               {3, 11, "SRL", none},  {3, 13, "SL", none}, {3, 16, "Left", none}};
const std::vector<Entry> ninePointOneRing3 = {{3, 2, "Right", none},   {3, 3, "Right W", none}, {3, 5, "SR", none},
                                              {3, 7, "SRR", none},     {3, 11, "SRL", none},    {3, 13, "SL", none},
                                              {3, 15, "Left W", none}, {3, 16, "Left", none}};

const std::vector<Entry> centreAndSub = {{2, 0, "Center", none}, {2, 11, "Sub", none}};
// Ring 2 has 12 cells, so the mirror of index i is 12 - i: "TMR" at 3 pairs with "TML" at 9.
const std::vector<Entry> middleHeights = {
    {2, 0, "Center", none}, {2, 3, "TMR", none}, {2, 9, "TML", none}, {2, 11, "Sub", none}};
const std::vector<Entry> frontRearHeights = {{2, 0, "Center", none}, {2, 2, "TFR", none},  {2, 4, "TRR", none},
                                             {2, 8, "TRL", none},    {2, 10, "TFL", none}, {2, 11, "Sub", none}};
const std::vector<Entry> sixHeights = {{2, 0, "Center", none}, {2, 2, "TFR", none}, {2, 3, "TMR", none},
                                       {2, 4, "TRR", none},    {2, 8, "TRL", none}, {2, 9, "TML", none},
                                       {2, 10, "TFL", none},   {2, 11, "Sub", none}};

// Works on a copy of the first list, so the shared lists stay unchanged for the next template. The
// lists joined here hold different rings, so no cell appears twice.
std::vector<Entry> join (const std::vector<Entry>& a, const std::vector<Entry>& b)
{
    auto joined = a;
    joined.insert (joined.end(), b.begin(), b.end());
    return joined;
}

// The first call copies the ring lists above, so it must come after this file's constants are
// initialised, not from another file's static initialiser.
const std::vector<Template>& templates()
{
    static const std::vector<Template> table = {
        {"Stereo", {{1, 1, "Right", none}, {1, 5, "Left", none}}},
        {"Stereo with sub", {{1, 1, "Right", none}, {1, 5, "Left", none}, {2, 11, "Sub", none}}},
        {"5.1", join (centreAndSub, fivePointOneRing3)},
        {"5.1.2", join (middleHeights, fivePointOneRing3)},
        {"5.1.4", join (frontRearHeights, fivePointOneRing3)},
        {"7.1", join (centreAndSub, sevenPointOneRing3)},
        {"7.1.2", join (middleHeights, sevenPointOneRing3)},
        {"7.1.4", join (frontRearHeights, sevenPointOneRing3)},
        {"9.1.2", join (middleHeights, ninePointOneRing3)},
        {"9.1.4", join (frontRearHeights, ninePointOneRing3)},
        {"9.1.6", join (sixHeights, ninePointOneRing3)},
        {"Auro 3D",
         {{1, 0, "Center", 1},
          {1, 3, "VOG", 3},
          {2, 0, "HC", 2},
          {2, 2, "Right", 1},
          {2, 4, "SR", 1},
          {2, 8, "SL", 1},
          {2, 10, "Left", 1},
          {3, 3, "HR", 2},
          {3, 6, "HSR", 2},
          {3, 8, "RR", 1},
          {3, 10, "RL", 1},
          {3, 12, "HSL", 2},
          {3, 15, "HL", 2},
          {3, 17, "Sub", 2}}},
        {"Sony 360RA",
         {{1, 0, "Lower C", none},
          {2, 0, "Front C", none},
          {2, 4, "Right R", none},
          {2, 8, "Left R", none},
          {2, 10, "Sub", none},
          {3, 0, "Upper C", none},
          {3, 2, "Front R", none},
          {3, 3, "Lower R", none},
          {3, 6, "Upper RR", none},
          {3, 12, "Upper LR", none},
          {3, 15, "Lower L", none},
          {3, 16, "Front L", none},
          {4, 3, "Upper R", none},
          {4, 21, "Upper L", none}}},
        {"NHK 22.2", {{1, 0, "BtFc", none}, {1, 3, "TpC", none},   {2, 0, "FC", none},     {3, 0, "TpFc", none},
                      {3, 2, "FRc", none},  {3, 3, "BtFR", none},  {3, 5, "TpSiR", none},  {3, 7, "TpBR", none},
                      {3, 9, "TpBC", none}, {3, 11, "TpBL", none}, {3, 13, "TpSiL", none}, {3, 15, "BtFL", none},
                      {3, 16, "FLc", none}, {4, 1, "LFE2", none},  {4, 3, "TpFR", none},   {4, 4, "FR", none},
                      {4, 7, "SiR", none},  {4, 9, "BR", none},    {4, 12, "BC", none},    {4, 15, "BL", none},
                      {4, 17, "SiL", none}, {4, 20, "FL", none},   {4, 21, "TpFL", none},  {4, 23, "LFE1", none}}},
    };
    return table;
}
} // namespace

std::optional<Channel> find (const juce::String& layoutName, int ring, int index)
{
    // The table has no "2.1" entry and names are compared exactly, so the alias must be replaced
    // before the loop.
    const auto name = layoutName == "2.1" ? juce::String ("Stereo with sub") : layoutName;

    for (const auto& t : templates())
    {
        if (name != t.name)
            continue;

        for (const auto& e : t.entries)
            if (e.ring == ring && e.index == index)
                return Channel{e.name, e.layer};

        // Template names are unique, so an unused cell ends the search here: "5.1" has nothing at
        // ring 3, index 3, though "9.1.2" has "Right W" there.
        return std::nullopt;
    }

    return std::nullopt;
}

// "2.1" is not listed, because only find() knows that alias.
juce::StringArray getTemplateNames()
{
    juce::StringArray names;

    for (const auto& t : templates())
        names.add (t.name);

    return names;
}
} // namespace LayoutTemplateChannels
