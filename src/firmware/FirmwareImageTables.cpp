/*
 * Supplies the rows that link what a node reports to an image name, and derives the name lists
 * from those same rows, so a row added here shows up there without a second edit. Each table is a
 * function-local static, built on the first call and then handed out by const reference, so
 * callers may keep references to its rows while the program runs.
 */
#include "firmware/FirmwareImageTables.h"

namespace FirmwareImageTables
{
const std::vector<Gen1Row>& gen1Rows()
{
    // Row texts stay in upper case, because the search is case-sensitive and runs on the
    // upper-cased key. The blank after the model keeps "Q607A 3 0014" from fitting a "Q607AC 3
    // 0014" key. A row needs at least one image, as the first is read unchecked when byVariant is
    // false. With byVariant true the position is the variant: DSP version "0301" on the Q303A row
    // takes the second image, and "0302" finds none.
    static const std::vector<Gen1Row> rows{
        {"Q302A 2 0008", {"_Q302A_2_0008_0300_0300_bin"}, false},
        {"Q303A 2 0008", {"_Q303A_2_0008_0300_0300_bin", "_Q303A_2_0008_0300_0301_bin"}, true},
        {"Q305A 3 0010",
         {"_Q305A_3_0010_0300_0300_bin", "_Q305A_3_0010_0300_0301_bin", "_Q305A_3_0010_0300_0302_bin"},
         true},
        {"Q607CF 3 0010", {"_Q607CF_3_0010_0300_0300_bin", "_Q607CF_3_0010_0300_0301_bin"}, true},
        {"Q207A 3 0013", {"_Q207A_3_0013_0300_0300_bin"}, false},
        {"Q207A 3 0015", {"_Q207A_3_0015_0300_0300_bin"}, false},
        {"Q606A 3 0014", {"_Q606A_3_0014_0300_0300_bin"}, false},
        {"Q606A 3 0016", {"_Q606A_3_0016_0300_0300_bin"}, false},
        {"Q607A 3 0014", {"_Q607A_3_0014_0300_0300_bin"}, false},
        {"Q607A 3 0016", {"_Q607A_3_0016_0300_0300_bin"}, false},
        {"Q607AC 3 0014", {"_Q607AC_3_0014_0300_0300_bin"}, false},
        {"Q607AC 3 0016", {"_Q607AC_3_0016_0300_0300_bin"}, false},
        {"Q607DF 3 0014", {"_Q607DF_3_0014_0300_0300_bin"}, false},
        {"Q607DF 3 0016", {"_Q607DF_3_0016_0300_0300_bin"}, false},
        {"Q603A 3 0014", {"_Q603A_3_0014_0300_0300_bin"}, false},
        {"Q603AC 3 0014", {"_Q603AC_3_0014_0300_0300_bin"}, false},
        {"Q605A 3 0014", {"_Q605A_3_0014_0300_0300_bin"}, false},
    };
    return rows;
}

const std::vector<Gen2Row>& gen2Rows()
{
    // The build repeats the number inside the image name (5047 in "_sw1_12_2_5047_"), so change
    // both together. Q403A has two rows that only the hardware pattern tells apart.
    static const std::vector<Gen2Row> rows{
        {{"Q201A"}, "hw0_2_x", "_Q201A_sw1_12_2_5047_hw0_2_0_bin", 5047},
        {{"Q202A"}, "hw0_2_x", "_Q202A_sw1_12_1_5027_hw0_2_0_bin", 5027},
        {{"Q204A"}, "hw0_0_x", "_Q204A_sw1_12_1_5027_hw0_0_0_bin", 5027},
        {{"Q206A"}, "hw0_0_x", "_Q206A_sw1_12_1_5027_hw0_0_0_bin", 5027},
        {{"Q203A"}, "hw0_1_x", "_Q203A_sw1_20_2_5009_hw0_1_0_bin", 5009},
        {{"Q205A"}, "hw0_0_x", "_Q205A_sw1_20_2_5009_hw0_0_0_bin", 5009},
        {{"Q207B"}, "hw0_0_x", "_Q207B_sw1_20_2_5009_hw0_0_0_bin", 5009},
        {{"Q208A"}, "hw0_0_x", "_Q208A_sw1_20_2_5009_hw0_0_0_bin", 5009},
        {{"Q210A"}, "hw0_0_x", "_Q210A_sw1_6_2_3733_hw0_0_0_bin", 3733},
        {{"Q401A"}, "hw0_0_x", "_Q401A_sw1_12_1_5027_hw0_0_0_bin", 5027},
        {{"Q402A"}, "hw0_0_x", "_Q402A_sw1_12_2_5047_hw0_0_0_bin", 5047},
        {{"Q403A"}, "hw0_0_x", "_Q403A_sw1_12_2_5047_hw0_0_0_bin", 5047},
        {{"Q403A"}, "hw0_1_x", "_Q403A_sw1_12_2_5047_hw0_1_0_bin", 5047},
        {{"Q405A"}, "hw0_0_x", "_Q405A_sw1_12_2_5047_hw0_0_0_bin", 5047},
        {{"Q406A"}, "hw0_1_x", "_Q406A_sw1_20_2_5009_hw0_1_0_bin", 5009},
        {{"ORV Adapter"}, "hw0_0_x", "ORVAdapter_sw1_2_3_4444_hw0_0_0_bin", 4444},
        {{"Q901A"}, "hw0_1_x", "_Q901A_sw1_2_0_4437_hw0_1_0_bin", 4437},
        {{"Q601C"}, "hw0_0_x", "_Q601C_sw1_12_1_5027_hw0_0_0_bin", 5027},
        {{"R603A"}, "hw0_1_x", "R603A_sw1_12_1_5027_hw0_1_0_bin", 5027},
        {{"R602A"}, "hw0_1_x", "R602A_sw1_14_2_3724_hw0_1_0_bin", 3724},
        {{"Q701B", "Q701R", "Q701"}, "hw0_0_x", "_Q701_sw1_12_1_5027_hw0_0_0_bin", 5027},
    };
    return rows;
}

juce::StringArray allGen1ImageNames()
{
    // Names keep the order of the rows, and one that several rows share is listed once.
    juce::StringArray names;

    for (const auto& row : gen1Rows())
        for (const auto* image : row.images)
            names.addIfNotAlreadyThere (image);

    return names;
}

juce::StringArray allGen2ImageNames()
{
    juce::StringArray names;

    for (const auto& row : gen2Rows())
        names.addIfNotAlreadyThere (row.image);

    return names;
}
} // namespace FirmwareImageTables
