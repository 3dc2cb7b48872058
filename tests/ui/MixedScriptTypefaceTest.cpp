/*
 * Checks a typeface that draws mixed text with two faces, one for Latin characters and one for the
 * other script. The first test lays out a line of script, Latin and script again, and compares its
 * width, glyph offsets and outlines with what the two faces give on their own. The second fixes
 * which characters count as Latin, the same rule the first test uses to pick the face it compares
 * with.
 */
#include "ui/MixedScriptTypeface.h"

#include <gtest/gtest.h>

// Lines are laid out by a text's width and drawn glyph by glyph: both must measure each run in the
// face that draws it, so a line of mixed text ends where its drawing ends.
TEST (MixedScriptTypefaceTest, MeasuresAndPlacesEachRunInItsOwnFace)
{
    const juce::Font scriptFont ("Droid Sans Fallback", 15.0f, juce::Font::plain);
    const juce::Font latinFont ("Liberation Sans", 15.0f, juce::Font::plain);
    auto script = juce::Typeface::createSystemTypefaceFor (scriptFont);
    auto latin = juce::Typeface::createSystemTypefaceFor (latinFont);
    // JUCE may hand back another face when the one asked for is not installed. Stopping here keeps
    // the later comparisons from running on a substitute.
    ASSERT_EQ (script->getName(), "Droid Sans Fallback");
    MixedScriptTypeface mixed (script, latin);
    EXPECT_EQ (mixed.getName(), "Droid Sans Fallback");
    EXPECT_EQ (mixed.getAscent(), script->getAscent());

    const auto cjk = juce::String::fromUTF8 ("\xe7\x8a\xb6\xe6\x80\x81\xef\xbc\x9a"); // "状态："
    const juce::String latinText ("-24.0 dB (ORV4)");
    const auto text = cjk + latinText + cjk;
    // The script run stands on both sides of the Latin one, hence twice its width. Nothing is
    // added or taken away where two runs meet.
    const auto expected = 2.0f * script->getStringWidth (cjk) + latin->getStringWidth (latinText);
    EXPECT_FLOAT_EQ (mixed.getStringWidth (text), expected);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    mixed.getGlyphPositions (text, glyphs, offsets);
    ASSERT_EQ (glyphs.size(), text.length());
    // One offset more than glyphs: offsets[i] is the left edge of glyph i and the last one is the
    // end of the line. Here 3 + 15 + 3 characters give 21 glyphs and 22 offsets, and the Latin run
    // spans offsets 3 to 18.
    ASSERT_EQ (offsets.size(), text.length() + 1);
    EXPECT_FLOAT_EQ (offsets.getLast(), expected);
    EXPECT_FLOAT_EQ (offsets[cjk.length() + latinText.length()] - offsets[cjk.length()],
                     latin->getStringWidth (latinText));

    for (int i = 1; i < offsets.size(); ++i)
        EXPECT_GT (offsets[i], offsets[i - 1]) << i;

    // Each glyph is the one its own face draws for the character.
    for (int i = 0; i < text.length(); ++i)
    {
        const auto character = text.substring (i, i + 1);
        auto& face = MixedScriptTypeface::isLatinCharacter (text[i]) ? *latin : *script;
        juce::Array<int> own;
        juce::Array<float> ownOffsets;
        face.getGlyphPositions (character, own, ownOffsets);
        juce::Path expectedPath, path;
        face.getOutlineForGlyph (own[0], expectedPath);
        // The mixed face gets only the glyph number back, so that number alone must lead to the
        // right face. Outlines are compared rather than numbers, as the mixed face may number its
        // glyphs differently from the face behind it.
        EXPECT_TRUE (mixed.getOutlineForGlyph (glyphs[i], path)) << character;
        EXPECT_TRUE (path == expectedPath) << character;
    }

    glyphs.clear();
    offsets.clear();
    mixed.getGlyphPositions ({}, glyphs, offsets);
    EXPECT_TRUE (glyphs.isEmpty());
    // Empty text still yields the starting offset, so the last offset is its width, 0.
    EXPECT_EQ (offsets, juce::Array<float> (0.0f));
}

TEST (MixedScriptTypefaceTest, LatinLettersDigitsAndSignsGoToTheLatinFace)
{
    const auto latin = juce::String::fromUTF8 (
        "AZaz09 +-.,:;()%/\xc3\xa4\xc3\xa9\xc3\x9f\xc5\x81\xe2\x80\x93\xe2\x80\xa6\xe2\x88\x92");
    // Adjacent literals are joined before fromUTF8 reads them, so the bytes of one character may
    // be spread over both pieces.
    const auto script = juce::String::fromUTF8 ("\xe7\x8a\xb6\xe3\x81\x82\xe3\x82\xa2\xe3\x83\xbc\xea\xb2\x8c\xef\xbc"
                                                "\x8c\xef\xbc\x9a\xe3\x80\x82\xe3\x80\x81\xef\xbc\x88");

    for (auto c = latin.getCharPointer(); !c.isEmpty(); ++c)
        EXPECT_TRUE (MixedScriptTypeface::isLatinCharacter (*c)) << juce::String::charToString (*c);

    for (auto c = script.getCharPointer(); !c.isEmpty(); ++c)
        EXPECT_FALSE (MixedScriptTypeface::isLatinCharacter (*c)) << juce::String::charToString (*c);
}
