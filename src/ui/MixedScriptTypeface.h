#pragma once

#include <juce_graphics/juce_graphics.h>

/** A typeface that draws a text in two faces, run by run: Latin letters, digits, blanks and signs
    in a Latin face, every other character in the face of the language's script. A script face that
    lacks Latin letters (Droid Sans Fallback has none) or draws them in fixed-width cells (IPAGothic)
    would otherwise leave "ORV4", "-24.0 dB" or "Q201A" inside Chinese or Japanese text as empty
    boxes or typewritten. The lines are the script face's (its ascent, descent and point size); each
    run is measured and drawn in its own face, so a Latin run takes the room it takes in the Latin
    face alone. Glyph numbers carry the face they come from. */
class MixedScriptTypeface : public juce::Typeface
{
public:
    /** Both faces at the same style; the typeface is named after the script face. */
    MixedScriptTypeface (juce::Typeface::Ptr scriptFace, juce::Typeface::Ptr latinFace);

    /** True for a character the Latin face draws: ASCII, Latin-1 and Latin Extended, the IPA and
        the combining marks, general punctuation and the minus sign. */
    static bool isLatinCharacter (juce::juce_wchar c) noexcept;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override;
    bool isHinted() const override;

private:
    /** The text's runs of one face each, in order, with whether each is Latin. */
    static std::vector<std::pair<juce::String, bool>> runsOf (const juce::String& text);

    /** The face a glyph number of this typeface comes from, and its number in that face. */
    std::pair<juce::Typeface*, int> faceOf (int glyphNumber) const;

    juce::Typeface::Ptr script, latin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixedScriptTypeface)
};
