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

// The word whole where it fits, else its abbreviation, else the narrower of the two at its own
// width: never squeezed.
TEST (BadgeText, TheWordOrItsAbbreviationWholeNeverSqueezed)
{
    struct Case
    {
        const char* word;
        const char* abbreviation;
        float room;
        const char* shown;
        float width; // the text's and the padding on each side: never less
        bool fits;
    };

    // At 10 px "OFFLINE" takes 42 + 4, "OFFL." 30 + 4.
    const Case cases[] = {
        {"OFFLINE", "OFFL.", 60.0f, "OFFLINE", 46.0f, true},
        {"OFFLINE", "OFFL.", 46.0f, "OFFLINE", 46.0f, true},
        {"OFFLINE", "OFFL.", 45.0f, "OFFL.", 34.0f, true},
        {"OFFLINE", "OFFL.", 34.0f, "OFFL.", 34.0f, true},
        {"OFFLINE", "OFFL.", 20.0f, "OFFL.", 34.0f, false},
        {"CLIP", "", 20.0f, "CLIP", 28.0f, false},
        {"UPDATE", "AKTUALIS.", 30.0f, "UPDATE", 40.0f, false}, // a longer translation is not taken
        {"", "", 60.0f, "", 0.0f, false},
    };

    for (const auto& c : cases)
    {
        const auto choice = BadgeText::choose (c.word, c.abbreviation, 10.0f, c.room, padding, proportional);
        const auto what = juce::String (c.word) + " in " + juce::String (c.room);
        EXPECT_EQ (choice.text, c.shown) << what;
        EXPECT_NEAR (choice.width, c.width, 0.001f) << what;
        EXPECT_EQ (choice.fits, c.fits) << what;
    }

    EXPECT_EQ (BadgeText::choose ("MUTED", "MUTE", 20.0f, 50.0f, padding, proportional).text, "MUTE")
        << "the font decides: at 20 px the word takes 64";
}

// In every language each badge reads whole in the smallest cells the program draws, the store
// page's and the main view's (36 x 32 at their first size): over a caption within the band above it
// (the word, else its translated abbreviation), without one within the cell's width.
TEST (BadgeText, EveryBadgeFitsTheSmallestCellsInEveryLanguage)
{
    struct Cell
    {
        int width, height;
        float captionTop; // 0: no caption
    };

    const Cell cells[] = {{36, 32, 20.0f}, {36, 32, 0.0f}};
    juce::StringArray languages;

    for (const auto& table : LanguageTables::all())
        languages.addIfNotAlreadyThere (juce::String (table.setting).isEmpty() ? "English" : table.setting);

    ASSERT_EQ (languages.size(), 10);

    for (const auto& language : languages)
    {
        ASSERT_TRUE (Utils::ApplyLanguage (language));

        for (const auto& cell : cells)
        {
            const bool captioned = cell.captionTop > 0.0f;
            const auto band = captioned
                                  ? HexGridGeometry::computeBadgeBandAbove (cell.width, cell.height, cell.captionTop)
                                  : HexGridGeometry::computeBadgeBand (cell.width, cell.height);

            for (int index = 1; index <= 7; ++index)
            {
                const auto badge = DeviceCellStatus::badgeFor (index);
                const auto choice = BadgeText::choose (badge.word, badge.abbreviation, band.fontHeight, band.width,
                                                       padding, badgeWidth);
                const auto what = language + ": \"" + choice.text + "\" " + juce::String (choice.width, 1) + " at " +
                                  juce::String (band.fontHeight, 1) + " px, band " + juce::String (band.width, 1) +
                                  ", cell " + juce::String (cell.width) + " x " + juce::String (cell.height);

                if (captioned)
                    EXPECT_TRUE (choice.fits) << what;
                else
                    EXPECT_LE (choice.width, (float)cell.width) << what;
            }
        }
    }

    Utils::ApplyLanguage ("");
}
