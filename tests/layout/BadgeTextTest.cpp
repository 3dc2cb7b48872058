#include "layout/BadgeText.h"

#include "app/LanguageTables.h"
#include "app/ui/Language.h"
#include "layout/DeviceCellStatus.h"
#include "layout/HexGridGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
constexpr float padding = 2.0f;

/** 0.6 of the font's height a character: at 10 px, six pixels. */
float proportional (const juce::String& text, float height)
{
    return 0.6f * height * (float)text.length();
}

/** The badge's font as the cell draws it. */
float badgeWidth (const juce::String& text, float height)
{
    return juce::Font (height, juce::Font::bold).getStringWidthFloat (text);
}
} // namespace

// The word whole where it fits, else its abbreviation, else the narrower at a smaller font as long
// as it reads, else the narrower whole at the smallest font: never squeezed.
TEST (BadgeText, TheWordOrItsAbbreviationWholeNeverSqueezed)
{
    struct Case
    {
        const char* word;
        const char* abbreviation;
        float room;
        const char* shown;
        float fontHeight;
        float width; // the text's at its font and the padding on each side: never less
        bool fits;
    };

    // At 10 px "OFFLINE" takes 42 + 4, "OFFL." 30 + 4.
    const Case cases[] = {
        {"OFFLINE", "OFFL.", 60.0f, "OFFLINE", 10.0f, 46.0f, true},
        {"OFFLINE", "OFFL.", 46.0f, "OFFLINE", 10.0f, 46.0f, true},
        {"OFFLINE", "OFFL.", 45.0f, "OFFL.", 10.0f, 34.0f, true},
        {"OFFLINE", "OFFL.", 34.0f, "OFFL.", 10.0f, 34.0f, true},
        {"OFFLINE", "OFFL.", 30.0f, "OFFL.", 8.5f, 29.5f, true},
        {"OFFLINE", "OFFL.", 20.0f, "OFFL.", 8.0f, 28.0f, false},
        {"CLIP", "", 26.0f, "CLIP", 9.0f, 25.6f, true},
        {"CLIP", "", 20.0f, "CLIP", 8.0f, 23.2f, false},
        {"UPDATE", "AKTUALIS.", 30.0f, "UPDATE", 8.0f, 32.8f, false}, // a longer translation is not taken
        {"", "", 60.0f, "", 0.0f, 0.0f, false},
    };

    for (const auto& c : cases)
    {
        const auto choice = BadgeText::choose (c.word, c.abbreviation, 10.0f, c.room, padding, proportional);
        const auto what = juce::String (c.word) + " in " + juce::String (c.room);
        EXPECT_EQ (choice.text, c.shown) << what;
        EXPECT_FLOAT_EQ (choice.fontHeight, c.fontHeight) << what;
        EXPECT_NEAR (choice.width, c.width, 0.001f) << what;
        EXPECT_EQ (choice.fits, c.fits) << what;
    }

    const auto small = BadgeText::choose ("MUTED", "MUTE", 6.0f, 10.0f, padding, proportional);
    EXPECT_EQ (small.fontHeight, 6.0f) << "a band's font smaller than the smallest stays as it is";
}

// In every language each badge fits the smallest cells the program draws, with and without a
// caption under the picture: the word where there is room, else its translated abbreviation.
TEST (BadgeText, EveryBadgeFitsTheSmallestCellsInEveryLanguage)
{
    struct Cell
    {
        int width, height;
        float captionTop; // 0: no caption
    };

    // The store page's cells (a caption under each), and cells of its size and a little larger without one.
    const Cell cells[] = {{36, 32, 20.0f}, {36, 32, 0.0f}, {40, 36, 0.0f}};
    juce::StringArray languages;

    for (const auto& table : LanguageTables::all())
        languages.addIfNotAlreadyThere (juce::String (table.setting).isEmpty() ? "English" : table.setting);

    ASSERT_EQ (languages.size(), 10);

    for (const auto& language : languages)
    {
        ASSERT_TRUE (Utils::ApplyLanguage (language));

        for (const auto& cell : cells)
        {
            const auto band = cell.captionTop > 0.0f
                                  ? HexGridGeometry::computeBadgeBandAbove (cell.width, cell.height, cell.captionTop)
                                  : HexGridGeometry::computeBadgeBand (cell.width, cell.height);

            for (int index = 1; index <= 7; ++index)
            {
                const auto badge = DeviceCellStatus::badgeFor (index);
                const auto choice = BadgeText::choose (badge.word, badge.abbreviation, band.fontHeight, band.width,
                                                       padding, badgeWidth);
                EXPECT_TRUE (choice.fits)
                    << language << ": \"" << choice.text << "\" " << choice.width << " in " << band.width << " at "
                    << band.fontHeight << " px, cell " << cell.width << " x " << cell.height;
                EXPECT_GE (choice.fontHeight, BadgeText::minimumFontHeight) << language << " " << choice.text;
            }
        }
    }

    Utils::ApplyLanguage ("");
}
